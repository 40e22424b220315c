// Records of a backup file that no opening or update may replace: the last
// saved copy of a database record that a failed write may have damaged, or
// whose latest change a failed sync may have lost, which a message box has
// named to the user.  A record stays held until it is written whole again
// (a write of its key that reaches the disk: in the hull, motor and prop
// databases in its own place, never elsewhere; in test.dat, whose records
// move at an update, anywhere), or until the database's record is
// byte-identical to the backup's (the user restored the backup), or until
// the backup no longer holds that copy.  Its key and its place stay the
// record's while it is held: no new record is given either (HeldKeys,
// HeldRecordNumbers).
//
// The holds of a backup are kept in memory and in a note beside it,
// "<backup>.keep" (AllHulls.bak.keep, test.bak.keep): one line per held
// record, "record-number key", written whole through a temporary file and
// removed when no record is held.  So a restart remembers them: the first use
// of a backup's holds in a run reads its note.  A note that cannot be written
// leaves the holds in memory for this run, and every later opening of the
// database tries to write it again.
//
// The same note carries the write-ahead entries of records rewritten in
// place: "w2 record-number from to hash hash", the hashes of the bytes the
// record held before and of the bytes being written, over the bytes from..
// to-1 where the two differ (an older note's entry, "w record-number hash",
// has only the first, of the whole record).
//
// And it carries the records the program wrote since the backup was made
// whose end is zero bytes where a disk's damage would leave them ("z
// record-number hash", the hash of the bytes written): a coaxial prop made
// single, a test whose fit a Replace cleared.  The backup's copy is the
// record but for its end, as a copy is of a record whose end the disk
// zeroed; the entry tells the opening after a restart that the program
// wrote it so.  The entries go when the backup is made anew from the
// database (BackupMadeAnew).  An entry is on the disk
// before its record is written and goes when the unit's sync after the
// write ends; so an entry that an opening finds belongs to a write the
// program did not live to finish (a power failure, a crash).  A record that
// holds the bytes of one of its hashes is whole, before or after the write;
// one that holds neither may be torn: the backup's copy becomes held, and
// the opening says which record and where that copy is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace records {

// The note of a backup file's held records.
std::string HoldNotePath(const std::string& backup);

// Record n of the backup, carrying the key, becomes held.  True when the
// note on the disk says so (false: held for this run only).
bool HoldBackupRecord(const std::string& backup, int n, std::int32_t key);

// The records of the backup (number and key) become held together, in one
// write of the note.  When the note cannot be written, false is returned
// (platform::LastWriteError says why) and, with allOrNothing, none of them
// is held: a caller that must not change the database unless their copies
// are kept leaves it alone.  Without it they are held for this run only.
bool HoldBackupRecords(const std::string& backup, const std::vector<std::pair<int, std::int32_t>>& records,
                       bool allOrNothing = true);
// Another program deleted, replaced, cut or wrote the database of the
// backup while it was open, and the program closes it: the records (number
// and key) become held, and what was known of the writes since the
// database's last sync goes (they went into a file that is no longer the
// database as the program left it: their write-ahead entries would name
// records the other program changed as torn, and their sync must end no
// hold), in one write of the note.  True when the note on the disk says so
// (false, with platform::LastWriteError: held for this run only).
bool HoldAfterChange(const std::string& backup, const std::vector<std::pair<int, std::int32_t>>& records);
// The numbers of the backup's held records, in no particular order.
std::vector<int> HeldRecordNumbers(const std::string& backup);
// The keys of the backup's held records, in no particular order: the keys
// of records the disk lost, or a write may have damaged, which the list of
// live records may leave free.  None for no backup ("").
std::vector<std::int32_t> HeldKeys(const std::string& backup);

// A record of the database of a backup, written on the database's unit:
// its write succeeded (whole, with its key), or failed and damaged it.
// What succeeded counts as written whole once the unit's sync succeeds.
// recordLength: the bytes of one record of the database and its backup.
// fixedPlaces: no record of the database ever moves to another number (the
// hull, motor and prop databases; not test.dat, which an update closes up),
// so a hold ends only with a write of its record under its key in its own
// place.  Its key written at another place is another record's, and another
// record written in its place is not it: both leave it held.  In test.dat
// a write under the held key ends the hold wherever it is.
// bytes (recordLength of them), when given, are what was written: the
// program keeps a copy of them (WrittenCopy below).  A command that
// rewrites many records gives none.
void NoteRecordWritten(const std::string& backup, int recordLength, int n, std::int32_t key, bool fixedPlaces,
                       const std::uint8_t* bytes);

// The bytes the program last wrote at record n of the database of a backup
// since the backup was made, kept in memory for this run; empty when it
// wrote none there.  These writes are in no other file: test.dat's backup
// is made only by the openings asked to make it, and a record written in
// place of the hull, motor or prop database reaches its backup at the next
// opening.  When another program puts a file without them in the
// database's place, the program puts them into the backup and holds them
// (databases.cpp).  A refused allocation drops them all: the program then
// runs on as without them.
std::vector<std::uint8_t> WrittenCopy(const std::string& backup, int n);
// Whether the program wrote record n of the database of a backup since the
// backup was made (in this run), with a copy or without.
bool WrittenSinceBackup(const std::string& backup, int n);
// The copies of the records written since the backup was made go: the
// backup holds them (put there, or made anew), or the database was written
// whole again and its records moved.
void ForgetWrittenCopies(const std::string& backup);
// The copies of these records go (they are in the backup now).
void ForgetWrittenCopies(const std::string& backup, const std::vector<int>& records);
// Room for count more records, none past lastRecord, noted written (without
// copies) before the next sync: their notes then allocate nothing.
void ExpectRecordsWritten(const std::string& backup, std::size_t count, int lastRecord);
void NoteRecordDamaged(const std::string& backup, int n, std::int32_t key);

