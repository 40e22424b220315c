// File services of the program: unit numbers as program-wide file handles,
// direct-access binary files of fixed record length, sequential text files,
// and the file-system queries the commands need.
//
// Unit numbers: a routine that opens a file takes the first unit on which
// nothing is open, trying 1 to 30.  Records are
// counted from 1.  Paths use "/" as the folder separator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

constexpr int kFirstUnit = 1;
constexpr int kLastUnit = 30;

// First unit from 1 to 30 with nothing open on it; 31 when all are taken.
int FirstFreeUnit();
bool UnitIsOpen(int unit);

// How a unit opens its file.  A file is read or written only where it is a
// regular file: a FIFO, a device or a socket under the name is refused
// (kNotARegularFile) at once, never waited on; so is a folder (EISDIR).
enum class FileAccess {
    Read,        // the file must exist; reading only
    ReadWrite,   // written in place (see OpenInPlace below); made new when missing
    CreateNew,   // made new (see CreateNewFile below); UnitPath tells its name
};

// Reasons of the program's own why a file is not opened or written, beside
// the system's errno values; SystemErrorText words them too.
// A FIFO, a device or a socket stands under the file's name.
constexpr int kNotARegularFile = 0x10001;
// A symbolic link another user made stands under the name: a file is never
// written through a link that is not this user's own.
constexpr int kOtherUsersLink = 0x10002;
// Another user's file in a folder whose sticky bit lets only the file's
// owner (or the folder's) replace or remove it, which this user may not
// write either.
constexpr int kStickyFolder = 0x10003;
// The file has another name (a hard link) elsewhere, in a folder others may
// write: a member of a shared folder could have linked any file they may
// write of this user's under a name the program reads or writes by, so such
// a file is neither.
constexpr int kHardLinked = 0x10004;
// Beside the file stands the new content another user's program was
// writing into it in place when it was cut short (a put, see ReplaceFile),
// which this user cannot finish: the file (which may be half-written) is
// not opened while the put stands.
constexpr int kUnfinishedPut = 0x10005;
// Another user's file stands under the name this user's program writes a
// file's new content under first (its put), in a sticky folder.
constexpr int kPutNameTaken = 0x10006;
// This user's own symbolic link stands under the name and leads to a file
// on another disk: a whole new file cannot be put there through it.
constexpr int kLinkToOtherDisk = 0x10007;
// A put (see ReplaceFile) whose owner could not have written the file it is
// for: its bytes are not taken.
constexpr int kPutOwnerMayNotWrite = 0x10008;
// Under the name of a folder on the path stands something that is no
// folder: a file, a FIFO, a device or a socket.
constexpr int kNotAFolder = 0x10009;
// A put (see ReplaceFile) that this user cannot finish and whose writer's
// program had not yet begun to write it into its file: the file holds
// what it held before.
constexpr int kPutNotBegun = 0x1000A;
// A put of this user's own whose file was written since the put was made:
// it is never written over the later content, but set aside beside the
// file under a name of the program's own (StandingPuts gives it).
constexpr int kPutSetAside = 0x1000B;
// Another user's put whose file was written since the put was made: it is
// passed over (the file is read as it is) and named.
constexpr int kPutWrittenSince = 0x1000C;
// Another user's put on a file system that shows every file as one user's
// (sshfs without idmap=user): nothing proves whose it is, so it is known by
// its put folder's name, keeps its file closed, and only its owner's
// program finishes it.
constexpr int kPutOwnerUnproved = 0x1000D;

// What the file layer's last refusal on this thread named, for a box: the
// reason (kOtherUsersLink, kNotAFolder, kHardLinked, kUnfinishedPut,
// kPutNameTaken), the file or folder it is about (another user's link
// under a data folder's name names that folder, not the file below it) and
// its owner.  An empty path where the last refusal named none.
struct Refusal {
    int error = 0;
    std::string path;
    std::string owner;
};
Refusal LastRefusal();

// The name of the user the program runs as (its effective user), or the
// number where the system knows no name.
std::string ThisUserName();

// The user a file (or link) belongs to: the name, or the number when the
// system knows no name for it; empty when nothing stands at path.
std::string FileOwnerName(const std::string& path);
// Why the folder of path keeps this user from writing a file there: EROFS
// for a read-only file system, EACCES when this user may not write in the
// folder, kStickyFolder when its sticky bit keeps this user from replacing
// another user's file under path; 0 when none of these holds.
int WhyFolderRefuses(const std::string& path);

