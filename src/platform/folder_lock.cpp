#include "platform/folder_lock.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QString>
#include <QSysInfo>

#include <limits>
#include <memory>
#include <mutex>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"

namespace platform {

namespace {

std::mutex lockMutex;
// The lock held, and the full path of its file.
std::unique_ptr<QLockFile> held;
QString heldPath;

QString LockPath()
{
    return QDir::current().absoluteFilePath(QString::fromLatin1(kFolderLockFile));
}

// True when this process holds the lock of path already; otherwise the lock
// of another folder it holds is given up.
bool HoldsAlready(const QString& path)
{
    if (held != nullptr && heldPath == path)
        return true;
    held.reset();
    heldPath.clear();
    return false;
}

// A fresh lock of path.  It is kept for the whole run, however long: only a
// holder that no longer runs makes it stale, never its age.
std::unique_ptr<QLockFile> NewLock(const QString& path)
{
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0);
    return lock;
}

// Tries the lock once; a stale lock of this computer is taken over.
FolderLock TryLock(std::unique_ptr<QLockFile>& lock, const QString& path)
{
    if (lock->tryLock(0)) {
        held = std::move(lock);
        heldPath = path;
        return FolderLock::Taken;
    }
    return lock->error() == QLockFile::LockFailedError ? FolderLock::InUse : FolderLock::Failed;
}

// Whether the lock was written on this computer, decided as the lock decides
// whether its holder can be looked for here: by the machine's identity (the
// fourth line) when the file and the system give one, by the host name
// otherwise.
bool WrittenHere(const QString& path, const QString& computer)
{
    // Read by the rule every file is read by: never through another user's
    // link, never waiting on a FIFO.
    QByteArray machineId;
    std::string bytes;
    if (ReadWholeFile(QFile::encodeName(path).toStdString(), bytes)) {
        const QList<QByteArray> lines = QByteArray::fromStdString(bytes).split('\n');
        if (lines.size() >= 4)
            machineId = lines[3];
    }
    machineId = machineId.trimmed();
    const QByteArray ours = QSysInfo::machineUniqueId();
    if (!machineId.isEmpty() && !ours.isEmpty())
        return machineId == ours;
    return computer.isEmpty() || computer == QSysInfo::machineHostName();
}

// An empty folder of the lock file's name is removed; one with entries is
// left to the user.
bool IsFolder(const QString& path)
{
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink();
}

// The user the lock file belongs to.
std::string FileOwnerName(const QString& path)
{
    return platform::FileOwnerName(QFile::encodeName(path).toStdString());
}

// Why the lock file cannot be read; 0 when it can (or is gone).
int LockReadError(const QString& path)
{
    std::string bytes;
    if (ReadWholeFile(path.toStdString(), bytes)) return 0;
    const int error = LastOpenError();
    return error == ENOENT ? 0 : error;
}

// Whether a process of the number runs on this computer (one of another
// user's counts too).
bool ProcessRuns(qint64 pid)
{
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Locks the open lock file as its holder does, without waiting: by flock for
// the processes of this computer and by a record lock for those of others
// on a network share.  False when a process keeps it locked, or when the
// file system cannot lock it (then whether one does cannot be told).
bool LockAsHolderDoes(int fd, bool writable)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return false;
    struct flock record {};
    record.l_type = writable ? F_WRLCK : F_RDLCK;  // a read lock still meets a holder's write lock
    record.l_whence = SEEK_SET;
    return ::fcntl(fd, F_SETLK, &record) == 0;
}

// Removes the file named name and open on fd, unless another file has taken
// the name since it was opened (a copy's fresh lock): 0 when it is removed
// or gone, EWOULDBLOCK for another file, otherwise the system's reason.
int RemoveIfStillNamed(const QByteArray& name, int fd)
{
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) != 0)
        return errno;
    if (::stat(name.constData(), &named) != 0)
        return errno == ENOENT ? 0 : errno;
    if (named.st_dev != opened.st_dev || named.st_ino != opened.st_ino)
        return EWOULDBLOCK;
    if (::unlink(name.constData()) != 0)
        return errno == ENOENT ? 0 : errno;
    return 0;
}

