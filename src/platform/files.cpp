// File services on POSIX: the unit table, direct-access and text files, and
// the file-system queries and changes the commands need.
#include "platform/files.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <dirent.h>
#include <stdio_ext.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/text.h"

namespace platform {

namespace {

// Units 1..30 are handed out by FirstFreeUnit; 31 is what a caller gets when
// all 30 are taken, so the table reaches a little further.  Units beyond the
// table cannot be opened.
constexpr int kTableSize = 100;

enum class UnitKind { None, Direct, Text };

// Bytes read from a file into a buffer that is not cleared first: a piece
// of a mebibyte costs its read, not a fill of zeros it would overwrite.
struct ReadPiece {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;  // bytes the file gave
};

struct Unit {
    UnitKind kind = UnitKind::None;
    std::string path;
    // Direct-access files.
    int fd = -1;
    int recordLength = 0;
    bool writable = false;
    // Written since the last sync, so a close must sync first.
    bool unsynced = false;
    bool syncFailed = false;
    int syncError = 0;
    // The record of the last failed write that could not be put back.
    int damagedRecord = 0;
    // Which opening of a file on the unit this is (ReadAhead ends only its
    // own).
    std::uint64_t opening = 0;
    // The read-ahead (ReadAhead): how many are on, and the pieces of the
    // file read, by their number (offset / piece length).
    int aheadDepth = 0;
    std::map<off_t, ReadPiece> ahead;
    // Under the share seam (CacheLikeAShare): what the unit's descriptor
    // shows of the file, as a network client that cached it at the open:
    // its bytes then, with the unit's own writes, and its attributes then.
    bool shared = false;
    std::string sharedBytes;
    struct stat sharedStat {};
    // Which file the descriptor reads (from its open or last refresh).
    dev_t device = 0;
    ino_t inode = 0;
    // Text files.
    std::FILE* file = nullptr;
    bool textWrite = false;
    bool writesOk = true;
    // The power failures of the test seam before the unit was opened: a
    // unit opened before the last one belongs to the process it ended.
    int powerEpoch = 0;
    // A file made new for this unit (FileAccess::CreateNew), which nothing
    // else writes: where it ends is what the unit wrote, and a write past
    // that end has nothing to read for a put-back.  madeNew goes once a
    // failed write leaves the end in doubt.
    bool madeNew = false;
    off_t madeSize = 0;
};

std::mutex g_unitMutex;
std::array<Unit, kTableSize> g_units;
// The openings of direct-access files so far (Unit::opening).
std::atomic<std::uint64_t> g_openings{0};

bool ValidUnit(int unit) { return unit >= 1 && unit < kTableSize; }

// The calls this file layer has made to the system (FileCalls).
std::atomic<std::int64_t> g_fileCalls{0};

// A call to the system, counted.  The count leaves errno alone.
template <class F, class... A>
auto Call(F f, A... args)
{
    g_fileCalls.fetch_add(1, std::memory_order_relaxed);
    return f(args...);
}

// The name of WriteFileAtomically's temporary files begins so.
constexpr const char* kTemporaryPrefix = ".~tmp";

Unit* OpenUnit(int unit)
{
    if (!ValidUnit(unit)) return nullptr;
    Unit& u = g_units[static_cast<std::size_t>(unit)];
    return u.kind == UnitKind::None ? nullptr : &u;
}

// The injected disk failure (InjectWriteFault) and how far the writes and
// syncs have counted towards it.
std::mutex g_faultMutex;
WriteFault g_fault;
std::int64_t g_writesSeen = 0;
int g_notesSeen = 0;
int g_syncsSeen = 0;
int g_killSyncsSeen = 0;
bool g_diskFull = false;
// A power failure of the seam: nothing of the process reaches the disk.
std::atomic<bool> g_powerOff{false};
std::atomic<int> g_powerEpoch{0};

bool PowerOff() { return g_powerOff.load(); }

// What the tests run after the next sync of written records (AfterNextSync).
std::function<void()> g_afterSync;

// The folder of the share seam (CacheLikeAShare); empty when off.
std::string g_sharedFolder;

// Under the share seam: the size of each file of the folder that the
// client last learnt through a unit (its open, refresh or own writes), which
// a look at the path gives until the program itself renames, replaces,
// removes or cuts the file.
std::map<std::string, std::int64_t> g_sharedSizes;

void KeepSharedSize(const std::string& path, std::size_t size)
{
    std::lock_guard<std::mutex> lock(g_faultMutex);
    g_sharedSizes[path] = static_cast<std::int64_t>(size);
}

void ForgetSharedSize(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_faultMutex);
    g_sharedSizes.erase(path);
}

// Whether a file at path lies in the folder of the share seam.
bool UnderSharedFolder(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_faultMutex);
    if (g_sharedFolder.empty()) return false;
    const std::string folder = g_sharedFolder.back() == '/' ? g_sharedFolder : g_sharedFolder + "/";
    return path.rfind(folder, 0) == 0;
}

// The opens that the tests make fail (RefuseOpens): path and reason.
std::vector<std::pair<std::string, int>> g_refusedOpens;

// The reason RefuseOpens gave for the path; 0 when none.
int RefusedOpen(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_faultMutex);
    for (const auto& [refused, error] : g_refusedOpens)
        if (refused == path) return error;
    return 0;
}

// How many bytes of a write of n bytes the injected fault lets through:
// n when the write goes ahead whole; fewer when it fails after them.
std::size_t BytesAllowed(std::size_t n, WriteCount count = WriteCount::Counted)
{
    std::lock_guard<std::mutex> lock(g_faultMutex);
    if (g_powerOff.load()) return 0;
    if (count == WriteCount::Note) {
        if (g_diskFull) return 0;
        if (++g_notesSeen != g_fault.failingNoteWrite) return n;
    } else {
        ++g_writesSeen;
        if (g_fault.failingWrite <= 0) return n;
        if (g_diskFull) return 0;
        if (g_writesSeen != g_fault.failingWrite) return n;
    }
    if (g_fault.powerCut) {
        g_powerOff = true;
        ++g_powerEpoch;
        return n / 2;
    }
    g_diskFull = g_fault.diskStaysFull;
    return std::min(n, g_fault.bytesBeforeFailure);
}

bool SyncAllowed(WriteCount count = WriteCount::Counted)
{
    std::lock_guard<std::mutex> lock(g_faultMutex);
    if (g_powerOff.load()) return false;
    if (count == WriteCount::Note) return true;
    if (g_fault.killAtSync > 0 && ++g_killSyncsSeen == g_fault.killAtSync) {
        g_powerOff = true;
        ++g_powerEpoch;
        return false;
    }
    return g_fault.failingSync <= 0 || ++g_syncsSeen != g_fault.failingSync;
}

