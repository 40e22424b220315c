// Putting a whole new file in an old one's place: the rename, and where a
// group's sticky folder forbids it, the put (the new bytes named for the
// file, then written into it in place); the whole-file write; and at the
// start, the finish of the puts that a crash or a power cut left.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/files_internal.h"

namespace platform {

using namespace fileio;

int RenameFile(const std::string& from, const std::string& to)
{
    if (from.empty() || to.empty()) return kRenameNoSuchFile;
    if (PowerOff()) {
        KeepWriteError(EIO);
        return kRenameAccessDenied;
    }
    ForgetSharedSize(from);
    ForgetSharedSize(to);
    if (Call(::rename, from.c_str(), to.c_str()) == 0) return kRenameOk;
    KeepWriteError(errno);
    switch (errno) {
    case ENOENT: return kRenameNoSuchFile;
    case EEXIST:
    case ENOTEMPTY: return kRenameExists;
    case EXDEV: return kRenameOtherDevice;
    default: return kRenameAccessDenied;
    }
}

void fileio::SyncFolder(const std::string& folder)
{
    const int dfd = Call(::open, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        (void)Call(::fsync, dfd);
        Call(::close, dfd);
    }
}

namespace {

// The name under which ReplaceFile keeps the new bytes of a file while it
// writes them into that file in place: ".~put", the inode number of the
// file they are for (so that a write cut short is finished only over that
// same file), "-", the writer's user number (so that another member's put
// never takes the name), "." and the file's name.  Puts of earlier releases
// have no user number.
constexpr const char* kPutPrefix = ".~put";

std::string PutName(const std::string& target, ino_t inode)
{
    return FolderOf(target) + "/" + kPutPrefix + std::to_string(inode) + "-" + std::to_string(::geteuid()) + "." +
           NameOf(target);
}

// The inode and the file's name that a put's name gives; false for a name
// that is no put's.
bool ParsePutName(const std::string& name, ino_t& inode, std::string& file)
{
    const std::size_t prefix = std::strlen(kPutPrefix);
    if (name.rfind(kPutPrefix, 0) != 0) return false;
    std::size_t at = prefix;
    const auto digits = [&] {
        const std::size_t from = at;
        while (at < name.size() && name[at] >= '0' && name[at] <= '9') ++at;
        return at > from && at - from <= 20;
    };
    if (!digits()) return false;
    inode = static_cast<ino_t>(std::stoull(name.substr(prefix, at - prefix)));
    if (at < name.size() && name[at] == '-') {
        ++at;
        if (!digits()) return false;
    }
    if (at + 1 >= name.size() || name[at] != '.') return false;
    file = name.substr(at + 1);
    return true;
}

// Whether only the sticky bit of target's folder keeps this user from
// replacing target: the folder is sticky and neither it nor the file under
// target's name is this user's.  old gets that file's own attributes.
bool StickyKeeps(const std::string& target, struct stat& old)
{
    struct stat folder {};
    const uid_t me = ::geteuid();
    return Call(::stat, FolderOf(target).c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) != 0 &&
           folder.st_uid != me && Call(::lstat, target.c_str(), &old) == 0 && old.st_uid != me;
}

// Writes the bytes of the file open on from into the regular file open on
// to, from its start, cuts it to their length and puts it on the disk.  0
// or the reason; touched tells whether to changed (the room for the bytes
// is reserved first where the file system can, so that a full disk refuses
// before anything is written).
int CopyInPlace(int from, int to, bool& touched)
{
    touched = false;
    struct stat st {};
    if (Call(::fstat, from, &st) != 0) return errno;
    const auto size = static_cast<off_t>(st.st_size);
    if (size > 0 && RoomRefused()) return ENOSPC;
    if (size > 0 && Call(::fallocate, to, 0, off_t{0}, size) != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
        return errno;
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    const std::unique_ptr<char[]> piece(new char[kPiece]);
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

// Empties the file open on fd and puts that on the disk: 0 or the reason.
int EmptyInPlace(int fd)
{
    if (PowerOff()) return EIO;
    while (Call(::ftruncate, fd, off_t{0}) != 0)
        if (errno != EINTR) return errno;
    if (!SyncAllowed()) return EIO;
    return Call(::fsync, fd) == 0 ? 0 : errno;
}

// Whether user uid belongs to group gid, by the system's lists; where the
// system lists no such user (a user known by number alone), by what the
// put that user made shows: a file's group is one of its maker's groups,
// unless the folder is setgid, where its maker could write the folder, and
// so (the folder not open to others, and not theirs) belongs to the folder's
// group.
bool InGroup(uid_t uid, gid_t gid, const struct stat& put, const struct stat& folder)
{
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
        if (found->pw_gid == gid) return true;
        int count = 64;
        std::vector<gid_t> groups(static_cast<std::size_t>(count));
        if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0 && count > 64) {
            groups.resize(static_cast<std::size_t>(count));
            if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) return false;
        }
        groups.resize(static_cast<std::size_t>(std::max(count, 0)));
        return std::find(groups.begin(), groups.end(), gid) != groups.end();
    }
    if (put.st_gid != gid) return false;
    if ((folder.st_mode & S_ISGID) == 0) return true;
    return folder.st_gid == gid && folder.st_uid != uid && (folder.st_mode & S_IWOTH) == 0;
}

// Whether user uid could write the file of st, as the system judges its
// owner, group and other write bits (the superuser writes any).
bool CouldWrite(uid_t uid, const struct stat& st, const struct stat& put, const struct stat& folder)
{
    if (uid == 0) return true;
    if (uid == st.st_uid) return (st.st_mode & S_IWUSR) != 0;
    if (InGroup(uid, st.st_gid, put, folder)) return (st.st_mode & S_IWGRP) != 0;
    return (st.st_mode & S_IWOTH) != 0;
}

// Whether this user may remove a file of owner's from folder.
bool MayRemove(const std::string& folderPath, const struct stat& folder, uid_t owner)
{
    const uid_t me = ::geteuid();
    if (Call(::faccessat, AT_FDCWD, folderPath.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return false;
    return (folder.st_mode & S_ISVTX) == 0 || me == 0 || owner == me || folder.st_uid == me;
}

// The puts standing unfinished, and the files they keep closed.
std::mutex g_putMutex;
struct Standing {
    StandingPut put;
    dev_t device = 0;
    ino_t inode = 0;
};
std::vector<Standing> g_standing;

void NoteStanding(const std::string& file, const std::string& put, uid_t owner, int why, const struct stat& there)
{
    std::lock_guard<std::mutex> lock(g_putMutex);
    g_standing.erase(std::remove_if(g_standing.begin(), g_standing.end(),
                                    [&](const Standing& s) { return s.put.put == put; }),
                     g_standing.end());
    g_standing.push_back(Standing{StandingPut{file, put, UserName(owner), why}, there.st_dev, there.st_ino});
}

void ForgetStanding(const std::string& put)
{
    std::lock_guard<std::mutex> lock(g_putMutex);
    g_standing.erase(std::remove_if(g_standing.begin(), g_standing.end(),
                                    [&](const Standing& s) { return s.put.put == put; }),
                     g_standing.end());
}

// A put found in folder under name, for a file of that folder: finished
// where proved (finish), dropped where its file has been replaced since
// (only this user's own), noted as standing where it names the file's inode
// and is not proved.
void TakePut(const std::string& folder, const std::string& name, bool finish)
{
    ino_t inode = 0;
    std::string fileName;
    if (!ParsePutName(name, inode, fileName)) return;
    const std::string put = folder + "/" + name;
    const std::string file = folder + "/" + fileName;
    const uid_t me = ::geteuid();
    // Judged afresh: what an earlier look noted is forgotten until then.
    if (finish) ForgetStanding(put);
    struct stat dir {};
    if (Call(::stat, folder.c_str(), &dir) != 0) return;

    // The file the put is for, judged as a path: this user may not be able
    // to open it to read or write.
    struct stat there {};
    const int at = Call(::open, file.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (at < 0) {
        const int gone = errno;
        if (gone != ENOENT || !finish) return;
        // The file is gone: this user's own new bytes take its name.
        const int own = Call(::open, put.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (own < 0) return;
        struct stat mine {};
        if (Call(::fstat, own, &mine) == 0 && S_ISREG(mine.st_mode) && mine.st_nlink == 1 && mine.st_uid == me)
            Call(::rename, put.c_str(), file.c_str());
        Call(::close, own);
        return;
    }
    const bool judged = Call(::fstat, at, &there) == 0;
    Call(::close, at);
    if (!judged) return;
    if (!S_ISREG(there.st_mode) || there.st_ino != inode) {
        // Another file has taken the name since: the put is of no use.
        struct stat p {};
        if (finish && Call(::lstat, put.c_str(), &p) == 0 && p.st_uid == me) Call(::unlink, put.c_str());
        return;
    }

    // The put names the file as it is now: it is opened once, never through
    // a link, and judged on what was opened.
    BeforePutOpen(put);
    const int from = Call(::open, put.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat ps {};
    int why = 0;
    uid_t owner = 0;
    if (from < 0) {
        why = errno == ELOOP ? kOtherUsersLink : errno;
        struct stat p {};
        owner = Call(::lstat, put.c_str(), &p) == 0 ? p.st_uid : there.st_uid;
        if (why == ENXIO || why == ENODEV) why = kNotARegularFile;
    } else if (Call(::fstat, from, &ps) != 0) {
        why = errno;
    } else {
        owner = ps.st_uid;
        if (!S_ISREG(ps.st_mode))
            why = S_ISDIR(ps.st_mode) ? EISDIR : kNotARegularFile;
        else if (ps.st_size == 0) {
            // An empty put is a finished one (see below): its owner, or
            // anyone who may, removes it.
            Call(::close, from);
            if (finish && MayRemove(folder, dir, ps.st_uid)) Call(::unlink, put.c_str());
            return;
        } else if (ps.st_nlink != 1)
            why = kHardLinked;
        else if (ps.st_dev != there.st_dev)
            why = EXDEV;
        else if (!CouldWrite(ps.st_uid, there, ps, dir))
            why = kPutOwnerMayNotWrite;
    }
    // A put proved is finished only where it can then be marked done: this
    // user removes it, or, where only its owner may, empties it.
    int mark = -1;
    const bool removable = why == 0 && MayRemove(folder, dir, ps.st_uid);
    if (why == 0 && !removable) {
        mark = Call(::open, put.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat m {};
        if (mark < 0 || Call(::fstat, mark, &m) != 0 || m.st_ino != ps.st_ino || m.st_dev != ps.st_dev) why = kStickyFolder;
    }
    if (why == 0 && !finish) why = kUnfinishedPut;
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
            error = CopyInPlace(from, to, touched);
            if (Call(::close, to) != 0 && error == 0) error = errno;
            if (error == 0) {
                if (removable)
                    error = Call(::unlink, put.c_str()) == 0 || PowerOff() ? 0 : errno;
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
    NoteStanding(file, put, owner, why, there);
}

void TakePuts(const std::string& folder, bool finish)
{
    std::string path = folder.empty() ? std::string(".") : folder;
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    if (PowerOff()) return;
    // Every name, not only regular files: a link or a FIFO under a put's
    // name is judged too.
    std::vector<std::string> names = ListNames(path, kPutPrefix);
    for (const std::string& name : names) TakePut(path, name, finish);
}

}  // namespace

bool fileio::BlockedByPut(const struct stat& st, std::string* put)
{
    std::lock_guard<std::mutex> lock(g_putMutex);
    for (const Standing& s : g_standing)
        if (s.device == st.st_dev && s.inode == st.st_ino) {
            if (put) *put = s.put.put;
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

int ReplaceFile(const std::string& temporary, const std::string& targetName)
{
    // A user's own link under the name is written through: the new file
    // takes the place of the file the link leads to, and the link stays.
    // Another user's link is replaced itself (nothing is written through
    // it), where the folder lets this user.
    // Nothing is allocated on the way to the rename but where this user's
    // own link stands there: a command that replaces two files one after
    // the other must not stop between them for want of memory.
    std::string followed;
    const std::string* name = &targetName;
    struct stat link {};
    if (Call(::lstat, targetName.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && link.st_uid == ::geteuid()) {
        const int chain = ResolveOwnLinks(targetName, followed);
        if (chain != 0) {
            KeepWriteError(chain);
            return kRenameAccessDenied;
        }
        name = &followed;
    }
    const std::string& target = *name;
    const int renamed = RenameFile(temporary, target);
    if (renamed == kRenameOtherDevice && name != &targetName) KeepWriteError(kLinkToOtherDisk);
    if (renamed != kRenameAccessDenied || PowerOff()) return renamed;
    const int refused = t_lastWriteError;
    struct stat old {};
    if ((refused != EPERM && refused != EACCES) || !StickyKeeps(target, old)) return renamed;
    // Another user's file in a sticky folder: its bytes are replaced in
    // place where this user may write it.  Never through a link, and never
    // into a folder, a FIFO or a device.
    if (!S_ISREG(old.st_mode)) {
        if (S_ISLNK(old.st_mode)) KeepRefusal(kOtherUsersLink, target, old.st_uid);
        KeepWriteError(S_ISLNK(old.st_mode) ? kOtherUsersLink : S_ISDIR(old.st_mode) ? EISDIR : kNotARegularFile);
        return kRenameAccessDenied;
    }
    int error = 0;
    struct stat st {};
    const int to = OpenInPlace(target, O_WRONLY, false, error, st);
    if (to < 0 || st.st_ino != old.st_ino || st.st_dev != old.st_dev) {
        if (to >= 0) Call(::close, to);
        KeepWriteError(to < 0 && error != EACCES && error != EPERM ? error : kStickyFolder);
        return kRenameAccessDenied;
    }
    // The new bytes are read from the descriptor opened here, whatever
    // later stands under either name.
    struct stat bytes {};
    const int from = OpenToRead(temporary, error, bytes);
    if (from < 0) {
        Call(::close, to);
        KeepWriteError(error);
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
        Call(::unlink, temporary.c_str());
        return kRenameOk;
    }
    // The new bytes, whole and on the disk, are first named for target, and
    // that name put on the disk: from then on nothing is lost if the write
    // below is cut short.
    const std::string put = PutName(target, st.st_ino);
    if (Call(::rename, temporary.c_str(), put.c_str()) != 0) {
        error = errno;
        struct stat taken {};
        if ((error == EPERM || error == EACCES || error == EISDIR || error == ENOTEMPTY) &&
            Call(::lstat, put.c_str(), &taken) == 0 && taken.st_uid != ::geteuid()) {
            KeepRefusal(kPutNameTaken, put, taken.st_uid);
            error = kPutNameTaken;
        }
        Call(::close, from);
        Call(::close, to);
        KeepWriteError(error);
        return kRenameAccessDenied;
    }
    SyncFolder(FolderOf(target));
    bool touched = false;
    error = CopyInPlace(from, to, touched);
    Call(::close, from);
    if (Call(::close, to) != 0 && error == 0) error = errno;
    if (error == 0) {
        Call(::unlink, put.c_str());
        return kRenameOk;
    }
    // Nothing of target changed: the new bytes go back to the caller under
    // the temporary's name.  Otherwise they stay under the put's name, and
    // the next start writes them into target.
    if (!touched && !PowerOff()) Call(::rename, put.c_str(), temporary.c_str());
    KeepWriteError(error);
    return kRenameAccessDenied;
}

int WhyFolderRefuses(const std::string& path)
{
    const std::string folder = FolderOf(path);
    struct statvfs fs {};
    if (Call(::statvfs, folder.c_str(), &fs) == 0 && (fs.f_flag & ST_RDONLY) != 0) return EROFS;
    // As the effective user, who writes the files.
    if (Call(::faccessat, AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) != 0)
        return errno == EROFS ? EROFS : errno == EACCES || errno == EPERM ? EACCES : 0;
    struct stat old {};
    return StickyKeeps(path, old) ? kStickyFolder : 0;
}

bool WriteFileAtomically(const std::string& pathName, std::string_view bytes, WriteCount count)
{
    t_lastWriteError = 0;
    if (pathName.empty()) return WriteFailed(ENOENT);
    if (PowerOff()) return WriteFailed(EIO);
    // A user's own link is written through: the temporary is made beside
    // the file the link leads to, where the rename can put it.
    std::string path;
    const int chain = ResolveOwnLinks(pathName, path);
    if (chain == kOtherUsersLink && path == pathName) path = pathName;
    else if (chain != 0) return WriteFailed(chain);
    if (FolderExists(path)) {
        struct stat there {};
        if (Call(::lstat, path.c_str(), &there) == 0 && S_ISDIR(there.st_mode)) return WriteFailed(EISDIR);
    }
    const std::string folder = FolderOf(path);
    // Made new under a name of its own: never written through a name that
    // exists (somebody else's file, link or FIFO).
    std::string temp;
    int error = 0;
    struct stat st {};
    const int fd = CreateNewFile(TemporaryName(folder), O_WRONLY, temp, error, st);
    if (fd < 0) return WriteFailed(error);
    if (!WriteAll(fd, bytes.data(), bytes.size(), count)) error = errno;
    // The replacement keeps the old file's group and permissions.
    if (error == 0) TakeModeAndGroupOn(path, fd);
    if (error == 0 && !SyncAllowed(count)) error = EIO;
    if (error == 0 && Call(::fsync, fd) != 0) error = errno;
    if (Call(::close, fd) != 0 && error == 0) error = errno;
    if (error == 0 && ReplaceFile(temp, path) != kRenameOk) error = t_lastWriteError;
    if (error != 0) {
        if (!PowerOff()) Call(::unlink, temp.c_str());
        return WriteFailed(error);
    }
    // Make the rename itself durable.
    SyncFolder(folder);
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
