// The opening rule of the file layer.  In a folder the members of a group
// share, any member can make any name be anything at any moment: a
// symbolic link to a file or folder of another member's, a hard link, a
// FIFO, a folder, a file under a folder's name.  So every file is reached
// from the working folder (the process's current folder, whose descriptor
// the system holds) folder by folder, each step with O_NOFOLLOW, and judged
// on what the descriptor holds: a regular file with one name, not standing
// behind an unfinished put.  A symbolic link is followed only where this
// user made it (a user's own link to a shared database or folder), or the
// superuser, who could read or write any file anyway; that is judged on the
// link itself, opened as a path.
//
// The usual path has no link on it: one openat2 call with
// RESOLVE_NO_SYMLINKS (and RESOLVE_BENEATH below the working folder) opens
// it.  Only a path with a link on it, or one that the call refuses, is
// walked a folder at a time.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/files_internal.h"

namespace platform::fileio {

namespace {

// Set once the system turns out to have no openat2: every path is walked.
std::atomic<bool> g_noOpenat2{false};

// Whether a symbolic link that uid made may be followed.
bool TrustedLink(uid_t uid)
{
    return uid == ::geteuid() || uid == 0;
}

// The working folder, held (KeepWorkingFolder, at the program's start): the
// folder the program works in, by its descriptor, and the path it had then.
// The program's paths are built from that path, and keep reaching that
// folder whatever happens to its name meanwhile: a folder renamed while the
// program runs (by its user in a file manager, or another put in its place)
// takes the program's files with it, and nothing goes into the folder that
// took its old name.  A descriptor held once is closed only by the program
// reset: another thread may be reaching a file from it.  Nothing here is
// allocated: a file reached on the way of a command that replaces files
// must not stop it for want of memory.
std::mutex g_workMutex;
int g_workFd = -1;
char g_workPath[PATH_MAX] = "";
dev_t g_workDevice = 0;
ino_t g_workInode = 0;
constexpr int kMostFormer = 64;
int g_workFormer[kMostFormer];
int g_workFormerCount = 0;

// Keeps a descriptor held before (another thread may still be reaching a
// file from it) until the reset; where too many are kept, the oldest goes.
void KeepFormer(int fd)
{
    if (g_workFormerCount == kMostFormer) {
        Call(::close, g_workFormer[0]);
        std::memmove(g_workFormer, g_workFormer + 1, sizeof(int) * (kMostFormer - 1));
        --g_workFormerCount;
    }
    g_workFormer[g_workFormerCount++] = fd;
}

// Whether path begins with folder's path and goes on below it; rest gets
// what follows (without its slashes; empty for the folder itself).
bool Below(const char* path, const char* folder, std::size_t n, const char*& rest)
{
    if (n == 1 && folder[0] == '/') n = 0;  // the root: every absolute path lies below it
    if (std::strncmp(path, folder, n) != 0 || (path[n] != '/' && path[n] != '\0')) return false;
    rest = path + n;
    while (*rest == '/') ++rest;
    return true;
}

// Where path lies below the working folder, the rest of it after that
// folder's path, to be reached from the descriptor base gets ("" for the
// folder itself); a relative path is that rest already, from the process's
// current folder.  nullptr for a path elsewhere.  Nothing is allocated.
const char* BelowWorkingFolder(const char* path, int& base)
{
    base = AT_FDCWD;
    if (path[0] != '/') return path;
    const char* rest = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_workMutex);
        if (g_workFd >= 0 && Below(path, g_workPath, std::strlen(g_workPath), rest)) {
            base = g_workFd;
            return rest;
        }
    }
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return nullptr;
    if (!Below(path, cwd, std::strlen(cwd), rest)) return nullptr;
    // The folder held, under the name it has now, is still reached from its
    // descriptor; another current folder, from the process's own.
    struct stat here {};
    std::lock_guard<std::mutex> lock(g_workMutex);
    if (g_workFd >= 0 && Call(::stat, ".", &here) == 0 && here.st_dev == g_workDevice && here.st_ino == g_workInode)
        base = g_workFd;
    return rest;
}