// The system's reason for the last failed open of a file unit, or the last
// failed ReadWholeFile, on this thread (an errno value: EISDIR for a folder,
// ENOENT for a missing file, EIO for a disk that is cut off or a read that
// failed; 0 when the last open succeeded or failed for a reason of the
// program's own, such as a unit in use).
int LastOpenError();

// The system's reason in words, on one line, in the session's language:
// Russian for language 1, English otherwise (the convention of
// SetMessageBoxLanguage).  The texts are the program's own table, so they do
// not depend on the desktop's locale or on installed translations; a reason
// the table does not hold gives its number ("System error 123" /
// "Системная ошибка 123").
std::string SystemErrorText(int error, int language);
// SystemErrorText, and where the file layer's last refusal on this thread
// was for this reason and named a file (another user's link, a file with
// another name, an unfinished put, another user's file under a put's name),
// that file and its owner on the next line.
std::string RefusalText(int error, int language);

// The system's reason why there is no file to open at path: 0 when a file is
// there, EISDIR when a folder is, otherwise the reason its look-up failed
// (ENOENT, ENOTDIR, EACCES for a folder on the way that may not be entered).
int PathError(const std::string& path);

// Opens a direct-access binary file of fixed record length on a unit.
// Fails (false) when the unit is in use, the file is missing for Read,
// or the system refuses (LastOpenError tells why).
//
// Every file is reached from the working folder (the process's current
// folder) a folder at a time, and no folder or file is gone through where
// a symbolic link another user made stands (kOtherUsersLink), or something
// that is no folder stands in a folder's place (kNotAFolder): in a folder
// the group may write, such a name could lead to any file of this user's.
// A link this user owns (or the superuser) is followed, judged on the link
// itself; at most 8 links in all.  What was opened is judged on its
// descriptor: a regular file (a folder gives EISDIR, a FIFO, device or
// socket kNotARegularFile, never waited on), with one name (kHardLinked:
// another member could have linked a file of this user's under the name;
// in a folder only this user may write, a file with a second name is this
// user's own snapshot, read, and written only after it gets a name of its
// own), and no unfinished put standing for it (kUnfinishedPut).  The
// refusals name the file or folder and its owner (LastRefusal).
//
// A file made new (CreateNew, the text files' CreateNew) is created with
// O_EXCL and never opened through a name that exists: where anything
// already stands under path (another user's link, FIFO or file that this
// user may not remove), the file is made under a name of its own beside it
// (".~tmp" and a number, which RemoveLeftoverTemporaries removes), and
// UnitPath gives that name.  It is made for this user alone (mode 0600)
// and takes its mode when it takes a file's place (CloseAndReplace).
bool OpenDirectFile(int unit, const std::string& path, int recordLength, FileAccess access);

// Reads record recordNumber (1-based) into buffer, which holds bufferBytes:
// one record of the unit.  Fails when the record does not exist wholly in
// the file (0, negative, beyond the end, or a short last record), and
// without reading when the buffer is not one record of the unit (a record
// of another file would run past it or leave part of it stale).
bool ReadDirectRecord(int unit, int recordNumber, void* buffer, std::size_t bufferBytes);

// Reads the run of count records from firstRecord on into buffer (count
// record lengths) in one go.  Returns how many of them, from the first on,
// were read wholly: the run stops at the end of the file, at a short last
// record or at a read error, and the records after it keep the bytes the
// buffer held.  A caller that gets fewer records than it asked for learns
// the fate of the next one from ReadDirectRecord.  Nothing is read when the
// buffer's bufferBytes cannot hold count records of the unit.
int ReadDirectRecords(int unit, int firstRecord, int count, void* buffer, std::size_t bufferBytes);

// While the read-ahead of a unit is on, ReadDirectRecord reads the file in
// pieces of many records, each piece once, and gives each record from the
// piece that holds it, as a read of it alone would give it; a write on the
// unit, and the end of the read-ahead, drop the pieces.  For passes over
// many records of a file, in any order, that nothing else writes while they
// last: the calls grow with the file's size, not with the records read.
// Each ReadAhead turns it on for its lifetime (they may nest), on the file
// open on the unit when it was made.
class ReadAhead {
public:
    explicit ReadAhead(int unit);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

private:
    int unit_;
    std::uint64_t opening_ = 0;
};

