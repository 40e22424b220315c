// The lock of the working folder: one copy of the program at a time works in
// a folder.  Each copy counts a database's records once, when it opens it,
// so two copies in one folder would append their new records at the same
// record number, each over the other's, in the database and its backup.
//
// First the folder itself is locked by the system (flock on the folder's own
// descriptor), for the whole run: no name anybody stands in the folder can
// keep that lock from a copy, nor let a second copy of this computer past
// it.  Then a small file in the folder names the holder, for the boxes and
// for the copies the folder's lock does not reach (another computer's, or
// one that reached the folder through another mount of a FUSE or network
// file system): the holder keeps it open and locked by the system (flock,
// and a record lock for network shares) and removes it when it ends, having
// closed it first (a share refuses to remove an open file).  The file's
// lines name the holder: the process number, the program (as the system
// names it), the computer, the machine's identity and boot, the holder's
// user (a mount may show every file as its server's user's; an empty line,
// from an earlier release, means the file's owner), and when the process
// started; a holder that cannot remove its file at its end (another user's,
// in a sticky folder) adds "ended".  The file is made readable and writable
// by exactly those who may write the folder, whatever the mask: a member
// whose copy was killed never shuts the others out, and a user who may only
// pass through the folder can neither read nor write it.
//
// Who holds the folder is decided by one question, the kind of disk.  Where
// the system keeps the locks of every process of this computer (its own
// disks' file systems, tmpfs, and their bind mounts: the kind read from the
// mount), the folder's own lock alone says whether a copy runs there: a
// folder no process locks is this copy's whatever its lock file says (a
// copy killed and not yet reaped, a folder copied with its lock, lines
// anyone wrote, an earlier release's lock this user may not read), and the
// file is replaced or taken over.  Elsewhere (FUSE and network file
// systems) the lock file decides: a process that keeps it locked, or lines
// written on this computer that name a process that is no zombie and whose
// program and start are the lock's, is a running copy (one the system says
// exists but this user may not see, on a computer that hides other users'
// processes, counts as running); a lock that names no copy yet is read
// again after a moment before it is taken over; and a lock file this user
// may not read cannot be judged.
//
// The lock is reached from the working folder's descriptor and judged on
// what stands under its name before anything is opened: a symbolic link
// (whoever made it), a FIFO, a device, a socket, or a file with a second name
// (a hard link, which could be any user's file) is no lock.  It is never
// followed, opened or read, never waited on, and never taken or removed: it
// is named with its owner (NotALock), and the program runs without the lock
// file, holding the folder by the system's lock.
//
// A lock whose holder no longer runs (killed, crashed, or gone with a
// restart of the system) is stale: the next copy takes it over, replacing
// the file by its own where it may remove it, and otherwise (another
// member's lock in a sticky folder) writing its own lines into it in place
// where it may write it, and holding that.  A lock that names no process
// (empty or cut short: a start cut by a power failure) is taken over too,
// once no process keeps it locked.  Whether a copy on another computer still
// runs (the folder on a shared drive or a removable disk) cannot be seen from
// here: only the user can say, and TakeOverWorkingFolder acts on that answer.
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
    FolderInTheWay,  // a folder of the lock file's name stands in its place, which this user may not
                     // remove (one with entries, or another user's in a sticky folder): see LockOwner
    NotALock,        // something that is no lock stands under the name: a symbolic link, a FIFO, a
                     // device, a socket or a file with a second name: see LockOwner
    Unreadable,      // a lock file this user may not read (another user's), on a disk whose locks
                     // this computer cannot see all of (a network share): see LockOwner
    Failed,          // no lock file could be made there (a folder without the right to write)
    StaleNotTaken,   // a lock that no running process holds, which this process could not
                     // replace by its own nor write in place (a full disk, or another user's lock in
                     // a sticky folder that this user may not write, or read): LockOwner::writeError
                     // says why
};

// What stands under the lock's name where no lock does (NotALock and
// FolderInTheWay).
enum class LockPlant {
    None,
    Link,      // a symbolic link, whoever made it, wherever it leads
    Fifo,
    Device,
    Socket,
    HardLink,  // a file with another name elsewhere
    Folder,
};

// The holder a lock file names.
struct LockOwner {
    std::int64_t pid = 0;
    std::string computer;  // the host name
    std::string program;   // the program's name, as the holder's system gave it
    // For Unreadable and InUse: the user who started its holder: the one the
    // lock's lines name (for a lock of an earlier release, which names none,
    // the user the lock file belongs to; where the lines cannot be read, the
    // holding process's user) (the name, or the number when the system
    // knows no name).  For NotALock and FolderInTheWay: the
    // user what stands there belongs to.  For Unreadable also the system's
    // reason why it cannot be read (an errno value).
    std::string fileOwner;
    LockPlant plant = LockPlant::None;
    int readError = 0;
    // For StaleNotTaken: the system's reason (an errno value) why the stale
    // lock could not be removed or no lock of this process written in its
    // place (ENOSPC for a full disk; EACCES where it cannot even be read,
    // readError too).
    int writeError = 0;
    // Whether this process holds the folder by the system's lock on the
    // folder itself: where it goes on without the lock file (StaleNotTaken,
    // NotALock, FolderInTheWay, Failed), a second copy on this computer is
    // still refused.
    bool heldBySystem = false;
    // For InUse: the process the lock names exists (the system says so)
    // but this user may not see it (a computer whose /proc hides other
    // users' processes), so it cannot be told from a later process under
    // its number, and counts as the copy that runs.
    bool unseen = false;
};

// Takes the lock of the current folder, without waiting.  A stale lock, and
// one that names no process, is taken over.  A lock is in use only while a
// process keeps its file locked: one that no process keeps locked whose
// takeover fails (a full disk) is StaleNotTaken, never InUse.  owner (when
// given) receives the holder the lock names for InUse (with its user; a
// lock not yet named gives no process) and OtherComputer; for Unreadable
// whose the file is and why it cannot be read (whether its holder still
// runs cannot be checked, and the lock is neither taken over nor removed);
// for NotALock and FolderInTheWay what stands there and whose it is (it is
// left as it is).  A process that holds the lock of another folder gives
// that up first; asking again for the folder it holds answers Taken.
FolderLock LockWorkingFolder(LockOwner* owner = nullptr);

// Takes over the lock of the current folder, whoever it names: for the lock
// of another computer, once the user has said that no copy runs there.  A
// lock file that a running process keeps locked is not taken (InUse, named
// in owner as by LockWorkingFolder), nor what is no lock (NotALock,
// FolderInTheWay).  StaleNotTaken, with owner->writeError, when the old lock
// could neither be replaced nor written in place.
FolderLock TakeOverWorkingFolder(LockOwner* owner = nullptr);

// Gives up the lock this process holds (its file is removed, where this user
// may remove it: a lock taken over in place in a sticky folder stays, naming
// a process that has ended); nothing when it holds none, so a copy that was
// refused leaves the holder's file alone.
void UnlockWorkingFolder();

}  // namespace platform