// Removes a lock file that no process keeps locked: 0 when it is removed (or
// gone already), EWOULDBLOCK when a process keeps it locked (its holder
// runs, or a copy has just made it) or when whether one does cannot be
// told (a file system without locks), otherwise the system's reason.  The
// file is locked by this process while it is removed, as the toolkit's own
// removal does, so a copy that takes the folder meanwhile keeps its lock;
// unlike that removal it does not need the right to write the file, and a
// file that another copy has put in its place since it was opened is left
// alone.
int RemoveUnheldLock(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    bool writable = true;
    int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 && (errno == EACCES || errno == EROFS)) {
        writable = false;
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    }
    if (fd < 0)
        return errno == ENOENT ? 0 : errno;
    const int error = LockAsHolderDoes(fd, writable) ? RemoveIfStillNamed(name, fd) : EWOULDBLOCK;
    ::close(fd);
    return error;
}

// Why no lock file can be written beside path: the system's reason why a
// file of a lock's size cannot be made, written and closed there (ENOSPC on
// a full disk, EROFS on a read-only one); 0 when it can (the cause has gone
// meanwhile).  The trial file is made new, under one of the temporary names
// that a start of the program removes, should this one end before it does;
// where another user's file, link or FIFO has that name, under another.
int WhyNoLockFile(const QString& path)
{
    const QString stem = QFileInfo(path).absolutePath() + QStringLiteral("/.~tmp") + QLatin1String(kFolderLockFile);
    QByteArray name;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        name = QFile::encodeName(attempt == 0 ? stem : stem + QString::number(::getpid()) + QLatin1Char('_') +
                                                           QString::number(attempt));
        fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return errno;
    }
    if (fd < 0)
        return EEXIST;
    // A lock holds the process number, the program, the host name and the
    // machine's identity and boot: about a hundred bytes.
    const std::string bytes(128, '\n');
    int error = 0;
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0)
        error = errno;
    else if (static_cast<std::size_t>(written) != bytes.size())
        error = ENOSPC;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    ::unlink(name.constData());
    return error;
}

// What stands under the lock's name and is no lock file to read: another
// user's symbolic link (kOtherUsersLink), or a FIFO, a device or a socket
// (kNotARegularFile), which a read would wait on for good.  0 otherwise
// (nothing, a file, or a folder, which the callers deal with).
int NoLockFileThere(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0)
        return 0;
    if (S_ISLNK(st.st_mode)) {
        if (st.st_uid != ::geteuid())
            return kOtherUsersLink;
        if (::stat(name.constData(), &st) != 0)
            return 0;
    }
    return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) ? 0 : kNotARegularFile;
}

// Such a thing under the lock's name: named with its owner, as a lock file
// that cannot be read, and left alone.
FolderLock Unreadable(const QString& path, int reason, LockOwner* owner)
{
    if (owner != nullptr) {
        owner->fileOwner = FileOwnerName(path);
        owner->readError = reason;
    }
    return FolderLock::Unreadable;
}

// Takes the lock once the old one (or the empty folder of its name) is
// removed: taken answers when it is taken, InUse when a copy started
// meanwhile was quicker, StaleNotTaken with the reason when no lock can be
// written.
FolderLock TakeInPlaceOfStale(std::unique_ptr<QLockFile>& lock, const QString& path, FolderLock taken,
                              LockOwner* owner)
{
    const FolderLock answer = TryLock(lock, path);
    if (answer == FolderLock::Taken)
        return taken;
    if (answer == FolderLock::InUse)
        return FolderLock::InUse;
    if (owner != nullptr)
        owner->writeError = WhyNoLockFile(path);
    return FolderLock::StaleNotTaken;
}

// Removes a lock file that no process keeps locked, and takes the lock in
// its place: as TakeInPlaceOfStale, and InUse while a process keeps the
// file locked, StaleNotTaken with the reason when it cannot be removed.
FolderLock ReplaceUnheldLock(std::unique_ptr<QLockFile>& lock, const QString& path, FolderLock taken,
                             LockOwner* owner)
{
    const int error = RemoveUnheldLock(path);
    if (error == EWOULDBLOCK)
        return FolderLock::InUse;
    if (error != 0) {
        if (owner != nullptr)
            owner->writeError = error;
        return FolderLock::StaleNotTaken;
    }
    return TakeInPlaceOfStale(lock, path, taken, owner);
}