// What stands at a unit's path, against the file open on the unit: the
// program keeps a database open between commands, and a file-synchronisation
// tool, a restore by hand or a second program may delete it (or its folder),
// put another file in its place or cut it.  A file written over in place
// keeps its name and inode: only its bytes tell (the records layer judges
// them); its change time, mode, owner and extended attributes move for
// reasons that change no byte, and are never looked at.
enum class FileChange {
    None,       // the file at the unit's path is the one open
    Deleted,    // no file at the unit's path any more
    FolderGone, // no folder at the path of the file's folder any more (renamed, moved or removed)
    Replaced,   // another file stands at the path (the open one has no name)
    Shortened,  // the file holds fewer records than the program left in it
    Rewritten,  // a record of the file holds other bytes than the program last read or wrote there
};

// Writes record recordNumber; writing count + 1 appends, a record further
// on leaves a zero-filled gap.  Fails on a read-only unit or a write error.
// A write that fails part-way leaves the file as it was: a record written
// beyond the old end (an append, or a record past a gap) is cut back to the
// old size, and a record rewritten in place gets its old bytes back.  When
// either of these fails too, DamagedRecord tells which record is spoilt.
// Nothing is written when the buffer's bufferBytes are not one record of the
// unit.
bool WriteDirectRecord(int unit, int recordNumber, const void* buffer, std::size_t bufferBytes);

// Writes the run of count records from firstRecord on (count record lengths
// from buffer, bufferBytes in all) in one piece, with one read of the bytes
// it covers (which also finds where the file ends): as count WriteDirectRecord calls
// one after the other that stop at the first failure.  Returns how many
// records, from the first on, were written (count when all were); when
// fewer, the next one failed and was put back as WriteDirectRecord puts its
// record back (DamagedRecord names it when it could not be), and the records
// after it were not written.  Nothing is written (0) when the buffer is not
// count records of the unit.
int WriteDirectRecords(int unit, int firstRecord, int count, const void* buffer, std::size_t bufferBytes);

// The write of a file that the program keeps open while other programs may
// write it too (a database), over records of which it knows what they hold.
// Before anything is written, check must accept each record place of the
// run: check(n, old) gets the bytes the file holds at record n, read in the
// same piece as the write (the piece read for the put-back), or null when
// the file holds no whole record there (it ends before).  One refused, and
// nothing is written (0 or false); the check knows which and why.  The other
// failures are those of the writes above.
using OverwriteCheck = std::function<bool(int record, const std::uint8_t* old)>;
bool WriteDirectRecord(int unit, int recordNumber, const void* buffer, std::size_t bufferBytes,
                       const OverwriteCheck& check);
int WriteDirectRecords(int unit, int firstRecord, int count, const void* buffer, std::size_t bufferBytes,
                       const OverwriteCheck& check);

// Room for this thread's ReadDirectRecords and WriteDirectRecords: while
// it lives, a read or a write of up to `bytes` takes its piece (the bytes
// read, the old bytes kept for a put-back) from it and allocates nothing.
// A run of writes that must not stop half-way for want of memory takes it
// before its first write.  Throws std::bad_alloc when the room cannot be
// had; an inner room stands for an outer one while it lives.
class TransferRoom {
public:
    explicit TransferRoom(std::size_t bytes);
    ~TransferRoom();
    TransferRoom(const TransferRoom&) = delete;
    TransferRoom& operator=(const TransferRoom&) = delete;

    // This thread's room when it holds `bytes`, else null.
    static char* Of(std::size_t bytes);

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
    TransferRoom* outer_ = nullptr;
};

// The record of the last WriteDirectRecord(s) on the unit that failed and
// could not be put back as it was (its bytes, or the file's old size); 0
// when the last write succeeded or left the file as it was.
int DamagedRecord(int unit);

// Puts what was written on a direct-access unit onto the disk (fsync), so
// that the kernel's deferred write errors are seen.  True when nothing was
// written since the last sync, or the sync succeeded.  A unit that stays
// open after a write (a database) is synced by the command that wrote it;
// CloseUnit syncs every written direct-access unit.
bool SyncUnit(int unit);