// Reads up to n bytes at offset; the bytes read before the end of the file
// or an error (failed, when given, tells which).
std::size_t ReadUpTo(int fd, char* buffer, std::size_t n, off_t offset, bool* failed = nullptr)
{
    std::size_t total = 0;
    if (failed) *failed = false;
    while (total < n) {
        ssize_t got = Call(::pread, fd, buffer + total, n - total, offset + static_cast<off_t>(total));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && failed) *failed = true;
        if (got <= 0) break;
        total += static_cast<std::size_t>(got);
    }
    return total;
}

// What the unit's descriptor reads of its file: the file's bytes, or under
// the share seam the bytes the unit cached at its open, with its own writes.
std::size_t UnitReadUpTo(Unit& u, char* buffer, std::size_t n, off_t offset, bool* failed = nullptr)
{
    if (!u.shared) return ReadUpTo(u.fd, buffer, n, offset, failed);
    g_fileCalls.fetch_add(1, std::memory_order_relaxed);
    if (failed) *failed = false;
    const auto size = static_cast<off_t>(u.sharedBytes.size());
    if (offset >= size) return 0;
    const std::size_t got = std::min(n, static_cast<std::size_t>(size - offset));
    std::memcpy(buffer, u.sharedBytes.data() + offset, got);
    return got;
}

// Reads exactly n bytes at offset; false on a short read or an error.
bool UnitReadFully(Unit& u, char* buffer, std::size_t n, off_t offset)
{
    return UnitReadUpTo(u, buffer, n, offset) == n;
}

// The attributes of the unit's descriptor: the file's, or under the share
// seam those of its open, its size following its own writes.
int UnitStat(Unit& u, struct stat* st)
{
    if (!u.shared) return Call(::fstat, u.fd, st);
    g_fileCalls.fetch_add(1, std::memory_order_relaxed);
    *st = u.sharedStat;
    st->st_size = static_cast<off_t>(u.sharedBytes.size());
    return 0;
}

// The unit's own write, and the cut of its file, in what its descriptor
// shows under the share seam.
void MirrorWrite(Unit& u, const char* bytes, std::size_t n, off_t offset)
{
    if (!u.shared || n == 0) return;
    const std::size_t end = static_cast<std::size_t>(offset) + n;
    if (u.sharedBytes.size() < end) u.sharedBytes.resize(end, '\0');
    std::memcpy(u.sharedBytes.data() + offset, bytes, n);
    KeepSharedSize(u.path, u.sharedBytes.size());
}

void MirrorCut(Unit& u, off_t size)
{
    if (!u.shared) return;
    u.sharedBytes.resize(static_cast<std::size_t>(size), '\0');
    KeepSharedSize(u.path, u.sharedBytes.size());
}

// A unit opened, or refreshed, on a file of the share seam's folder caches
// the file as its open found it.
void CacheIfShared(Unit& u, const struct stat& st)
{
    u.device = st.st_dev;
    u.inode = st.st_ino;
    u.shared = UnderSharedFolder(u.path);
    u.sharedBytes.clear();
    if (!u.shared) return;
    u.sharedStat = st;
    u.sharedBytes.resize(static_cast<std::size_t>(st.st_size));
    u.sharedBytes.resize(ReadUpTo(u.fd, u.sharedBytes.data(), u.sharedBytes.size(), 0));
    KeepSharedSize(u.path, u.sharedBytes.size());
}

// Writes n bytes at offset; done: how many of them, from the first on,
// reached the file (all of them on success).
bool PwriteRaw(int fd, const char* buffer, std::size_t n, off_t offset, std::size_t* done = nullptr)
{
    std::size_t total = 0;
    bool ok = true;
    while (total < n) {
        ssize_t put = Call(::pwrite, fd, buffer + total, n - total, offset + static_cast<off_t>(total));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            ok = false;
            break;
        }
        total += static_cast<std::size_t>(put);
    }
    if (done) *done = total;
    return ok;
}

bool WriteRaw(int fd, const char* buffer, std::size_t n)
{
    while (n > 0) {
        ssize_t put = Call(::write, fd, buffer, n);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        buffer += put;
        n -= static_cast<std::size_t>(put);
    }
    return true;
}

// Writes n bytes at offset; false when the disk took fewer.  done: how many
// bytes, from the first on, reached the file.
bool WriteFully(int fd, const char* buffer, std::size_t n, off_t offset, std::size_t* done = nullptr)
{
    const std::size_t allowed = BytesAllowed(n);
    if (allowed == n) return PwriteRaw(fd, buffer, n, offset, done);
    (void)PwriteRaw(fd, buffer, allowed, offset, done);
    errno = ENOSPC;
    return false;
}

bool WriteAll(int fd, const char* buffer, std::size_t n, WriteCount count)
{
    const std::size_t allowed = BytesAllowed(n, count);
    if (allowed == n) return WriteRaw(fd, buffer, n);
    (void)WriteRaw(fd, buffer, allowed);
    errno = ENOSPC;
    return false;
}

thread_local int t_lastOpenError = 0;
thread_local int t_lastWriteError = 0;

// A write, sync or close of a unit failed: its reason kept for
// LastWriteError (EIO when the call gave none).
void KeepWriteError(int error)
{
    t_lastWriteError = error != 0 ? error : EIO;
}

// fsync of a direct-access unit written since its last sync.
bool SyncLocked(Unit& u)
{
    if (u.kind != UnitKind::Direct || !u.unsynced) return true;
    // A failed sync may have dropped the pages it could not write, and a
    // second fsync would not say so again: the failure stays with the unit,
    // and every later sync and the close report it.  Only a unit opened
    // afresh on the file (after this one is closed) syncs anew.
    if (!u.syncFailed) {
        int error = 0;
        if (!SyncAllowed())
            error = EIO;
        else if (Call(::fsync, u.fd) != 0)
            error = errno;
        if (error != 0) {
            u.syncFailed = true;
            u.syncError = error;
        }
    }
    if (u.syncFailed) KeepWriteError(u.syncError);
    if (!u.syncFailed) u.unsynced = false;
    return !u.syncFailed;
}

bool CloseUnitLocked(Unit& u)
{
    bool ok = true;
    // A unit of a process that a power failure ended: what it had not yet
    // handed to the disk is gone with it.
    const bool lost = PowerOff() || u.powerEpoch != g_powerEpoch.load();
    if (lost && u.kind == UnitKind::Text && u.file) __fpurge(u.file);
    if (u.kind == UnitKind::Direct) {
        if (!SyncLocked(u)) ok = false;
        if (u.writable && !u.writesOk) ok = false;
        if (u.fd >= 0 && Call(::close, u.fd) != 0) {
            ok = false;
            KeepWriteError(errno);
        }
    } else if (u.kind == UnitKind::Text) {
        if (u.file) {
            if (u.textWrite && Call(std::fflush, u.file) != 0) {
                ok = false;
                KeepWriteError(lost ? EIO : errno);
            }
            if (Call(std::fclose, u.file) != 0 && u.textWrite) {
                ok = false;
                KeepWriteError(errno);
            }
        }
        if (u.textWrite && !u.writesOk) ok = false;
    }
    u = Unit{};
    return ok;
}

