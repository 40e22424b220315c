#include "platform/folder_lock.h"

#include <QDir>
#include <QLockFile>
#include <QString>

#include <memory>
#include <mutex>

namespace platform {

namespace {

std::mutex lockMutex;
// The lock held, and the full path of its file.
std::unique_ptr<QLockFile> held;
QString heldPath;

}  // namespace

FolderLock LockWorkingFolder()
{
    std::lock_guard<std::mutex> guard(lockMutex);
    const QString path = QDir::current().absoluteFilePath(QString::fromLatin1(kFolderLockFile));
    if (held != nullptr && heldPath == path)
        return FolderLock::Taken;
    held.reset();
    heldPath.clear();

    auto lock = std::make_unique<QLockFile>(path);
    // The lock is kept for the whole run, however long: only a holder that
    // no longer runs makes it stale, never its age.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        held = std::move(lock);
        heldPath = path;
        return FolderLock::Taken;
    }
    return lock->error() == QLockFile::LockFailedError ? FolderLock::InUse : FolderLock::Failed;
}

void UnlockWorkingFolder()
{
    std::lock_guard<std::mutex> guard(lockMutex);
    held.reset();  // the lock file goes with it
    heldPath.clear();
}

}  // namespace platform
