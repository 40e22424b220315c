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
// or link one).
#include <algorithm>
#include <cerrno>
#include <charconv>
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
void SyncFolderAt(int folder)
{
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

// A put's name in a put folder: the inode number of the file it is for, "."
// and the file's name.  False for any other name; a number past what an
// inode number holds is no put's either.  Nothing here throws.
bool ParsePutName(std::string_view name, ino_t& inode, std::string& file)
{
    const char* first = name.data();
    const char* last = first + name.size();
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end == first || end == last || *end != '.' || end + 1 == last) return false;
    const std::string_view rest(end + 1, static_cast<std::size_t>(last - end - 1));
    if (rest == "." || rest == ".." || rest.find('/') != std::string_view::npos) return false;
    if (static_cast<std::uint64_t>(static_cast<ino_t>(value)) != value) return false;
    inode = static_cast<ino_t>(value);
    file.assign(rest);
    return true;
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
// to its file's name and identity.
std::mutex g_putMutex;
struct Standing {
    StandingPut put;
    std::string name;  // the file's last name
    uid_t owner = 0;
    dev_t device = 0;
    ino_t inode = 0;
};
std::vector<Standing> g_standing;

void NoteStanding(const std::string& file, const std::string& name, const std::string& put, uid_t owner, int why,
                  const struct stat& there)
{
    std::lock_guard<std::mutex> lock(g_putMutex);
    g_standing.erase(std::remove_if(g_standing.begin(), g_standing.end(),
                                    [&](const Standing& s) { return s.put.put == put; }),
                     g_standing.end());
    g_standing.push_back(Standing{StandingPut{file, put, UserName(owner), why}, name, owner, there.st_dev, there.st_ino});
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
    int data = -1;             // the folder the files are in (O_RDONLY)
    struct stat dataStat {};
    std::string dataPath;      // its path, for the boxes
    int fd = -1;               // the put folder
    std::string name;          // its name
    uid_t owner = 0;
};

// Whether what was opened under a put's name in folder f (ps: its
// attributes) is a put its writer made: a regular file of the put folder's
// owner, with that one name, on the disk of the files it is for.  Anything
// else (a file of another user's moved in by whoever owns the data folder,
// which the sticky bit does not stop; a second name of another file) is no
// put: never read into a file, never emptied, never removed.
bool WritersOwnBytes(const PutFolder& f, const struct stat& ps)
{
    return S_ISREG(ps.st_mode) && ps.st_uid == f.owner && ps.st_nlink == 1 && ps.st_dev == f.dataStat.st_dev;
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

// The put name in folder f, for a file of its data folder: finished where
// proved (finish), dropped where its file has been replaced since (only its
// owner's own), noted as standing where it is proved but this user cannot
// finish it; passed over (neither used nor keeping its file closed) where
// it proves nothing.
void TakePut(const PutFolder& f, const std::string& name, bool finish)
{
    ino_t inode = 0;
    std::string fileName;
    if (!ParsePutName(name, inode, fileName)) return;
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
    if (Call(::fstat, at, &there) != 0 || !S_ISREG(there.st_mode) || there.st_ino != inode) {
        Call(::close, at);
        Call(::close, judged);
        // Another file has taken the name since: the put is of no use.
        if (finish && own) (void)UnlinkAt(f.fd, name.c_str(), 0);
        return;
    }
    if (ps.st_size == 0) {
        // An empty put is a finished one (see below): its owner removes it.
        Call(::close, judged);
        Call(::close, at);
        if (finish && own) (void)UnlinkAt(f.fd, name.c_str(), 0);
        return;
    }
    if (!own) {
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
            Call(::close, judged);
            Call(::close, at);
            return;
        }
    }
    Call(::close, judged);
    Call(::close, at);
    int why = 0;
    int from = Call(::openat, f.fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat opened {};
    if (from < 0)
        why = errno;
    else if (Call(::fstat, from, &opened) != 0 || opened.st_ino != ps.st_ino || opened.st_dev != ps.st_dev)
        why = EAGAIN;
    // This user's own put that it can no longer read: nothing to finish.
    if (why != 0 && own) {
        if (from >= 0) Call(::close, from);
        return;
    }
    // A proved put is finished only where it can then be marked done: its
    // owner removes it; another user empties it, where the owner let the
    // file's group do so.
    int mark = -1;
    if (why == 0 && !own) {
        mark = Call(::openat, f.fd, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat m {};
        if (mark < 0 || Call(::fstat, mark, &m) != 0 || m.st_ino != ps.st_ino || m.st_dev != ps.st_dev)
            why = mark < 0 ? errno : EAGAIN;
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
    uid_t shownAs = kNotLearnt;
    for (const std::string& name : names) {
        uid_t writer = 0;
        if (!IsPutFolderName(name, writer)) continue;
        f.fd = Call(::openat, f.data, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (f.fd < 0) continue;
        struct stat st {};
        // The folder is its writer's, as its name says: a folder another
        // member made under a name of this user's number proves nothing.
        // (Where the file system shows every file as its server's user, this
        // user's own are known by that owner; another member's prove
        // nothing there.)
        const bool mine = writer == ::geteuid();
        if (Call(::fstat, f.fd, &st) == 0 && ProvesItsOwner(st, f.dataStat) &&
            (st.st_uid == writer || (mine && st.st_uid == ShownOwnerOfNewFiles(f.data, shownAs)))) {
            f.name = name;
            f.owner = st.st_uid;
            f.own = mine;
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
        if (s.device == st.st_dev && s.inode == st.st_ino && s.name == name) {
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
int ReachTarget(const std::string& target, Target& t)
{
    if (const int error = Reach(target, t.at)) return error;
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
void GiveRights(const Target& t, int fd, FileRights rights)
{
    if (PowerOff()) return;
    if (rights == FileRights::FolderWriters) {
        GiveFolderWritersRights(t.at.folder.fd, fd, t.there && S_ISREG(t.old.st_mode) ? &t.old : nullptr);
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
    std::string put;
    uid_t owner = 0;
    if (Call(::fstat, fd, &st) != 0) {
        error = errno;
    } else if (st.st_ino != t.old.st_ino || st.st_dev != t.old.st_dev || !S_ISREG(st.st_mode)) {
        error = EAGAIN;
    } else if (st.st_nlink > 1) {
        error = kHardLinked;
        KeepRefusal(kHardLinked, shown, st.st_uid);
    } else if (BlockedByPut(st, t.at.name, &put, &owner)) {
        error = kUnfinishedPut;
        KeepRefusal(kUnfinishedPut, put, owner);
    } else {
        return fd;
    }
    Call(::close, fd);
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
        GiveRights(t, from, rights);
        Call(::close, from);
        return kRenameOk;
    }
    if (!t.there || !StickyKeeps(folder, t.old)) {
        GiveRights(t, from, rights);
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
    // The new bytes, whole and on the disk, are first moved into this
    // user's put folder beside the file, under a name that says which file
    // they are for, and that put on the disk: from then on nothing is lost
    // if the write below is cut short, and nobody else can have put what
    // stands there.
    int putFolder = -1;
    std::string putFolderName;
    error = OwnPutFolder(t.at, FolderOf(target), bytes.st_uid, putFolder, putFolderName);
    const std::string put = std::to_string(st.st_ino) + "." + t.at.name;
    // Moved closed (a share refuses to rename a file a client holds open),
    // and opened again in the put folder, where only this user can have put
    // anything: the same bytes, judged by their identity.
    Call(::close, from);
    from = -1;
    if (error == 0 && RenameAt(tempFolder, tempName, putFolder, put.c_str()) != 0) error = errno;
    if (error == 0) {
        // A power cut right after the move (the test seam's): nothing more.
        PutMoved();
        if (PowerOff()) {
            Call(::close, putFolder);
            Call(::close, to);
            KeepWriteError(EIO);
            return kRenameAccessDenied;
        }
    }
    struct stat moved {};
    if (error == 0) {
        from = Call(::openat, putFolder, put.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (from < 0)
            error = errno;
        else if (Call(::fstat, from, &moved) != 0 || moved.st_dev != bytes.st_dev || moved.st_ino != bytes.st_ino)
            error = EAGAIN;
        if (error != 0) (void)RenameAt(putFolder, put.c_str(), tempFolder, tempName);
    }
    if (error != 0) {
        if (from >= 0) Call(::close, from);
        if (putFolder >= 0) {
            Call(::close, putFolder);
            RemoveIfEmpty(t.at.folder.fd, putFolderName);
        }
        Call(::close, to);
        KeepWriteError(error);
        return kRenameAccessDenied;
    }
    // Readable by whoever may read the file, so that the member who starts
    // next can finish it, and by nobody the file's own rights exclude: its
    // group reads it only where it is the file's group and that group may
    // read the file (a put that kept this user's own group would let that
    // group read another member's new bytes); changed by nobody else but
    // where the file's group may write the file by its bits alone (that
    // member then marks it done by emptying it).
    struct stat putStat {};
    const bool sameGroup = (Call(::fchown, from, static_cast<uid_t>(-1), st.st_gid) == 0 ||
                            (Call(::fstat, from, &putStat) == 0 && putStat.st_gid == st.st_gid));
    const bool groupMarks = sameGroup && GroupWritesByBitsAlone(to, st);
    const bool groupReads = sameGroup && GroupReads(to, st);
    KeepModeOnly(from, 0600 | (st.st_mode & S_IROTH) | (groupReads ? S_IRGRP : 0) | (groupMarks ? S_IWGRP : 0));
    SyncFolderAt(putFolder);
    bool touched = false;
    error = CopyInPlace(from, to, touched);
    Call(::close, from);
    if (Call(::close, to) != 0 && error == 0) error = errno;
    if (error == 0) {
        UnlinkAt(putFolder, put.c_str(), 0);
        Call(::close, putFolder);
        RemoveIfEmpty(t.at.folder.fd, putFolderName);
        return kRenameOk;
    }
    // Nothing of target changed: the new bytes go back to the caller under
    // the temporary's name.  Otherwise they stay in the put folder, and the
    // next start writes them into target.
    if (!touched && !PowerOff() && RenameAt(putFolder, put.c_str(), tempFolder, tempName) == 0) {
        Call(::close, putFolder);
        RemoveIfEmpty(t.at.folder.fd, putFolderName);
    } else {
        Call(::close, putFolder);
    }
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

int fileio::ReplaceFromFolder(int tempFolder, const char* tempName, const std::string& target, FileRights rights)
{
    Target t;
    if (const int error = ReachTarget(target, t)) {
        KeepWriteError(error);
        return error == kOtherUsersLink || error == ELOOP ? kRenameAccessDenied : RenameCode(error);
    }
    return ReplaceAt(t, target, tempFolder, tempName, rights);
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
    SyncFolderAt(t.at.folder.fd);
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