// Number of whole records in the file on the unit (file size / record length).
int DirectRecordCount(int unit);
// The size of the file open on the unit, in bytes, asked of its file system
// afresh (statx of the descriptor with AT_STATX_FORCE_SYNC), not taken from
// the attributes the kernel keeps; -1 when none can be learnt.  A network
// client that keeps a file's attributes for a while (sshfs: a second in the
// kernel, 20 s of its own) is made to answer; sshfs learns a file's
// attributes anew at each open, so asked right after the unit opened the
// file, this is the size on the other computer's disk.  The kernel then
// holds that size, and the unit's reads go to its end (it cuts every read
// at the size it holds).  On a local disk it is the file's size.
std::int64_t AskUnitSizeAfresh(int unit);

// What stands at the unit's path (FileChange above: Deleted, Replaced or
// None), found by the path and the open file's identity.  sizeNow (when
// given) gets the size of the file at the path now (-1 when there is none).
// A unit with nothing open gives None.
FileChange UnitFileChange(int unit, std::int64_t* sizeNow = nullptr);
// The unit reads and writes from now on through a fresh descriptor of the
// file at its path: a network file system's client checks its cached
// attributes and pages of the file again at an open, not while a descriptor
// stays open.  Deleted: no file there (the unit is left as it was).
// Replaced: another file stands there (left as it was, unless
// takeReplacement: the unit then takes that file).  None: the unit reads
// the file afresh.  A folder that may no longer be read says nothing of
// the file (None, the unit as it was).  A unit that wrote since its last
// sync keeps its descriptor until the sync (the command that wrote took a
// fresh one before its first write).
// sizeNow (when given) gets the size of the file the unit reads then.
FileChange RefreshUnit(int unit, bool takeReplacement = false, std::int64_t* sizeNow = nullptr);

// Sequential text files.  Lines are read and written as raw bytes (the files
// hold code page 1251); end-of-line is "\r\n" when written, and either
// "\r\n" or "\n" when read.
// Write empties the file in place (made new when missing); CreateNew makes
// a new file as FileAccess::CreateNew does.
enum class TextAccess { Read, Write, Append, CreateNew };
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
// false when buffered data could not be written, or, for a written
// direct-access unit, when a write on it failed or it could not be synced
// to the disk before closing.
bool CloseUnit(int unit);
void CloseAllUnits();

// The full path of the file open on the unit; empty when none is.
std::string UnitPath(int unit);

// File-system queries and changes.
bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
bool MakeFolder(const std::string& path);
// Size in bytes of the file a unit would open to read under the name (by
// the same rule); -1 when there is none, with the reason for LastOpenError
// (ENOENT, EISDIR, kOtherUsersLink, kHardLinked, kUnfinishedPut...).
std::int64_t FileSize(const std::string& path);
bool DeleteFile(const std::string& path);
// Removes the file at path where one stands there: true when none stands
// there afterwards (removed, or none was there), in one look.
bool DeleteFileIfThere(const std::string& path);
// Cuts the file to its first size bytes and puts that on the disk; false when
// the file cannot be opened, cut or synced.
bool TruncateFile(const std::string& path, std::int64_t size);
bool CopyFile(const std::string& from, const std::string& to);

// Who may read and write a file that a whole new content is put in the
// place of (ReplaceFile, CloseAndReplace, WriteFileAtomically).
enum class FileRights {
    // The user's own files (a project, a report, a picture, a database):
    // a replacement keeps the old file's permission bits and group, and a
    // file made new gets what the system gives a new file in its folder
    // (its default access list, or the user's mask).
    System,
    // The files every member's program in a shared folder must read,
    // finish or replace (the notes of cut writes, the settings and colours
    // the folder shares, a database's backup): a file made new is readable
    // and writable by exactly those who may write the folder, whatever the
    // user's mask, and by nobody who may only pass through it; a
    // replacement keeps the old file's mode and group, and those who may
    // write the folder may read and write it too.  A member whose program
    // was killed under any mask then never shuts another member out.
    FolderWriters,
};

