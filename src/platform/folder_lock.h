// The lock of the working folder: one copy of the program at a time works in
// a folder.  Each copy counts a database's records once, when it opens it,
// so two copies in one folder would append their new records at the same
// record number, each over the other's, in the database and its backup.
//
// The lock is a small file in the working folder that the holder keeps for
// its whole run and removes when it ends.  A lock whose holder no longer
// runs (killed, crashed, or gone with a restart of the system) is stale: the
// next copy takes it over.
#pragma once

namespace platform {

// The lock file's name, in the working folder.
inline constexpr const char* kFolderLockFile = "Zavrion.lock";

enum class FolderLock {
    Taken,   // this process holds the folder now
    InUse,   // another running process holds it
    Failed,  // no lock file could be made there (a folder without the right to write)
};

// Takes the lock of the current folder, without waiting.  A stale lock is
// taken over.  A process that holds the lock of another folder gives that
// up first; asking again for the folder it holds answers Taken.
FolderLock LockWorkingFolder();

// Gives up the lock this process holds (its file is removed); nothing when
// it holds none, so a copy that was refused leaves the holder's file alone.
void UnlockWorkingFolder();

}  // namespace platform
