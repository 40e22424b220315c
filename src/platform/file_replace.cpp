// Putting a whole new file in an old one's place: the rename, and where a
// group's sticky folder forbids it, the put (the new bytes kept in the
// writer's own put folder under a name that says which file they are for,
// then written into that file in place); the whole-file write; and at the
// start, the finish of the puts that a crash or a power cut left.
//
// A put folder (".~put" and the writer's user number, beside the files it
// is for) is its writer's and only its writer may write in it: nothing
// stands in it that another member put there, and nobody but its owner can
// move it to another folder (that would change its entry "..").  So a put
// found in one proves who wrote it, where a put standing loose in a shared
// folder proves nothing (a member can rename another member's file there,
// or link one).  On a mount that shows every file as its server's user
// nothing proves whose a folder is: another member's is known by its name.
//
// A put is never written over what somebody wrote since it was made.  Its
// name records the file's modification time then, and the write in place
// empties the file and writes it from its start: at the next start a file
// that still has that time, or that holds nothing but a start of the put's
// bytes, holds nothing anybody else wrote.  (The time alone cannot tell:
// only a file's owner may give it a time, and in a sticky folder the writer
// is never the owner, so a write cut short leaves the file the time of the
// cut.)
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/files_internal.h"

namespace platform {

using namespace fileio;

namespace {

int RenameCode(int error)
{
    switch (error) {
    case ENOENT: return kRenameNoSuchFile;
    case EEXIST:
    case ENOTEMPTY: return kRenameExists;
    case EXDEV: return kRenameOtherDevice;
    default: return kRenameAccessDenied;
    }
}

// Puts the entries of the folder open on folder on the disk; a folder that
// cannot be synced is no failure of the write.
void SyncFolderAt(int folder, bool listed = false)
{
    if (listed) {
        (void)Call(::fsync, folder);
        return;
    }
    const int dfd = Call(::openat, folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        (void)Call(::fsync, dfd);
        Call(::close, dfd);
    }
}

}  // namespace

int RenameFile(const std::string& from, const std::string& to)
{
    if (from.empty() || to.empty()) return kRenameNoSuchFile;
    if (PowerOff()) {
        KeepWriteError(EIO);
        return kRenameAccessDenied;
    }
    ForgetSharedSize(from);
    ForgetSharedSize(to);
    Place a;
    Place b;
    int error = Reach(from, a);
    if (error == 0) error = Reach(to, b);
    if (error == 0) {
        if (RenameAt(a.folder.fd, a.name, b.folder.fd, b.name) == 0) return kRenameOk;
        error = errno;
    }
    KeepWriteError(error);
    return RenameCode(error);
}

void fileio::SyncFolder(const std::string& folder)
{
    int error = 0;
    const int dfd = OpenFolder(folder, error);
    if (dfd >= 0) {
        (void)Call(::fsync, dfd);
        Call(::close, dfd);
    }
}

namespace {

// The prefix of a put folder's name: ".~put", the writer's user number, and
// where another folder took that name, "-" and a number.
constexpr const char* kPutPrefix = ".~put";

bool AllDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether a name of a folder's listing is a put folder's: uid gets the
// writer's user number it holds.  (The puts of earlier releases stood loose
// in the folder, ".~put", the inode number, "-" and a user number, "." and
// the file's name: they prove nothing and are passed over.)
bool IsPutFolderName(std::string_view name, uid_t& uid)
{
    if (name.substr(0, std::strlen(kPutPrefix)) != kPutPrefix) return false;
    const std::string_view rest = name.substr(std::strlen(kPutPrefix));
    const std::size_t dash = rest.find('-');
    const std::string_view number = rest.substr(0, dash);
    if (!AllDigits(number) || (dash != std::string_view::npos && !AllDigits(rest.substr(dash + 1)))) return false;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size()) return false;
    if (static_cast<std::uint64_t>(static_cast<uid_t>(value)) != value) return false;
    uid = static_cast<uid_t>(value);
    return true;
}

// A put's name in a put folder: the inode number of the file it is for,
// "-" while its writer has not begun to write it into the file and "+"
// from just before then, the file's modification time when the put was
// made (seconds, "." and nanoseconds, as the file system showed it), "."
// and the file's name.  A put of an earlier release holds no time: the
// inode number, "." and the name.
struct PutName {
    ino_t inode = 0;
    bool timed = false;
    bool begun = false;
    struct timespec time {};
    std::string file;
};

// The put name of a folder's listing; false for any other name (a number
// past what an inode number or a time holds is no put's either).  Nothing
// here throws.
bool ParsePutName(std::string_view name, PutName& put)
{
    const char* first = name.data();
    const char* last = first + name.size();
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end == first || end == last) return false;
    if (static_cast<std::uint64_t>(static_cast<ino_t>(value)) != value) return false;
    const char* at = end;
    put.timed = false;
    put.begun = false;
    if (*at == '-' || *at == '+') {
        std::int64_t seconds = 0;
        std::uint32_t nanoseconds = 0;
        const auto [s, serror] = std::from_chars(at + 1, last, seconds);
        if (serror != std::errc() || s == at + 1 || s == last || *s != '.') return false;
        const auto [n, nerror] = std::from_chars(s + 1, last, nanoseconds);
        if (nerror != std::errc() || n == s + 1 || n == last || nanoseconds > 999999999u) return false;
        if (static_cast<std::int64_t>(static_cast<time_t>(seconds)) != seconds) return false;
        put.timed = true;
        put.begun = *at == '+';
        put.time.tv_sec = static_cast<time_t>(seconds);
        put.time.tv_nsec = static_cast<long>(nanoseconds);
        at = n;
    }
    if (*at != '.' || at + 1 == last) return false;
    const std::string_view rest(at + 1, static_cast<std::size_t>(last - at - 1));
    if (rest == "." || rest == ".." || rest.find('/') != std::string_view::npos) return false;
    put.inode = static_cast<ino_t>(value);
    put.file.assign(rest);
    return true;
}

// Room for a put's name: a file's name and what goes before it.
constexpr std::size_t kPutNameRoom = NAME_MAX + 1;