// The sync of the database of a backup ended.  Succeeded: the records
// written since the last sync are on the disk, and their holds end (with
// fixedPlaces those of their numbers, otherwise those of their keys).  Failed:
// each of them whose earlier copy the backup holds (record n under the same
// key) becomes held.  True when the note on the disk says what is held.
bool RecordsSynced(const std::string& backup, bool succeeded);

// A held record of a backup, with the bytes that the backup holds there.
struct KeptRecord {
    int record = 0;
    std::vector<std::uint8_t> bytes;
};
// Before an opening or update replaces the backup of the database open on
// the unit: holds end where the database's record is byte-identical to the
// backup's, or where the backup no longer holds the copy (under its key);
// the note is written again when it is behind.  Returns the records still
// held, with the backup's bytes, in record order; a record without bytes:
// the backup is there but cannot be read, and nothing may replace it.
std::vector<KeptRecord> BackupRecordsToKeep(const std::string& backup, int unit, int recordLength);

// Record n of the database open on the unit is about to be rewritten in
// place with newBytes (one record): unless an entry for it holds their hash
// already, its present bytes and the new ones are noted as written ahead,
// and the note is on the disk before this returns (bytes that do not change
// the record need no entry).  False when the note could not be written
// (platform::LastWriteError says why): the write must not be made, and the
// memory says of the record what the note on the disk says.
// zeroEnd: newBytes end in zero bytes that the opening's look for zeroed
// ends would take for a damaged disk's; a write that zeroes the record's
// end so is noted as the program's (in the same note write), and so is
// every later write of a record noted so.
bool NoteWriteAhead(const std::string& backup, int unit, int recordLength, int n, const std::uint8_t* newBytes,
                    bool zeroEnd = false);
// How a planned write changes a record, found while the command plans it
// (its bytes before are at hand then, and need not be kept): the bytes
// from..to-1 hold every difference (from == to: none), and beforeHash is
// the hash of the bytes before there.  known: false until found.
struct PlannedChange {
    bool known = false;
    std::size_t from = 0;
    std::size_t to = 0;
    std::uint64_t beforeHash = 0;
    // The record ends in more zero bytes after than before.
    bool zeroesEnd = false;
};
// The change from `before` to `after` (records of `length` bytes), in one
// pass over them; `guess`: the change of the record planned before it (a
// command changes the same fields of its records).
PlannedChange ChangeOf(const std::uint8_t* before, const std::uint8_t* after, std::size_t length,
                       const PlannedChange& guess);
// A command that rewrites many records notes them all at once, in one note
// write: records[k] is about to take after + k * recordLength, and
// changes[k] is how that changes it (known).  A record whose bytes do not
// change needs no entry.  A record noted before in this command (not yet
// synced) is judged against its bytes now, which readBefore(n, bytes) puts
// into bytes (false: they cannot be read).  zeroEnd(n, bytes), when given,
// tells a record whose new bytes end as NoteWriteAhead's zeroEnd says.
// followsChange: the command carries on a change already stored in another
// file (the relinking of the tests after a record was saved): the note says
// so, and an opening after it was stopped before any of its writes names
// its records as not reached (TakeCutWrites).
// False as NoteWriteAhead's: none of the records may be written.
bool NoteWriteAheadBatch(const std::string& backup, int recordLength, const std::vector<int>& records,
                         const std::vector<PlannedChange>& changes, const std::uint8_t* after,
                         const std::function<bool(int n, std::uint8_t* bytes)>& readBefore,
                         const std::function<bool(int n, const std::uint8_t* bytes)>& zeroEnd = nullptr,
                         bool followsChange = false);
// Whether record n holding bytes of this hash (RecordHash of the whole
// record) is the program's own write, noted with zeroEnd since the backup
// was made.
bool WrittenWithZeroEnd(const std::string& backup, int n, std::uint64_t hash);
// The backup was made anew from the database: it holds what the program
// wrote, and the records noted with zeroEnd go from the note, and the
// copies of what it wrote from memory.
void BackupMadeAnew(const std::string& backup);
// False: no write-ahead entry is noted (the benchmarks measure the
// commands with and without their note).  True in the program.
extern bool WriteAheadNotes;
// The command that noted records ended: when nothing was written since the
// last sync, its entries go (a sync after writes ends them itself).
void EndWriteAhead(const std::string& backup);

// A record that a write the program did not live to finish may have torn.
struct CutRecord {
    int record = 0;
    // The backup holds a copy of it, now held.
    bool backupHasCopy = false;
};
// At an opening of the database open on the unit: the write-ahead entries
// left in the note.  Each record that holds the bytes of none of its hashes
// and is not held already is returned (in record order), and the backup's copy of
// it, where there is one, becomes held.  The entries go.
// notReached (when given) gets the records of a command that was stopped
// between its writes: where some of its records hold a state it wrote and
// others still the one before it, the latter, which it did not reach; and
// for a command noted with followsChange, its records that still hold the
// state before it, even when it wrote none.
std::vector<CutRecord> TakeCutWrites(const std::string& backup, int unit, int recordLength,
                                     std::vector<int>* notReached = nullptr);

// Forgets every hold and write in memory (the program reset; a restart).
void ResetBackupHolds();

}  // namespace records
