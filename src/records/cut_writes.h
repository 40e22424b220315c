// What a write cut short by a power failure or a crash leaves in the data
// folders, and how the next start deals with it.
//
// An append cut part-way leaves a database whose size is no whole number of
// records.  Its whole records are what every earlier command stored; the
// tail is part of the record being appended.  The opening keeps the whole
// records and sets the tail aside into a file of its own beside the
// database, so nothing is thrown away, and tells the user in one box.
//
// A file written whole goes to a temporary file first (a backup to
// "<backup>.tmp", Update Database to Test/temp.dat, the settings, colour
// and note files to ".~tmp<number>" beside them); a cut write leaves that
// file behind, and the start-up removes it.
#pragma once

#include <cstdint>
#include <string>

namespace records {

// The kinds of database file whose whole records the opening looks at.
enum class DatabaseKind { Hull, Motor, Prop, Test };

// The database at path holds size bytes, no whole number of records.  When
// every whole record looks like a record of the kind (a key not below 0,
// and its first logicals 0 or true), the bytes after the last whole record
// are copied into a new file beside it (path + ".part", or ".part2", ...:
// an earlier one is never replaced), which is on the disk before the
// database is cut back to its whole records; one box names the database,
// the bytes and the new file.  Returns the size of the whole records; -1
// when the file is left as it is: it does not hold records of the kind, or
// the tail could not be set aside (the caller's failure path follows).
std::int64_t SetAsidePartialRecord(const std::string& path, std::int64_t size, DatabaseKind kind);

// Removes what cut writes left in the data folders (the resolved
// core::FolderPaths): the temporary files of whole-file writes, the
// backups' temporary copies, and Test/temp.dat while test.dat is there (a
// rebuild that never replaced test.dat; without test.dat it is kept).
void RemoveCutWriteLeftovers();

}  // namespace records