// Writes the put's name for the file named name, whose inode number is
// inode, its time time when the put is made, begun or not, into out,
// without allocating; false where it would be longer than a name may be.
bool PutNameOf(ino_t inode, const struct timespec& time, const char* name, bool begun, char (&out)[kPutNameRoom])
{
    const int n = std::snprintf(out, sizeof out, "%ju%c%jd.%09ld.%s", static_cast<std::uintmax_t>(inode),
                                begun ? '+' : '-', static_cast<std::intmax_t>(time.tv_sec),
                                static_cast<long>(time.tv_nsec), name);
    return n > 0 && static_cast<std::size_t>(n) <= NAME_MAX;
}

// The modification time of the file open on fd as its file system shows it,
// asked afresh (statx with AT_STATX_FORCE_SYNC): a share's client keeps
// what it learnt of a file for a while, and learns it anew at an open.
bool TimeOf(int fd, struct timespec& time)
{
    struct statx sx {};
    if (Call(::statx, fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, static_cast<unsigned>(STATX_MTIME), &sx) == 0 &&
        (sx.stx_mask & STATX_MTIME) != 0) {
        time.tv_sec = static_cast<time_t>(sx.stx_mtime.tv_sec);
        time.tv_nsec = static_cast<long>(sx.stx_mtime.tv_nsec);
        return true;
    }
    struct stat st {};
    if (Call(::fstat, fd, &st) != 0) return false;
    time = st.st_mtim;
    return true;
}