// A lock in use: the user whose file it is, and the holder it names when
// that was not read yet (a copy that wrote it in the meantime).  A file that
// names no process yet still has its owner.
FolderLock NameHolder(FolderLock answer, const QString& path, LockOwner* owner)
{
    if (answer != FolderLock::InUse || owner == nullptr)
        return answer;
    owner->fileOwner = FileOwnerName(path);
    qint64 pid = 0;
    QString computer, program;
    if (owner->pid == 0 && QLockFile(path).getLockInfo(&pid, &computer, &program)) {
        owner->pid = pid;
        owner->computer = computer.toStdString();
        owner->program = program.toStdString();
    }
    return answer;
}

// LockWorkingFolder, under its mutex.
FolderLock LockOnce(const QString& path, LockOwner* owner)
{
    if (HoldsAlready(path))
        return FolderLock::Taken;
    if (const int reason = NoLockFileThere(path))
        return Unreadable(path, reason, owner);

    auto lock = NewLock(path);
    const FolderLock first = TryLock(lock, path);
    if (first != FolderLock::InUse)
        return first;

    // Something of the lock's name is there and names no holder that is gone
    // from this computer.
    if (IsFolder(path)) {
        if (!QDir().rmdir(path))
            return FolderLock::FolderInTheWay;
        return TakeInPlaceOfStale(lock, path, FolderLock::TakenOverFolder, owner);
    }
    // Another user's lock that this user may not read: whose it is and why
    // are said, and nothing of it is touched.
    if (const int error = LockReadError(path))
        return Unreadable(path, error, owner);
    qint64 pid = 0;
    QString computer, program;
    if (!lock->getLockInfo(&pid, &computer, &program)) {
        // No process named: a start cut short before its lock was written
        // whole.  A copy that is writing its lock this very moment keeps the
        // file locked, and the removal fails.
        return ReplaceUnheldLock(lock, path, FolderLock::TakenOver, owner);
    }
    if (owner != nullptr) {
        owner->pid = pid;
        owner->computer = computer.toStdString();
        owner->program = program.toStdString();
    }
    if (!WrittenHere(path, computer))
        return FolderLock::OtherComputer;
    // A lock of this computer that the toolkit did not take over: its holder
    // runs, or the takeover itself failed (on a full disk the toolkit cannot
    // write the helper file that guards it).  A holder that no longer runs
    // keeps nothing locked; a process of the number still running is taken
    // for the holder, as before.
    if (ProcessRuns(pid))
        return FolderLock::InUse;
    return ReplaceUnheldLock(lock, path, FolderLock::Taken, owner);
}

// TakeOverWorkingFolder, under its mutex.
FolderLock TakeOverOnce(const QString& path, LockOwner* owner)
{
    if (HoldsAlready(path))
        return FolderLock::Taken;
    if (const int reason = NoLockFileThere(path))
        return Unreadable(path, reason, owner);

    if (IsFolder(path))
        return FolderLock::FolderInTheWay;
    auto lock = NewLock(path);
    // Removed only when no process keeps it locked: a copy that still runs
    // where the system can see its lock keeps the folder.
    if (!QFileInfo::exists(path))
        return TryLock(lock, path);
    return ReplaceUnheldLock(lock, path, FolderLock::Taken, owner);
}

}  // namespace

FolderLock LockWorkingFolder(LockOwner* owner)
{
    std::lock_guard<std::mutex> guard(lockMutex);
    const QString path = LockPath();
    return NameHolder(LockOnce(path, owner), path, owner);
}

FolderLock TakeOverWorkingFolder(LockOwner* owner)
{
    std::lock_guard<std::mutex> guard(lockMutex);
    const QString path = LockPath();
    return NameHolder(TakeOverOnce(path, owner), path, owner);
}

void UnlockWorkingFolder()
{
    std::lock_guard<std::mutex> guard(lockMutex);
    held.reset();  // the lock file goes with it
    heldPath.clear();
}

}  // namespace platform
