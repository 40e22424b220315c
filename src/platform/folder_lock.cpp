#include "platform/folder_lock.h"

#include <QByteArray>
#include <QString>
#include <QSysInfo>

#include <charconv>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/files_internal.h"

namespace platform {

namespace {

using fileio::Call;

std::mutex lockMutex;
// The lock held: its file, open and locked, the folder that holds it (a
// descriptor, so that the file is removed there whatever the current folder
// is by then), and the lock's full path.
int heldFd = -1;
int heldFolder = -1;
std::string heldPath;

std::string LockPath()
{
    std::string folder = CurrentFolder();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + kFolderLockFile;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the lock's name in folder still names the file open on fd: a copy
// that removed it meanwhile (taking it over) may have put its own there.
bool StillNamed(int folder, int fd)
{
    struct stat opened {};
    struct stat named {};
    return Call(::fstat, fd, &opened) == 0 &&
           Call(::fstatat, folder, kFolderLockFile, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(opened, named);
}

// Gives up the lock held: its file is removed while it is still locked (a
// copy that opened it meanwhile finds the name gone once it gets the lock,
// and looks again), then closed, which ends the system's locks.
void Release()
{
    if (heldFd >= 0) {
        if (StillNamed(heldFolder, heldFd))
            (void)Call(::unlinkat, heldFolder, kFolderLockFile, 0);
        Call(::close, heldFd);
    }
    if (heldFolder >= 0)
        Call(::close, heldFolder);
    heldFd = -1;
    heldFolder = -1;
    heldPath.clear();
}

// True when this process holds the lock of path already; otherwise the lock
// of another folder it holds is given up.
bool HoldsAlready(const std::string& path)
{
    if (heldFd >= 0 && heldPath == path)
        return true;
    Release();
    return false;
}

// ---------------------------------------------------------------------------
// The lock's lines.

// The name of this process's program.
std::string ProgramName()
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n > 0) {
        const std::string path(buffer, static_cast<std::size_t>(n));
        return path.substr(path.rfind('/') + 1);
    }
    return program_invocation_short_name;
}

// The lines of this process's lock: the process number, the program, the
// host name, the machine's identity and its boot's, one a line; and, for a
// lock file of another user's taken over in place, this user, whom the
// file's owner does not name.
std::string Lines(bool nameTheUser)
{
    std::string lines = std::to_string(::getpid()) + '\n' + ProgramName() + '\n' +
                        QSysInfo::machineHostName().toStdString() + '\n' +
                        QSysInfo::machineUniqueId().toStdString() + '\n' +
                        QSysInfo::bootUniqueId().toStdString() + '\n';
    if (nameTheUser)
        lines += ThisUserName() + '\n';
    return lines;
}

// What a lock's lines name.
struct Named {
    std::int64_t pid = 0;  // 0: no process (empty, cut short, or not a number)
    std::string program, computer, machineId, user;
};

std::string Trimmed(std::string line)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
    while (!line.empty() && blank(line.back()))
        line.pop_back();
    std::size_t first = 0;
    while (first < line.size() && blank(line[first]))
        ++first;
    return line.substr(first);
}

Named Parse(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin < bytes.size() && lines.size() < 6) {
        std::size_t end = bytes.find('\n', begin);
        if (end == std::string::npos)
            end = bytes.size();
        lines.push_back(Trimmed(bytes.substr(begin, end - begin)));
        begin = end + 1;
    }
    lines.resize(6);
    Named named;
    std::int64_t pid = 0;
    const std::string& first = lines[0];
    const auto [end, error] = std::from_chars(first.data(), first.data() + first.size(), pid);
    if (error != std::errc() || end != first.data() + first.size() || pid <= 0)
        return named;
    named.pid = pid;
    named.program = lines[1];
    named.computer = lines[2];
    named.machineId = lines[3];
    named.user = lines[5];
    return named;
}

// The lines of the lock open on fd (a regular file: the read never waits).
// A lock is about a hundred bytes; more than a page is no lock's.
std::string ReadLines(int fd)
{
    std::string bytes(4096, '\0');
    bytes.resize(fileio::ReadUpTo(fd, bytes.data(), bytes.size(), 0));
    return bytes;
}

// Whether the lock was written on this computer: by the machine's identity
// when the lock and the system give one, by the host name otherwise.
bool WrittenHere(const Named& named)
{
    const std::string ours = QSysInfo::machineUniqueId().toStdString();
    if (!named.machineId.empty() && !ours.empty())
        return named.machineId == ours;
    return named.computer.empty() || named.computer == QSysInfo::machineHostName().toStdString();
}