// Error codes of a failed rename, as the commands report them.
constexpr int kRenameOk = 0;
constexpr int kRenameNoSuchFile = 2;
constexpr int kRenameAccessDenied = 13;
constexpr int kRenameExists = 17;
constexpr int kRenameOtherDevice = 18;
// Renames from to to; an existing target is replaced (as POSIX rename does).
// Returns 0 or one of the codes above (13 for any other failure).
int RenameFile(const std::string& from, const std::string& to);
// Puts temporary, a file of this user's written whole and closed (so on the
// disk), in target's place: it takes target's permission bits and group
// (the mode a new file gets where target is none) and is renamed over it
// wherever this user may replace it.  A chain of this user's own links under
// target is written through: the file it leads to is replaced and the links
// stay (kLinkToOtherDisk where that file is on another disk); another
// user's link is replaced itself, never written through.  In a folder whose
// sticky bit keeps this user from replacing another user's file (a group's
// shared folder), the bytes are written into target in place, when this
// user may write it: first the temporary is moved into this user's put
// folder beside target (".~put" and this user's number: this user's, and
// only this user may write in it, so that nobody else can have put what
// stands there) under a name that says which file it is for and what it
// was (target's inode number, "-" until the first byte is written and "+"
// from just before then, target's modification time, "." and target's
// name), and that put on the disk; target is then emptied and written from
// its start, so that a write cut short leaves nothing in target but a start
// of the new bytes, and is finished by the next RemoveLeftoverTemporaries
// of the folder (empty new bytes need no put: the file is emptied in one
// step).  The put is readable and writable, from the moment it is one, by
// exactly those who may write target as the system judges it (access
// control lists included), whatever this user's mask, and by nobody else:
// whoever of them starts next can finish it and mark it done by emptying
// it.  Returns RenameFile's
// codes; where the sticky bit refuses and target may not be written,
// LastWriteError gives kStickyFolder (kOtherUsersLink, EISDIR or
// kNotARegularFile for what is no file of another user's; kPutNameTaken
// where other users' files take every name of a put folder, which
// RefusalText names).  On a failure before target was touched the temporary
// is left for the caller.
// rights: who may read and write the new file (FileRights).
int ReplaceFile(const std::string& temporary, const std::string& target, FileRights rights = FileRights::System);
// The file open on unit, written to be put in target's place, takes
// target's permission bits (read and write) and group, as a file edited in
// place keeps them: in a folder shared by a group, the next user of the
// group can still open the replacement.  They are set on the open file,
// never through a name.  A group this user does not belong to cannot be
// given; the file then keeps the user's own.  Where target is no regular
// file (missing), the file takes the mode the user's mask gives a new one.
// (ReplaceFile and CloseAndReplace do this themselves.)
void TakeModeAndGroup(const std::string& target, int unit);
// Closes unit, open on a file made new for it (FileAccess::CreateNew), and
// puts that file in target's place (ReplaceFile), which gives it target's
// mode and group.  False when the close (which puts the file on the disk)
// or the replacement fails; the file is then removed (but for a put cut
// short) and LastWriteError tells why.  Nothing is allocated once the file
// is closed, so a refused allocation leaves no file behind.
// The file stays in the folder it was made in: the rename goes through the
// descriptor of that folder, reached when the unit made the file.
bool CloseAndReplace(int unit, const std::string& target, FileRights rights = FileRights::System);
// Closes unit and removes its file: a temporary file given up.
void CloseAndRemove(int unit);

// Full path of a relative name against the current folder.
std::string FullPath(const std::string& name);
// The current folder: where it is the working folder held and has been
// renamed since, by the path it had when it was held.
std::string CurrentFolder();
// Holds the process's current folder as the working folder, by its
// descriptor, for the rest of the run (or until the next call): every path
// below the path it has now reaches that folder, whatever is renamed or put
// under that path later.  Given up by the program reset.
void KeepWorkingFolder();

struct FolderEntry {
    std::string name;          // file name without folder
    std::time_t lastWrite = 0; // seconds since 1970
};
// Files of a folder whose names match a wildcard pattern ("*.vad", "*");
// sorted by name.
std::vector<FolderEntry> ListFolder(const std::string& folder, const std::string& pattern);

// Writes a whole file through a temporary file put in the old one's place
// (ReplaceFile), so a failure leaves the old file intact.  Returns false
// when anything failed.
// The temporary file is ".~tmp" followed by a number, beside the file; one
// that a process left behind when it ended during the write is removed by
// RemoveLeftoverTemporaries.  A note (the small bookkeeping files that go
// with a database) is counted apart by the failure seam below, so that the
// failures made on purpose keep their numbers among the other writes.
enum class WriteCount { Counted, Note };
// The file's folder is reached once: the temporary is made, renamed and
// synced through that one descriptor.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, WriteCount count = WriteCount::Counted,
                         FileRights rights = FileRights::System);
