// The opening rule of the file layer.  In a folder the members of a group
// share, any member can make any name be anything at any moment: a
// symbolic link to a file of another member's, a hard link, a FIFO, a
// folder.  So every file is opened once, here, with O_NOFOLLOW and
// O_NONBLOCK, and judged on what the descriptor holds: a regular file with
// one name, not standing behind an unfinished put.  A symbolic link is
// followed only where this user made it (a user's own link to a shared
// database), and that is judged on the link itself, opened as a path.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/files_internal.h"

namespace platform::fileio {

namespace {

// How many of this user's own links a name may lead through, as the
// system's own limit on a path's links.
constexpr int kMostOwnLinks = 8;

// The descriptor fd, just opened with O_NONBLOCK (which means nothing to a
// regular file), is kept only when it holds a regular file with one name
// that no unfinished put stands beside: -1 otherwise, with the reason in
// error, and fd closed.  st gets its attributes.
int KeepRegular(int fd, const std::string& path, int& error, struct stat& st)
{
    std::string put;
    if (Call(::fstat, fd, &st) != 0) {
        error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? EISDIR : kNotARegularFile;
    } else if (st.st_nlink > 1) {
        // Another name of the same file stands elsewhere: a member who
        // linked a file of this user's (or of a third member's) under a
        // name of the folder would have it read into the folder's files,
        // or written, by this user's program.
        error = kHardLinked;
        KeepRefusal(kHardLinked, path, st.st_uid);
    } else if (BlockedByPut(st, &put)) {
        struct stat p {};
        error = kUnfinishedPut;
        KeepRefusal(kUnfinishedPut, put, Call(::lstat, put.c_str(), &p) == 0 ? p.st_uid : st.st_uid);
    } else {
        return fd;
    }
    Call(::close, fd);
    return -1;
}

// The reason an open of path failed, in the program's words where the
// system's would mislead: a FIFO without a reader gives a write ENXIO, a
// device without its driver ENODEV.  (The look at the name only words the
// reason; nothing is opened by it.)
int OpenFailure(const std::string& path, int error)
{
    struct stat st {};
    if ((error == ENXIO || error == ENODEV) && Call(::lstat, path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) &&
        !S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode))
        return kNotARegularFile;
    return error;
}

// The symbolic link that stands under path, judged on the link itself
// (opened as a path, not followed): 0 with its text in target where this
// user made it; kOtherUsersLink where another user did; ENOENT/EAGAIN-like
// reasons where nothing, or no link, stands there now (the caller looks
// again).
int ReadOwnLink(const std::string& path, std::string& target)
{
    const int lfd = Call(::open, path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (lfd < 0) return errno;
    struct stat link {};
    int error = 0;
    if (Call(::fstat, lfd, &link) != 0) {
        error = errno;
    } else if (!S_ISLNK(link.st_mode)) {
        // Another thing took the name since the open refused a link.
        error = EAGAIN;
    } else if (link.st_uid != ::geteuid()) {
        error = kOtherUsersLink;
        KeepRefusal(kOtherUsersLink, path, link.st_uid);
    } else {
        char text[PATH_MAX];
        const ssize_t n = Call(::readlinkat, lfd, "", text, sizeof text);
        if (n < 0 || static_cast<std::size_t>(n) >= sizeof text)
            error = n < 0 ? errno : ENAMETOOLONG;
        else
            target.assign(text, static_cast<std::size_t>(n));
    }
    Call(::close, lfd);
    return error;
}

// Where a link's text leads, from the folder of the link's path.
std::string LinkDestination(const std::string& linkPath, const std::string& text)
{
    if (!text.empty() && text.front() == '/') return text;
    return FolderOf(linkPath) + "/" + text;
}

// Opens path with flags (O_NOFOLLOW is added), following only this user's
// own links, at most kMostOwnLinks of them; create: made new (O_EXCL) where
// nothing stands at the name the chain ends at.
int OpenByTheRule(const std::string& path, int flags, bool create, int& error, struct stat& st)
{
    // Nothing is allocated unless a link is followed: a replace that must
    // not stop half-way for want of memory opens its files by this rule.
    const std::string* name = &path;
    std::string followed;
    flags |= O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    for (int step = 0; step < 2 * kMostOwnLinks + 2; ++step) {
        int fd = Call(::open, name->c_str(), flags);
        if (fd >= 0) return KeepRegular(fd, *name, error, st);
        int why = errno;
        if (why == ENOENT && create) {
            fd = Call(::open, name->c_str(), flags | O_CREAT | O_EXCL, 0666);
            if (fd >= 0) return KeepRegular(fd, *name, error, st);
            why = errno;
            // Something took the name meanwhile: it is looked at again.
            if (why == EEXIST) continue;
        }
        if (why == ELOOP) {
            std::string text;
            const int link = ReadOwnLink(*name, text);
            if (link == EAGAIN || link == ENOENT) continue;
            if (link != 0) {
                error = link;
                return -1;
            }
            followed = LinkDestination(*name, text);
            name = &followed;
            continue;
        }
        error = OpenFailure(*name, why);
        return -1;
    }
    error = ELOOP;
    return -1;
}

}  // namespace

int OpenToRead(const std::string& path, int& error, struct stat& st)
{
    return OpenByTheRule(path, O_RDONLY, false, error, st);
}

int OpenInPlace(const std::string& path, int access, bool create, int& error, struct stat& st)
{
    return OpenByTheRule(path, access, create, error, st);
}

int ResolveOwnLinks(const std::string& path, std::string& resolved)
{
    resolved = path;
    for (int step = 0; step <= kMostOwnLinks; ++step) {
        std::string text;
        const int link = ReadOwnLink(resolved, text);
        // Nothing, or no link, stands there: the chain ends at this name.
        if (link == EAGAIN || link == ENOENT) return 0;
        if (link != 0) return link;
        resolved = LinkDestination(resolved, text);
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

int CreateNewFile(const std::string& path, int access, std::string& made, int& error, struct stat& st)
{
    const int flags = access | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    std::string name = path;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = Call(::open, name.c_str(), flags, 0666);
        if (fd >= 0) {
            // No allocation once the file is there.
            made.swap(name);
            return KeepRegular(fd, made, error, st);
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

void TakeModeAndGroupOn(const std::string& target, int fd)
{
    if (PowerOff() || target.empty() || fd < 0) return;
    struct stat old {};
    if (Call(::lstat, target.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return;
    // The group first: a change of group may clear bits the mode then puts
    // back.  Read and write bits only: a data file is never made a program,
    // nor given another's set-ID bits.
    (void)Call(::fchown, fd, static_cast<uid_t>(-1), old.st_gid);
    (void)Call(::fchmod, fd, old.st_mode & 0666);
}

}  // namespace platform::fileio
