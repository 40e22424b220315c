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
#include <sys/stat.h>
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
}

void MirrorCut(Unit& u, off_t size)
{
    if (u.shared) u.sharedBytes.resize(static_cast<std::size_t>(size), '\0');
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
    int flags = O_CLOEXEC;
    switch (access) {
    case FileAccess::Read: flags |= O_RDONLY; break;
    case FileAccess::ReadWrite: flags |= O_RDWR | O_CREAT; break;
    case FileAccess::Replace: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    }
    int fd = Call(::open, path.c_str(), flags, 0666);
    if (fd < 0) {
        t_lastOpenError = errno;
        return false;
    }
    struct stat st {};
    if (Call(::fstat, fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        t_lastOpenError = S_ISDIR(st.st_mode) ? EISDIR : errno;
        Call(::close, fd);
        return false;
    }
    Unit& u = g_units[static_cast<std::size_t>(unit)];
    u.kind = UnitKind::Direct;
    u.path = path;
    u.fd = fd;
    u.recordLength = recordLength;
    u.writable = access != FileAccess::Read;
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
    const std::unique_ptr<char[]> bytes(new char[size]);
    const std::size_t whole = UnitReadUpTo(*u, bytes.get(), size, offset) / length;
    std::memcpy(buffer, bytes.get(), whole * length);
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
    std::vector<char> old(bufferBytes);
    bool readFailed = false;
    const std::size_t covered = UnitReadUpTo(*u, old.data(), bufferBytes, offset, &readFailed);
    if (readFailed) return 0;
    const char* bytes = static_cast<const char*>(buffer);
    if (check) {
        // Each record place the write goes over, as the file holds it in the
        // very piece read for the put-back (null: the file ends before it).
        for (int k = 0; k < count; ++k) {
            const std::size_t at = static_cast<std::size_t>(k) * length;
            const auto* there = at + length <= covered ? reinterpret_cast<const std::uint8_t*>(old.data() + at) : nullptr;
            if (!check(firstRecord + k, there)) return 0;
        }
    }
    // Where the file ended, for a failure to cut back to: where the bytes
    // it covers end (a write that covers only bytes that were there needs
    // no cut), or, when it covers none, its size (a write past a gap).
    off_t oldSize = offset + static_cast<off_t>(covered);
    if (covered == 0) {
        struct stat st {};
        if (UnitStat(*u, &st) == 0) oldSize = std::min(st.st_size, offset);
    }

    u->unsynced = true;
    std::size_t done = 0;
    // Writing beyond the end leaves a hole that reads back as zero bytes.
    if (WriteFully(u->fd, bytes, bufferBytes, offset, &done)) {
        MirrorWrite(*u, bytes, bufferBytes, offset);
        return count;
    }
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
    bool restored = oldBytes == 0 || WriteFully(u->fd, old.data() + at, oldBytes, failing);
    if (restored) MirrorWrite(*u, old.data() + at, oldBytes, failing);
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
    const int fresh = Call(::open, u->path.c_str(), (u->writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fresh < 0) return errno == ENOENT || errno == ENOTDIR ? FileChange::Deleted : FileChange::None;
    struct stat now {};
    if (Call(::fstat, fresh, &now) != 0 || !S_ISREG(now.st_mode)) {
        Call(::close, fresh);
        return S_ISREG(now.st_mode) ? FileChange::None : FileChange::Deleted;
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
    if (FolderExists(path)) {
        t_lastOpenError = EISDIR;
        return false;
    }
    if (PowerOff() && access != TextAccess::Read) {
        t_lastOpenError = EIO;
        return false;
    }
    if (const int refused = RefusedOpen(path)) {
        t_lastOpenError = refused;
        return false;
    }
    const char* mode = access == TextAccess::Read ? "rb" : access == TextAccess::Write ? "wb" : "ab";
    std::FILE* f = Call(std::fopen, path.c_str(), mode);
    if (!f) {
        t_lastOpenError = errno;
        return false;
    }
    Unit& u = g_units[static_cast<std::size_t>(unit)];
    u.kind = UnitKind::Text;
    u.path = path;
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
    struct stat st {};
    if (path.empty() || Call(::stat, path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

bool DeleteFile(const std::string& path)
{
    if (!FileExists(path) || PowerOff()) return false;
    return Call(::unlink, path.c_str()) == 0;
}

bool TruncateFile(const std::string& path, std::int64_t size)
{
    t_lastWriteError = 0;
    if (path.empty() || size < 0) return WriteFailed(EINVAL);
    if (PowerOff()) return WriteFailed(EIO);
    const int fd = Call(::open, path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return WriteFailed(errno);
    int error = 0;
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

void TakeModeAndGroup(const std::string& target, const std::string& temporary)
{
    if (PowerOff() || target.empty() || temporary.empty()) return;
    struct stat old {};
    if (Call(::stat, target.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return;
    // The group first: a change of group may clear the set-group-ID bit,
    // which the mode then puts back where it is allowed.
    (void)Call(::chown, temporary.c_str(), static_cast<uid_t>(-1), old.st_gid);
    (void)Call(::chmod, temporary.c_str(), old.st_mode & 07777);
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
};

}  // namespace

std::string SystemErrorText(int error, int language)
{
    const bool russian = language == 1;
    for (const SystemErrorWords& w : kSystemErrorWords)
        if (w.error == error) return russian ? w.russian : w.english;
    return (russian ? "Системная ошибка " : "System error ") + std::to_string(error);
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
    static std::atomic<unsigned> counter{0};
    const std::string folder = FolderOf(path);
    int fd = -1;
    std::string temp;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // A short name of its own, so that a target whose name is near the
        // length limit can still be replaced.  Made as a string, not through
        // a stream, which would swallow a refused allocation and go on with
        // a name cut short.
        temp = folder + "/" + kTemporaryPrefix + std::to_string(::getpid()) + '_' +
               std::to_string(counter.fetch_add(1));
        // O_EXCL: never write into a file somebody else is using; the mode
        // passes through the umask as for any newly created file.
        fd = Call(::open, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return WriteFailed(errno);
    }
    if (fd < 0) return WriteFailed(EEXIST);
    int error = 0;
    if (!WriteAll(fd, bytes.data(), bytes.size(), count)) error = errno;
    // The replacement keeps the old file's group and permissions.
    if (error == 0) TakeModeAndGroup(path, temp);
    if (error == 0 && !SyncAllowed(count)) error = EIO;
    if (error == 0 && Call(::fsync, fd) != 0) error = errno;
    if (Call(::close, fd) != 0 && error == 0) error = errno;
    if (error == 0 && Call(::rename, temp.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        if (!PowerOff()) Call(::unlink, temp.c_str());
        return WriteFailed(error);
    }
    // Make the rename itself durable; a folder that cannot be synced is no
    // failure of the write.
    int dfd = Call(::open, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        (void)Call(::fsync, dfd);
        Call(::close, dfd);
    }
    return true;
}

int RemoveLeftoverTemporaries(const std::string& folder)
{
    int removed = 0;
    for (const FolderEntry& e : ListFolder(folder, std::string(kTemporaryPrefix) + "*")) {
        // The pattern ignores letter case; the writer's names do not vary.
        if (e.name.rfind(kTemporaryPrefix, 0) != 0) continue;
        std::string path = folder.empty() ? std::string(".") : folder;
        if (path.back() != '/') path += '/';
        if (DeleteFile(path + e.name)) ++removed;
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
    const int fd = Call(::open, path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        t_lastOpenError = errno != 0 ? errno : EIO;
        return false;
    }
    // Read in pieces as large as the file, so that its size, not its
    // length in records or lines, sets the number of reads.
    struct stat st {};
    const std::size_t expected = Call(::fstat, fd, &st) == 0 && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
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
