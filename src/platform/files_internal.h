// What the file layer's own files share and nobody else uses: the count of
// system calls, the reasons of the last failures, the one opening rule, the
// raw reads and writes, and the test seams' hooks into them.
//
//   files.cpp         the unit table: direct-access and text files, queries
//   file_open.cpp     the opening rule: every file is opened here, judged
//                     on its descriptor
//   file_replace.cpp  renames, the replace with its put, whole-file writes,
//                     and the finish of puts cut short
//   file_reasons.cpp  the reasons in words, owners, what keeps a folder
//   file_seams.cpp    the test seams: disk faults, power cuts, the share
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "platform/files.h"

namespace platform::fileio {

// ---------------------------------------------------------------------------
// Counting the calls to the system (FileCalls).

extern std::atomic<std::int64_t> g_fileCalls;

// A call to the system, counted.  The count leaves errno alone.
template <class F, class... A>
auto Call(F f, A... args)
{
    g_fileCalls.fetch_add(1, std::memory_order_relaxed);
    return f(args...);
}

// ---------------------------------------------------------------------------
// The reasons of the last failures on this thread (LastOpenError,
// LastWriteError).

extern thread_local int t_lastOpenError;
extern thread_local int t_lastWriteError;

// A write, sync or close failed: its reason kept (EIO when the call gave
// none).
void KeepWriteError(int error);
// A whole-file write or cut failed: its reason kept; always false.
bool WriteFailed(int error);

// The file layer refused path for error, a reason of its own that names a
// file and its owner (kOtherUsersLink, kHardLinked, kUnfinishedPut,
// kPutNameTaken): kept for RefusalText.
void KeepRefusal(int error, const std::string& path, uid_t owner);

// The name of a user, or the number where the system knows no name.
std::string UserName(uid_t uid);

// The names in folder that begin with prefix (exactly), whatever stands
// under them, sorted.
std::vector<std::string> ListNames(const std::string& folder, const std::string& prefix);

// The folder of a path ("." when it has none).
std::string FolderOf(const std::string& path);
// The last component of a path.
std::string NameOf(const std::string& path);

// ---------------------------------------------------------------------------
// The opening rule (file_open.cpp).  Every file of the program is reached
// from the working folder (the process's current folder) a folder at a
// time, each step with O_NOFOLLOW: never through a symbolic link another
// user made (only this user's own links, or the superuser's, are followed),
// never waiting on a FIFO, and judged on what was opened (fstat of the
// descriptor), never by a second look at the name.  st gets the file's
// attributes; -1 with the reason in error.

// How many links a path may lead through, in all, as the system's own
// limit on a path's links.
inline constexpr int kMostOwnLinks = 8;

// A folder's descriptor (O_PATH), closed when it goes; AT_FDCWD for the
// working folder, which the system holds.
struct Folder {
    int fd = AT_FDCWD;
    bool owned = false;  // closed when it goes (the held working folder's is not)
    bool listed = false; // opened to read its entries (not only as a path): it can be synced itself
    Folder() = default;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder();
    void Take(int other);
    void Borrow(int other);
    // Takes other's descriptor over, as other held it (owned or borrowed);
    // other is left holding the working folder.
    void TakeFrom(Folder& other);
};

// A name and the folder that holds it, reached by the rule (Reach).
struct Place {
    Folder folder;
    // The last name: into the path given to Reach, or into walked.
    const char* name = "";
    // Where the folder was walked a folder at a time (a link on the way):
    // the last name, and the folder's path as the walk found it.
    std::string walked;
    std::string shown;
    // The name's path, as the walk found it (only after a walk).
    std::string Path() const;
    // The attributes of the folder.
    int FolderStat(struct stat& st) const;
};

// The path of the working folder as the program first reached it, where the
// process's current folder (cwd: its path now) is that folder renamed since;
// cwd otherwise.
std::string HeldWorkingFolder(const std::string& cwd);
// Lets go of the working folder held (the program reset).
void ForgetWorkingFolder();
void KeepWorkingFolder();

// Reaches the folder of path by the rule: place gets its descriptor and
// the last name (which is not looked at).  0 or the reason: kOtherUsersLink
// or kNotAFolder (another user's link, or something that is no folder,
// under a folder's name on the path, named for RefusalText), ELOOP,
// ENOENT, EACCES...  Nothing is allocated where no link stands on the way.
int Reach(const std::string& path, Place& place);
// The walk behind Reach, a folder at a time; links counts the links
// followed, against kMostOwnLinks.
int Walk(const std::string& path, Folder& folder, std::string& last, std::string& shown, int& links);
// The symbolic link under name in folder: 0 with its text where this user
// may follow it; kOtherUsersLink (owner gets whose) where not; EAGAIN where
// no link stands there (now).
int ReadTrustedLink(int folder, const char* name, std::string& text, uid_t& owner);

// The descriptor fd, just opened with O_NONBLOCK (which means nothing to a
// regular file), is kept only when it holds a regular file with one name
// that no unfinished put stands beside: -1 otherwise, with the reason in
// error (named for RefusalText as path, with its owner), and fd closed.  st
// gets its attributes.  A file with a second name in a folder only this
// user writes is this user's own (a snapshot made by linking): kept, where
// place gives the folder; kNeedsFolder where it does not.  Every file the
// program opens is judged here.
inline constexpr int kNeedsFolder = -2;
int KeepRegular(int fd, const std::string& path, const char* name, const Place* place, int& error,
                struct stat& st);
// Opens path to read it.
int OpenToRead(const std::string& path, int& error, struct stat& st);
// Opens path to write it in place (access: O_RDWR or O_WRONLY, with
// O_APPEND where wanted); create: made new when nothing stands there.  A
// file of this user's own with a second name (a snapshot made by linking,
// in a folder only this user writes) gets a name of its own first: the
// other name keeps what it holds.
int OpenInPlace(const std::string& path, int access, bool create, int& error, struct stat& st);
// Opens the folder at path (O_RDONLY | O_DIRECTORY) by the rule, to list or
// sync it.
int OpenFolder(const std::string& path, int& error);
// Makes a new file under path, or, where anything stands under that name,
// under a name of its own beside it; made gets the name.  It is made for
// this user alone (mode 0600): TakeModeAndGroupOn gives it its mode.
// Where folder is given, it gets the folder the file was made in, so that
// every later call of the write goes through that one descriptor.
int CreateNewFile(const std::string& path, int access, std::string& made, int& error, struct stat& st,
                  Folder* folder = nullptr);
// The same in the folder open on folder (path's folder part names it).
int CreateNewFileAt(int folder, const std::string& path, int access, std::string& made, int& error,
                    struct stat& st);
// A name of the program's own for a temporary file in folder.
std::string TemporaryName(const std::string& folder);
// The prefix of those names.
inline constexpr const char* kTemporaryPrefix = ".~tmp";
// The path that a chain of this user's own symbolic links at path leads to
// (path itself where none stands there); 0, or the reason: kOtherUsersLink
// where a link on the way is another user's, ELOOP where the chain is too
// long.
int ResolveOwnLinks(const std::string& path, std::string& resolved);
// ReplaceFile for a temporary named tempName in the folder open on
// tempFolder (made there by this user, written whole and closed); where
// targetThere, target lies in that same folder and is reached through it.
int ReplaceFromFolder(const Folder& tempFolder, const char* tempName, const std::string& target, bool targetThere,
                      FileRights rights);
// Gives the file open on fd target's permission bits (read and write) and
// group, where target is a regular file (reached through this user's own
// links); where nothing is there, the rights of a new file in its folder
// (GiveNewFileRights).
void TakeModeAndGroupOn(const std::string& target, int fd);

// ---------------------------------------------------------------------------
// Who may write a file, as the system judges it (file_access.cpp): the
// owner, group and other bits and the access control list's named users
// and groups under its mask.

// The groups of a user, by the system's lists; for a user the system knows
// by number alone, guessed from a file that user made and its folder
// (MadeIn).
class UserGroups {
public:
    explicit UserGroups(uid_t uid);
    uid_t Uid() const { return uid_; }
    bool In(gid_t gid) const;
    void MadeIn(const struct stat& made, const struct stat& folder);

private:
    uid_t uid_;
    bool known_ = false;
    std::vector<gid_t> groups_;
    struct stat made_ {};
    struct stat folder_ {};
};
// Whether user may write the file open on fd (st: its attributes).
bool MayWrite(const UserGroups& user, int fd, const struct stat& st);
// Whether everyone but its owner who may write the put open on putFd may
// write the file open on fileFd too, as the system judges both: a user the
// put names may write it only where the file names that user with a write
// (or owns it), a group only where the file lets that group write, others
// only where others may write the file; and every user or group the file
// shuts out by an entry of its own is shut out of the put by one too.  A
// put that only its owner may change, and one whose rights GivePutRights
// gave, are within; one that a third member, others or a wider group may
// change, where the file does not let them write, is not.
bool WritersWithin(int putFd, const struct stat& put, int fileFd, const struct stat& file);
// Gives the put open on putFd, made by this user for the file open on
// fileFd (file: its attributes), reading and writing for exactly those who
// may write that file as the system judges it, and nothing for anybody
// else, whatever this user's mask: the file's owner, and each named user,
// group and others as the file's own entries let them write (an entry
// without a write is kept, without anything, so that the put shuts out
// whom the file shuts out).  Every member who may write the file can then
// finish the put and mark it done (empty it).  The put takes the file's
// group where this user may give it.  Nothing is allocated but by the
// access list library (a list of more than 32 named entries leaves the put
// its owner's alone).
void GivePutRights(int putFd, int fileFd, const struct stat& file);
// A file made new in a folder to learn what new files get there: made by
// the system with mode 0666 under a temporary's name of its own, open on
// fd, st its attributes.  MakeProbe is false (and nothing is left open)
// where none can be made; RemoveProbe closes and removes it.
struct Probe {
    int fd = -1;
    char name[64] = {};
    struct stat st {};
};
bool MakeProbe(int folder, Probe& probe);
void RemoveProbe(int folder, Probe& probe);
// Gives the file open on fd, made new for this user alone, the rights the
// system gives a file made new with mode 0666 in the folder open on folder
// (AT_FDCWD for the working folder), as a file it makes there shows them;
// nothing where it makes none.
void GiveNewFileRights(int folder, int fd);
// Gives the file open on fd, made by this user, reading and writing for
// exactly those who may write the folder open on folder (AT_FDCWD for the
// working folder), whatever this user's mask: the folder's group (which
// then owns the file, where this user may give it that group), the named
// users and groups of the folder's access control list that may write
// there, and others only where others may write the folder; nobody who
// may only pass through it.  For the files every member's program must
// read, finish or replace (the lock, the notes of cut writes, the shared
// settings): a member killed under any mask never shuts the others out.
// Where the file replaces old (a regular file), it keeps old's group and
// the rights old's bits gave too, as any replacement keeps them.
// folderStat and fileStat, where given, are the folder's and the file's
// attributes, already at hand.
void GiveFolderWritersRights(int folder, int fd, const struct stat* old = nullptr,
                             const struct stat* folderStat = nullptr, const struct stat* fileStat = nullptr);
// Whether the folder open on folder has a default access control list.
bool HasDefaultList(int folder);
// Gives the file open on fd the mode, and an access control list that is
// the mode alone.
void KeepModeOnly(int fd, mode_t mode);

// ---------------------------------------------------------------------------
// Raw reads and writes.

// Reads up to n bytes at offset; the bytes read before the end of the file
// or an error (failed, when given, tells which).
std::size_t ReadUpTo(int fd, char* buffer, std::size_t n, off_t offset, bool* failed = nullptr);
// Writes n bytes at offset; done: how many of them, from the first on,
// reached the file.
bool PwriteRaw(int fd, const char* buffer, std::size_t n, off_t offset, std::size_t* done = nullptr);
// The same through the disk-fault seam: false when the disk took fewer.
bool WriteFully(int fd, const char* buffer, std::size_t n, off_t offset, std::size_t* done = nullptr);
// Writes n bytes at the file's position through the disk-fault seam.
bool WriteAll(int fd, const char* buffer, std::size_t n, WriteCount count);
// Puts the folder's entries on the disk; a folder that cannot be synced is
// no failure of the write.
void SyncFolder(const std::string& folder);

// ---------------------------------------------------------------------------
// Renames and removals (file_seams.cpp): counted calls of renameat and
// unlinkat, through the seam of a share that refuses to rename or remove a
// file a client holds open (BusyLikeAShare).  -1 with errno.

int RenameAt(int fromFolder, const char* from, int toFolder, const char* to);
int UnlinkAt(int folder, const char* name, int flags);

// ---------------------------------------------------------------------------
// The test seams' hooks (file_seams.cpp).

// A power failure of the seam: nothing of the process reaches the disk.
bool PowerOff();
// How many power failures the seam has made (a unit opened before the last
// one belongs to the process it ended).
int PowerEpoch();
// How many bytes of a write of n bytes the injected fault lets through.
std::size_t BytesAllowed(std::size_t n, WriteCount count = WriteCount::Counted);
// Whether the sync of a written file goes through.
bool SyncAllowed(WriteCount count = WriteCount::Counted);
// Whether the room a write in place reserves first is refused (a full disk).
bool RoomRefused();
// The reason RefuseOpens gave for the path; 0 when none.
int RefusedOpen(const std::string& path);
// The action of AfterNextSync, taken (empty when none).
std::function<void()> TakeAfterSync();
// The share seam (CacheLikeAShare): whether path lies in its folder, and
// the sizes its client learnt.
bool UnderSharedFolder(const std::string& path);
void KeepSharedSize(const std::string& path, std::size_t size);
void ForgetSharedSize(const std::string& path);
bool SharedSizeOf(const std::string& path, std::int64_t& size);
// The seam that swaps a name between the look and the open of a put's
// finish; run once where set.
void BeforePutOpen(const std::string& put);
// A write in place has just moved its new content into the put folder: the
// seam's power cut there, where asked (WriteFault::powerCutAtPut).
void PutMoved();

// ---------------------------------------------------------------------------
// Puts standing unfinished (file_replace.cpp): files whose new bytes another
// user's program was writing in place when it was cut short, proved to be
// that user's, and which this user cannot finish.  Such a file is not
// opened while its put stands.

// Whether the file of st, opened under the last name name, is one of them:
// its put's path, empty when not.  A put is bound to its file's name and
// the file's identity, so a later file that takes a freed inode is not.
bool BlockedByPut(const struct stat& st, const char* name, std::string* put = nullptr, uid_t* owner = nullptr);

}  // namespace platform::fileio