// The system's reason for the last failed write on this thread (an errno
// value: ENOSPC for a full disk, EROFS for a read-only one, EIO once the
// seam's power is off): of WriteFileAtomically and TruncateFile, which set
// it to 0 when they succeed, and of WriteDirectRecord, SyncUnit, the text
// writes, CloseUnit and RenameFile, which set it only when they fail (read
// it right after the failure).
int LastWriteError();
// Removes the temporary files of WriteFileAtomically and CreateNew from the
// folder: the leftovers of writes that a crash or a power failure cut short
// (run at start-up, before the program reads or writes anything there).
// First the puts of ReplaceFile that were cut short are finished where
// proved (see StandingPuts below), but never over a file written since
// the put was made (its modification time is no longer the one the put
// records, and it holds more than a start of the put's bytes) or another
// file under its name: this user's own put is then set aside beside the
// file ("<name>.unwritten"), another user's passed over, and either named
// (StandingPuts).  Returns how many temporaries were removed.
int RemoveLeftoverTemporaries(const std::string& folder);
// Puts (see ReplaceFile) are finished before anything reads or writes their
// files.  This user's own puts always, where this user may still write the
// file.  Another user's put only where it proves itself: it stands in that
// user's put folder (a folder only its owner may write, opened without
// following a link), it is a regular file with one name naming the inode
// the file has now, its owner could have written the file as the system
// judges it (owner, group and other bits, and the access control list's
// named users and groups under its mask), and nobody else who may change
// the put may not write the file; and this user must be able to mark it
// done (empty it).  A put that proves nothing (loose in the folder as
// earlier releases stood them, a name that is no put's, anything its owner
// could not have made) is passed over: it neither changes the file nor
// keeps it closed.  A put proved that this user cannot finish stands: its
// file (by its name and identity, not an inode number a later file may
// take) is not opened while it does (kUnfinishedPut), and StandingPuts
// names it (why kPutNotBegun where none of its bytes reached the file).  On
// a file system that shows every file as one user's (its server's: sshfs
// without idmap=user) no put folder proves whose it is: another user's is
// known by its name, its puts keep their files closed and are named
// (kPutOwnerUnproved), and only their owner's program finishes them.
// StandingPuts names, too, the puts a start set aside (kPutSetAside, put:
// where it is now) or passed over (kPutWrittenSince) because their files
// were written since; those keep nothing closed.  FindStandingPuts notes
// the puts of a folder without finishing any (for a file read before the
// folder is held).
struct StandingPut {
    std::string file;   // the file the put is for
    std::string put;    // the put's path
    std::string owner;  // the put's owner, by name (or number)
    int why = 0;        // why it is not finished: a reason for SystemErrorText
};
std::vector<StandingPut> StandingPuts();
void FindStandingPuts(const std::string& folder);
// Forgets the standing puts (the program reset).
void ForgetStandingPuts();
// Reads a whole file; false when it cannot be read, with the system's
// reason for LastOpenError.
bool ReadWholeFile(const std::string& path, std::string& bytes);

