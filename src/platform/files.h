// File services of the program: unit numbers as program-wide file handles,
// direct-access binary files of fixed record length, sequential text files,
// and the file-system queries the commands need.
//
// Unit numbers: a routine that opens a file takes the first unit on which
// nothing is open, trying 1 to 30.  Records are
// counted from 1.  Paths use "/" as the folder separator.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

constexpr int kFirstUnit = 1;
constexpr int kLastUnit = 30;

// First unit from 1 to 30 with nothing open on it; 31 when all are taken.
int FirstFreeUnit();
bool UnitIsOpen(int unit);

enum class FileAccess {
    Read,        // the file must exist; reading only
    ReadWrite,   // created when missing
    Replace,     // created or truncated to 0 bytes
};

// Opens a direct-access binary file of fixed record length on a unit.
// Fails (false) when the unit is in use, the file is missing for Read,
// or the system refuses.
bool OpenDirectFile(int unit, const std::string& path, int recordLength, FileAccess access);

// Reads record recordNumber (1-based) into buffer (recordLength bytes).
// Fails when the record does not exist wholly in the file (0, negative,
// beyond the end, or a short last record).
bool ReadDirectRecord(int unit, int recordNumber, void* buffer);

// Writes record recordNumber; writing count + 1 appends, a record further
// on leaves a zero-filled gap.  Fails on a read-only unit or a write error.
bool WriteDirectRecord(int unit, int recordNumber, const void* buffer);

// Number of whole records in the file on the unit (file size / record length).
int DirectRecordCount(int unit);

// Sequential text files.  Lines are read and written as raw bytes (the files
// hold code page 1251); end-of-line is "\r\n" when written, and either
// "\r\n" or "\n" when read.
enum class TextAccess { Read, Write, Append };
bool OpenTextFile(int unit, const std::string& path, TextAccess access);
// Reads the next line without its end-of-line; false at end of file.
bool ReadTextLine(int unit, std::string& line);
bool WriteTextLine(int unit, std::string_view line);
// Writes text without ending the line: the line stays open, and the next
// WriteTextLine (or piece) continues it, as a non-advancing write does.
bool WriteTextPiece(int unit, std::string_view text);
// True when every write on the unit since it was opened succeeded.
bool UnitWritesOk(int unit);

// Closes the unit; closing a unit with nothing open does nothing.  Returns
// false when buffered data could not be written.
bool CloseUnit(int unit);
void CloseAllUnits();

// File-system queries and changes.
bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
bool MakeFolder(const std::string& path);
// Size in bytes, -1 when the file does not exist.
std::int64_t FileSize(const std::string& path);
bool DeleteFile(const std::string& path);
bool CopyFile(const std::string& from, const std::string& to);

// Error codes of a failed rename, as the commands report them.
constexpr int kRenameOk = 0;
constexpr int kRenameNoSuchFile = 2;
constexpr int kRenameAccessDenied = 13;
constexpr int kRenameExists = 17;
constexpr int kRenameOtherDevice = 18;
// Renames from to to; an existing target is replaced (as POSIX rename does).
// Returns 0 or one of the codes above (13 for any other failure).
int RenameFile(const std::string& from, const std::string& to);

// Full path of a relative name against the current folder.
std::string FullPath(const std::string& name);
std::string CurrentFolder();

struct FolderEntry {
    std::string name;          // file name without folder
    std::time_t lastWrite = 0; // seconds since 1970
};
// Files of a folder whose names match a wildcard pattern ("*.vad", "*");
// sorted by name.
std::vector<FolderEntry> ListFolder(const std::string& folder, const std::string& pattern);

// Writes a whole file through a temporary file renamed over the old one, so a
// failure leaves the old file intact.  Returns false when anything failed.
bool WriteFileAtomically(const std::string& path, const std::string& bytes);
// Reads a whole file; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes);

}  // namespace platform
