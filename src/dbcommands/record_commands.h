// The Hull and Motor menu commands Select, Save, Save As, Remove and
// Protection (Data is the editors' command), written once over a record kind:
// the database descriptor of records/databases.h with the project's copy of
// the record, the kind's edited name and state flags, its picker and the few
// steps that differ (the hull's correction-mode save and refusal of the
// project's own hull, the motor's performance curve and props question).
//
// Every command is a menu callback that ignores the check state it is given.
// A command that stops at a question or a refusal writes nothing and changes
// nothing.  Every record write is checked: a failed write is reported and
// leaves the saved flag, the edited mark and the project's copy as they were.
// No save stores a blank name or a name that another live record holds.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "core/bitext.h"
#include "records/databases.h"
#include "records/records.h"
#include "records/state.h"

namespace dbcommands {

struct RecordKind {
    const records::Database& (*database)();
    // The name typed in the kind's data dialog, used by Save and Save As.
    std::string* editedName;
    std::atomic<bool>* loaded;
    std::atomic<bool>* saved;
    // The picker: OkFlag true with the chosen record in the buffer.
    void (*pick)();
    // The project's copy into the record buffer and back (the hull with the
    // data sheet of its record).
    void (*projectToBuffer)();
    void (*bufferToProject)();
    // Fields of the project's copy.
    std::int32_t& (*projectKey)();
    bool& (*projectProtected)();
    bool& (*projectEdited)();
    // The key by which a test record refers to a record of this kind.
    std::int32_t records::TestRecord::*testKey;
    // "Cannot remove. ... is used in test " (M8, M9).
    core::BiText usedInTest;
    // Remove refuses the project's own record (M7; the hull).
    bool refuseProjectRecord;
    // Select's own steps after the record became the project's (previous
    // key of the project's record given).
    void (*afterSelect)(std::int32_t previousKey);
    // Save's own way while a prop correction is prepared or runs (nullptr:
    // the ordinary save); given the command's stamp.
    void (*correctionSave)(std::int32_t stamp);
    // Remove's boxes when the memory runs short: before its write (the files
    // unchanged), and once the write has begun (the database whole, read
    // again by the next command).
    core::BiText removeShortOfMemory;
    core::BiText removingShortOfMemory;
    // Save's boxes when the memory runs short: before its write (the files
    // unchanged), while it writes (the database whole, the record saved or
    // as it was), and once the record is saved.
    core::BiText saveShortOfMemory;
    core::BiText savingShortOfMemory;
    core::BiText savedShortOfMemory;
};

const RecordKind& HullKind();
const RecordKind& MotorKind();

// The five commands over a kind.
void SelectRecord(const RecordKind& kind);
void SaveRecord(const RecordKind& kind);
void SaveRecordAs(const RecordKind& kind);
void RemoveRecord(const RecordKind& kind);
// The database closed after an allocation refused while a command wrote it or
// listed it again: its list may be partly made, so nothing is offered from
// it; the next command that reads it opens it again from the disk.
void CloseDatabaseShortOfMemory(const records::Database& db);
void ToggleProtection(const RecordKind& kind);

// The menu callbacks.
void HullSelect(bool checked = false);
void HullSave(bool checked = false);
void HullSaveAs(bool checked = false);
void HullRemove(bool checked = false);
void HullProtection(bool checked = false);
void MotorSelect(bool checked = false);
void MotorSave(bool checked = false);
void MotorSaveAs(bool checked = false);
void MotorRemove(bool checked = false);
void MotorProtection(bool checked = false);

// --- Steps shared with Prop > Save and Save As.

// The record number a new record takes: the lowest record of the file
// (1..record count) whose deleted flag is set, the file read in pieces of
// many records; when there is none, record count + 1, which appends.  A
// record that cannot be read is never taken, nor a place whose backup copy
// is held (backup_holds.h): past the end, the first place after the held
// ones there (the places between stay zero).  Leaves the last record read
// in the buffer.
int FreeRecordNumber(const records::Database& db);
// True when a live record other than the one with exceptKey (0: none
// excepted) carries a name that reads the same (core::ReadAlike: a no-break
// space inside is a blank, a soft hyphen nothing), in all 64 characters.
bool NameInUse(const records::Database& db, const records::Name64& name, std::int32_t exceptKey);
// Writes the buffer as record n of the open database.  A failure is reported
// (the database path in the box) and gives false; OkFlag is left as it was.
bool WriteRecordChecked(const records::Database& db, int n);
// Reads record n of the open database into the buffer; false when it could
// not be read (the reader has reported it).  OkFlag is left as it was.
bool ReadRecordChecked(const records::Database& db, int n);
// The database open for a command that reads its list and writes it: one
// that is not open (its last opening failed) is opened again from the disk
// first.  False when that fails as well: the opener's box has named the file,
// and the command ends.  OkFlag is left as it was.
bool DatabaseOpen(const records::Database& db);
// A record name from a typed name (UTF-8), blank-padded to 64 characters.
records::Name64 RecordName(const std::string& utf8);
// True when the typed name (UTF-8) holds nothing but blanks.
bool BlankName(const std::string& utf8);
// The name Save gives a record: the typed one, or the stored one when
// nothing is typed.  A blank typed name comes from the program's own steps
// (Save As blanks it, Hull Data's Calculate blanks the Type field), not from
// a wish to rename, and a record is never stored without a name.
records::Name64 SavedName(const std::string& typed, const records::Name64& stored);

}  // namespace dbcommands
