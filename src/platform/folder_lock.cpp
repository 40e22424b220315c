#include "platform/folder_lock.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QString>
#include <QSysInfo>

#include <memory>
#include <mutex>

#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>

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
    QByteArray machineId;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        for (int line = 1; line <= 4 && !file.atEnd(); ++line) {
            const QByteArray text = file.readLine();
            if (line == 4)
                machineId = text;
        }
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

// The user a file belongs to: the name, or the number when the system
// knows no name for it.
std::string FileOwnerName(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::string();
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(st.st_uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
        return found->pw_name;
    return std::to_string(st.st_uid);
}

// Why the lock file cannot be read; 0 when it can (or is gone).
int LockReadError(const QString& path)
{
    std::string bytes;
    if (ReadWholeFile(path.toStdString(), bytes)) return 0;
    const int error = LastOpenError();
    return error == ENOENT ? 0 : error;
}

}  // namespace

FolderLock LockWorkingFolder(LockOwner* owner)
{
    std::lock_guard<std::mutex> guard(lockMutex);
    const QString path = LockPath();
    if (HoldsAlready(path))
        return FolderLock::Taken;

    auto lock = NewLock(path);
    const FolderLock first = TryLock(lock, path);
    if (first != FolderLock::InUse)
        return first;

    // Something of the lock's name is there and names no holder that is gone
    // from this computer.
    if (IsFolder(path)) {
        if (!QDir().rmdir(path))
            return FolderLock::FolderInTheWay;
        return TryLock(lock, path) == FolderLock::Taken ? FolderLock::TakenOverFolder : FolderLock::InUse;
    }
    // Another user's lock that this user may not read: whose it is and why
    // are said, and nothing of it is touched.
    if (const int error = LockReadError(path)) {
        if (owner != nullptr) {
            owner->fileOwner = FileOwnerName(path);
            owner->readError = error;
        }
        return FolderLock::Unreadable;
    }
    qint64 pid = 0;
    QString computer, program;
    if (!lock->getLockInfo(&pid, &computer, &program)) {
        // No process named: a start cut short before its lock was written
        // whole.  A copy that is writing its lock this very moment keeps the
        // file locked, and the removal fails.
        if (!lock->removeStaleLockFile())
            return FolderLock::InUse;
        return TryLock(lock, path) == FolderLock::Taken ? FolderLock::TakenOver : FolderLock::InUse;
    }
    if (owner != nullptr) {
        owner->pid = pid;
        owner->computer = computer.toStdString();
        owner->program = program.toStdString();
    }
    return WrittenHere(path, computer) ? FolderLock::InUse : FolderLock::OtherComputer;
}

FolderLock TakeOverWorkingFolder()
{
    std::lock_guard<std::mutex> guard(lockMutex);
    const QString path = LockPath();
    if (HoldsAlready(path))
        return FolderLock::Taken;

    if (IsFolder(path))
        return FolderLock::FolderInTheWay;
    auto lock = NewLock(path);
    // Removed only when no process keeps it locked: a copy that still runs
    // where the system can see its lock keeps the folder.
    if (QFileInfo::exists(path) && !lock->removeStaleLockFile())
        return FolderLock::InUse;
    return TryLock(lock, path);
}

void UnlockWorkingFolder()
{
    std::lock_guard<std::mutex> guard(lockMutex);
    held.reset();  // the lock file goes with it
    heldPath.clear();
}

}  // namespace platform