std::string FolderOf(const std::string& path)
{
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Wildcard match with "*" (any run) and "?" (one character).  Letter case of
// Latin letters is ignored: file names on the target file system are
// case-insensitive, and the file dialogs list them so.
bool WildcardMatch(std::string_view pattern, std::string_view name)
{
    std::size_t p = 0, n = 0;
    std::size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || AsciiLower(pattern[p]) == AsciiLower(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// A whole-file write or cut failed: its reason kept for LastWriteError
// (EIO when the call failed without one, as every call does once the seam's
// power is off).
bool WriteFailed(int error)
{
    t_lastWriteError = error != 0 ? error : EIO;
    return false;
}

// ---------------------------------------------------------------------------
// Opening a file by a name that another user of a shared folder may have
// made: a symbolic link planted under a name the program writes by could
// point at any file of this user's, and a FIFO would hold the open for good.

// The descriptor fd, just opened with O_NONBLOCK (which means nothing to a
// regular file), is kept only when it is a regular file: -1 otherwise, with
// the reason in error, and fd closed.  st gets its attributes.
int KeepRegular(int fd, int& error, struct stat& st)
{
    if (Call(::fstat, fd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode))
        error = S_ISDIR(st.st_mode) ? EISDIR : kNotARegularFile;
    else
        return fd;
    Call(::close, fd);
    return -1;
}

// The reason an open of path failed, in the program's words where the
// system's would mislead: a FIFO without a reader gives a write ENXIO, a
// device without its driver ENODEV.
int OpenFailure(const std::string& path, int error)
{
    struct stat st {};
    if ((error == ENXIO || error == ENODEV) && Call(::lstat, path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) &&
        !S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode))
        return kNotARegularFile;
    return error;
}

// Opens path to read it; -1 with the reason in error.  st gets the file's
// attributes.
int OpenToRead(const std::string& path, int& error, struct stat& st)
{
    const int fd = Call(::open, path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = OpenFailure(path, errno);
        return -1;
    }
    return KeepRegular(fd, error, st);
}

// Opens path to write it in place (access: O_RDWR or O_WRONLY, with
// O_APPEND where wanted); create: made new when nothing stands there.
// A symbolic link under the name is followed only when this user owns it.
// No O_CREAT reaches a name that exists: in a sticky folder the system may
// refuse a creation over another user's file that the group may write.
// st gets the file's attributes.
int OpenInPlace(const std::string& path, int access, bool create, int& error, struct stat& st)
{
    const int flags = access | O_NONBLOCK | O_CLOEXEC;
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = Call(::open, path.c_str(), flags | O_NOFOLLOW);
        if (fd >= 0) return KeepRegular(fd, error, st);
        int why = errno;
        if (why == ENOENT && create) {
            fd = Call(::open, path.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
            if (fd >= 0) return KeepRegular(fd, error, st);
            why = errno;
            // Something took the name meanwhile: it is looked at again.
            if (why == EEXIST) continue;
        }
        struct stat link {};
        if (why == ELOOP && Call(::lstat, path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            if (link.st_uid != ::geteuid()) {
                error = kOtherUsersLink;
                return -1;
            }
            fd = Call(::open, path.c_str(), flags | (create ? O_CREAT : 0), 0666);
            if (fd >= 0) return KeepRegular(fd, error, st);
            why = errno;
        }
        error = OpenFailure(path, why);
        return -1;
    }
    error = EEXIST;
    return -1;
}

// A name of its own for a temporary file in folder, beginning as
// RemoveLeftoverTemporaries knows them.  Made as a string, not through a
// stream, which would swallow a refused allocation and go on with a name
// cut short; short, so that a file whose name is near the length limit can
// still be replaced.
std::string TemporaryName(const std::string& folder)
{
    static std::atomic<unsigned> counter{0};
    return folder + "/" + kTemporaryPrefix + std::to_string(::getpid()) + '_' + std::to_string(counter.fetch_add(1));
}

// Makes a new file (access: O_RDWR or O_WRONLY; the mode passes through the
// umask) under path, or, where anything stands under that name, under a
// name of its own beside it; made gets the name.  -1 with the reason in
// error.  st gets the file's attributes.
int CreateNewFile(const std::string& path, int access, std::string& made, int& error, struct stat& st)
{
    const int flags = access | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    std::string name = path;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = Call(::open, name.c_str(), flags, 0666);
        if (fd >= 0) {
            // No allocation once the file is there.
            made.swap(name);
            return KeepRegular(fd, error, st);
        }
        if (errno != EEXIST) {
            error = errno;
            return -1;
        }
        name = TemporaryName(FolderOf(path));
    }
    error = EEXIST;
    return -1;
}

// Gives the file open on fd target's permission bits (read and write only:
// a data file is never made a program, nor given another's set-ID bits) and
// group, where target is a regular file.
void TakeModeAndGroupOn(const std::string& target, int fd)
{
    if (PowerOff() || target.empty() || fd < 0) return;
    struct stat old {};
    if (Call(::lstat, target.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return;
    // The group first: a change of group may clear bits the mode then puts
    // back.
    (void)Call(::fchown, fd, static_cast<uid_t>(-1), old.st_gid);
    (void)Call(::fchmod, fd, old.st_mode & 0666);
}

}  // namespace

int FirstFreeUnit()
{
    std::lock_guard<std::mutex> lock(g_unitMutex);
    for (int unit = kFirstUnit; unit <= kLastUnit; ++unit)
        if (g_units[static_cast<std::size_t>(unit)].kind == UnitKind::None) return unit;
    return kLastUnit + 1;
}

bool UnitIsOpen(int unit)
{
    std::lock_guard<std::mutex> lock(g_unitMutex);
    return OpenUnit(unit) != nullptr;
}

bool OpenDirectFile(int unit, const std::string& path, int recordLength, FileAccess access)
{
    t_lastOpenError = 0;
    if (recordLength <= 0 || path.empty()) return false;
    std::lock_guard<std::mutex> lock(g_unitMutex);
    if (!ValidUnit(unit) || OpenUnit(unit)) return false;
    if (PowerOff() && access != FileAccess::Read) {
        t_lastOpenError = EIO;
        return false;
    }
    if (const int refused = RefusedOpen(path)) {
        t_lastOpenError = refused;
        return false;
    }
    int error = 0;
    std::string made = path;
    struct stat st {};
    const int fd = access == FileAccess::Read        ? OpenToRead(path, error, st)
                   : access == FileAccess::ReadWrite ? OpenInPlace(path, O_RDWR, true, error, st)
                                                     : CreateNewFile(path, O_RDWR, made, error, st);
    if (fd < 0) {
        t_lastOpenError = error;
        return false;
    }
    Unit& u = g_units[static_cast<std::size_t>(unit)];
    u.kind = UnitKind::Direct;
    u.path = std::move(made);
    u.fd = fd;
    u.recordLength = recordLength;
    u.writable = access != FileAccess::Read;
    u.madeNew = access == FileAccess::CreateNew;
    u.madeSize = 0;
    u.opening = ++g_openings;
    u.powerEpoch = g_powerEpoch.load();
    CacheIfShared(u, st);
    return true;
}

namespace {

// The pieces of a read-ahead: a mebibyte of whole records, or one record
// when longer.
constexpr std::size_t kAheadBytes = std::size_t{1} << 20;

// Copies the record at offset from the unit's read-ahead piece that holds
// it, reading that piece when it was not read; false when the piece does
// not hold the record whole (the file ends, or a read failed, before its
// end).  Each piece is read once, whatever the order of the records asked
// for.
bool ReadAheadRecord(Unit& u, off_t offset, void* buffer)
{
    const auto length = static_cast<std::size_t>(u.recordLength);
    const auto pieceBytes = static_cast<off_t>(std::max(kAheadBytes / length, std::size_t{1}) * length);
    const off_t number = offset / pieceBytes;
    auto piece = u.ahead.find(number);
    if (piece == u.ahead.end()) {
        ReadPiece read;
        read.bytes.reset(new char[static_cast<std::size_t>(pieceBytes)]);
        read.size = UnitReadUpTo(u, read.bytes.get(), static_cast<std::size_t>(pieceBytes), number * pieceBytes);
        piece = u.ahead.emplace(number, std::move(read)).first;
    }
    const auto at = static_cast<std::size_t>(offset - number * pieceBytes);
    if (at + length > piece->second.size) return false;
    std::memcpy(buffer, piece->second.bytes.get() + at, length);
    return true;
}

}  // namespace

ReadAhead::ReadAhead(int unit) : unit_(unit)
{
    std::lock_guard<std::mutex> lock(g_unitMutex);
    if (Unit* u = OpenUnit(unit); u && u->kind == UnitKind::Direct) {
        ++u->aheadDepth;
        opening_ = u->opening;
    }
}

ReadAhead::~ReadAhead()
{
    std::lock_guard<std::mutex> lock(g_unitMutex);
    Unit* u = OpenUnit(unit_);
    if (!u || u->kind != UnitKind::Direct || u->opening != opening_ || u->aheadDepth == 0) return;
    if (--u->aheadDepth == 0) u->ahead.clear();
}

namespace {

// Drops the read-ahead pieces of a unit that is written.
void DropReadAhead(Unit& u)
{
    u.ahead.clear();
}

}  // namespace

bool ReadDirectRecord(int unit, int recordNumber, void* buffer, std::size_t bufferBytes)
{
    std::lock_guard<std::mutex> lock(g_unitMutex);
    Unit* u = OpenUnit(unit);
    if (!u || u->kind != UnitKind::Direct || recordNumber < 1 || !buffer ||
        bufferBytes != static_cast<std::size_t>(u->recordLength))
        return false;
    off_t offset = static_cast<off_t>(recordNumber - 1) * u->recordLength;
    // A record the piece does not hold whole is read alone, so that its
    // failure is the one a read of it alone meets.
    if (u->aheadDepth > 0 && ReadAheadRecord(*u, offset, buffer)) return true;
    // A record that the file holds only partly is no record: the short read
    // fails and the caller's buffer keeps what it held, never half a record.
    std::vector<char> bytes(static_cast<std::size_t>(u->recordLength));
    if (!UnitReadFully(*u, bytes.data(), bytes.size(), offset)) return false;
    std::memcpy(buffer, bytes.data(), bytes.size());
    return true;
}

namespace {

thread_local TransferRoom* t_transferRoom = nullptr;

}  // namespace

TransferRoom::TransferRoom(std::size_t bytes) : bytes_(new char[std::max<std::size_t>(bytes, 1)]), size_(bytes)
{
    outer_ = t_transferRoom;
    t_transferRoom = this;
}

TransferRoom::~TransferRoom()
{
    t_transferRoom = outer_;
}

char* TransferRoom::Of(std::size_t bytes)
{
    return t_transferRoom != nullptr && t_transferRoom->size_ >= bytes ? t_transferRoom->bytes_.get() : nullptr;
}

namespace {

// A piece of `bytes` for a read or a write: this thread's room when it
// holds them, else `own`, allocated for it.
char* PieceFor(std::size_t bytes, std::unique_ptr<char[]>& own)
{
    if (char* room = TransferRoom::Of(bytes)) return room;
    own.reset(new char[bytes]);
    return own.get();
}

}  // namespace

int ReadDirectRecords(int unit, int firstRecord, int count, void* buffer, std::size_t bufferBytes)
{
    std::lock_guard<std::mutex> lock(g_unitMutex);
    Unit* u = OpenUnit(unit);
    if (!u || u->kind != UnitKind::Direct || firstRecord < 1 || count < 1 || !buffer) return 0;
    const off_t offset = static_cast<off_t>(firstRecord - 1) * u->recordLength;
    const auto length = static_cast<std::size_t>(u->recordLength);
    if (bufferBytes / length < static_cast<std::size_t>(count)) return 0;
    // As for one record: the records the file holds only partly, or that an
    // error cut short, stay as the caller's buffer held them.
    const std::size_t size = length * static_cast<std::size_t>(count);
    std::unique_ptr<char[]> own;
    char* const bytes = PieceFor(size, own);
    const std::size_t whole = UnitReadUpTo(*u, bytes, size, offset) / length;
    std::memcpy(buffer, bytes, whole * length);
    return static_cast<int>(whole);
}

bool WriteDirectRecord(int unit, int recordNumber, const void* buffer, std::size_t bufferBytes)
{
    return WriteDirectRecords(unit, recordNumber, 1, buffer, bufferBytes, nullptr) == 1;
}

bool WriteDirectRecord(int unit, int recordNumber, const void* buffer, std::size_t bufferBytes,
                       const OverwriteCheck& check)
{
    return WriteDirectRecords(unit, recordNumber, 1, buffer, bufferBytes, check) == 1;
}

int WriteDirectRecords(int unit, int firstRecord, int count, const void* buffer, std::size_t bufferBytes)
{
    return WriteDirectRecords(unit, firstRecord, count, buffer, bufferBytes, nullptr);
}

int WriteDirectRecords(int unit, int firstRecord, int count, const void* buffer, std::size_t bufferBytes,
                       const OverwriteCheck& check)
{
    std::lock_guard<std::mutex> lock(g_unitMutex);
    Unit* u = OpenUnit(unit);
    if (!u || u->kind != UnitKind::Direct || !u->writable || firstRecord < 1 || count < 1 || !buffer)
        return 0;
    const auto length = static_cast<std::size_t>(u->recordLength);
    if (bufferBytes != length * static_cast<std::size_t>(count)) return 0;
    const off_t offset = static_cast<off_t>(firstRecord - 1) * u->recordLength;
    u->damagedRecord = 0;
    DropReadAhead(*u);
    // The bytes this write will cover, read in one piece and kept to put
    // the failing record back should the write fail part-way.  Where the
    // read ends short, the file ends: what lies past it is an append.
    // Unreadable, they cannot be protected: nothing is written.
    // A file made new holds nothing past where this unit wrote it.
    std::unique_ptr<char[]> own;
    char* old = nullptr;
    std::size_t covered = 0;
    if (!u->madeNew || offset < u->madeSize) {
        old = PieceFor(bufferBytes, own);
        bool readFailed = false;
        covered = UnitReadUpTo(*u, old, bufferBytes, offset, &readFailed);
        if (readFailed) return 0;
    }
    const char* bytes = static_cast<const char*>(buffer);
    if (check) {
        // Each record place the write goes over, as the file holds it in the
        // very piece read for the put-back (null: the file ends before it).
        for (int k = 0; k < count; ++k) {
            const std::size_t at = static_cast<std::size_t>(k) * length;
            const auto* there = at + length <= covered ? reinterpret_cast<const std::uint8_t*>(old + at) : nullptr;
            if (!check(firstRecord + k, there)) return 0;
        }
    }
    // Where the file ended, for a failure to cut back to: where the bytes
    // it covers end (a write that covers only bytes that were there needs
    // no cut), or, when it covers none, its size (a write past a gap).
    off_t oldSize = offset + static_cast<off_t>(covered);
    if (covered == 0) {
        struct stat st {};
        if (u->madeNew)
            oldSize = std::min(u->madeSize, offset);
        else if (UnitStat(*u, &st) == 0)
            oldSize = std::min(st.st_size, offset);
    }

    u->unsynced = true;
    std::size_t done = 0;
    // Writing beyond the end leaves a hole that reads back as zero bytes.
    if (WriteFully(u->fd, bytes, bufferBytes, offset, &done)) {
        MirrorWrite(*u, bytes, bufferBytes, offset);
        u->madeSize = std::max(u->madeSize, offset + static_cast<off_t>(bufferBytes));
        return count;
    }
    // Where the file ends after a failure is read again from now on.
    u->madeNew = false;
    MirrorWrite(*u, bytes, done, offset);

    // As records written one by one that stop at the first failure: the
    // records the write passed whole stay written; the one it broke off in
    // gets its old bytes back, and the records after it were not reached.
    u->writesOk = false;
    const int writeError = PowerOff() ? EIO : errno;
    KeepWriteError(writeError);
    const std::size_t whole = std::min(done / length, static_cast<std::size_t>(count) - 1);
    const std::size_t at = whole * length;
    const off_t failing = offset + static_cast<off_t>(at);
    const std::size_t oldBytes = covered > at ? std::min(covered - at, length) : 0;
    bool restored = oldBytes == 0 || WriteFully(u->fd, old + at, oldBytes, failing);
    if (restored && oldBytes > 0) MirrorWrite(*u, old + at, oldBytes, failing);
    // Whatever grew past the old end from the failing record on goes (the
    // records written before it stay): the file keeps whole records.
    if (failing + static_cast<off_t>(length) > oldSize && !PowerOff()) {
        const off_t keep = whole == 0 ? oldSize : std::max(oldSize, failing);
        while (Call(::ftruncate, u->fd, keep) != 0) {
            if (errno == EINTR) continue;
            restored = false;
            break;
        }
        if (restored) MirrorCut(*u, keep);
    }
    if (!restored) u->damagedRecord = firstRecord + static_cast<int>(whole);
    errno = writeError;
    return static_cast<int>(whole);
}

int DamagedRecord(int unit)
{
    std::lock_guard<std::mutex> lock(g_unitMutex);
    Unit* u = OpenUnit(unit);
    return u && u->kind == UnitKind::Direct ? u->damagedRecord : 0;
}

bool SyncUnit(int unit)
{
    bool wrote = false;
    bool synced = true;
    {
        std::lock_guard<std::mutex> lock(g_unitMutex);
        Unit* u = OpenUnit(unit);
        if (!u) return true;
        wrote = u->kind == UnitKind::Direct && u->unsynced;
        synced = SyncLocked(*u);
    }
    if (wrote && synced) {
        std::function<void()> action;
        {
            std::lock_guard<std::mutex> lock(g_faultMutex);
            action.swap(g_afterSync);
        }
        if (action) action();
    }
    return synced;
}

int DirectRecordCount(int unit)
{
    std::lock_guard<std::mutex> lock(g_unitMutex);
    Unit* u = OpenUnit(unit);
    if (!u || u->kind != UnitKind::Direct) return 0;
    struct stat st {};
    if (UnitStat(*u, &st) != 0) return 0;
    return static_cast<int>(st.st_size / u->recordLength);
}

namespace {

// A look at the path: the file there, or under the share seam what the
// unit's client cached of it at its open (the same file, as a client that
// numbers files by their path shows a file renamed over it).
int PathStat(Unit& u, struct stat* named)
{
    if (!u.shared) return Call(::stat, u.path.c_str(), named);
    return UnitStat(u, named);
}

// The file at the unit's path against the one open: Deleted, Replaced or
// None; sizeNow the size of the one at the path (-1 when none).
FileChange PathChange(Unit& u, std::int64_t* sizeNow)
{
    if (sizeNow) *sizeNow = -1;
    struct stat named {};
    if (PathStat(u, &named) != 0) {
        // A folder that may no longer be read says nothing of the file.
        return errno == ENOENT || errno == ENOTDIR ? FileChange::Deleted : FileChange::None;
    }
    if (sizeNow) *sizeNow = S_ISREG(named.st_mode) ? static_cast<std::int64_t>(named.st_size) : -1;
    if (named.st_dev != u.device || named.st_ino != u.inode) return FileChange::Replaced;
    return FileChange::None;
}

}  // namespace

FileChange UnitFileChange(int unit, std::int64_t* sizeNow)
{
    std::lock_guard<std::mutex> lock(g_unitMutex);
    if (sizeNow) *sizeNow = -1;
    Unit* u = OpenUnit(unit);
    if (!u || u->kind != UnitKind::Direct) return FileChange::None;
    return PathChange(*u, sizeNow);
}

FileChange RefreshUnit(int unit, bool takeReplacement, std::int64_t* sizeNow)
{
    std::lock_guard<std::mutex> lock(g_unitMutex);
    if (sizeNow) *sizeNow = -1;
    Unit* u = OpenUnit(unit);
    if (!u || u->kind != UnitKind::Direct) return FileChange::None;
    if (PowerOff()) return FileChange::None;
    // A link another user put in the file's place is never taken; nor is
    // anything that is not a file.
    int error = 0;
    struct stat now {};
    const int fresh = u->writable ? OpenInPlace(u->path, O_RDWR, false, error, now) : OpenToRead(u->path, error, now);
    if (fresh < 0) {
        if (error == kOtherUsersLink) return FileChange::Replaced;
        return error == ENOENT || error == ENOTDIR || error == EISDIR || error == kNotARegularFile ? FileChange::Deleted
                                                                                                 : FileChange::None;
    }
    if (sizeNow) *sizeNow = static_cast<std::int64_t>(now.st_size);
    // Under the share seam the client numbers files by their path: a file
    // renamed over the open one looks the same.
    const bool other = !u->shared && (now.st_dev != u->device || now.st_ino != u->inode);
    if (other && !takeReplacement) {
        Call(::close, fresh);
        return FileChange::Replaced;
    }
    // A unit that wrote since its last sync keeps its descriptor, through
    // which the sync will go: the command that wrote took a fresh one before
    // its first write.
    if (!other && u->unsynced) {
        Call(::close, fresh);
        if (sizeNow && u->shared) *sizeNow = static_cast<std::int64_t>(u->sharedBytes.size());
        return FileChange::None;
    }
    Call(::close, u->fd);
    u->fd = fresh;
    DropReadAhead(*u);
    CacheIfShared(*u, now);
    return FileChange::None;
}

bool OpenTextFile(int unit, const std::string& path, TextAccess access)
{
    t_lastOpenError = 0;
    if (path.empty()) return false;
    std::lock_guard<std::mutex> lock(g_unitMutex);
    if (!ValidUnit(unit) || OpenUnit(unit)) return false;
    if (PowerOff() && access != TextAccess::Read) {
        t_lastOpenError = EIO;
        return false;
    }
    if (const int refused = RefusedOpen(path)) {
        t_lastOpenError = refused;
        return false;
    }
    int error = 0;
    std::string made = path;
    struct stat st {};
    int fd = -1;
    switch (access) {
    case TextAccess::Read: fd = OpenToRead(path, error, st); break;
    case TextAccess::Write: fd = OpenInPlace(path, O_WRONLY, true, error, st); break;
    case TextAccess::Append: fd = OpenInPlace(path, O_WRONLY | O_APPEND, true, error, st); break;
    case TextAccess::CreateNew: fd = CreateNewFile(path, O_WRONLY, made, error, st); break;
    }
    // A file written afresh in place is emptied once it is known to be a
    // regular file.
    if (fd >= 0 && access == TextAccess::Write && st.st_size != 0 && Call(::ftruncate, fd, 0) != 0) {
        error = errno;
        Call(::close, fd);
        fd = -1;
    }
    std::FILE* f = fd < 0 ? nullptr : ::fdopen(fd, access == TextAccess::Read ? "rb" : access == TextAccess::Append ? "ab" : "wb");
    if (!f) {
        if (fd >= 0) {
            error = errno;
            Call(::close, fd);
        }
        t_lastOpenError = error;
        return false;
    }
    Unit& u = g_units[static_cast<std::size_t>(unit)];
    u.kind = UnitKind::Text;
    u.path = std::move(made);
    u.file = f;
    u.textWrite = access != TextAccess::Read;
    u.writesOk = true;
    u.powerEpoch = g_powerEpoch.load();
    return true;
}

bool ReadTextLine(int unit, std::string& line)
{
    std::lock_guard<std::mutex> lock(g_unitMutex);
    Unit* u = OpenUnit(unit);
    if (!u || u->kind != UnitKind::Text || u->textWrite) return false;
    line.clear();
    int c = getc_unlocked(u->file);
    if (c == EOF) return false;
    while (c != EOF && c != '\n') {
        line.push_back(static_cast<char>(c));
        c = getc_unlocked(u->file);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

bool WriteTextLine(int unit, std::string_view line)
{
    std::lock_guard<std::mutex> lock(g_unitMutex);
    Unit* u = OpenUnit(unit);
    if (!u || u->kind != UnitKind::Text || !u->textWrite) return false;
    if (PowerOff()) {
        u->writesOk = false;
        KeepWriteError(EIO);
        return false;
    }
    bool ok = std::fwrite(line.data(), 1, line.size(), u->file) == line.size() &&
              std::fwrite("\r\n", 1, 2, u->file) == 2;
    if (!ok) {
        u->writesOk = false;
        KeepWriteError(errno);
    }
    return ok;
}

bool WriteTextPiece(int unit, std::string_view text)
{
    std::lock_guard<std::mutex> lock(g_unitMutex);
    Unit* u = OpenUnit(unit);
    if (!u || u->kind != UnitKind::Text || !u->textWrite) return false;
    if (PowerOff()) {
        u->writesOk = false;
        KeepWriteError(EIO);
        return false;
    }
    const bool ok = std::fwrite(text.data(), 1, text.size(), u->file) == text.size();
    if (!ok) {
        u->writesOk = false;
        KeepWriteError(errno);
    }
    return ok;
}

bool UnitWritesOk(int unit)
{
    std::lock_guard<std::mutex> lock(g_unitMutex);
    Unit* u = OpenUnit(unit);
    return u && u->writesOk;
}

bool CloseUnit(int unit)
{
    std::lock_guard<std::mutex> lock(g_unitMutex);
    Unit* u = OpenUnit(unit);
    if (!u) return true;
    return CloseUnitLocked(*u);
}

std::string UnitPath(int unit)
{
    std::lock_guard<std::mutex> lock(g_unitMutex);
    Unit* u = OpenUnit(unit);
    return u ? u->path : std::string();
}

void CloseAllUnits()
{
    std::lock_guard<std::mutex> lock(g_unitMutex);
    for (Unit& u : g_units)
        if (u.kind != UnitKind::None) CloseUnitLocked(u);
}

bool FileExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && Call(::stat, path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool FolderExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && Call(::stat, path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeFolder(const std::string& path)
{
    if (path.empty()) return false;
    if (PowerOff()) return FolderExists(path);
    if (Call(::mkdir, path.c_str(), 0777) == 0) return true;
    return FolderExists(path);
}

int PathError(const std::string& path)
{
    if (path.empty()) return ENOENT;
    struct stat st {};
    if (Call(::stat, path.c_str(), &st) != 0) return errno;
    return S_ISDIR(st.st_mode) ? EISDIR : 0;
}

std::int64_t FileSize(const std::string& path)
{
    if (UnderSharedFolder(path)) {
        std::lock_guard<std::mutex> lock(g_faultMutex);
        const auto cached = g_sharedSizes.find(path);
        if (cached != g_sharedSizes.end()) return cached->second;
    }
    struct stat st {};
    if (path.empty() || Call(::stat, path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

bool DeleteFile(const std::string& path)
{
    ForgetSharedSize(path);
    if (!FileExists(path) || PowerOff()) return false;
    return Call(::unlink, path.c_str()) == 0;
}

bool TruncateFile(const std::string& path, std::int64_t size)
{
    t_lastWriteError = 0;
    if (path.empty() || size < 0) return WriteFailed(EINVAL);
    if (PowerOff()) return WriteFailed(EIO);
    ForgetSharedSize(path);
    int error = 0;
    struct stat st {};
    const int fd = OpenInPlace(path, O_WRONLY, false, error, st);
    if (fd < 0) return WriteFailed(error);
    while (Call(::ftruncate, fd, static_cast<off_t>(size)) != 0) {
        if (errno == EINTR) continue;
        error = errno;
        break;
    }
    if (error == 0 && !SyncAllowed()) error = EIO;
    if (error == 0 && Call(::fsync, fd) != 0) error = errno;
    if (Call(::close, fd) != 0 && error == 0) error = errno;
    return error == 0 || WriteFailed(error);
}

bool CopyFile(const std::string& from, const std::string& to)
{
    std::string bytes;
    t_lastWriteError = 0;
    if (!ReadWholeFile(from, bytes)) return WriteFailed(t_lastOpenError);
    return WriteFileAtomically(to, bytes);
}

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

namespace {

// The name under which ReplaceFile keeps the new bytes of target while it
// writes them into target in place: it says which file they are for, and
// which file stood under that name (its inode number), so that a write cut
// short is finished only over that same file.
constexpr const char* kPutPrefix = ".~put";

std::string PutName(const std::string& target, ino_t inode)
{
    const std::size_t slash = target.find_last_of('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    return FolderOf(target) + "/" + kPutPrefix + std::to_string(inode) + "." + name;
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

// Puts the folder's entries on the disk; a folder that cannot be synced is
// no failure of the write.
void SyncFolder(const std::string& folder)
{
    const int dfd = Call(::open, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        (void)Call(::fsync, dfd);
        Call(::close, dfd);
    }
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

// CopyInPlace from the file named put: 0 or the reason.
int CopyPutInPlace(const std::string& put, int to, bool& touched)
{
    touched = false;
    int error = 0;
    struct stat st {};
    const int from = OpenToRead(put, error, st);
    if (from < 0) return error;
    error = CopyInPlace(from, to, touched);
    Call(::close, from);
    return error;
}

}  // namespace

int ReplaceFile(const std::string& temporary, const std::string& target)
{
    const int renamed = RenameFile(temporary, target);
    if (renamed != kRenameAccessDenied || PowerOff()) return renamed;
    const int refused = t_lastWriteError;
    struct stat old {};
    if ((refused != EPERM && refused != EACCES) || !StickyKeeps(target, old)) return renamed;
    // Another user's file in a sticky folder: its bytes are replaced in
    // place where this user may write it.  Never through a link, and never
    // into a FIFO or a device.
    if (!S_ISREG(old.st_mode)) {
        KeepWriteError(S_ISLNK(old.st_mode) ? kOtherUsersLink : kNotARegularFile);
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
    // The new bytes, whole and on the disk, are first named for target, and
    // that name put on the disk: from then on nothing is lost if the write
    // below is cut short.
    const std::string put = PutName(target, st.st_ino);
    if (Call(::rename, temporary.c_str(), put.c_str()) != 0) {
        error = errno;
        Call(::close, to);
        KeepWriteError(error);
        return kRenameAccessDenied;
    }
    SyncFolder(FolderOf(target));
    bool touched = false;
    error = CopyPutInPlace(put, to, touched);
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

namespace {

int UnitDescriptor(const Unit& u)
{
    return u.kind == UnitKind::Direct ? u.fd : u.file ? ::fileno(u.file) : -1;
}

}  // namespace

void TakeModeAndGroup(const std::string& target, int unit)
{
    std::lock_guard<std::mutex> lock(g_unitMutex);
    if (const Unit* u = OpenUnit(unit)) TakeModeAndGroupOn(target, UnitDescriptor(*u));
}

bool CloseAndReplace(int unit, const std::string& target)
{
    std::string temporary;
    {
        std::lock_guard<std::mutex> lock(g_unitMutex);
        Unit* u = OpenUnit(unit);
        if (!u) return WriteFailed(EBADF);
        TakeModeAndGroupOn(target, UnitDescriptor(*u));
        temporary.swap(u->path);
        if (!CloseUnitLocked(*u)) {
            if (!PowerOff()) Call(::unlink, temporary.c_str());
            return false;
        }
    }
    if (ReplaceFile(temporary, target) == kRenameOk) return true;
    if (!PowerOff()) Call(::unlink, temporary.c_str());
    return false;
}

void CloseAndRemove(int unit)
{
    std::lock_guard<std::mutex> lock(g_unitMutex);
    Unit* u = OpenUnit(unit);
    if (!u) return;
    if (!PowerOff()) Call(::unlink, u->path.c_str());
    CloseUnitLocked(*u);
}

int LastOpenError()
{
    return t_lastOpenError;
}

int LastWriteError()
{
    return t_lastWriteError;
}

namespace {

// The reasons a user meets when a file cannot be opened or written, in the
// words of the system's own messages.
struct SystemErrorWords {
    int error;
    const char* russian;
    const char* english;
};

const SystemErrorWords kSystemErrorWords[] = {
    {EACCES, "Отказано в доступе", "Permission denied"},
    {EPERM, "Операция не позволена", "Operation not permitted"},
    {ENOENT, "Нет такого файла или папки", "No such file or directory"},
    {ENOTDIR, "Это не папка", "Not a directory"},
    {EISDIR, "Это папка", "Is a directory"},
    {EROFS, "Файловая система доступна только для чтения", "Read-only file system"},
    {ENOSPC, "На устройстве не осталось свободного места", "No space left on device"},
    {EDQUOT, "Превышена дисковая квота", "Disk quota exceeded"},
    {EIO, "Ошибка ввода-вывода", "Input/output error"},
    {EEXIST, "Файл существует", "File exists"},
    {ENAMETOOLONG, "Слишком длинное имя файла", "File name too long"},
    {ELOOP, "Слишком много уровней символических ссылок", "Too many levels of symbolic links"},
    {EMFILE, "Слишком много открытых файлов", "Too many open files"},
    {ENFILE, "Слишком много открытых файлов в системе", "Too many open files in system"},
    {ETXTBSY, "Текстовый файл занят", "Text file busy"},
    {EBUSY, "Устройство или ресурс занято", "Device or resource busy"},
    {EFBIG, "Файл слишком велик", "File too large"},
    {EXDEV, "Неверная ссылка между устройствами", "Invalid cross-device link"},
    {ENXIO, "Нет такого устройства или адреса", "No such device or address"},
    {ENODEV, "Нет такого устройства", "No such device"},
    {EINVAL, "Недопустимый аргумент", "Invalid argument"},
    {ENOMEM, "Невозможно выделить память", "Cannot allocate memory"},
    {ESTALE, "Устаревший дескриптор файла", "Stale file handle"},
    // The program's own reasons.
    {kNotARegularFile, "Под этим именем не файл, а канал (FIFO), устройство или сокет",
     "Not a file but a pipe (FIFO), a device or a socket stands under this name"},
    {kOtherUsersLink, "Под этим именем символическая ссылка другого пользователя: через неё программа не пишет",
     "A symbolic link of another user stands under this name: the program does not write through it"},
    {kStickyFolder,
     "Файл принадлежит другому пользователю, и бит sticky папки позволяет заменить его только владельцу; "
     "писать в него этому пользователю тоже нельзя",
     "The file belongs to another user, and the folder's sticky bit lets only its owner replace it; this user "
     "may not write into it either"},
};

}  // namespace

std::string SystemErrorText(int error, int language)
{
    const bool russian = language == 1;
    for (const SystemErrorWords& w : kSystemErrorWords)
        if (w.error == error) return russian ? w.russian : w.english;
    return (russian ? "Системная ошибка " : "System error ") + std::to_string(error);
}

std::string FileOwnerName(const std::string& path)
{
    struct stat st {};
    if (path.empty() || Call(::lstat, path.c_str(), &st) != 0) return std::string();
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(st.st_uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
        return found->pw_name;
    return std::to_string(st.st_uid);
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

std::string CurrentFolder()
{
    std::error_code ec;
    auto p = std::filesystem::current_path(ec);
    return ec ? std::string(".") : p.string();
}

std::string FullPath(const std::string& name)
{
    std::filesystem::path p(name);
    if (p.is_relative()) p = std::filesystem::path(CurrentFolder()) / p;
    std::string out = p.lexically_normal().string();
    // "folder/." normalises to "folder/"; keep a folder without its slash
    // unless it is the root.
    if (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

std::vector<FolderEntry> ListFolder(const std::string& folder, const std::string& pattern)
{
    std::vector<FolderEntry> entries;
    std::string dirPath = folder.empty() ? std::string(".") : folder;
    DIR* dir = Call(::opendir, dirPath.c_str());
    if (!dir) return entries;
    while (dirent* e = Call(::readdir, dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (!WildcardMatch(pattern, name)) continue;
        std::string full = dirPath;
        if (full.back() != '/') full += '/';
        full += name;
        struct stat st {};
        if (Call(::stat, full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        entries.push_back(FolderEntry{name, st.st_mtime});
    }
    Call(::closedir, dir);
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return entries;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, WriteCount count)
{
    t_lastWriteError = 0;
    if (path.empty()) return WriteFailed(ENOENT);
    if (FolderExists(path)) return WriteFailed(EISDIR);
    if (PowerOff()) return WriteFailed(EIO);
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

namespace {

// A put of ReplaceFile that a crash or a power failure cut short, found
// under its name in folder: written into its file now, or dropped where
// another file has taken that file's name since.  Only this user's own.
void FinishInterruptedPut(const std::string& folder, const std::string& name)
{
    const std::string rest = name.substr(std::string_view(kPutPrefix).size());
    const std::size_t dot = rest.find('.');
    if (dot == 0 || dot == std::string::npos || dot + 1 == rest.size() ||
        rest.find_first_not_of("0123456789") != dot)
        return;
    const std::string put = folder + "/" + name;
    const std::string target = folder + "/" + rest.substr(dot + 1);
    struct stat mine {};
    if (Call(::lstat, put.c_str(), &mine) != 0 || !S_ISREG(mine.st_mode) || mine.st_uid != ::geteuid()) return;
    struct stat there {};
    if (Call(::lstat, target.c_str(), &there) != 0) {
        // The file is gone: the new bytes take its name.
        if (errno == ENOENT) Call(::rename, put.c_str(), target.c_str());
        return;
    }
    if (!S_ISREG(there.st_mode) || std::to_string(there.st_ino) != rest.substr(0, dot)) {
        Call(::unlink, put.c_str());
        return;
    }
    int error = 0;
    struct stat st {};
    const int to = OpenInPlace(target, O_WRONLY, false, error, st);
    if (to < 0) return;
    bool touched = false;
    if (st.st_ino == there.st_ino) error = CopyPutInPlace(put, to, touched);
    if (Call(::close, to) == 0 && st.st_ino == there.st_ino && error == 0) Call(::unlink, put.c_str());
}

}  // namespace

int RemoveLeftoverTemporaries(const std::string& folder)
{
    std::string path = folder.empty() ? std::string(".") : folder;
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    if (PowerOff()) return 0;
    for (const FolderEntry& e : ListFolder(path, std::string(kPutPrefix) + "*"))
        if (e.name.rfind(kPutPrefix, 0) == 0) FinishInterruptedPut(path, e.name);
    int removed = 0;
    for (const FolderEntry& e : ListFolder(path, std::string(kTemporaryPrefix) + "*")) {
        // The pattern ignores letter case; the writer's names do not vary.
        if (e.name.rfind(kTemporaryPrefix, 0) != 0) continue;
        if (DeleteFile(path + "/" + e.name)) ++removed;
    }
    return removed;
}

void InjectWriteFault(const WriteFault& fault)
{
    std::lock_guard<std::mutex> lock(g_faultMutex);
    g_fault = fault;
    g_writesSeen = 0;
    g_notesSeen = 0;
    g_syncsSeen = 0;
    g_killSyncsSeen = 0;
    g_diskFull = false;
    g_powerOff = false;
}

std::int64_t FileCalls()
{
    return g_fileCalls.load(std::memory_order_relaxed);
}

std::int64_t CountedWrites()
{
    std::lock_guard<std::mutex> lock(g_faultMutex);
    return g_writesSeen;
}

bool PowerFailed()
{
    return PowerOff();
}

void ClearWriteFault()
{
    InjectWriteFault(WriteFault{});
    std::lock_guard<std::mutex> lock(g_faultMutex);
    g_afterSync = nullptr;
    g_sharedFolder.clear();
    g_sharedSizes.clear();
}

void CacheLikeAShare(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(g_faultMutex);
    g_sharedFolder = folder;
}

void AfterNextSync(std::function<void()> action)
{
    std::lock_guard<std::mutex> lock(g_faultMutex);
    g_afterSync = std::move(action);
}

void RefuseOpens(const std::string& path, int error)
{
    std::lock_guard<std::mutex> lock(g_faultMutex);
    g_refusedOpens.emplace_back(path, error);
}

void ClearOpenRefusals()
{
    std::lock_guard<std::mutex> lock(g_faultMutex);
    g_refusedOpens.clear();
}

bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    t_lastOpenError = 0;
    if (!FileExists(path)) {
        const int reason = PathError(path);
        t_lastOpenError = reason != 0 ? reason : ENOENT;
        return false;
    }
    if (const int refused = RefusedOpen(path)) {
        t_lastOpenError = refused;
        return false;
    }
    int error = 0;
    struct stat st {};
    const int fd = OpenToRead(path, error, st);
    if (fd < 0) {
        t_lastOpenError = error != 0 ? error : EIO;
        return false;
    }
    // Read in pieces as large as the file, so that its size, not its
    // length in records or lines, sets the number of reads.
    const std::size_t expected = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
    std::string read(std::max<std::size_t>(expected + 1, 1 << 16), '\0');
    std::size_t total = 0;
    bool failed = false;
    for (;;) {
        if (total == read.size()) read.resize(read.size() * 2);
        const ssize_t got = Call(::read, fd, read.data() + total, read.size() - total);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) failed = true;
        if (got <= 0) break;
        total += static_cast<std::size_t>(got);
    }
    Call(::close, fd);
    if (failed) {
        t_lastOpenError = EIO;
        return false;
    }
    read.resize(total);
    bytes = std::move(read);
    return true;
}

}  // namespace platform