bool SameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Gives the file open on fd the modification time time (its access time as
// it is); false, with errno, where it cannot, or the power is off.
bool SetTime(int fd, const struct timespec& time)
{
    if (PowerOff()) {
        errno = EIO;
        return false;
    }
    const struct timespec times[2] = {{0, UTIME_OMIT}, time};
    return Call(::futimens, fd, times) == 0;
}

// Whether a put folder proves its owner: a folder (opened without following
// a link) on the disk of the folder it stands in, in which neither its
// group class nor others may write (where it has an access control list,
// the group class bits are the list's mask, the most any named user or
// group may have).
bool ProvesItsOwner(const struct stat& st, const struct stat& data)
{
    return S_ISDIR(st.st_mode) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 && st.st_dev == data.st_dev;
}

// This user's put folder in the folder open on data, made where there is
// none: fd gets it opened (to rename into and to sync), name its name.
// shownAs is the owner the folder's file system shows this user's own new
// files with: this user, but on a mount that shows every file as its
// server's user (sshfs without idmap=user), that user.  A name another user
// took, or a folder of this user's that others may write (whose puts prove
// nothing), is passed over for the next name.  0 or the reason;
// kPutNameTaken (named with its owner) where every name was taken.
int OwnPutFolder(const Place& at, const std::string& dataPath, uid_t shownAs, int& fd, std::string& name)
{
    const uid_t me = ::geteuid();
    const int data = at.folder.fd;
    const std::string base = kPutPrefix + std::to_string(me);
    struct stat dataStat {};
    if (at.FolderStat(dataStat) != 0) return errno;
    uid_t takenBy = me;
    for (int k = 0; k < 100; ++k) {
        name = k == 0 ? base : base + "-" + std::to_string(k);
        const bool made = Call(::mkdirat, data, name.c_str(), 0700) == 0;
        if (!made && errno != EEXIST) return errno;
        fd = Call(::openat, data, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        if (fd >= 0 && Call(::fstat, fd, &st) == 0 && S_ISDIR(st.st_mode) &&
            (st.st_uid == me || (made && st.st_uid == shownAs) || (shownAs != me && st.st_uid == shownAs))) {
            // Made by this user's umask or found as left: only this user
            // writes in it.
            if ((st.st_mode & 07777) != 0755 && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0) KeepModeOnly(fd, 0755);
            if ((st.st_mode & (S_IWGRP | S_IWOTH)) == 0 && st.st_dev == dataStat.st_dev) return 0;
        }
        if (fd >= 0) {
            if (k == 0) takenBy = st.st_uid;
            Call(::close, fd);
            fd = -1;
        } else if (k == 0 && Call(::fstatat, data, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            takenBy = st.st_uid;
        }
        // A folder made here and refused (it shows another owner than this
        // user's new files get, or others may write it) is not left behind.
        if (made) (void)UnlinkAt(data, name.c_str(), AT_REMOVEDIR);
    }
    KeepRefusal(kPutNameTaken, (dataPath.empty() ? std::string(".") : dataPath) + "/" + base, takenBy);
    return kPutNameTaken;
}

// Removes this user's put folder from the folder open on data once nothing
// stands in it.
void RemoveIfEmpty(int data, const std::string& name)
{
    if (!PowerOff()) (void)UnlinkAt(data, name.c_str(), AT_REMOVEDIR);
}

// Writes the bytes of the file open on from into the regular file open on
// to, from its start, cuts it to their length and puts it on the disk.  0
// or the reason; touched tells whether to changed (the room for the bytes
// is reserved first where the file system can, so that a full disk refuses
// before anything is written).
//
// From empty (a put whose name records its file's time) the file is
// emptied first, and then written from its start: wherever a crash or a
// power cut stops the write, all the file holds is a start of the new
// bytes, and anything else it holds at the next start was written since by
// somebody else (see WrittenSince).  Puts of earlier releases are written
// over the old bytes, as those releases wrote them.
int CopyInPlace(int from, int to, bool& touched, bool fromEmpty)
{
    touched = false;
    struct stat st {};
    if (Call(::fstat, from, &st) != 0) return errno;
    const auto size = static_cast<off_t>(st.st_size);
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    const std::unique_ptr<char[]> piece(new char[kPiece]);
    if (size > 0 && RoomRefused()) return ENOSPC;
    // Reserved beyond the file's end, not written: the file's bytes stay as
    // they are until it is emptied or the first piece.
    const auto reserve = [&] {
        return size == 0 || Call(::fallocate, to, FALLOC_FL_KEEP_SIZE, off_t{0}, size) == 0 || errno == EOPNOTSUPP ||
               errno == ENOSYS;
    };
    if (!reserve()) return errno;
    if (fromEmpty) {
        touched = true;
        while (Call(::ftruncate, to, off_t{0}) != 0)
            if (errno != EINTR) return errno;
        // The old bytes' room is free again, with what was reserved.
        if (!reserve()) return errno;
    }
    for (off_t at = 0; at < size;) {
        bool failed = false;
        const std::size_t want = static_cast<std::size_t>(std::min<off_t>(size - at, static_cast<off_t>(kPiece)));
        const std::size_t got = ReadUpTo(from, piece.get(), want, at, &failed);
        if (failed || got != want) return failed ? errno : EIO;
        touched = true;
        if (!WriteFully(to, piece.get(), got, at)) return PowerOff() ? EIO : errno;
        at += static_cast<off_t>(got);
    }
    touched = true;
    while (Call(::ftruncate, to, size) != 0)
        if (errno != EINTR) return errno;
    if (!SyncAllowed()) return EIO;
    if (Call(::fsync, to) != 0) return errno;
    return 0;
}

// Whether all the file open on file (to read) holds is a start of the
// bytes of the put open on put (to read): what a write in place from empty
// leaves wherever it was cut.  1 where it is, 0 where it is not, -1 where a
// read failed.
int HoldsAStartOf(int file, int put)
{
    struct stat fs {};
    struct stat ps {};
    if (Call(::fstat, file, &fs) != 0 || Call(::fstat, put, &ps) != 0) return -1;
    if (fs.st_size > ps.st_size) return 0;
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    const std::unique_ptr<char[]> mine(new char[kPiece]);
    const std::unique_ptr<char[]> theirs(new char[kPiece]);
    for (off_t at = 0; at < fs.st_size;) {
        const std::size_t want = static_cast<std::size_t>(std::min<off_t>(fs.st_size - at, static_cast<off_t>(kPiece)));
        bool failed = false;
        const std::size_t got = ReadUpTo(file, mine.get(), want, at, &failed);
        if (failed) return -1;
        // Shorter than it was at the look: cut by somebody since.
        if (got != want) return 0;
        if (ReadUpTo(put, theirs.get(), want, at, &failed) != want || failed) return -1;
        if (std::memcmp(mine.get(), theirs.get(), want) != 0) return 0;
        at += static_cast<off_t>(want);
    }
    // Nothing past what the file showed at the look.
    char past = 0;
    bool failed = false;
    const std::size_t more = ReadUpTo(file, &past, 1, fs.st_size, &failed);
    return failed ? -1 : more == 0 ? 1 : 0;
}

// Empties the file open on fd and puts that on the disk: 0 or the reason.
int EmptyInPlace(int fd)
{
    if (PowerOff()) return EIO;
    while (Call(::ftruncate, fd, off_t{0}) != 0)
        if (errno != EINTR) return errno;
    if (!SyncAllowed()) return EIO;
    return Call(::fsync, fd) == 0 ? 0 : errno;
}

// Whether only the sticky bit of the folder keeps this user from replacing
// the file under the name: the folder (folder: its attributes) is sticky,
// and neither it nor that file (old: its own attributes) is this user's,
// who is not the superuser.
bool StickyKeeps(const struct stat& folder, const struct stat& old)
{
    const uid_t me = ::geteuid();
    return me != 0 && (folder.st_mode & S_ISVTX) != 0 && folder.st_uid != me && old.st_uid != me;
}

// The puts standing unfinished, and the files they keep closed: each bound
// to its file's name and identity.  Beside them, the puts a start set aside
// or passed over because their files were written since: named in the
// start's box, and keeping nothing closed.
std::mutex g_putMutex;
struct Standing {
    StandingPut put;
    std::string name;  // the file's last name
    uid_t owner = 0;
    dev_t device = 0;
    ino_t inode = 0;
    bool keepsClosed = true;
};
std::vector<Standing> g_standing;

void NoteStanding(const std::string& file, const std::string& name, const std::string& put, uid_t owner, int why,
                  const struct stat& there, bool keepsClosed = true)
{
    std::lock_guard<std::mutex> lock(g_putMutex);
    g_standing.erase(std::remove_if(g_standing.begin(), g_standing.end(),
                                    [&](const Standing& s) { return s.put.put == put; }),
                     g_standing.end());
    g_standing.push_back(Standing{StandingPut{file, put, UserName(owner), why}, name, owner, there.st_dev,
                                  there.st_ino, keepsClosed});
}

void ForgetStanding(const std::string& put)
{
    std::lock_guard<std::mutex> lock(g_putMutex);
    g_standing.erase(std::remove_if(g_standing.begin(), g_standing.end(),
                                    [&](const Standing& s) { return s.put.put == put; }),
                     g_standing.end());
}

// A put folder's contents: the names in it.
std::vector<std::string> NamesIn(int folder)
{
    std::vector<std::string> names;
    const int listing = Call(::openat, folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return names;
    DIR* dir = Call(::fdopendir, listing);
    if (dir == nullptr) {
        Call(::close, listing);
        return names;
    }
    while (dirent* e = Call(::readdir, dir)) {
        const std::string_view name = e->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    Call(::closedir, dir);
    std::sort(names.begin(), names.end());
    return names;
}

// What one put folder's owner proves, for the puts in it.
struct PutFolder {
    bool own = false;          // this user's (as its name says, and as shown)
    // Another user's, known by its name alone: on a mount that shows every
    // file as one user's (its server's), nothing proves whose a folder is.
    bool byName = false;
    int data = -1;             // the folder the files are in (O_RDONLY)
    struct stat dataStat {};
    std::string dataPath;      // its path, for the boxes
    int fd = -1;               // the put folder
    std::string name;          // its name
    uid_t owner = 0;           // its writer: as proved, or as its name says
    uid_t shows = 0;           // the owner it and its puts show
};

// Whether what was opened under a put's name in folder f (ps: its
// attributes) is a put its writer made: a regular file of the put folder's
// owner, with that one name, on the disk of the files it is for.  Anything
// else (a file of another user's moved in by whoever owns the data folder,
// which the sticky bit does not stop; a second name of another file) is no
// put: never read into a file, never emptied, never removed.
bool WritersOwnBytes(const PutFolder& f, const struct stat& ps)
{
    return S_ISREG(ps.st_mode) && ps.st_uid == f.shows && ps.st_nlink == 1 && ps.st_dev == f.dataStat.st_dev;
}

// The owner a new file of this user's shows in the folder open on data,
// learnt once (shownAs, kNotLearnt until then) by making one and looking:
// this user, but on a mount that shows every file as its server's user,
// that user.
constexpr uid_t kNotLearnt = static_cast<uid_t>(-1);

uid_t ShownOwnerOfNewFiles(int data, uid_t& shownAs)
{
    if (shownAs != kNotLearnt) return shownAs;
    shownAs = ::geteuid();
    Probe probe;
    if (!MakeProbe(data, probe)) return shownAs;
    shownAs = probe.st.st_uid;
    RemoveProbe(data, probe);
    return shownAs;
}

// Sets this user's own put (name, in f) aside beside its file, under a name
// of the program's own that is no put's and no temporary's: the file's
// name and ".unwritten" (and "-" and a number where that is taken).  Its
// path, or empty where it could not be moved (it then stays for the next
// start).
std::string SetAside(const PutFolder& f, const std::string& name, const std::string& fileName)
{
    const std::string folderPath = f.dataPath.empty() ? std::string(".") : f.dataPath;
    for (int k = 0; k < 100; ++k) {
        const std::string aside = fileName + ".unwritten" + (k == 0 ? std::string() : "-" + std::to_string(k));
        if (Call(::renameat2, f.fd, name.c_str(), f.data, aside.c_str(), static_cast<unsigned>(RENAME_NOREPLACE)) == 0)
            return folderPath + "/" + aside;
        if (errno == EEXIST) continue;
        if (errno != EINVAL && errno != ENOSYS) return {};
        // A file system that cannot keep a rename from replacing (a share's
        // client): the name is looked at first.
        struct stat st {};
        if (Call(::fstatat, f.data, aside.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) continue;
        if (errno != ENOENT) return {};
        if (RenameAt(f.fd, name.c_str(), f.data, aside.c_str()) == 0) return folderPath + "/" + aside;
        return {};
    }
    return {};
}

// A put whose file was written since the put was made, or is another file
// now: never written over it.  This user's own is set aside beside the
// file by the start that finishes (and named); another user's is passed
// over, and named.  Neither keeps the file closed.
void WrittenSince(const PutFolder& f, const std::string& name, const std::string& file, const std::string& fileName,
                  const std::string& put, const struct stat& there, bool finish)
{
    if (!f.own) {
        NoteStanding(file, fileName, put, f.owner, kPutWrittenSince, there, false);
        return;
    }
    if (!finish) return;
    const std::string aside = SetAside(f, name, fileName);
    if (aside.empty())
        NoteStanding(file, fileName, put, f.owner, kPutWrittenSince, there, false);
    else
        NoteStanding(file, fileName, aside, f.owner, kPutSetAside, there, false);
}

// Whether the file a put is for was written since the put was made.
enum class Since { No, Yes, Unknown };

// Judges the file (at: open on it as a path; there: its attributes) of the
// put name in f (ps: the put's attributes), which records the file's time:
// not written since where that is still the file's modification time, asked
// afresh (asMade: the file is as it was when the put was made, none of the
// put's bytes in it), or where all the file holds is a start of the put's
// bytes (what a write in place from empty leaves wherever it was cut);
// written since where neither holds; unknown where this user cannot read
// the file or the put to tell.
Since WrittenSinceMade(const PutFolder& f, const std::string& name, const PutName& parsed, const struct stat& ps,
                       int at, const struct stat& there, bool& asMade)
{
    asMade = false;
    // Read through a descriptor where this user may open one: a share's
    // client learns a file anew at its open.
    const int file = Call(::openat, f.data, parsed.file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat fst {};
    const bool readable =
        file >= 0 && Call(::fstat, file, &fst) == 0 && fst.st_dev == there.st_dev && fst.st_ino == there.st_ino;
    struct timespec now {};
    if (readable ? TimeOf(file, now) : TimeOf(at, now)) asMade = SameTime(now, parsed.time);
    Since since = asMade ? Since::No : Since::Unknown;
    if (!asMade && readable) {
        const int put = Call(::openat, f.fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat pst {};
        if (put >= 0 && Call(::fstat, put, &pst) == 0 && pst.st_dev == ps.st_dev && pst.st_ino == ps.st_ino)
            switch (HoldsAStartOf(file, put)) {
            case 1: since = Since::No; break;
            case 0: since = Since::Yes; break;
            default: break;
            }
        if (put >= 0) Call(::close, put);
    }
    if (file >= 0) Call(::close, file);
    return since;
}

// The put name in folder f, for a file of its data folder: finished where
// proved (finish), unless its file was written since the put was made; this
// user's own then set aside, another user's passed over and named; this
// user's own dropped where another file has taken its file's name (set
// aside where it records a time); noted as standing where it is proved but
// this user cannot finish it, or known by its folder's name alone; passed
// over (neither used nor keeping its file closed) where it proves nothing.
void TakePut(const PutFolder& f, const std::string& name, bool finish)
{
    PutName parsed;
    if (!ParsePutName(name, parsed)) return;
    const std::string& fileName = parsed.file;
    const bool own = f.own;
    const std::string folderPath = f.dataPath.empty() ? std::string(".") : f.dataPath;
    const std::string file = folderPath + "/" + fileName;
    const std::string put = folderPath + "/" + f.name + "/" + name;
    // Judged afresh: what an earlier look noted is forgotten until then.
    if (finish) ForgetStanding(put);

    // The put is judged first, on what was opened (as a path, which needs
    // no right to read it), never through a link: nothing is done with a
    // name that holds no bytes of its writer's.
    BeforePutOpen(put);
    const int judged = Call(::openat, f.fd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat ps {};
    if (judged < 0) return;
    if (Call(::fstat, judged, &ps) != 0 || !WritersOwnBytes(f, ps)) {
        Call(::close, judged);
        return;
    }

    // The file the put is for, judged as a path: this user may not be able
    // to open it to read or write.
    struct stat there {};
    const int at = Call(::openat, f.data, fileName.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (at < 0) {
        const int why = errno;
        Call(::close, judged);
        if (why != ENOENT || !finish || !own) return;
        // The file is gone: this user's own new bytes take its name.
        (void)RenameAt(f.fd, name.c_str(), f.data, fileName.c_str());
        return;
    }
    const auto closeBoth = [&] {
        Call(::close, at);
        Call(::close, judged);
    };
    // Something else than the put's file stands under the name now (no
    // regular file; another inode, but on a mount whose client numbers
    // files its own way, where a folder known by name says nothing by its
    // number): this user's own put is set aside where it records a time,
    // and dropped otherwise, as earlier releases did.
    if (Call(::fstat, at, &there) != 0 || !S_ISREG(there.st_mode) || (!f.byName && there.st_ino != parsed.inode)) {
        closeBoth();
        if (!finish || !own) return;
        if (parsed.timed && ps.st_size > 0)
            WrittenSince(f, name, file, fileName, put, there, finish);
        else
            (void)UnlinkAt(f.fd, name.c_str(), 0);
        return;
    }
    if (ps.st_size == 0) {
        // An empty put is a finished one (see below): its owner removes it.
        closeBoth();
        if (finish && own) (void)UnlinkAt(f.fd, name.c_str(), 0);
        return;
    }
    if (!own && !f.byName) {
        // Another user's put is taken only where its owner could have
        // written the file itself, as the system judges it, and where nobody
        // else who may change the put's bytes gains a write they did not
        // have: otherwise it proves nothing, and the file is read as it is.
        // It has one name: emptied as a put marked done, a file with
        // another name elsewhere (linked into the folder by its owner)
        // would lose what it holds there.
        UserGroups writer(f.owner);
        writer.MadeIn(ps, f.dataStat);
        if (ps.st_nlink != 1 || !MayWrite(writer, at, there) || !WritersWithin(judged, ps, at, there)) {
            closeBoth();
            return;
        }
    }
    // A put is never written over what anybody wrote since it was made.
    // (A put of an earlier release records nothing to tell by, and is
    // finished as those releases finished it.)
    bool asMade = false;
    int why = 0;
    if (parsed.timed) {
        const Since since = WrittenSinceMade(f, name, parsed, ps, at, there, asMade);
        if (since == Since::Yes) {
            closeBoth();
            WrittenSince(f, name, file, fileName, put, there, finish);
            return;
        }
        if (since == Since::Unknown) why = EACCES;
    }
    if (f.byName) {
        // Nothing proves whose it is: its owner's program finishes it, and
        // until then it keeps its file closed.  (Asked by an open, which a
        // share's server answers: its client may list a put for a while
        // after another computer removed it.)
        closeBoth();
        const int still = Call(::openat, f.fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (still < 0 && errno == ENOENT) return;
        if (still >= 0) Call(::close, still);
        NoteStanding(file, fileName, put, f.owner, !parsed.begun && asMade ? kPutNotBegun : kPutOwnerUnproved, there);
        return;
    }
    closeBoth();
    int from = -1;
    if (why == 0) {
        from = Call(::openat, f.fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat opened {};
        if (from < 0)
            why = errno;
        else if (Call(::fstat, from, &opened) != 0 || opened.st_ino != ps.st_ino || opened.st_dev != ps.st_dev)
            why = EAGAIN;
    }
    // This user's own put that it can no longer read, or whose file it
    // cannot read to tell whether it was written since: nothing to finish.
    if (why != 0 && own) {
        if (from >= 0) Call(::close, from);
        return;
    }
    // A proved put is finished only where it can then be marked done: its
    // owner removes it; another user empties it, where the owner let the
    // file's writers do so.
    int mark = -1;
    if (why == 0 && !own) {
        mark = Call(::openat, f.fd, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat m {};
        if (mark < 0 || Call(::fstat, mark, &m) != 0 || m.st_ino != ps.st_ino || m.st_dev != ps.st_dev)
            why = mark < 0 ? errno : EAGAIN;
    }
    if (why == 0 && !finish) why = kUnfinishedPut;
    bool written = false;  // the file may hold bytes of this finish
    if (why == 0) {
        int error = 0;
        struct stat st {};
        const int to = OpenInPlace(file, O_WRONLY, false, error, st);
        if (to < 0) {
            why = error;
        } else if (st.st_ino != there.st_ino || st.st_dev != there.st_dev) {
            // Replaced between the look and the open: left for the next start.
            Call(::close, to);
            Call(::close, from);
            if (mark >= 0) Call(::close, mark);
            return;
        } else {
            bool touched = false;
            error = CopyInPlace(from, to, touched, parsed.timed);
            written = touched;
            if (Call(::close, to) != 0 && error == 0) error = errno;
            // Closed before it is removed: a share refuses to remove a file
            // a client holds open.
            Call(::close, from);
            from = -1;
            if (error == 0) {
                if (own)
                    error = UnlinkAt(f.fd, name.c_str(), 0) == 0 || PowerOff() ? 0 : errno;
                else
                    error = EmptyInPlace(mark);
            }
            why = error;
        }
    }
    if (from >= 0) Call(::close, from);
    if (mark >= 0) Call(::close, mark);
    if (why == 0 || PowerOff()) {
        ForgetStanding(put);
        return;
    }
    // This user's own put whose file it may no longer write: nothing to
    // finish, and nothing for anybody else to wait on.
    if (own && why != kUnfinishedPut) return;
    // What the box says: a file none of the put's bytes reached holds what
    // it held before.
    if (!parsed.begun && asMade && !written) why = kPutNotBegun;
    NoteStanding(file, fileName, put, f.owner, why, there);
}

void TakePuts(const std::string& folder, bool finish)
{
    std::string path = folder.empty() ? std::string(".") : folder;
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    if (PowerOff()) return;
    const std::vector<std::string> names = ListNames(path, kPutPrefix);
    if (names.empty()) return;
    int error = 0;
    PutFolder f;
    f.data = OpenFolder(path, error);
    if (f.data < 0 || Call(::fstat, f.data, &f.dataStat) != 0) {
        if (f.data >= 0) Call(::close, f.data);
        return;
    }
    f.dataPath = path;
    const uid_t me = ::geteuid();
    uid_t shownAs = kNotLearnt;
    for (const std::string& name : names) {
        uid_t writer = 0;
        if (!IsPutFolderName(name, writer)) continue;
        f.fd = Call(::openat, f.data, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (f.fd < 0) continue;
        struct stat st {};
        // The folder is its writer's, as its name says: a folder another
        // member made under a name of this user's number proves nothing.
        // Where the file system shows every file as its server's user, no
        // folder proves whose it is: this user's own are known by that
        // owner, and another member's by their name alone (their puts keep
        // their files closed, and are finished by their owners).
        const bool mine = writer == me;
        bool taken = false;
        f.byName = false;
        if (Call(::fstat, f.fd, &st) == 0 && ProvesItsOwner(st, f.dataStat)) {
            if (st.st_uid == writer) {
                taken = true;
            } else if (st.st_uid == ShownOwnerOfNewFiles(f.data, shownAs) && shownAs != me) {
                taken = true;
                f.byName = !mine;
            }
        }
        if (taken) {
            f.name = name;
            f.own = mine;
            f.owner = f.byName ? writer : st.st_uid;
            f.shows = st.st_uid;
            for (const std::string& put : NamesIn(f.fd)) TakePut(f, put, finish);
            if (finish && f.own) RemoveIfEmpty(f.data, name);
        }
        Call(::close, f.fd);
        f.fd = -1;
    }
    Call(::close, f.data);
}

}  // namespace

bool fileio::BlockedByPut(const struct stat& st, const char* name, std::string* put, uid_t* owner)
{
    std::lock_guard<std::mutex> lock(g_putMutex);
    for (const Standing& s : g_standing)
        if (s.keepsClosed && s.device == st.st_dev && s.inode == st.st_ino && s.name == name) {
            if (put) *put = s.put.put;
            if (owner) *owner = s.owner;
            return true;
        }
    return false;
}

std::vector<StandingPut> StandingPuts()
{
    std::lock_guard<std::mutex> lock(g_putMutex);
    std::vector<StandingPut> puts;
    for (const Standing& s : g_standing) puts.push_back(s.put);
    return puts;
}

void FindStandingPuts(const std::string& folder)
{
    TakePuts(folder, false);
}

void ForgetStandingPuts()
{
    std::lock_guard<std::mutex> lock(g_putMutex);
    g_standing.clear();
}

namespace {

// The file a new content takes the place of, reached once: every later call
// of the replace goes through the descriptor of its folder, so that a
// folder renamed or put back meanwhile never splits one write between two
// folders.
struct Target {
    Place at;              // its folder and last name
    std::string followed;  // where this user's own links under the name led
    struct stat old {};    // what stands there (a look that reads nothing)
    bool there = false;
    // Its path, for the refusals' boxes.
    std::string Shown(const std::string& named) const
    {
        if (!followed.empty()) return followed;
        return at.walked.empty() ? named : at.Path();
    }
};

// Reaches target: a user's own link under the name is written through (the
// new file takes the place of the file the link leads to, and the link
// stays); another user's link is replaced itself, never written through.
// 0 or the reason.
// A folder already reached for the target (the one its temporary was made
// in), or none.
constexpr int kNoFolder = -1;

int ReachTarget(const std::string& target, Target& t, int reached = kNoFolder, bool listed = false)
{
    if (reached != kNoFolder) {
        // The folder the command reached for the temporary: the target is
        // put in place through that one descriptor.
        t.at.folder.Borrow(reached);
        t.at.folder.listed = listed;
        const std::size_t slash = target.rfind('/');
        t.at.name = target.c_str() + (slash == std::string::npos ? 0 : slash + 1);
    } else if (const int error = Reach(target, t.at)) {
        return error;
    }
    t.there = Call(::fstatat, t.at.folder.fd, t.at.name, &t.old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!t.there || !S_ISLNK(t.old.st_mode) || t.old.st_uid != ::geteuid()) return 0;
    if (const int chain = ResolveOwnLinks(target, t.followed)) return chain;
    if (const int error = Reach(t.followed, t.at)) return error;
    t.there = Call(::fstatat, t.at.folder.fd, t.at.name, &t.old, AT_SYMLINK_NOFOLLOW) == 0;
    return 0;
}

// The rights the new file takes, on its descriptor, right before it takes
// its place: for a file every member's program shares, those who may write
// the folder; otherwise the old file's mode and group, or where none stood
// there, what the system gives a new file in the folder.
void GiveRights(const Target& t, int fd, FileRights rights, const struct stat& folder, const struct stat& file)
{
    if (PowerOff()) return;
    if (rights == FileRights::FolderWriters) {
        GiveFolderWritersRights(t.at.folder.fd, fd, t.there && S_ISREG(t.old.st_mode) ? &t.old : nullptr, &folder,
                                &file);
        return;
    }
    if (!t.there || !S_ISREG(t.old.st_mode)) {
        GiveNewFileRights(t.at.folder.fd, fd);
        return;
    }
    // The group first: a change of group may clear bits the mode then puts
    // back.  Read and write bits only: a data file is never made a program,
    // nor given another's set-ID bits.
    (void)Call(::fchown, fd, static_cast<uid_t>(-1), t.old.st_gid);
    (void)Call(::fchmod, fd, t.old.st_mode & 0666);
}

// Another user's file in a sticky folder, opened in the target's folder to
// be written in place: the file looked at, a regular file with one name
// that no unfinished put stands for.  -1 with the reason otherwise.
int OpenOthersFile(const Target& t, const std::string& shown, struct stat& st, int& error)
{
    const int fd = Call(::openat, t.at.folder.fd, t.at.name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    // Judged as every file the program opens; and it must be the file
    // looked at (not one put under the name since).
    const int kept = KeepRegular(fd, shown, t.at.name, &t.at, error, st);
    if (kept < 0) return -1;
    if (st.st_ino == t.old.st_ino && st.st_dev == t.old.st_dev) return kept;
    Call(::close, kept);
    error = EAGAIN;
    return -1;
}

// Puts the temporary (tempName in the folder open on tempFolder, a file of
// this user's written whole and closed) in the target's place: see
// ReplaceFile.
int ReplaceAt(Target& t, const std::string& named, int tempFolder, const char* tempName, FileRights rights)
{
    // Nothing is allocated on the way to the rename: a command that
    // replaces two files one after the other must not stop between them
    // for want of memory.  The target's path is made only for a refusal's
    // box, or for a put.
    struct stat folder {};
    if (t.at.FolderStat(folder) != 0) {
        KeepWriteError(errno);
        return kRenameAccessDenied;
    }
    // The new bytes, from the descriptor opened here whatever later stands
    // under either name.  Made for this user alone, the file is given its
    // rights here, right before it takes its place.
    struct stat bytes {};
    int from = Call(::openat, tempFolder, tempName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (from < 0 || Call(::fstat, from, &bytes) != 0 || !S_ISREG(bytes.st_mode)) {
        const int error = from < 0 ? errno : S_ISREG(bytes.st_mode) ? errno : kNotARegularFile;
        if (from >= 0) Call(::close, from);
        KeepWriteError(error);
        return RenameCode(error);
    }
    if (t.there && t.old.st_dev == bytes.st_dev && t.old.st_ino == bytes.st_ino) {
        // The file was made new under the target's own name (nothing stood
        // there): it takes the rights of a new file there, and stays.
        t.there = false;
        GiveRights(t, from, rights, folder, bytes);
        Call(::close, from);
        return kRenameOk;
    }
    if (!t.there || !StickyKeeps(folder, t.old)) {
        GiveRights(t, from, rights, folder, bytes);
        // Closed before the rename: a share that serves other computers
        // refuses to rename a file a client holds open.
        Call(::close, from);
        if (PowerOff()) {
            KeepWriteError(EIO);
            return kRenameAccessDenied;
        }
        if (RenameAt(tempFolder, tempName, t.at.folder.fd, t.at.name) == 0) return kRenameOk;
        const int error = errno;
        KeepWriteError(error == EXDEV && !t.followed.empty() ? kLinkToOtherDisk : error);
        return RenameCode(error);
    }
    // Another user's file in a sticky folder: its bytes are replaced in
    // place where this user may write it.  Never through a link, and never
    // into a folder, a FIFO or a device.
    const std::string target = t.Shown(named);
    if (!S_ISREG(t.old.st_mode)) {
        Call(::close, from);
        if (S_ISLNK(t.old.st_mode)) KeepRefusal(kOtherUsersLink, target, t.old.st_uid);
        KeepWriteError(S_ISLNK(t.old.st_mode) ? kOtherUsersLink
                       : S_ISDIR(t.old.st_mode) ? EISDIR
                                                : kNotARegularFile);
        return kRenameAccessDenied;
    }
    int error = 0;
    struct stat st {};
    const int to = OpenOthersFile(t, target, st, error);
    if (to < 0) {
        Call(::close, from);
        const int why = error == EACCES || error == EPERM || error == EAGAIN ? kStickyFolder : error;
        // The refusal names its own file and whose it is.
        if (why == kStickyFolder) KeepRefusal(kStickyFolder, target, t.old.st_uid);
        KeepWriteError(why);
        return kRenameAccessDenied;
    }
    if (bytes.st_size == 0) {
        // Emptying the file is one step: no put is needed.
        error = EmptyInPlace(to);
        if (Call(::close, to) != 0 && error == 0) error = errno;
        Call(::close, from);
        if (error != 0) {
            KeepWriteError(error);
            return kRenameAccessDenied;
        }
        UnlinkAt(tempFolder, tempName, 0);
        return kRenameOk;
    }
    // After a power failure (the test seam's) nothing more reaches the disk.
    if (PowerOff()) {
        Call(::close, from);
        Call(::close, to);
        KeepWriteError(EIO);
        return kRenameAccessDenied;
    }
    // The file's modification time as its file system shows it is recorded
    // in the put's name: while it is still that time, the file was not
    // written since the put was made.  Where this user may give the file a
    // time (a mount that shows every file as its server's user), the file is
    // first given one a second back, which no write of anybody's later can
    // give it again on a file system that keeps whole seconds.
    struct timespec was {};
    struct timespec recorded {};
    char put[kPutNameRoom];
    char begun[kPutNameRoom];
    bool heldBack = false;
    if (!TimeOf(to, was)) error = errno;
    if (error == 0) {
        struct timespec back = was;
        --back.tv_sec;
        heldBack = SetTime(to, back);
        if (!TimeOf(to, recorded)) error = errno;
    }
    if (error == 0 && (!PutNameOf(st.st_ino, recorded, t.at.name, false, put) ||
                       !PutNameOf(st.st_ino, recorded, t.at.name, true, begun)))
        error = ENAMETOOLONG;
    // The new bytes take the rights of the put before they become one:
    // readable and writable by exactly those who may write the file, so
    // that from its first moment whoever of them starts next can finish it
    // and mark it done.
    if (error == 0) GivePutRights(from, to, st);
    // The new bytes, whole and on the disk, are then moved into this user's
    // put folder beside the file, under a name that says which file they
    // are for, and that put on the disk: from then on nothing is lost if
    // the write below is cut short, and nobody else can have put what
    // stands there.
    int putFolder = -1;
    std::string putFolderName;
    if (error == 0) error = OwnPutFolder(t.at, FolderOf(target), bytes.st_uid, putFolder, putFolderName);
    // Moved closed (a share refuses to rename a file a client holds open),
    // and opened again in the put folder, where only this user can have put
    // anything: the same bytes, judged by their identity.
    Call(::close, from);
    from = -1;
    if (error == 0 && RenameAt(tempFolder, tempName, putFolder, put) != 0) error = errno;
    if (error == 0) {
        // A power cut right after the move (the test seam's): nothing more.
        PutMoved();
        if (PowerOff()) {
            Call(::close, putFolder);
            Call(::close, to);
            KeepWriteError(EIO);
            return kRenameAccessDenied;
        }
        // Named begun before the file's first change: a put cut short
        // before then says that the file holds what it held before.
        if (RenameAt(putFolder, put, putFolder, begun) != 0) {
            error = errno;
            (void)RenameAt(putFolder, put, tempFolder, tempName);
        }
    }
    struct stat opened {};
    if (error == 0) {
        from = Call(::openat, putFolder, begun, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (from < 0)
            error = errno;
        else if (Call(::fstat, from, &opened) != 0 || opened.st_dev != bytes.st_dev || opened.st_ino != bytes.st_ino)
            error = EAGAIN;
        if (error != 0) (void)RenameAt(putFolder, begun, tempFolder, tempName);
    }
    if (error != 0) {
        if (from >= 0) Call(::close, from);
        if (putFolder >= 0) {
            Call(::close, putFolder);
            RemoveIfEmpty(t.at.folder.fd, putFolderName);
        }
        // The file was not written: its own time again.
        if (heldBack) (void)SetTime(to, was);
        Call(::close, to);
        KeepWriteError(error);
        return kRenameAccessDenied;
    }
    SyncFolderAt(putFolder, true);
    bool touched = false;
    error = CopyInPlace(from, to, touched, true);
    Call(::close, from);
    if (error == 0) {
        // A close that fails may have lost the last bytes on a share: the
        // put stays for the next start.
        if (Call(::close, to) != 0) error = errno;
        if (error == 0) UnlinkAt(putFolder, begun, 0);
        Call(::close, putFolder);
        if (error == 0) {
            RemoveIfEmpty(t.at.folder.fd, putFolderName);
            return kRenameOk;
        }
        KeepWriteError(error);
        return kRenameAccessDenied;
    }
    // Nothing of target changed: the new bytes go back to the caller under
    // the temporary's name, and the file has its own time again.  Otherwise
    // they stay in the put folder, and the next start writes them into
    // target.
    const bool back = !touched && !PowerOff() && RenameAt(putFolder, begun, tempFolder, tempName) == 0;
    if (back && heldBack) (void)SetTime(to, was);
    Call(::close, putFolder);
    Call(::close, to);
    if (back) RemoveIfEmpty(t.at.folder.fd, putFolderName);
    KeepWriteError(error);
    return kRenameAccessDenied;
}

}  // namespace

int ReplaceFile(const std::string& temporary, const std::string& target, FileRights rights)
{
    // Nothing is allocated on the way to the rename but where a link stands
    // on the way: a command that replaces two files one after the other
    // must not stop between them for want of memory.
    Target t;
    int error = ReachTarget(target, t);
    Place temp;
    if (error == 0) error = Reach(temporary, temp);
    if (error != 0) {
        KeepWriteError(error);
        return error == kOtherUsersLink || error == ELOOP ? kRenameAccessDenied : RenameCode(error);
    }
    return ReplaceAt(t, target, temp.folder.fd, temp.name, rights);
}

int fileio::ReplaceFromFolder(const Folder& tempFolder, const char* tempName, const std::string& target,
                              bool targetThere, FileRights rights)
{
    Target t;
    if (const int error = ReachTarget(target, t, targetThere ? tempFolder.fd : kNoFolder, tempFolder.listed)) {
        KeepWriteError(error);
        return error == kOtherUsersLink || error == ELOOP ? kRenameAccessDenied : RenameCode(error);
    }
    return ReplaceAt(t, target, tempFolder.fd, tempName, rights);
}

int WhyFolderRefuses(const std::string& path)
{
    Place place;
    if (Reach(path, place) != 0) return 0;
    const int folder = Call(::openat, place.folder.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct statvfs fs {};
    const bool readOnly = folder >= 0 && Call(::fstatvfs, folder, &fs) == 0 && (fs.f_flag & ST_RDONLY) != 0;
    if (folder >= 0) Call(::close, folder);
    if (readOnly) return EROFS;
    // As the effective user, who writes the files.
    if (Call(::faccessat, place.folder.fd, ".", W_OK, AT_EACCESS) != 0)
        return errno == EROFS ? EROFS : errno == EACCES || errno == EPERM ? EACCES : 0;
    struct stat dir {};
    struct stat old {};
    if (place.FolderStat(dir) != 0 || Call(::fstatat, place.folder.fd, place.name, &old, AT_SYMLINK_NOFOLLOW) != 0)
        return 0;
    if (!StickyKeeps(dir, old)) return 0;
    KeepRefusal(kStickyFolder, place.walked.empty() ? path : place.Path(), old.st_uid);
    return kStickyFolder;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, WriteCount count, FileRights rights)
{
    t_lastWriteError = 0;
    if (path.empty()) return WriteFailed(ENOENT);
    if (PowerOff()) return WriteFailed(EIO);
    // The file's folder is reached once, and the temporary made, written,
    // renamed and synced through that one descriptor.
    Target t;
    if (const int error = ReachTarget(path, t)) return WriteFailed(error);
    if (t.there && S_ISDIR(t.old.st_mode)) return WriteFailed(EISDIR);
    // Made new under a name of its own: never written through a name that
    // exists (somebody else's file, link or FIFO).  The replacement takes
    // its rights when it takes its place.
    std::string temp;
    int error = 0;
    struct stat st {};
    const int fd = CreateNewFileAt(t.at.folder.fd, TemporaryName("."), O_WRONLY, temp, error, st);
    if (fd < 0) return WriteFailed(error);
    const char* tempName = temp.c_str() + temp.rfind('/') + 1;
    if (!WriteAll(fd, bytes.data(), bytes.size(), count)) error = errno;
    if (error == 0 && !SyncAllowed(count)) error = EIO;
    if (error == 0 && Call(::fsync, fd) != 0) error = errno;
    if (Call(::close, fd) != 0 && error == 0) error = errno;
    if (error == 0 && ReplaceAt(t, path, t.at.folder.fd, tempName, rights) != kRenameOk) error = t_lastWriteError;
    if (error != 0) {
        if (!PowerOff()) UnlinkAt(t.at.folder.fd, tempName, 0);
        return WriteFailed(error);
    }
    // Make the rename itself durable.
    SyncFolderAt(t.at.folder.fd, t.at.folder.listed);
    return true;
}

int RemoveLeftoverTemporaries(const std::string& folder)
{
    std::string path = folder.empty() ? std::string(".") : folder;
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    if (PowerOff()) return 0;
    TakePuts(path, true);
    int removed = 0;
    for (const FolderEntry& e : ListFolder(path, std::string(kTemporaryPrefix) + "*")) {
        // The pattern ignores letter case; the writer's names do not vary.
        if (e.name.rfind(kTemporaryPrefix, 0) != 0) continue;
        if (DeleteFile(path + "/" + e.name)) ++removed;
    }
    return removed;
}

}  // namespace platform
