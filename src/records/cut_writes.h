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
#include <vector>

namespace records {

// The kinds of database file whose whole records the opening looks at.
enum class DatabaseKind { Hull, Motor, Prop, Test };

// The database at path holds size bytes, no whole number of records.  When
// every whole record is a record of the kind by its structure (a key not
// below 0, its logicals false or true, its texts plain code page 1251 text;
// a value outside what today's Data dialog takes is no reason: an earlier
// release may have stored it, and the commands name it when they use it),
// or, for a file shorter than one record, its bytes begin as such a record
// does, the
// bytes after the last whole record are copied into a new file beside it
// (path + ".part", or ".part2", ...: an earlier one is never replaced),
// which is on the disk before the database is cut back to its whole
// records.  The backup's records after the whole ones become held
// (backup_holds.h): the record whose end was cut has its last whole copy
// there.  One box names the database, the bytes, the new file and those
// records.  Returns the size of the whole records; -1 when the file is left
// as it is: it does not hold records of the kind (a box names the first
// record that is not, what made it foreign, and that nothing was changed),
// or the tail could not be set aside (a box then gives the system's
// reason); the caller's failure path follows.  reason, when given, gets the
// system's reason of such a failure (a read of the file it refused, a write
// or the cut it refused; 0 for none of the system's).
std::int64_t SetAsidePartialRecord(const std::string& path, std::int64_t size, DatabaseKind kind,
                                   const std::string& backup, int* reason = nullptr);

// How many record numbers a box names at the most.
inline constexpr std::size_t kRecordsNamed = 10;
// Record numbers as a box lists them: "3, 7, 12", and after the first
// kRecordsNamed " and 4990 more" ("и ещё 4990"), so that a box stays on the
// screen whatever a command wrote.
std::string RecordNumbersText(const std::vector<int>& numbers);
// The lines of such a list for Log.txt, added to `lines`: a first line,
// then the numbers, twenty a line.
void AddRecordListLines(std::vector<std::string>& lines, const std::string& firstLine,
                        const std::vector<int>& numbers);
// The file of the whole lists of named records, in the working folder.  A
// start does not empty it (as it empties Log.txt), so a list stays where
// its box pointed; it keeps the newest lists and drops the oldest once it
// would grow past kRecordListFileLimit bytes.
inline constexpr const char* kRecordListFile = "LogRecords.txt";
inline constexpr std::int64_t kRecordListFileLimit = 256 * 1024;
// Adds the lines (UTF-8) as one list to the list file whatever the "Log="
// setting, after a line with the time, code page 1251 with CR LF; while
// Log.txt is open they go there too.  True when the list file holds them;
// only then may a box point to it for the whole of a list
// (WholeListText).  The reason of a failure: platform::LastWriteError.
bool WriteListToLog(const std::vector<std::string>& lines);
// The box's line that points to the list file.
std::string WholeListText();
// For a box that names `numbers` with RecordNumbersText: when it names only
// the first of them, the whole list goes to the list file (after `heading`,
// when there is one, under firstLine), and the box's line that points there
// is returned; "" otherwise.
std::string WholeListIfLong(const std::string& heading, const std::string& firstLine, const std::vector<int>& numbers);

// Removes what cut writes left in the data folders (the resolved
// core::FolderPaths): the temporary files of whole-file writes, the
// backups' temporary copies, and Test/temp.dat while test.dat is there (a
// rebuild that never replaced test.dat; without test.dat it is kept).
void RemoveCutWriteLeftovers();

}  // namespace records