// Whether a process of the number runs on this computer (one of another
// user's counts too).
bool ProcessRuns(std::int64_t pid)
{
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// The holder a lock names, and its user: the one its lines name where its
// holder took another user's file over in place, otherwise the file's
// owner.
void NameHolder(const Named& named, const struct stat& st, LockOwner& owner)
{
    owner.pid = named.pid;
    owner.program = named.program;
    owner.computer = named.computer;
    owner.fileOwner = !named.user.empty() ? named.user : fileio::UserName(st.st_uid);
}

// ---------------------------------------------------------------------------
// The system's locks.

enum class SystemLock {
    Locked,      // this process holds them now
    Held,        // another process keeps the file locked
    CannotTell,  // the file system locks nothing (whether a process holds it cannot be seen)
};

// Locks the open lock file as its holder does, without waiting: by flock
// for the processes of this computer and by a record lock for those of
// others on a network share (a read lock on a file opened only to read: it
// still meets a holder's write lock).
SystemLock LockAsHolderDoes(int fd, bool writable)
{
    const int flocked = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    if (flocked == EWOULDBLOCK)
        return SystemLock::Held;
    struct flock record {};
    record.l_type = writable ? F_WRLCK : F_RDLCK;
    record.l_whence = SEEK_SET;
    if (::fcntl(fd, F_SETLK, &record) != 0) {
        if (errno == EAGAIN || errno == EACCES) {
            if (flocked == 0)
                ::flock(fd, LOCK_UN);
            return SystemLock::Held;
        }
        return flocked == 0 ? SystemLock::Locked : SystemLock::CannotTell;
    }
    return SystemLock::Locked;
}

// Writes this process's lines into the lock open on fd from its start, cut
// to their length: 0, or the system's reason.
int WriteLines(int fd, const std::string& lines)
{
    errno = 0;
    if (!fileio::PwriteRaw(fd, lines.data(), lines.size(), 0))
        return errno != 0 ? errno : ENOSPC;  // the disk took no byte
    (void)Call(::ftruncate, fd, static_cast<off_t>(lines.size()));
    (void)Call(::fsync, fd);
    return 0;
}

void Hold(int fd, int folder, const std::string& path)
{
    heldFd = fd;
    heldFolder = folder;
    heldPath = path;
}

// A name that is no lock: what it is and whose.
FolderLock NotALock(const struct stat& st, LockOwner& owner)
{
    owner.fileOwner = fileio::UserName(st.st_uid);
    if (S_ISLNK(st.st_mode))
        owner.plant = LockPlant::Link;
    else if (S_ISFIFO(st.st_mode))
        owner.plant = LockPlant::Fifo;
    else if (S_ISSOCK(st.st_mode))
        owner.plant = LockPlant::Socket;
    else if (S_ISREG(st.st_mode))
        owner.plant = LockPlant::HardLink;
    else
        owner.plant = LockPlant::Device;
    return FolderLock::NotALock;
}

// The rounds a lock is looked at again after its name changed under the
// look (a copy that took it, removed it or made it meanwhile).
constexpr int kRounds = 16;

// LockWorkingFolder (takeOver false) and TakeOverWorkingFolder (true),
// under the mutex.
FolderLock LockOnce(const std::string& path, bool takeOver, LockOwner& owner)
{
    if (HoldsAlready(path))
        return FolderLock::Taken;
    int folder = Call(::open, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return FolderLock::Failed;
    const auto giveUp = [&folder](FolderLock answer) {
        Call(::close, folder);
        return answer;
    };
    // What this process removed from under the name before it made its own:
    // the answer a lock made then gives.
    bool replaced = false;
    FolderLock taken = FolderLock::Taken;
    for (int round = 0; round < kRounds; ++round) {
        // The usual way: nothing stands there, and the lock is made new.
        int fd = Call(::openat, folder, kFolderLockFile, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                      0666);
        if (fd >= 0) {
            // A copy that met the new file before its lines were written may
            // have taken it (its system locks), or removed it: looked at
            // again.
            if (LockAsHolderDoes(fd, true) == SystemLock::Held || !StillNamed(folder, fd)) {
                Call(::close, fd);
                continue;
            }
            if (const int error = WriteLines(fd, Lines(false))) {
                (void)Call(::unlinkat, folder, kFolderLockFile, 0);
                Call(::close, fd);
                owner.writeError = error;
                return giveUp(replaced ? FolderLock::StaleNotTaken : FolderLock::Failed);
            }
            Hold(fd, folder, path);
            return taken;
        }
        if (errno != EEXIST) {
            // No file can be made in the folder (no right to write there, a
            // read-only disk): the databases say what they cannot do.
            owner.writeError = errno;
            return giveUp(replaced ? FolderLock::StaleNotTaken : FolderLock::Failed);
        }

        // Something stands there: what it is, looked at without opening it
        // (a FIFO waits, a device acts on its opening).
        const int look = Call(::openat, folder, kFolderLockFile, O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (look < 0) {
            if (errno == ENOENT)
                continue;
            owner.writeError = errno;
            return giveUp(FolderLock::Failed);
        }
        struct stat there {};
        const bool looked = Call(::fstat, look, &there) == 0;
        Call(::close, look);
        if (!looked)
            continue;
        if (S_ISDIR(there.st_mode)) {
            // An empty folder of the lock's name is removed; one with entries,
            // or another user's in a sticky folder, is left to its owner.
            if (Call(::unlinkat, folder, kFolderLockFile, AT_REMOVEDIR) == 0) {
                replaced = true;
                taken = FolderLock::TakenOverFolder;
                continue;
            }
            if (errno == ENOENT)
                continue;
            owner.fileOwner = fileio::UserName(there.st_uid);
            owner.plant = LockPlant::Folder;
            return giveUp(FolderLock::FolderInTheWay);
        }
        if (!S_ISREG(there.st_mode) || there.st_nlink != 1)
            return giveUp(NotALock(there, owner));

        // A lock file: opened to write it in place where this user may, to
        // read it otherwise.
        if (const int refused = fileio::RefusedOpen(path)) {
            owner.fileOwner = fileio::UserName(there.st_uid);
            owner.readError = refused;
            return giveUp(FolderLock::Unreadable);
        }
        bool writable = true;
        fd = Call(::openat, folder, kFolderLockFile, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
            writable = false;
            fd = Call(::openat, folder, kFolderLockFile, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        }
        if (fd < 0) {
            if (errno == EACCES || errno == EPERM) {
                // Another user's lock that this user may not read: whose it
                // is and why are said, and nothing of it is touched.
                owner.fileOwner = fileio::UserName(there.st_uid);
                owner.readError = errno;
                return giveUp(FolderLock::Unreadable);
            }
            continue;  // the name changed under the look
        }
        struct stat st {};
        if (Call(::fstat, fd, &st) != 0 || !SameFile(st, there) || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
            Call(::close, fd);
            continue;
        }

        const SystemLock system = LockAsHolderDoes(fd, writable);
        if (system != SystemLock::Held && !StillNamed(folder, fd)) {
            Call(::close, fd);
            continue;
        }
        const Named named = Parse(ReadLines(fd));
        NameHolder(named, st, owner);
        // Another computer's lock is named, not judged: whether its copy
        // still runs cannot be seen from here.  On the user's word it is
        // taken over, unless a process keeps it locked.
        if (!takeOver && named.pid > 0 && !WrittenHere(named)) {
            Call(::close, fd);
            return giveUp(FolderLock::OtherComputer);
        }
        if (system == SystemLock::Held ||
            (system == SystemLock::CannotTell && !takeOver && named.pid > 0 && ProcessRuns(named.pid))) {
            Call(::close, fd);
            return giveUp(FolderLock::InUse);
        }

        // No process holds it: stale.  It is replaced by a lock of this
        // process's own where this user may remove it (it stays locked while
        // it is removed, so a copy that opened it meanwhile looks again);
        // otherwise (another user's lock in a sticky folder) this process's
        // lines go into it in place, and this process holds it.
        if (!takeOver && named.pid <= 0)
            taken = FolderLock::TakenOver;
        if (Call(::unlinkat, folder, kFolderLockFile, 0) == 0 || errno == ENOENT) {
            Call(::close, fd);
            replaced = true;
            owner = LockOwner{};
            continue;
        }
        const int removal = errno;
        if (!writable || (removal != EPERM && removal != EACCES)) {
            Call(::close, fd);
            owner.writeError = removal;
            if (removal == EPERM) {
                // The sticky bit keeps the file's owner's, and this user may
                // not write it either: the reason names the file and whose.
                owner.writeError = kStickyFolder;
                fileio::KeepRefusal(kStickyFolder, path, st.st_uid);
            }
            return giveUp(FolderLock::StaleNotTaken);
        }
        if (const int error = WriteLines(fd, Lines(st.st_uid != ::geteuid()))) {
            Call(::close, fd);
            owner.writeError = error;
            return giveUp(FolderLock::StaleNotTaken);
        }
        owner = LockOwner{};
        Hold(fd, folder, path);
        return taken;
    }
    // The name changed at every look: copies are taking the folder this
    // very moment, and one of them holds it.
    return giveUp(FolderLock::InUse);
}

}  // namespace

FolderLock LockWorkingFolder(LockOwner* owner)
{
    std::lock_guard<std::mutex> guard(lockMutex);
    LockOwner local;
    return LockOnce(LockPath(), false, owner != nullptr ? *owner : local);
}

FolderLock TakeOverWorkingFolder(LockOwner* owner)
{
    std::lock_guard<std::mutex> guard(lockMutex);
    LockOwner local;
    return LockOnce(LockPath(), true, owner != nullptr ? *owner : local);
}

void UnlockWorkingFolder()
{
    std::lock_guard<std::mutex> guard(lockMutex);
    Release();
}

}  // namespace platform
