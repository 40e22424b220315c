// Opening the hull, motor and prop databases: each opener (re)opens its file
// in the data folder, checks that it holds whole records, rebuilds the list of
// live records and writes a fresh backup copy (AllHulls.bak, AllMotors.bak,
// AllProps.bak) holding every live record at its own record number.  The
// database then stays open on its unit.  A database without a live record
// leaves a backup that holds records as it is, after a warning box naming
// both files, so an emptied database never wipes its only good copy.  A
// record whose last saved copy a message named in the backup (after a failed
// write damaged it, or a failed sync may have lost its change) keeps that
// copy in every new backup until it is written whole again
// (backup_holds.h).
//
// A file whose size is no whole number of records (a cut append) opens with
// its whole records, the rest set aside beside it (cut_writes.h); a record
// that a cut write in place may have torn keeps its backup copy, and a box
// says so (FindCutWrites of record_io.h).
//
// Success: core::OkFlag true.  Failure: OkFlag false after the message box
// "Ошибка открытия файла" (Russian in both languages) and below it the lines
// of OpeningFailureLines, with the path of the file that could not be opened (the database, or the backup's temporary
// file) as its caption, the database closed, its unit set to 0, its record
// count 0 and its lists empty: a database that is not open offers no record.
// A record that cannot be read shows the corrupt-record message and leaves
// OkFlag false while the opener goes on.  A backup that cannot be
// written whole and onto the disk (a record, the sync at its close, or the
// rename) is not used: its temporary file is removed, the old backup stays
// as it was, a box names the backup, and OkFlag is false with the database
// still open.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "records/cut_writes.h"
#include "records/records.h"

namespace records {

struct RecordList;
class KnownRecords;

// Database file names, in their data folders.
inline constexpr const char* kHullDbFile = "AllHulls.hub";
inline constexpr const char* kHullBackupFile = "AllHulls.bak";
inline constexpr const char* kMotorDbFile = "AllMotors.mob";
inline constexpr const char* kMotorBackupFile = "AllMotors.bak";
inline constexpr const char* kPropDbFile = "AllProps.prb";
inline constexpr const char* kPropBackupFile = "AllProps.bak";

// The lines a failed opening puts below its first line, each beginning
// with "\r", in the language of the session: the system's reason (none for
// 0, a reason of the program's own such as a size that is no whole number
// of records), and, when the folder the program works in holds none of its
// data folders, that it works in the folder it is started in, named.  Only
// a look that found nothing there (ENOENT, ENOTDIR) counts a data folder
// as missing: where none is found and a look failed for another reason (an
// input/output error, a busy share), that folder is named with the reason.
std::string OpeningFailureLines(int reason);

void OpenHullBase();
void OpenMotorBase();
void OpenPropBase();

// Before a command writes the database open on the unit (the hull, motor,
// prop or tests database): whether another program deleted the file, put
// another one in its place (one that holds other bytes than the program
// knows of it) or cut it, or a read found a record it changed (the list is
// stale).  The look goes through a fresh descriptor of the
// file (platform::RefreshUnit), and so do the command's writes after it;
// what another program wrote into a record in place is found by the writes
// themselves, which go only over records that hold what the program knows
// there (known_records.h).  The file's times, mode and attributes are never
// looked at.  Changed: the backup's copies of the records that another
// program changed become held (backup_holds.h), the database is closed (its
// unit 0, its count 0, its lists empty), one box names the file, what
// changed and the backup (and, when the file is gone, that the backup can
// be copied in its place), and true is returned: the command writes
// nothing, and the next opening takes the file as it is now.  Any other
// unit: false.
// AfterWrite: the look of a command that has just written the database and
// synced it, before it opens it again: the records it wrote are read back
// through a fresh descriptor, and a change found then took that write with
// it: the box says so instead of "nothing was written".
enum class ChangeLook { BeforeWrite, AfterWrite };
// The database open on the unit reads and writes from now on through a fresh
// descriptor of its file: None, or what stands at its path instead: Deleted,
// Replaced (by a file that holds other bytes than the program knows; one
// that holds the same is taken as the database; takeOther: the unit takes
// the other one as well) or Shortened (fewer records than the program left
// in it).  Nothing is told.
platform::FileChange RefreshDatabase(int unit, bool takeOther);
bool DatabaseChangedUnderneath(int unit, ChangeLook look = ChangeLook::BeforeWrite);
// An opening of the database open on the unit found records that another
// program changed since the program last read or wrote them (changed, in
// order), or lists the database again after a read found one (relisted):
// the backup's copies of the changed records become held (where the file
// does not hold them byte for byte), and one box names the file, the
// records and the copies (none when nothing was held and the opening was
// not a relisting).
void KeepCopiesOfOthersChanges(int unit, const std::vector<int>& changed, bool relisted);
// A record writer's write refused because a place it would go over holds
// other bytes than the program knows there: told as
// DatabaseChangedUnderneath tells a change.
void TellWriteRefused(int unit);
// The hull, motor or prop database open on the unit, after a sync of it
// failed: the unit, which keeps that failure, is closed, and the database is
// opened again from the disk, so that its list shows what is stored and the
// next write starts afresh.  The backup is left as it is: the failure's box
// has just named it as the copy to turn to.  OkFlag is left as it was.
// False (nothing done) for a unit of no such database.
bool ReopenAfterFailedSync(int unit);

// What differs between the three databases, for the openers above and for
// the commands that read, write and list records of any kind.  The record
// routines work on the kind's buffer (HullBuffer with HullSpecs, MotorBuffer,
// PropBuffer); the field accessors give the buffer's own fields.
struct Database {
    const std::string* folder;
    const char* fileName;
    const char* backupName;
    // The argument of UpLinks that relinks the tests to a saved record.
    const char* upLinksArgument;
    DatabaseKind kind;
    int recordLength;
    int* unit;
    int* recordCount;
    std::string* dbPath;
    RecordList* list;
    // What the program knows of each record of the file (known_records.h).
    KnownRecords* known;
    void (*read)(int n);
    void (*write)(int n, int unit);
    // The buffer as its stored byte image and back (Pack/Unpack of
    // record_io.h): a copy that survives the reads of a scan.
    std::vector<std::uint8_t> (*pack)();
    void (*unpack)(const std::vector<std::uint8_t>& bytes);
    // Fields of the record in the buffer.
    std::int32_t& (*key)();
    bool& (*deleted)();
    Name64& (*name)();
    bool& (*protectedFlag)();
    std::int32_t& (*saveTime)();
    // Called for each live record as it is listed.
    void (*onListed)();
    // Reopens the database (one of the openers above).
    void (*open)();
};
const Database& HullDatabase();
const Database& MotorDatabase();
const Database& PropDatabase();

// True when a read found a record of the database changed by another
// program: the database is to be listed again (DatabaseReady does).
bool DatabaseListStale(const Database& db);

}  // namespace records
