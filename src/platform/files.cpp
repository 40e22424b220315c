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

#include "platform/files_internal.h"
#include "platform/text.h"

namespace platform {

using namespace fileio;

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
    // The folder a file made new was made in, by its descriptor (owned:
    // closed with the unit): the file takes its target's place there.
    bool inFolder = false;
    int folderFd = AT_FDCWD;
    bool folderOwned = false;
    bool folderListed = false;
};

std::mutex g_unitMutex;
std::array<Unit, kTableSize> g_units;
// The openings of direct-access files so far (Unit::opening).
std::atomic<std::uint64_t> g_openings{0};

bool ValidUnit(int unit) { return unit >= 1 && unit < kTableSize; }

Unit* OpenUnit(int unit)
{
    if (!ValidUnit(unit)) return nullptr;
    Unit& u = g_units[static_cast<std::size_t>(unit)];
    return u.kind == UnitKind::None ? nullptr : &u;
}

}  // namespace

// ---------------------------------------------------------------------------
// Raw reads and writes, and the reasons of the last failures.

// Reads up to n bytes at offset; the bytes read before the end of the file
// or an error (failed, when given, tells which).
std::size_t fileio::ReadUpTo(int fd, char* buffer, std::size_t n, off_t offset, bool* failed)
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
namespace {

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
}  // namespace

bool fileio::PwriteRaw(int fd, const char* buffer, std::size_t n, off_t offset, std::size_t* done)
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

namespace {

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

}  // namespace

// Writes n bytes at offset; false when the disk took fewer.  done: how many
// bytes, from the first on, reached the file.
bool fileio::WriteFully(int fd, const char* buffer, std::size_t n, off_t offset, std::size_t* done)
{
    const std::size_t allowed = BytesAllowed(n);
    if (allowed == n) return PwriteRaw(fd, buffer, n, offset, done);
    (void)PwriteRaw(fd, buffer, allowed, offset, done);
    errno = ENOSPC;
    return false;
}

bool fileio::WriteAll(int fd, const char* buffer, std::size_t n, WriteCount count)
{
    const std::size_t allowed = BytesAllowed(n, count);
    if (allowed == n) return WriteRaw(fd, buffer, n);
    (void)WriteRaw(fd, buffer, allowed);
    errno = ENOSPC;
    return false;
}

thread_local int fileio::t_lastOpenError = 0;
thread_local int fileio::t_lastWriteError = 0;

// A write, sync or close of a unit failed: its reason kept for
// LastWriteError (EIO when the call gave none).
void fileio::KeepWriteError(int error)
{
    t_lastWriteError = error != 0 ? error : EIO;
}

// fsync of a direct-access unit written since its last sync.

namespace {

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
    const bool lost = PowerOff() || u.powerEpoch != PowerEpoch();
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
    if (u.folderOwned && u.folderFd >= 0) Call(::close, u.folderFd);
    u = Unit{};
    return ok;
}

}  // namespace

std::string fileio::FolderOf(const std::string& path)
{
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string fileio::NameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {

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
}  // namespace

// power is off).
bool fileio::WriteFailed(int error)
{
    t_lastWriteError = error != 0 ? error : EIO;
    return false;
}

// ---------------------------------------------------------------------------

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
    Folder folder;
    const int fd = access == FileAccess::Read        ? OpenToRead(path, error, st)
                   : access == FileAccess::ReadWrite ? OpenInPlace(path, O_RDWR, true, error, st)
                                                     : CreateNewFile(path, O_RDWR, made, error, st, &folder);
    if (fd < 0) {
        t_lastOpenError = error;
        return false;
    }
    Unit& u = g_units[static_cast<std::size_t>(unit)];
    u.inFolder = access == FileAccess::CreateNew;
    u.folderFd = folder.fd;
    u.folderOwned = folder.owned;
    u.folderListed = folder.listed;
    folder.owned = false;
    u.kind = UnitKind::Direct;
    u.path = std::move(made);
    u.fd = fd;
    u.recordLength = recordLength;
    u.writable = access != FileAccess::Read;
    u.madeNew = access == FileAccess::CreateNew;
    u.madeSize = 0;
    u.opening = ++g_openings;
    u.powerEpoch = PowerEpoch();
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
        if (const std::function<void()> action = TakeAfterSync()) action();
    }
    return synced;
}

