// The lock of the working folder: one copy of the program at a time works in
// a folder.  Each copy counts a database's records once, when it opens it,
// so two copies in one folder would append their new records at the same
// record number, each over the other's, in the database and its backup.
//
// The lock is a small file in the working folder that the holder keeps for
// its whole run and removes when it ends.  The file names its holder: the
// process number, the program and the computer.  The holder also keeps the
// file locked by the system for as long as it runs, from the moment it
// creates it, so a file that no process keeps locked has no holder.
//
// A lock whose holder no longer runs on this computer (killed, crashed, or
// gone with a restart of the system) is stale: the next copy takes it over.
// A lock that names no process (empty or cut short: a start cut by a power
// failure) is taken over too, once no process keeps it locked.  Whether a
// copy on another computer still runs (the folder on a shared drive or a
// removable disk) cannot be seen from here: only the user can say, and
// TakeOverWorkingFolder acts on that answer.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The lock file's name, in the working folder.
inline constexpr const char* kFolderLockFile = "Zavrion.lock";

enum class FolderLock {
    Taken,           // this process holds the folder now
    TakenOver,       // holds it now, after removing a lock file that named no process
    TakenOverFolder, // holds it now, after removing an empty folder of the lock file's name
    InUse,           // a running process holds it (on this computer, or keeping the file locked)
    OtherComputer,   // the lock names a copy on another computer: see LockOwner
    FolderInTheWay,  // a folder of the lock file's name, with entries, stands in its place
    Unreadable,      // a lock file this user may not read (another user's): see LockOwner
    Failed,          // no lock file could be made there (a folder without the right to write)
    StaleNotTaken,   // a lock that no running process holds, which this process could not
                     // replace by its own (a full disk): LockOwner::writeError says why
};

// The holder a lock file names.
struct LockOwner {
    std::int64_t pid = 0;
    std::string computer;  // the host name
    std::string program;   // the program's name, as the holder's system gave it
    // For Unreadable and InUse: the user the lock file belongs to, who
    // started its holder (the name, or the number when the system knows no
    // name; empty when the file is gone).  For Unreadable also the system's
    // reason why it cannot be read (an errno value).
    std::string fileOwner;
    int readError = 0;
    // For StaleNotTaken: the system's reason (an errno value) why the stale
    // lock could not be removed or no lock of this process written in its
    // place (ENOSPC for a full disk).
    int writeError = 0;
};

// Takes the lock of the current folder, without waiting.  A stale lock, and
// one that names no process, is taken over.  A lock of this computer is in
// use only while a process keeps its file locked: one that no process keeps
// locked whose takeover fails (a full disk, where not even the toolkit's
// helper file of the takeover can be written) is StaleNotTaken, never InUse.  owner (when given) receives the
// holder the lock names for InUse (with the user whose file it is; a lock
// not yet named gives no process) and OtherComputer, and for Unreadable
// whose the file is and why it cannot be read: whether its holder still
// runs cannot be checked, and the lock is neither taken over nor removed.  A process that holds
// the lock of another folder gives that up first; asking again for the
// folder it holds answers Taken.
FolderLock LockWorkingFolder(LockOwner* owner = nullptr);

// Removes the lock of the current folder, whoever it names, and takes it:
// for the lock of another computer, once the user has said that no copy runs
// there.  A lock file that a running process keeps locked is not removed
// (InUse, named in owner as by LockWorkingFolder), nor a folder in its place
// (FolderInTheWay).  StaleNotTaken, with
// owner->writeError, when the old lock could not be removed or no new one
// written.
FolderLock TakeOverWorkingFolder(LockOwner* owner = nullptr);

// Gives up the lock this process holds (its file is removed); nothing when
// it holds none, so a copy that was refused leaves the holder's file alone.
void UnlockWorkingFolder();

}  // namespace platform