// One openat2 call: path opened with flags where no symbolic link stands
// anywhere on it (ELOOP otherwise), from the working folder's descriptor and
// never above it for a path below it.  -1 with errno; ENOSYS where the
// system has no such call.
int OpenWithoutLinks(const char* path, int flags, mode_t mode)
{
    if (g_noOpenat2.load(std::memory_order_relaxed)) {
        errno = ENOSYS;
        return -1;
    }
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags) | O_CLOEXEC;
    how.mode = (flags & O_CREAT) != 0 ? mode : 0;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const char* name = path;
    int base = AT_FDCWD;
    if (const char* below = BelowWorkingFolder(path, base)) {
        how.resolve |= RESOLVE_BENEATH;
        name = *below != '\0' ? below : ".";
    }
    const long fd = Call(::syscall, static_cast<long>(SYS_openat2), static_cast<long>(base), name, &how,
                         sizeof how);
    if (fd < 0 && errno == ENOSYS) g_noOpenat2 = true;
    return static_cast<int>(fd);
}

std::string Join(const std::string& folder, const std::string& name)
{
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// The names of path, last first (so that the next is at the back); "" and
// "." are none.
void PushNames(const std::string& path, std::vector<std::string>& names)
{
    std::size_t end = path.size();
    while (end > 0) {
        const std::size_t slash = path.rfind('/', end - 1);
        const std::size_t begin = slash == std::string::npos ? 0 : slash + 1;
        if (end > begin) {
            std::string name = path.substr(begin, end - begin);
            if (name != ".") names.push_back(std::move(name));
        }
        if (slash == std::string::npos) break;
        end = slash;
    }
}

// The descriptor of the root folder, or the reason.
int OpenRoot(Folder& folder)
{
    const int root = Call(::open, "/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) return errno;
    folder.Take(root);
    return 0;
}

}  // namespace

Folder::~Folder()
{
    if (owned && fd >= 0) Call(::close, fd);
}

void Folder::Take(int other)
{
    if (owned && fd >= 0) Call(::close, fd);
    fd = other;
    owned = other >= 0;
    listed = false;
}

void Folder::TakeFrom(Folder& other)
{
    if (&other == this) return;
    if (owned && fd >= 0) Call(::close, fd);
    fd = other.fd;
    owned = other.owned;
    listed = other.listed;
    other.fd = AT_FDCWD;
    other.owned = false;
    other.listed = false;
}

void Folder::Borrow(int other)
{
    if (owned && fd >= 0) Call(::close, fd);
    fd = other;
    owned = false;
    listed = false;
}

int ReadTrustedLink(int folder, const char* name, std::string& text, uid_t& owner)
{
    const int lfd = Call(::openat, folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (lfd < 0) return errno == ENOENT ? EAGAIN : errno;
    struct stat link {};
    int error = 0;
    if (Call(::fstat, lfd, &link) != 0) {
        error = errno;
    } else if (!S_ISLNK(link.st_mode)) {
        // Another thing took the name since the open refused a link.
        error = EAGAIN;
    } else if (!TrustedLink(link.st_uid)) {
        error = kOtherUsersLink;
        owner = link.st_uid;
    } else {
        char buffer[PATH_MAX];
        const ssize_t n = Call(::readlinkat, lfd, "", buffer, sizeof buffer);
        if (n < 0 || static_cast<std::size_t>(n) >= sizeof buffer)
            error = n < 0 ? errno : ENAMETOOLONG;
        else
            text.assign(buffer, static_cast<std::size_t>(n));
        owner = link.st_uid;
    }
    Call(::close, lfd);
    return error;
}

int Walk(const std::string& path, Folder& folder, std::string& last, std::string& shown, int& links)
{
    if (path.empty()) return ENOENT;
    std::vector<std::string> names;
    int base = AT_FDCWD;
    const char* below = BelowWorkingFolder(path.c_str(), base);
    if (below != nullptr) {
        folder.Borrow(base);
        // below lies within path (at its end for the working folder itself).
        shown.assign(path.c_str(), static_cast<std::size_t>(below - path.c_str()));
        while (shown.size() > 1 && shown.back() == '/') shown.pop_back();
        PushNames(below, names);
    } else {
        if (const int error = OpenRoot(folder)) return error;
        shown = "/";
        PushNames(path, names);
    }
    if (names.empty()) {
        last = ".";
        return 0;
    }
    while (names.size() > 1) {
        const std::string name = std::move(names.back());
        names.pop_back();
        const std::string here = Join(shown, name);
        const int fd = Call(::openat, folder.fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            folder.Take(fd);
            shown = here;
            continue;
        }
        const int why = errno;
        if (why != ENOTDIR && why != ELOOP) return why;
        // No folder stands under the folder's name: a link, or something
        // that is no folder at all.
        std::string text;
        uid_t owner = 0;
        const int link = ReadTrustedLink(folder.fd, name.c_str(), text, owner);
        if (link == EAGAIN) {
            struct stat st {};
            if (Call(::fstatat, folder.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
            if (S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode)) {
                // It changed under the look: looked at again.
                names.push_back(name);
                if (++links > 4 * kMostOwnLinks) return ELOOP;
                continue;
            }
            KeepRefusal(kNotAFolder, here, st.st_uid);
            return kNotAFolder;
        }
        if (link == kOtherUsersLink) {
            KeepRefusal(kOtherUsersLink, here, owner);
            return kOtherUsersLink;
        }
        if (link != 0) return link;
        if (++links > kMostOwnLinks) return ELOOP;
        if (!text.empty() && text.front() == '/') {
            if (const int error = OpenRoot(folder)) return error;
            shown = "/";
        }
        PushNames(text, names);
        if (names.empty()) {
            last = ".";
            return 0;
        }
    }
    last = std::move(names.back());
    return 0;
}

int Reach(const std::string& path, Place& place)
{
    place.folder.Take(AT_FDCWD);
    place.walked.clear();
    place.shown.clear();
    if (path.empty()) return ENOENT;
    std::size_t end = path.size();
    while (end > 1 && path[end - 1] == '/') --end;
    const std::size_t slash = path.rfind('/', end - 1);
    // Nothing is allocated on the usual way (a name of the working folder, or
    // a path with no link on it): a command that replaces two files one
    // after the other must not stop between them for want of memory.
    if (end == path.size() && slash == std::string::npos) {
        place.name = path.c_str();
        return 0;
    }
    if (end == path.size() && slash != std::string::npos) {
        char folderPath[PATH_MAX];
        const std::size_t length = slash == 0 ? 1 : slash;
        if (length < sizeof folderPath) {
            std::memcpy(folderPath, path.c_str(), length);
            folderPath[length] = '\0';
            place.name = path.c_str() + slash + 1;
            // A data folder is reached by its name each time, from the
            // working folder: one restored from a backup, or made again,
            // while the program runs is the one the next command uses.
            // Opened to read where this user may (so that a write can sync
            // the folder's entries through it), as a path otherwise.
            int fd = OpenWithoutLinks(folderPath, O_RDONLY | O_DIRECTORY, 0);
            const bool listed = fd >= 0;
            if (fd < 0 && errno == EACCES) fd = OpenWithoutLinks(folderPath, O_PATH | O_DIRECTORY, 0);
            if (fd >= 0) {
                place.folder.Take(fd);
                place.folder.listed = listed;
                return 0;
            }
            if (errno != ELOOP && errno != ENOTDIR && errno != ENOSYS && errno != EXDEV) return errno;
        }
    }
    int links = 0;
    const int error = Walk(path.substr(0, end), place.folder, place.walked, place.shown, links);
    if (error != 0) return error;
    place.name = place.walked.c_str();
    return 0;
}

std::string Place::Path() const
{
    return shown.empty() && walked.empty() ? std::string(name) : Join(shown, name);
}

int Place::FolderStat(struct stat& st) const
{
    return folder.fd == AT_FDCWD ? Call(::stat, ".", &st) : Call(::fstat, folder.fd, &st);
}

std::string HeldWorkingFolder(const std::string& cwd)
{
    struct stat here {};
    std::lock_guard<std::mutex> lock(g_workMutex);
    if (g_workFd < 0 || cwd == g_workPath) return cwd;
    if (Call(::stat, ".", &here) != 0 || here.st_dev != g_workDevice || here.st_ino != g_workInode) return cwd;
    return g_workPath;
}

void KeepWorkingFolder()
{
    char cwd[PATH_MAX];
    struct stat here {};
    if (::getcwd(cwd, sizeof cwd) == nullptr) return;
    const int fd = Call(::open, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    if (Call(::fstat, fd, &here) != 0) {
        Call(::close, fd);
        return;
    }
    std::lock_guard<std::mutex> lock(g_workMutex);
    if (g_workFd >= 0) KeepFormer(g_workFd);
    g_workFd = fd;
    std::memcpy(g_workPath, cwd, sizeof cwd);
    g_workDevice = here.st_dev;
    g_workInode = here.st_ino;
}

void ForgetWorkingFolder()
{
    std::lock_guard<std::mutex> lock(g_workMutex);
    if (g_workFd >= 0) Call(::close, g_workFd);
    for (int k = 0; k < g_workFormerCount; ++k) Call(::close, g_workFormer[k]);
    g_workFormerCount = 0;
    g_workFd = -1;
    g_workPath[0] = '\0';
}

namespace {

// Whether only this user may write in the folder of st: it is this user's,
// and neither its group class (which, where the folder has an access
// control list, is the list's mask, the most any named user or group may
// have) nor others may write there.  Only this user can have made a name
// in such a folder, a second name of a file too.
bool OnlyThisUserWrites(const struct stat& folder)
{
    return folder.st_uid == ::geteuid() && (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// A file with a second name, opened on fd from a folder only this user
// writes, to be written in place: the second name (a snapshot's, or a
// backup's made by linking) must keep what it holds, so the file under
// this name is first replaced by a copy of its own.  0, or the reason.
int BreakLink(int folder, const char* name, const struct stat& st)
{
    // Read through a descriptor of its own: the one the caller opened may
    // only write.
    const int fd = Call(::openat, folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat again {};
    if (Call(::fstat, fd, &again) != 0 || again.st_ino != st.st_ino || again.st_dev != st.st_dev) {
        Call(::close, fd);
        return EAGAIN;
    }
    std::string made;
    int error = 0;
    struct stat copyStat {};
    const int copy = CreateNewFileAt(folder, TemporaryName("."), O_WRONLY, made, error, copyStat);
    if (copy < 0) {
        Call(::close, fd);
        return error;
    }
    constexpr std::size_t kPiece = std::size_t{1} << 16;
    std::vector<char> piece(kPiece);
    for (off_t at = 0; at < st.st_size && error == 0;) {
        bool failed = false;
        const std::size_t want = static_cast<std::size_t>(std::min<off_t>(st.st_size - at, kPiece));
        const std::size_t got = ReadUpTo(fd, piece.data(), want, at, &failed);
        if (failed || got != want)
            error = failed ? errno : EIO;
        else if (!PwriteRaw(copy, piece.data(), got, at))
            error = errno;
        at += static_cast<off_t>(got);
    }
    if (error == 0) {
        (void)Call(::fchown, copy, static_cast<uid_t>(-1), st.st_gid);
        (void)Call(::fchmod, copy, st.st_mode & 0666);
        if (Call(::fsync, copy) != 0) error = errno;
    }
    if (Call(::close, copy) != 0 && error == 0) error = errno;
    Call(::close, fd);
    const char* madeName = made.c_str() + (made.rfind('/') == std::string::npos ? 0 : made.rfind('/') + 1);
    if (error == 0 && RenameAt(folder, madeName, folder, name) != 0) error = errno;
    if (error != 0) UnlinkAt(folder, madeName, 0);
    return error;
}

}  // namespace

// The descriptor fd, just opened with O_NONBLOCK (which means nothing to a
// regular file), is kept only when it holds a regular file with one name
// that no unfinished put stands beside: -1 otherwise, with the reason in
// error, and fd closed.  st gets its attributes.  A file with a second
// name in a folder only this user writes is this user's own (a snapshot
// made by linking): kept, where place gives the folder; kNeedsFolder where
// it does not.
int KeepRegular(int fd, const std::string& path, const char* name, const Place* place, int& error,
                struct stat& st)
{
    std::string put;
    if (Call(::fstat, fd, &st) != 0) {
        error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? EISDIR : kNotARegularFile;
    } else if (st.st_nlink > 1 && place == nullptr) {
        error = kNeedsFolder;
    } else if (struct stat folder {}; st.st_nlink > 1 && (place->FolderStat(folder) != 0 || !OnlyThisUserWrites(folder))) {
        // Another name of the same file stands elsewhere, and a member of
        // the folder could have made this one: a member who linked a file of
        // this user's (or of a third member's) under a name of the folder
        // would have it read into the folder's files, or written, by this
        // user's program.
        error = kHardLinked;
        KeepRefusal(kHardLinked, path, st.st_uid);
    } else if (uid_t owner = 0; BlockedByPut(st, name, &put, &owner)) {
        error = kUnfinishedPut;
        KeepRefusal(kUnfinishedPut, put, owner);
    } else {
        return fd;
    }
    Call(::close, fd);
    return -1;
}

namespace {

// The reason an open of name in folder failed, in the program's words where
// the system's would mislead: a FIFO without a reader gives a write ENXIO, a
// device without its driver ENODEV.  (The look at the name only words the
// reason; nothing is opened by it.)
int OpenFailureAt(int folder, const char* name, int error)
{
    struct stat st {};
    if ((error == ENXIO || error == ENODEV) && Call(::fstatat, folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode))
        return kNotARegularFile;
    return error;
}

// The path's walk, a folder at a time (see Walk), and the open of its last
// name in the folder it reaches; a chain of links this user may follow at
// the last name is followed, at most kMostOwnLinks links in all.  For an
// open that writes, a file with a second name in a folder only this user
// writes gets a name of its own first (BreakLink).
int OpenByWalking(const std::string& path, int flags, bool create, mode_t mode, int& error, struct stat& st)
{
    std::string name = path;
    int links = 0;
    for (int round = 0; round < 4 * kMostOwnLinks + 4; ++round) {
        Place place;
        if (const int why = Walk(name, place.folder, place.walked, place.shown, links)) {
            error = why;
            return -1;
        }
        place.name = place.walked.c_str();
        const std::string shown = place.Path();
        int fd = Call(::openat, place.folder.fd, place.name, flags);
        if (fd < 0 && errno == ENOENT && create) {
            fd = Call(::openat, place.folder.fd, place.name, flags | O_CREAT | O_EXCL, mode);
            // Something took the name meanwhile: it is looked at again.
            if (fd < 0 && errno == EEXIST) continue;
        }
        if (fd >= 0) {
            const int kept = KeepRegular(fd, shown, place.name, &place, error, st);
            if (kept < 0 || st.st_nlink <= 1 || (flags & O_ACCMODE) == O_RDONLY) return kept;
            // This user's own file with a second name, to be written: the
            // other name keeps what it holds.
            Call(::close, kept);
            error = BreakLink(place.folder.fd, place.name, st);
            if (error == EAGAIN) continue;
            if (error != 0) return -1;
            continue;
        }
        const int why = errno;
        if (why == ELOOP || (why == ENOTDIR && (flags & O_DIRECTORY) != 0)) {
            std::string text;
            uid_t owner = 0;
            const int link = ReadTrustedLink(place.folder.fd, place.name, text, owner);
            if (link == EAGAIN) {
                if (why == ENOTDIR) {
                    error = ENOTDIR;
                    return -1;
                }
                continue;
            }
            if (link == kOtherUsersLink) KeepRefusal(kOtherUsersLink, shown, owner);
            if (link != 0) {
                error = link;
                return -1;
            }
            if (++links > kMostOwnLinks) break;
            name = !text.empty() && text.front() == '/' ? text : Join(place.shown, text);
            continue;
        }
        error = OpenFailureAt(place.folder.fd, place.name, why);
        return -1;
    }
    error = ELOOP;
    return -1;
}

// Opens path with flags (O_NOFOLLOW, O_NONBLOCK and O_CLOEXEC are added),
// following only the links this user may follow; create: made new (O_EXCL)
// where nothing stands at the name the path ends at.
int OpenByTheRule(const std::string& path, int flags, bool create, mode_t mode, int& error, struct stat& st)
{
    flags |= O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    if (path.empty()) {
        error = ENOENT;
        return -1;
    }
    // The usual path, without a link on it: one call, and nothing
    // allocated.
    int fd = OpenWithoutLinks(path.c_str(), flags, 0);
    if (fd < 0 && errno == ENOENT && create) fd = OpenWithoutLinks(path.c_str(), flags | O_CREAT | O_EXCL, mode);
    if (fd >= 0) {
        const std::size_t slash = path.rfind('/');
        const char* name = path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
        const int kept = KeepRegular(fd, path, name, nullptr, error, st);
        if (kept >= 0 || error != kNeedsFolder) return kept;
        // A file with a second name: whether it is this user's own is
        // judged on the folder that holds it.
        return OpenByWalking(path, flags, create, mode, error, st);
    }
    const int why = errno;
    // A link on the path, something that is no folder under a folder's
    // name (its owner is named), a name taken meanwhile, or no openat2.
    if (why == ELOOP || why == ENOTDIR || why == ENOSYS || why == EXDEV || why == EEXIST || why == EAGAIN)
        return OpenByWalking(path, flags, create, mode, error, st);
    if (why == ENXIO || why == ENODEV) {
        Place place;
        error = Reach(path, place) == 0 ? OpenFailureAt(place.folder.fd, place.name, why) : why;
        return -1;
    }
    error = why;
    return -1;
}

}  // namespace

int OpenToRead(const std::string& path, int& error, struct stat& st)
{
    return OpenByTheRule(path, O_RDONLY, false, 0, error, st);
}

int OpenInPlace(const std::string& path, int access, bool create, int& error, struct stat& st)
{
    return OpenByTheRule(path, access, create, 0666, error, st);
}

int OpenFolder(const std::string& path, int& error)
{
    struct stat st {};
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = OpenWithoutLinks(path.empty() ? "." : path.c_str(), flags, 0);
    if (fd >= 0) return fd;
    const int why = errno;
    if (why != ELOOP && why != ENOTDIR && why != ENOSYS && why != EXDEV) {
        error = why;
        return -1;
    }
    std::string name = path.empty() ? std::string(".") : path;
    int links = 0;
    for (int round = 0; round < 4 * kMostOwnLinks + 4; ++round) {
        Place place;
        if (const int walked = Walk(name, place.folder, place.walked, place.shown, links)) {
            error = walked;
            return -1;
        }
        place.name = place.walked.c_str();
        fd = Call(::openat, place.folder.fd, place.name, flags);
        if (fd >= 0) return fd;
        const int failed = errno;
        if (failed != ELOOP && failed != ENOTDIR) {
            error = failed;
            return -1;
        }
        std::string text;
        uid_t owner = 0;
        const int link = ReadTrustedLink(place.folder.fd, place.name, text, owner);
        if (link == EAGAIN) {
            if (Call(::fstatat, place.folder.fd, place.name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode) &&
                !S_ISLNK(st.st_mode)) {
                KeepRefusal(kNotAFolder, place.Path(), st.st_uid);
                error = kNotAFolder;
                return -1;
            }
            continue;
        }
        if (link == kOtherUsersLink) KeepRefusal(kOtherUsersLink, place.Path(), owner);
        if (link != 0) {
            error = link;
            return -1;
        }
        if (++links > kMostOwnLinks) break;
        name = !text.empty() && text.front() == '/' ? text : Join(place.shown, text);
    }
    error = ELOOP;
    return -1;
}

int ResolveOwnLinks(const std::string& path, std::string& resolved)
{
    resolved = path;
    for (int step = 0; step <= kMostOwnLinks; ++step) {
        Place place;
        if (const int error = Reach(resolved, place)) {
            // Nothing stands at the folder: the chain ends at this name.
            return error == ENOENT ? 0 : error;
        }
        std::string text;
        uid_t owner = 0;
        const int link = ReadTrustedLink(place.folder.fd, place.name, text, owner);
        // Nothing, or no link, stands there: the chain ends at this name.
        if (link == EAGAIN || link == ENOENT) {
            if (!place.walked.empty()) resolved = place.Path();
            return 0;
        }
        if (link == kOtherUsersLink) {
            KeepRefusal(kOtherUsersLink, place.Path(), owner);
            return link;
        }
        if (link != 0) return link;
        const std::string folder = place.walked.empty() ? FolderOf(resolved) : place.shown;
        resolved = !text.empty() && text.front() == '/' ? text : Join(folder == "." ? std::string() : folder, text);
    }
    return ELOOP;
}

std::string TemporaryName(const std::string& folder)
{
    // Made as a string, not through a stream, which would swallow a refused
    // allocation and go on with a name cut short; short, so that a file
    // whose name is near the length limit can still be replaced.
    static std::atomic<unsigned> counter{0};
    return folder + "/" + kTemporaryPrefix + std::to_string(::getpid()) + '_' + std::to_string(counter.fetch_add(1));
}

int CreateNewFileAt(int folder, const std::string& path, int access, std::string& made, int& error,
                    struct stat& st)
{
    // Made for this user alone: nobody else can open it to write while it
    // is written (a member who held it open could change it after it was
    // judged); its mode is given when it takes its file's place.
    const int flags = access | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    std::string name = path;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::size_t slash = name.rfind('/');
        const char* last = name.c_str() + (slash == std::string::npos ? 0 : slash + 1);
        const int fd = Call(::openat, folder, last, flags, 0600);
        if (fd >= 0) {
            made.swap(name);
            if (Call(::fstat, fd, &st) == 0) return fd;
            error = errno;
            Call(::close, fd);
            return -1;
        }
        if (errno != EEXIST) {
            error = errno;
            return -1;
        }
        name = TemporaryName(FolderOf(path));
    }
    error = EEXIST;
    return -1;
}

int CreateNewFile(const std::string& path, int access, std::string& made, int& error, struct stat& st,
                  Folder* folder)
{
    Place place;
    if (const int why = Reach(path, place)) {
        error = why;
        return -1;
    }
    const std::string named = place.walked.empty() ? path : place.Path();
    const int fd = CreateNewFileAt(place.folder.fd, named, access, made, error, st);
    if (fd >= 0 && folder != nullptr) folder->TakeFrom(place.folder);
    return fd;
}

void TakeModeAndGroupOn(const std::string& target, int fd)
{
    if (PowerOff() || target.empty() || fd < 0) return;
    struct stat old {};
    Place place;
    const bool reached = Reach(target, place) == 0;
    const bool there = reached && Call(::fstatat, place.folder.fd, place.name, &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!there) {
        // A new file: the rights the system gives a new file in its folder
        // (a file made new is made for this user alone until it takes its
        // place); a folder that cannot be reached takes nothing.
        if (reached)
            GiveNewFileRights(place.folder.fd, fd);
        return;
    }
    if (S_ISLNK(old.st_mode)) {
        // This user's own link is written through: the file it leads to
        // gives the mode.
        std::string resolved;
        if (ResolveOwnLinks(target, resolved) != 0 || resolved == target) return;
        Place end;
        if (Reach(resolved, end) != 0) return;
        if (Call(::fstatat, end.folder.fd, end.name, &old, AT_SYMLINK_NOFOLLOW) != 0) {
            GiveNewFileRights(end.folder.fd, fd);
            return;
        }
    }
    if (!S_ISREG(old.st_mode)) {
        GiveNewFileRights(place.folder.fd, fd);
        return;
    }
    // The group first: a change of group may clear bits the mode then puts
    // back.  Read and write bits only: a data file is never made a program,
    // nor given another's set-ID bits.
    (void)Call(::fchown, fd, static_cast<uid_t>(-1), old.st_gid);
    (void)Call(::fchmod, fd, old.st_mode & 0666);
}

}  // namespace platform::fileio