std::int64_t AskUnitSizeAfresh(int unit)
{
    std::lock_guard<std::mutex> lock(g_unitMutex);
    Unit* u = OpenUnit(unit);
    if (!u || u->kind != UnitKind::Direct) return -1;
    struct statx st {};
    if (Call(::statx, u->fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE, &st) != 0 ||
        (st.stx_mask & STATX_SIZE) == 0)
        return -1;
    return static_cast<std::int64_t>(st.stx_size);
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
int PathStat(Unit& u, struct stat* named, bool& folderGone)
{
    folderGone = false;
    if (u.shared) return UnitStat(u, named);
    Place place;
    if (const int error = Reach(u.path, place)) {
        folderGone = error == ENOENT || error == ENOTDIR;
        errno = error;
        return -1;
    }
    return Call(::fstatat, place.folder.fd, place.name, named, 0);
}

// Whether the folder of the file at path is gone: nothing, or no folder,
// stands under its name (the file's own absence says nothing of it).
bool FolderGoneOf(const std::string& path)
{
    Place place;
    const int error = Reach(path, place);
    return error == ENOENT || error == ENOTDIR;
}

// The file at the unit's path against the one open: Deleted, FolderGone,
// Replaced or None; sizeNow the size of the one at the path (-1 when none).
FileChange PathChange(Unit& u, std::int64_t* sizeNow)
{
    if (sizeNow) *sizeNow = -1;
    struct stat named {};
    bool folderGone = false;
    if (PathStat(u, &named, folderGone) != 0) {
        if (folderGone) return FileChange::FolderGone;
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
        if (error == kOtherUsersLink || error == kHardLinked || error == kUnfinishedPut) return FileChange::Replaced;
        if ((error == ENOENT || error == ENOTDIR) && FolderGoneOf(u->path)) return FileChange::FolderGone;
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
    u.powerEpoch = PowerEpoch();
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

namespace {

// What stands at path, the path reached by the rule and the last name's
// link followed as the system follows it (a look, which reads nothing):
// 0, or the reason.
int LookAt(const std::string& path, struct stat& st)
{
    if (path.empty()) return ENOENT;
    Place place;
    if (const int error = Reach(path, place)) return error;
    return Call(::fstatat, place.folder.fd, place.name, &st, 0) == 0 ? 0 : errno;
}

}  // namespace

bool FileExists(const std::string& path)
{
    struct stat st {};
    return LookAt(path, st) == 0 && !S_ISDIR(st.st_mode);
}

bool FolderExists(const std::string& path)
{
    struct stat st {};
    return LookAt(path, st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeFolder(const std::string& path)
{
    if (path.empty()) return false;
    if (PowerOff()) return FolderExists(path);
    Place place;
    if (Reach(path, place) != 0) return false;
    if (Call(::mkdirat, place.folder.fd, place.name, 0777) != 0) return FolderExists(path);
    // A folder made in a sticky folder is sticky too, as the folder's owner
    // made the top: otherwise any member could replace or remove the files
    // another member keeps in it.  (A setgid folder passes its group and
    // its setgid bit on by itself.)
    struct stat parent {};
    if (place.FolderStat(parent) == 0 && (parent.st_mode & S_ISVTX) != 0) {
        const int made = Call(::openat, place.folder.fd, place.name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        if (made >= 0 && Call(::fstat, made, &st) == 0 && st.st_uid == ::geteuid())
            (void)Call(::fchmod, made, (st.st_mode & 07777) | S_ISVTX);
        if (made >= 0) Call(::close, made);
    }
    return true;
}

int PathError(const std::string& path)
{
    struct stat st {};
    if (const int error = LookAt(path, st)) return error;
    return S_ISDIR(st.st_mode) ? EISDIR : 0;
}

std::int64_t FileSize(const std::string& path)
{
    t_lastOpenError = 0;
    std::int64_t cached = 0;
    if (SharedSizeOf(path, cached)) return cached;
    if (path.empty()) {
        t_lastOpenError = ENOENT;
        return -1;
    }
    // The size of the file the program would open under the name, by the
    // same rule: what stands behind another user's link, a second name or
    // an unfinished put is none of its files.
    int error = 0;
    struct stat st {};
    const int fd = OpenToRead(path, error, st);
    if (fd < 0) {
        t_lastOpenError = error;
        return -1;
    }
    Call(::close, fd);
    return static_cast<std::int64_t>(st.st_size);
}

namespace {

// Removes the name path ends at: 0, or the reason.  A folder is never
// removed (unlinkat without AT_REMOVEDIR refuses one with EISDIR).
int RemoveName(const std::string& path)
{
    ForgetSharedSize(path);
    if (path.empty()) return ENOENT;
    if (PowerOff()) return EIO;
    Place place;
    if (const int error = Reach(path, place)) return error;
    return UnlinkAt(place.folder.fd, place.name, 0) == 0 ? 0 : errno;
}

}  // namespace

bool DeleteFile(const std::string& path)
{
    return RemoveName(path) == 0;
}

bool DeleteFileIfThere(const std::string& path)
{
    const int error = RemoveName(path);
    return error == 0 || error == ENOENT;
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

namespace {

// Whether two paths name files of one folder, as written (nothing is
// allocated).
bool SameFolder(const std::string& a, const std::string& b)
{
    const std::size_t slashA = a.rfind('/');
    const std::size_t slashB = b.rfind('/');
    if (slashA == std::string::npos || slashB == std::string::npos) return slashA == slashB;
    return slashA == slashB && a.compare(0, slashA, b, 0, slashB) == 0;
}

// The last name of a path, within it.
const char* LastName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

// Removes the file a unit made new, given up.
void RemoveMade(const std::string& path)
{
    Place place;
    if (!PowerOff() && Reach(path, place) == 0) UnlinkAt(place.folder.fd, place.name, 0);
}

}  // namespace

bool CloseAndReplace(int unit, const std::string& target, FileRights rights)
{
    std::string temporary;
    Folder folder;
    {
        std::lock_guard<std::mutex> lock(g_unitMutex);
        Unit* u = OpenUnit(unit);
        if (!u) return WriteFailed(EBADF);
        // The file takes its rights when it takes its place: until then it
        // is this user's alone.  It is renamed in the folder it was made in.
        temporary.swap(u->path);
        if (u->inFolder) {
            folder.fd = u->folderFd;
            folder.owned = u->folderOwned;
            folder.listed = u->folderListed;
            u->folderOwned = false;
        } else {
            Place place;
            if (Reach(temporary, place) == 0) folder.TakeFrom(place.folder);
        }
        if (!CloseUnitLocked(*u)) {
            if (!PowerOff()) UnlinkAt(folder.fd, LastName(temporary), 0);
            return false;
        }
    }
    // Nothing is allocated once the file is closed, so a refused
    // allocation leaves no file behind.
    if (ReplaceFromFolder(folder, LastName(temporary), target, SameFolder(temporary, target), rights) == kRenameOk)
        return true;
    if (!PowerOff()) UnlinkAt(folder.fd, LastName(temporary), 0);
    return false;
}

void CloseAndRemove(int unit)
{
    std::lock_guard<std::mutex> lock(g_unitMutex);
    Unit* u = OpenUnit(unit);
    if (!u) return;
    // Closed first: a share refuses to remove a file a client holds open.
    std::string made;
    made.swap(u->path);
    if (!u->inFolder) {
        CloseUnitLocked(*u);
        RemoveMade(made);
        return;
    }
    Folder folder;
    folder.fd = u->folderFd;
    folder.owned = u->folderOwned;
    u->folderOwned = false;
    CloseUnitLocked(*u);
    if (!PowerOff()) UnlinkAt(folder.fd, LastName(made), 0);
}

int LastOpenError()
{
    return t_lastOpenError;
}

int LastWriteError()
{
    return t_lastWriteError;
}

std::string CurrentFolder()
{
    std::error_code ec;
    auto p = std::filesystem::current_path(ec);
    // A working folder renamed while the program runs keeps the name the
    // program's paths were built with: they reach it by its descriptor.
    return ec ? std::string(".") : HeldWorkingFolder(p.string());
}

void KeepWorkingFolder()
{
    fileio::KeepWorkingFolder();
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

namespace {

// The folder at path opened by the rule, to list; null where it cannot be.
DIR* OpenListing(const std::string& folder)
{
    int error = 0;
    const int fd = OpenFolder(folder.empty() ? std::string(".") : folder, error);
    if (fd < 0) return nullptr;
    DIR* dir = Call(::fdopendir, fd);
    if (dir == nullptr) Call(::close, fd);
    return dir;
}

}  // namespace

std::vector<FolderEntry> ListFolder(const std::string& folder, const std::string& pattern)
{
    std::vector<FolderEntry> entries;
    DIR* dir = OpenListing(folder);
    if (!dir) return entries;
    const int fd = ::dirfd(dir);
    while (dirent* e = Call(::readdir, dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (!WildcardMatch(pattern, name)) continue;
        // A file, or a link this user may follow that leads to one; another
        // user's link is no file of the folder's.
        struct stat st {};
        if (Call(::fstatat, fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISLNK(st.st_mode)) {
            if (st.st_uid != ::geteuid() && st.st_uid != 0) continue;
            if (Call(::fstatat, fd, name.c_str(), &st, 0) != 0) continue;
        }
        if (!S_ISREG(st.st_mode)) continue;
        entries.push_back(FolderEntry{name, st.st_mtime});
    }
    Call(::closedir, dir);
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return entries;
}


std::vector<std::string> fileio::ListNames(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> names;
    DIR* dir = OpenListing(folder);
    if (!dir) return names;
    while (dirent* e = Call(::readdir, dir)) {
        const std::string_view name = e->d_name;
        if (name.substr(0, prefix.size()) == prefix) names.emplace_back(name);
    }
    Call(::closedir, dir);
    std::sort(names.begin(), names.end());
    return names;
}

bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    t_lastOpenError = 0;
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