// Test seam: failures of the disk made on purpose, for the tests of every
// path that writes a file.  The counted writes are those of WriteDirectRecord
// and WriteDirectRecords (each run, and each put-back of old bytes) and of
// WriteFileAtomically.  The bytes a failing write still puts on the disk
// are counted from the start of its run.
struct WriteFault {
    // The failing write, counted from 1 from the call of InjectWriteFault;
    // 0: no write fails.
    int failingWrite = 0;
    // Bytes that the failing write still puts on the disk before it fails.
    std::size_t bytesBeforeFailure = 0;
    // Every write after the failing one fails at once, as on a disk that
    // stays full; otherwise only the one write fails.
    bool diskStaysFull = false;
    // The sync of a written direct-access unit (at CloseUnit or SyncUnit)
    // fails, counted from 1; 0: none fails.
    int failingSync = 0;
    // The failing write is cut by a power failure: the first half of its
    // bytes reach the disk (bytesBeforeFailure is not used), and from then
    // on nothing of the process does: no write, put-back, cut-back, sync,
    // rename, removal or new file, and the text still buffered for a file is
    // dropped when it is closed.  The program runs on with every such call
    // failing, as a process that is already gone; what the disk holds is
    // what the next start finds.  ClearWriteFault (or the program reset)
    // turns the power on again.
    bool powerCut = false;
    // The failing write among the notes' writes (WriteCount::Note), counted
    // from 1 apart from the others; 0: none fails.  It fails, or is cut by
    // the power failure, as failingWrite says for the others.  A note's
    // sync fails only with the power.
    int failingNoteWrite = 0;
    // The process is killed at this sync of a written direct-access unit
    // (counted from 1, as failingSync counts): every write it made is whole
    // on the disk (the system keeps a killed process's writes), and from
    // then on nothing of the process happens, as after a power cut.  0: no
    // kill.
    int killAtSync = 0;
    // The room a write in place reserves before its first byte (fallocate)
    // is refused, as on a full disk.
    bool roomRefused = false;
    // The power fails right after a write in place has moved its new
    // content into the writer's put folder (see ReplaceFile), before
    // anything else of that write: from then on nothing of the process
    // reaches the disk, as after powerCut.
    bool powerCutAtPut = false;
};
void InjectWriteFault(const WriteFault& fault);
// Test seam: another program acting between a command's sync and its next
// step.  The action runs once, right after the next SyncUnit that puts
// written records of a unit on the disk, outside the file layer's locks.
// Cleared by ClearWriteFault and by the program reset.
void AfterNextSync(std::function<void()> action);
// Test seam: every open of the file at path on a unit, and every
// ReadWholeFile of it, fails with the system's reason error (EACCES for a file the user may not write: the tests
// run as root, whom permissions do not stop), for as long as the file that
// stood there when it was refused stands there (where none did, whatever
// stands there).  Cleared by ClearOpenRefusals and by the program reset.
void RefuseOpens(const std::string& path, int error);
void ClearOpenRefusals();
// Test seam: another member acting between a put's finish deciding which
// put to finish and its open of that put (a link swapped in under the
// put's name).  The action runs once, with the put's path.  Cleared by
// ClearWriteFault and by the program reset.
void BeforeNextPutOpen(std::function<void(const std::string&)> action);
void ClearWriteFault();
// Test seam: a folder on a network share whose client caches what it
// learned of a file while a descriptor of it stays open (sshfs keeps
// attributes 20 s; a client keeps pages it read): a direct-access unit
// opened, or refreshed, on a file inside the folder keeps seeing the file as
// it was then, with its own writes: the reads of its descriptor give those
// bytes, its size and a look at its path give that file (a client that
// numbers files by their path gives a file renamed over it the same inode).
// A fresh open sees the file as it is.  A look at a file's size by its
// path (FileSize) gives the size the client last learnt through a unit (its
// open, refresh or own writes), as sshfs keeps a file's attributes, until
// the program itself renames, replaces, removes or cuts that file.  Cleared
// by ClearWriteFault and by the program reset.
void CacheLikeAShare(const std::string& folder);
// Test seam: a share that refuses to rename or remove a file that a client
// holds open (an SMB server answers EBUSY), as a client that first removes
// the file a rename would replace (smbnetfs) shows it: while on, a rename
// or removal whose file (either side of a rename) is open in this process,
// on a descriptor that reads or writes it, fails with EBUSY, and a rename
// whose source is open removes the file it would replace first.  Cleared by
// ClearWriteFault and by the program reset.
void BusyLikeAShare(bool on);
// The counted writes since the last InjectWriteFault (or ClearWriteFault),
// whether or not a fault is set: a test learns how many writes a command
// makes, to cut each of them in turn.
std::int64_t CountedWrites();
// True once a power failure of the seam cut a write, until the fault is
// cleared.
bool PowerFailed();
// The calls this file layer has made to the system since the program
// started, on every thread: opens, closes, reads, writes, size and state
// queries, syncs, cuts, renames, removals and folder listings.  The text
// files' lines go through the C library's buffer: their opens, flushes and
// closes are counted, the reads and writes it makes for them are not.  A
// test or benchmark takes the difference over a command.
std::int64_t FileCalls();

}  // namespace platform
