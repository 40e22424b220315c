#include "platform/folder_lock.h"

#include <QByteArray>
#include <QString>
#include <QSysInfo>

#include <charconv>
#include <cstring>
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
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/files_internal.h"

namespace platform {

namespace {

using fileio::Call;

std::mutex lockMutex;
// The lock held: its file, open and locked (-1 where the program goes on
// without it), the folder that holds it (a descriptor, locked by the system
// where it can be, so that the file is removed there whatever the current
// folder is by then), and the lock's full path.
int heldFd = -1;
int heldFolder = -1;
std::string heldPath;

// The line a lock's holder adds at its end, where its file stays.
constexpr const char* kEnded = "ended";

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

std::string Lines();
int WriteLines(int fd, const std::string& lines);

// Gives up the lock held.  The file is closed before it is removed (a share
// that serves other computers refuses to remove a file a client holds
// open); the folder's own lock, held until the end, keeps every copy of this
// computer from taking the file meanwhile.  Then the folder is closed, which
// ends the system's lock on it.
void Release()
{
    if (heldFd >= 0) {
        const bool named = StillNamed(heldFolder, heldFd);
        // Marked as ended first: a lock taken over in place in a sticky
        // folder cannot be removed, and must not go on naming this process
        // as a copy that runs.
        if (named)
            (void)WriteLines(heldFd, Lines() + kEnded + '\n');
        Call(::close, heldFd);
        if (named)
            (void)fileio::UnlinkAt(heldFolder, kFolderLockFile, 0);
    }
    if (heldFolder >= 0)
        Call(::close, heldFolder);
    heldFd = -1;
    heldFolder = -1;
    heldPath.clear();
}

// True when this process holds the lock of path already, its file
// included; a lock of another folder it holds is given up, and so is the
// folder's own lock where the file is not held (asked again, the file may
// be taken now).
bool HoldsAlready(const std::string& path)
{
    if (heldFd >= 0 && heldPath == path)
        return true;
    Release();
    return false;
}

// ---------------------------------------------------------------------------
// The lock's lines.

// A file of /proc/<pid>/, whole (up to 4 KiB); empty where there is none,
// or where this user may not read it.
std::string ProcessFile(std::int64_t pid, const char* file)
{
    const std::string name = "/proc/" + std::to_string(pid) + "/" + file;
    const int fd = Call(::open, name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::string();
    char text[4096];
    const std::size_t n = fileio::ReadUpTo(fd, text, sizeof text, 0);
    Call(::close, fd);
    return std::string(text, n);
}

// The program a process runs, as the system names it (15 characters at
// most); empty where the process is gone.
std::string ProcessName(std::int64_t pid)
{
    std::string comm = ProcessFile(pid, "comm");
    while (!comm.empty() && comm.back() == '\n')
        comm.pop_back();
    return comm;
}

// The name of this process's program, as the system names it: the name
// another copy reads of this process in /proc, whoever it is (a program
// started through a link of another name is named by the link).
std::string ProgramName()
{
    const std::string comm = ProcessName(::getpid());
    return !comm.empty() ? comm : std::string(program_invocation_short_name);
}

// What /proc/<pid>/stat tells of a process: its state (field 3: 'Z' for a
// process that has ended and waits for its parent to reap it) and when it
// started, in clock ticks since the system's boot (field 22).  With the
// boot, the start tells a process from a later one under the same number.
struct ProcessStat {
    bool read = false;  // false: no such process, or one this user may not see
    char state = 0;
    std::uint64_t start = 0;
};

ProcessStat ReadProcessStat(std::int64_t pid)
{
    ProcessStat seen;
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return seen;
    const std::string text = ProcessFile(pid, "stat");
    // The program's name, in parentheses, may hold blanks: the fields
    // are counted from the last parenthesis (field 2's end).
    const char* at = std::strrchr(text.c_str(), ')');
    if (at == nullptr || at[1] != ' ' || at[2] == '\0')
        return seen;
    seen.state = at[2];
    // Fields 3 to 21 follow; the start is field 22.
    for (int field = 2; field < 22 && at != nullptr; ++field)
        at = std::strchr(at + 1, ' ');
    if (at == nullptr)
        return seen;
    const char* first = at + 1;
    const char* last = text.c_str() + text.size();
    const auto [end, error] = std::from_chars(first, last, seen.start);
    seen.read = error == std::errc() && end != first;
    return seen;
}

// The lines of this process's lock: the process number, the program, the
// host name, the machine's identity and its boot's, this user (a mount may
// show every file as its server's user's, and the box names the member
// whose copy runs), and when this process started, one a line.
std::string Lines()
{
    return std::to_string(::getpid()) + '\n' + ProgramName() + '\n' + QSysInfo::machineHostName().toStdString() +
           '\n' + QSysInfo::machineUniqueId().toStdString() + '\n' + QSysInfo::bootUniqueId().toStdString() +
           '\n' + ThisUserName() + '\n' + std::to_string(ReadProcessStat(::getpid()).start) + '\n';
}

// What a lock's lines name.
struct Named {
    std::int64_t pid = 0;  // 0: no process (empty, cut short, or not a number)
    std::string program, computer, machineId, bootId, user;
    std::uint64_t start = 0;  // 0: not told (a lock of an earlier release)
    bool ended = false;       // its holder gave it up (a file it could not remove)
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
    while (begin < bytes.size() && lines.size() < 8) {
        std::size_t end = bytes.find('\n', begin);
        if (end == std::string::npos)
            end = bytes.size();
        lines.push_back(Trimmed(bytes.substr(begin, end - begin)));
        begin = end + 1;
    }
    lines.resize(8);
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
    named.bootId = lines[4];
    named.user = lines[5];
    std::uint64_t start = 0;
    const std::string& sixth = lines[6];
    const auto [startEnd, startError] = std::from_chars(sixth.data(), sixth.data() + sixth.size(), start);
    if (startError == std::errc() && startEnd == sixth.data() + sixth.size())
        named.start = start;
    named.ended = lines[7] == kEnded;
    return named;
}

// The lines of the lock open on fd (a regular file: the read never waits).
// A lock is about a hundred bytes; more than a page is no lock's.  Its size
// is asked of the file system first: a FUSE mount's kernel keeps a file's
// size for a while, and would cut the read to the size another mount's copy
// wrote over.
std::string ReadLines(int fd)
{
    struct statx fresh {};
    (void)Call(::statx, fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE, &fresh);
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

// Whether the copy a lock written on this computer names still runs.
enum class Holder {
    Gone,    // no process of the number, a zombie, or a later process under its number
    Runs,    // the process that wrote the lock: its boot, start and program are the lock's
    Unseen,  // a process of the number exists, but this user may not see it
};

// Whether the copy a lock written on this computer names still runs: the
// machine's boot is the lock's, and the process of that number is the one
// that wrote it (it started when the lock says, and runs the lock's
// program; for a lock of an earlier release, which tells no start, the
// program alone), not a zombie.  A process the system says exists (kill
// answers, or refuses) that this user may not see (a /proc that hides other
// users' processes) cannot be told from a later one: it counts as running,
// since a stale lock cannot be proved.  This process is no other copy.
Holder HolderRuns(const Named& named)
{
    if (named.pid <= 0 || named.pid > std::numeric_limits<pid_t>::max() || named.ended || named.pid == ::getpid())
        return Holder::Gone;
    const std::string boot = QSysInfo::bootUniqueId().toStdString();
    if (!named.bootId.empty() && !boot.empty() && named.bootId != boot)
        return Holder::Gone;
    const pid_t pid = static_cast<pid_t>(named.pid);
    const ProcessStat seen = ReadProcessStat(pid);
    const std::string comm = ProcessName(pid);
    if (!seen.read || comm.empty()) {
        const bool exists = ::kill(pid, 0) == 0 || errno == EPERM;
        return exists ? Holder::Unseen : Holder::Gone;
    }
    if (seen.state == 'Z' || seen.state == 'X')
        return Holder::Gone;
    if (named.start != 0 && seen.start != named.start)
        return Holder::Gone;
    // The system keeps 15 characters of a program's name.
    return named.program.compare(0, 15, comm) == 0 ? Holder::Runs : Holder::Gone;
}

// The effective user of a running process (/proc/<pid>/status, whose owner
// may be the superuser for a process that changed its user); -1 where the
// process is gone.
uid_t ProcessUser(std::int64_t pid)
{
    const std::string status = ProcessFile(pid, "status");
    const std::size_t at = status.find("\nUid:");
    if (at == std::string::npos)
        return static_cast<uid_t>(-1);
    std::size_t first = status.find_first_not_of(" \t", status.find_first_of(" \t", at + 5));
    first = status.find_first_of(" \t", first);  // past the real user
    first = status.find_first_not_of(" \t", first);
    if (first == std::string::npos)
        return static_cast<uid_t>(-1);
    std::uint64_t uid = 0;
    const auto [end, error] = std::from_chars(status.data() + first, status.data() + status.size(), uid);
    return error == std::errc() && end != status.data() + first ? static_cast<uid_t>(uid) : static_cast<uid_t>(-1);
}

// Text read whole from a file of the system's (/proc: its size is not told
// beforehand); empty where it cannot be read.
std::string SystemText(const char* name)
{
    const int fd = Call(::open, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::string();
    std::string text;
    char piece[65536];
    for (off_t at = 0;;) {
        const std::size_t n = fileio::ReadUpTo(fd, piece, sizeof piece, at);
        if (n == 0)
            break;
        text.append(piece, n);
        at += static_cast<off_t>(n);
    }
    Call(::close, fd);
    return text;
}

// The device of the file system the file open on fd lies on, as the
// system's table of locks names it: the mount's own (its line of
// /proc/self/mountinfo), which is not always the device fstat gives (a
// btrfs subvolume's files are given a device of the subvolume's own).
// False where it cannot be read.
bool TableDevice(int fd, unsigned& major, unsigned& minor)
{
    const std::string info = SystemText(("/proc/self/fdinfo/" + std::to_string(fd)).c_str());
    const std::size_t at = info.find("mnt_id:");
    if (at == std::string::npos)
        return false;
    const std::string id = std::to_string(std::strtoull(info.c_str() + at + 7, nullptr, 10));
    // "36 25 0:32 / /home rw - btrfs ...": the mount's number first, its
    // device third.
    const std::string mounts = SystemText("/proc/self/mountinfo");
    for (std::size_t line = 0; line < mounts.size();) {
        std::size_t end = mounts.find('\n', line);
        if (end == std::string::npos)
            end = mounts.size();
        if (mounts.compare(line, id.size() + 1, id + ' ') == 0) {
            const char* field = std::strchr(mounts.c_str() + line + id.size() + 1, ' ');
            return field != nullptr && std::sscanf(field, " %u:%u", &major, &minor) == 2;
        }
        line = end + 1;
    }
    return false;
}

// The process that holds a lock on the file open on fd (st: its
// attributes), as the system's own table of locks (/proc/locks) lists it:
// every lock of this computer's processes, whoever may read the file.  0
// where none is held; -1 where the table cannot be read (nothing can be
// told).
std::int64_t LockHolderInTable(int fd, const struct stat& st)
{
    const std::string table = SystemText("/proc/locks");
    if (table.empty())
        return ::access("/proc/locks", R_OK) == 0 ? 0 : -1;
    // "1: FLOCK  ADVISORY  WRITE 4242 fe:00:10953070 0 EOF": the holder,
    // then the file's device (major and minor in hexadecimal) and inode.
    unsigned major = ::major(st.st_dev);
    unsigned minor = ::minor(st.st_dev);
    (void)TableDevice(fd, major, minor);
    char wanted[64];
    std::snprintf(wanted, sizeof wanted, " %02x:%02x:%llu ", major, minor, static_cast<unsigned long long>(st.st_ino));
    for (std::size_t at = table.find(wanted); at != std::string::npos; at = table.find(wanted, at + 1)) {
        const std::size_t begin = table.rfind('\n', at) == std::string::npos ? 0 : table.rfind('\n', at) + 1;
        const std::string line = table.substr(begin, at - begin);
        if (line.find("->") != std::string::npos)
            continue;  // a process waiting for the lock holds none
        const std::size_t space = line.find_last_of(' ');
        std::int64_t pid = 0;
        const char* first = line.data() + space + 1;
        const auto [end, error] = std::from_chars(first, line.data() + line.size(), pid);
        if (space != std::string::npos && error == std::errc() && end != first && pid > 0)
            return pid;
    }
    return 0;
}

// Whether the system keeps the locks of the folder open on fd for every
// process of this computer, whatever mount of it a process reached it by:
// the kinds of file system that lie on this computer's own disks (or in its
// memory), and their bind mounts, which share the files.  The kind is read
// from the mount (statfs).  On any other kind, a network file system or a
// user-space one (FUSE: sshfs, bindfs), a copy that reached the folder
// through another mount, or another computer, holds locks no process here
// sees; a kind not listed here is taken for one of those.
bool LocksSeenByEveryCopy(int fd)
{
    struct statfs fs {};
    if (Call(::fstatfs, fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // XFS
    case 0x9123683E:  // btrfs
    case 0xCA451A4E:  // bcachefs
    case 0xF2F52010:  // F2FS
    case 0x2FC12FC1:  // ZFS
    case 0x3153464A:  // JFS
    case 0x52654973:  // ReiserFS
    case 0x3434:      // NILFS
    case 0x01021994:  // tmpfs
    case 0x858458F6:  // ramfs
    case 0x794C7630:  // overlay
    case 0xF15F:      // eCryptfs
    case 0x4D44:      // FAT
    case 0x2011BAB0:  // exFAT
    case 0x5346544E:  // NTFS (the kernel's own driver)
    case 0x4244:      // HFS
    case 0x482B:      // HFS+
    case 0x15013346:  // UDF
    case 0x9660:      // ISO 9660
        return true;
    default:
        return false;
    }
}

// The holder a lock names, and its user: the one its lines name (through a
// mount that shows every file as its server's user's, the file's owner is
// nobody's copy), or the file's owner for a lock of an earlier release,
// which named a user only where it took another user's file over in place.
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

// Whether the lock's name in folder holds exactly these lines (read through
// a fresh opening of the name).
bool NamedLinesAre(int folder, const std::string& lines)
{
    const int fd = Call(::openat, folder, kFolderLockFile, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool same = ReadLines(fd) == lines;
    Call(::close, fd);
    return same;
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

// Where the lines decide: a lock that names no copy may be one whose copy,
// started this very moment through another mount, has made it and not yet
// written its lines.  It is read again after a moment, up to this many
// times (a second in all), before it is taken for one cut short.
constexpr int kNamelessLooks = 10;
constexpr useconds_t kMoment = 100000;  // microseconds

// The process that holds the folder (the system's lock on the folder open
// on folder, of attributes locked), named for the box: by the lock file's
// lines where they name that process and may be read, from the system's
// tables otherwise (a process the file does not name holds the folder: the
// file names a copy that has ended, or none).
void NameFolderHolder(int folder, const std::string& path, const struct stat& locked, LockOwner& owner)
{
    const std::int64_t holder = LockHolderInTable(folder, locked);
    const int fd = fileio::RefusedOpen(path) != 0
                       ? -1
                       : Call(::openat, folder, kFolderLockFile, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && Call(::fstat, fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1) {
        const Named named = Parse(ReadLines(fd));
        if (holder <= 0 || named.pid == holder) {
            Call(::close, fd);
            NameHolder(named, st, owner);
            return;
        }
    }
    if (fd >= 0)
        Call(::close, fd);
    if (holder <= 0)
        return;
    owner.pid = holder;
    owner.program = ProcessName(holder);
    owner.computer = QSysInfo::machineHostName().toStdString();
    const uid_t user = ProcessUser(holder);
    if (user != static_cast<uid_t>(-1))
        owner.fileOwner = fileio::UserName(user);
}

// Makes the lock file new, readable and writable by exactly those who may
// write the folder, whatever this user's mask: a member whose copy was
// killed must not shut the others out (the next one takes its file over in
// place), and a user who may only pass through the folder may neither write
// lines into it nor read them.
int MakeLockFile(int folder)
{
    const int fd = Call(::openat, folder, kFolderLockFile, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                        0600);
    if (fd >= 0)
        fileio::GiveFolderWritersRights(folder, fd);
    return fd;
}

// A lock being taken: the folder (its descriptor, locked by the system
// where folderLocked), and what has been learnt of it on the way.
struct Taking {
    int folder = -1;
    std::string path;
    bool folderLocked = false;
    // The one decision by the kind of disk: whether the folder's lock alone
    // says that no copy runs there (see LockOnce).
    bool systemDecides = false;
    // What this process removed from under the name before it made its own:
    // the answer a lock made then gives.
    bool replaced = false;
    FolderLock taken = FolderLock::Taken;
    // How often a lock that names no copy has been read again (where the
    // lines decide).
    int namelessLooks = 0;
};

// How one look at the lock ends.
struct Step {
    enum How {
        Again,    // the name changed under the look: looked at again
        Waited,   // a lock that names no copy yet, to be read again (after a moment)
        Exists,   // something stands under the name: what it is, looked at
        Holding,  // this process holds the lock file open on fd: answer
        GoOn,     // the program goes on without the lock file: answer
        Refused,  // answer, holding nothing
    } how = Again;
    FolderLock answer = FolderLock::Taken;
    int fd = -1;
};

Step Again()
{
    return Step{};
}
Step Answer(Step::How how, FolderLock answer, int fd = -1)
{
    return Step{how, answer, fd};
}

// Makes the lock new where nothing stands under its name (Exists where
// something does), and writes this process's lines into it.
Step MakeOwnLock(Taking& t, LockOwner& owner)
{
    const int fd = MakeLockFile(t.folder);
    const int refusal = fd < 0 ? errno : 0;
    // A network file system may refuse a file that another computer (or
    // mount) made this moment with a reason of its own (an SFTP server
    // answers only "failure"): the name is looked at.
    struct stat there {};
    if (fd < 0 && (refusal == EEXIST ||
                   Call(::fstatat, t.folder, kFolderLockFile, &there, AT_SYMLINK_NOFOLLOW) == 0))
        return Answer(Step::Exists, FolderLock::Taken);
    if (fd < 0) {
        // No file can be made in the folder (no right to write there, a
        // read-only disk): the databases say what they cannot do.
        owner.writeError = refusal;
        return Answer(Step::GoOn, t.replaced ? FolderLock::StaleNotTaken : FolderLock::Failed);
    }
    // Where the lines decide, a copy of another mount that met the new file
    // before its lines were written may have taken it (its system locks),
    // or removed it: looked at again.
    const SystemLock system = LockAsHolderDoes(fd, true);
    if (!t.systemDecides && (system == SystemLock::Held || !StillNamed(t.folder, fd))) {
        Call(::close, fd);
        return Again();
    }
    const std::string lines = Lines();
    if (const int error = WriteLines(fd, lines)) {
        Call(::close, fd);
        (void)fileio::UnlinkAt(t.folder, kFolderLockFile, 0);
        owner.writeError = error;
        return Answer(Step::GoOn, t.replaced ? FolderLock::StaleNotTaken : FolderLock::Failed);
    }
    // A copy of another mount that judged the lock this one replaced stale
    // at the same moment may have removed this one's in its turn: after a
    // moment the name still holds this process's lines, or that copy's lock
    // is looked at.  (Read by the name: a FUSE mount may give a file made
    // since under the name the number of the one removed.)
    if (!t.systemDecides && t.replaced) {
        ::usleep(kMoment);
        if (!NamedLinesAre(t.folder, lines)) {
            Call(::close, fd);
            t.namelessLooks = 0;
            return Again();
        }
    }
    return Answer(Step::Holding, t.taken, fd);
}

// What stands under the lock's name where the lock could not be made,
// looked at without opening it (a FIFO waits, a device acts on its
// opening).  A regular file with one name is a lock: Again with there set,
// and lockFile true.  An empty folder is removed (Again).
Step LookAtName(Taking& t, LockOwner& owner, struct stat& there, bool& lockFile)
{
    lockFile = false;
    const int look = Call(::openat, t.folder, kFolderLockFile, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (look < 0) {
        if (errno == ENOENT)
            return Again();
        owner.writeError = errno;
        return Answer(Step::GoOn, FolderLock::Failed);
    }
    const bool looked = Call(::fstat, look, &there) == 0;
    Call(::close, look);
    if (!looked)
        return Again();
    if (S_ISDIR(there.st_mode)) {
        // An empty folder of the lock's name is removed; one with entries,
        // or another user's in a sticky folder, is left to its owner.
        if (fileio::UnlinkAt(t.folder, kFolderLockFile, AT_REMOVEDIR) == 0) {
            t.replaced = true;
            t.taken = FolderLock::TakenOverFolder;
            return Again();
        }
        if (errno == ENOENT)
            return Again();
        owner.fileOwner = fileio::UserName(there.st_uid);
        owner.plant = LockPlant::Folder;
        return Answer(Step::GoOn, FolderLock::FolderInTheWay);
    }
    if (!S_ISREG(there.st_mode) || there.st_nlink != 1)
        return Answer(Step::GoOn, NotALock(there, owner));
    lockFile = true;
    return Again();
}

// Opens the lock file under the name: to write it in place where this user
// may, to read it otherwise (writable says which).  0, or the reason this
// user may not read it (fd -1 also where the name changed under the look).
int OpenLockFile(const Taking& t, int& fd, bool& writable)
{
    fd = -1;
    writable = true;
    if (const int refused = fileio::RefusedOpen(t.path))
        return refused;
    fd = Call(::openat, t.folder, kFolderLockFile, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        writable = false;
        fd = Call(::openat, t.folder, kFolderLockFile, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    }
    return fd < 0 && (errno == EACCES || errno == EPERM) ? errno : 0;
}

// Removes a stale lock from under the name (Again: this process's own is
// made next), or, where this user may not remove it (another user's lock in
// a sticky folder), writes this process's lines into it in place and holds
// it.  The file, open on fd and locked where system says, is closed before
// its removal where the folder's lock keeps this computer's copies away
// meanwhile (a share refuses to remove a file held open).
Step TakeStale(Taking& t, LockOwner& owner, int fd, const struct stat& st, bool writable, SystemLock system)
{
    if (t.folderLocked || system == SystemLock::CannotTell) {
        Call(::close, fd);
        fd = -1;
    }
    if (fileio::UnlinkAt(t.folder, kFolderLockFile, 0) == 0 || errno == ENOENT) {
        if (fd >= 0)
            Call(::close, fd);
        t.replaced = true;
        // The lock met next is another copy's, made this moment: it may be
        // read before its lines are written.
        t.namelessLooks = 0;
        owner = LockOwner{};
        owner.heldBySystem = t.folderLocked;
        return Again();
    }
    const int removal = errno;
    if (fd < 0) {
        // Opened again to write it in place, and locked again.
        fd = Call(::openat, t.folder, kFolderLockFile,
                  (writable ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat again {};
        if (fd < 0 || Call(::fstat, fd, &again) != 0 || !SameFile(again, st) ||
            (LockAsHolderDoes(fd, writable) == SystemLock::Held && !t.systemDecides)) {
            if (fd >= 0)
                Call(::close, fd);
            return Again();
        }
    }
    if (!writable || (removal != EPERM && removal != EACCES)) {
        Call(::close, fd);
        owner.writeError = removal;
        if (removal == EPERM) {
            // The sticky bit keeps the file's owner's, and this user may not
            // write it either: the reason names the file and whose.
            owner.writeError = kStickyFolder;
            fileio::KeepRefusal(kStickyFolder, t.path, st.st_uid);
        }
        return Answer(Step::GoOn, FolderLock::StaleNotTaken);
    }
    if (const int error = WriteLines(fd, Lines())) {
        Call(::close, fd);
        owner.writeError = error;
        return Answer(Step::GoOn, FolderLock::StaleNotTaken);
    }
    owner = LockOwner{};
    owner.heldBySystem = t.folderLocked;
    return Answer(Step::Holding, t.taken, fd);
}

// One look at the lock: made new where nothing stands there; otherwise what
// stands there judged, by the folder's lock or by the lines as the kind of
// disk says, and a stale lock taken.
Step LookOnce(Taking& t, bool takeOver, LockOwner& owner)
{
    const Step made = MakeOwnLock(t, owner);
    if (made.how != Step::Exists)
        return made;
    struct stat there {};
    bool lockFile = false;
    const Step looked = LookAtName(t, owner, there, lockFile);
    if (!lockFile)
        return looked;

    int fd = -1;
    bool writable = true;
    if (const int unreadable = OpenLockFile(t, fd, writable)) {
        // Another user's lock that this user may not read (a copy of an
        // earlier release killed under a mask that kept it from the group).
        // Where the folder's lock decides, no copy holds it, and it is
        // replaced where this user may remove it; elsewhere whether its
        // copy runs cannot be told.
        owner.fileOwner = fileio::UserName(there.st_uid);
        owner.readError = unreadable;
        if (!t.systemDecides)
            return Answer(Step::Refused, FolderLock::Unreadable);
        if (fileio::UnlinkAt(t.folder, kFolderLockFile, 0) == 0 || errno == ENOENT) {
            t.replaced = true;
            owner = LockOwner{};
            owner.heldBySystem = t.folderLocked;
            return Again();
        }
        owner.writeError = unreadable;
        return Answer(Step::GoOn, FolderLock::StaleNotTaken);
    }
    struct stat st {};
    if (fd < 0)
        return Again();
    if (Call(::fstat, fd, &st) != 0 || !SameFile(st, there) || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        Call(::close, fd);
        return Again();
    }

    // Where the lines decide, a process that keeps the file locked holds it
    // (a copy of this mount, or another computer's on a network share that
    // passes record locks on).
    const SystemLock system = t.systemDecides ? SystemLock::Locked : LockAsHolderDoes(fd, writable);
    if (system != SystemLock::Held && !t.systemDecides && !StillNamed(t.folder, fd)) {
        Call(::close, fd);
        return Again();
    }
    const Named named = Parse(ReadLines(fd));
    NameHolder(named, st, owner);
    // Another computer's lock is named, not judged: whether its copy still
    // runs cannot be seen from here (a removable disk, too, may come from
    // another computer).  On the user's word it is taken over.
    const bool otherComputers = named.pid > 0 && !WrittenHere(named);
    Holder holder = Holder::Gone;
    if (!t.systemDecides && !otherComputers) {
        // A lock that names no copy yet is read again after a moment.
        if (named.pid <= 0 && t.namelessLooks < kNamelessLooks) {
            ++t.namelessLooks;
            Call(::close, fd);
            ::usleep(kMoment);
            return Answer(Step::Waited, FolderLock::Taken);
        }
        // A copy of this computer that runs holds the folder, through
        // whichever mount it reached it.
        holder = HolderRuns(named);
        owner.unseen = holder == Holder::Unseen;
    }
    if (system == SystemLock::Held || holder != Holder::Gone || (otherComputers && !takeOver)) {
        Call(::close, fd);
        return Answer(Step::Refused, otherComputers && system != SystemLock::Held ? FolderLock::OtherComputer
                                                                                  : FolderLock::InUse);
    }
    // No copy holds it: stale.
    if (!takeOver && named.pid <= 0)
        t.taken = FolderLock::TakenOver;
    return TakeStale(t, owner, fd, st, writable, system);
}

// LockWorkingFolder (takeOver false) and TakeOverWorkingFolder (true),
// under the mutex.
//
// First the folder itself is locked by the system (flock on its own
// descriptor): no name in it can stand in the way of that lock, so a second
// copy on this computer is refused whatever stands under the lock file's
// name, and two copies started at one instant cannot both take a lock file
// that names no copy yet.  Then one decision by the kind of disk.  Where the
// system keeps the locks of every process of this computer, the folder's
// lock alone says whether a copy runs there: this process holds it now, so
// no copy does, whatever the lock file says (a killed copy not yet reaped, a
// folder copied with its lock, lines anyone wrote, a lock of an earlier
// release this user may not read); the file then only names the holder, and
// is replaced or taken over.  Elsewhere (FUSE and network file systems) the
// copies that reached the folder through another mount, or from another
// computer, do not see that lock, and the lock file decides (LookOnce).
FolderLock LockOnce(const std::string& path, bool takeOver, LockOwner& owner)
{
    if (HoldsAlready(path))
        return FolderLock::Taken;
    Taking t;
    t.path = path;
    t.folder = Call(::open, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (t.folder < 0)
        return FolderLock::Failed;
    const auto giveUp = [&t](FolderLock answer) {
        Call(::close, t.folder);
        return answer;
    };
    struct stat folderStat {};
    if (Call(::fstat, t.folder, &folderStat) != 0)
        return giveUp(FolderLock::Failed);
    t.folderLocked = ::flock(t.folder, LOCK_EX | LOCK_NB) == 0;
    if (!t.folderLocked && errno == EWOULDBLOCK) {
        NameFolderHolder(t.folder, path, folderStat, owner);
        return giveUp(FolderLock::InUse);
    }
    owner.heldBySystem = t.folderLocked;
    t.systemDecides = t.folderLocked && LocksSeenByEveryCopy(t.folder);
    // The looks again after a change under the name are counted; those
    // after a moment at a lock naming no copy yet are bounded by their own
    // count.
    for (int round = 0; round < kRounds;) {
        const Step step = LookOnce(t, takeOver, owner);
        switch (step.how) {
        case Step::Again:
        case Step::Exists:
            ++round;
            continue;
        case Step::Waited:
            continue;
        case Step::Holding:
            Hold(step.fd, t.folder, path);
            return step.answer;
        case Step::GoOn:
            // The program goes on without the lock file, still holding the
            // folder's own lock (until its end).
            if (!t.folderLocked)
                return giveUp(step.answer);
            Hold(-1, t.folder, path);
            return step.answer;
        case Step::Refused:
            return giveUp(step.answer);
        }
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
