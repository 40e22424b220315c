// The test seams of the file layer: failures of the disk, power cuts and
// kills made on purpose, opens refused, another program acting after a
// sync or before a put's open, and a network share's cached view.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/files_internal.h"

namespace platform {

namespace fileio {

std::atomic<std::int64_t> g_fileCalls{0};

namespace {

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

// What the tests run after the next sync of written records (AfterNextSync).
std::function<void()> g_afterSync;

// The folder of the share seam (CacheLikeAShare); empty when off.
std::string g_sharedFolder;

// Under the share seam: the size of each file of the folder that the
// client last learnt through a unit (its open, refresh or own writes), which
// a look at the path gives until the program itself renames, replaces,
// removes or cuts the file.
std::map<std::string, std::int64_t> g_sharedSizes;

// What the tests run before the next open of a put (BeforeNextPutOpen).
std::function<void(const std::string&)> g_beforePutOpen;

// The seam of a share that refuses to rename or remove an open file
// (BusyLikeAShare).
std::atomic<bool> g_busyShare{false};

// Whether the file under name in folder is open in this process on a
// descriptor that reads or writes it (one opened as a path holds nothing
// open for a share's server).
bool OpenHere(int folder, const char* name)
{
    struct stat named {};
    if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)) return false;
    DIR* fds = ::opendir("/proc/self/fd");
    if (fds == nullptr) return false;
    bool open = false;
    while (dirent* e = ::readdir(fds)) {
        char* end = nullptr;
        const long fd = std::strtol(e->d_name, &end, 10);
        if (end == e->d_name || *end != '\0' || fd == ::dirfd(fds)) continue;
        struct stat st {};
        if (::fstat(static_cast<int>(fd), &st) != 0 || st.st_dev != named.st_dev || st.st_ino != named.st_ino) continue;
        // The descriptor's flags, in octal: O_PATH is 010000000.
        const std::string info = "/proc/self/fdinfo/" + std::string(e->d_name);
        const int in = ::open(info.c_str(), O_RDONLY | O_CLOEXEC);
        char text[512] = {};
        const ssize_t n = in >= 0 ? ::read(in, text, sizeof text - 1) : -1;
        if (in >= 0) ::close(in);
        const char* flags = n > 0 ? std::strstr(text, "flags:") : nullptr;
        const unsigned long bits = flags != nullptr ? std::strtoul(flags + 6, nullptr, 8) : 0;
        if ((bits & O_PATH) == 0) {
            open = true;
            break;
        }
    }
    ::closedir(fds);
    return open;
}

}  // namespace

int RenameAt(int fromFolder, const char* from, int toFolder, const char* to)
{
    if (g_busyShare.load()) {
        if (OpenHere(toFolder, to)) {
            errno = EBUSY;
            return -1;
        }
        if (OpenHere(fromFolder, from)) {
            // The client removes what the rename would replace, then the
            // server refuses the rename.
            (void)::unlinkat(toFolder, to, 0);
            errno = EBUSY;
            return -1;
        }
    }
    return Call(::renameat, fromFolder, from, toFolder, to);
}

int UnlinkAt(int folder, const char* name, int flags)
{
    if (g_busyShare.load() && (flags & AT_REMOVEDIR) == 0 && OpenHere(folder, name)) {
        errno = EBUSY;
        return -1;
    }
    return Call(::unlinkat, folder, name, flags);
}

bool PowerOff() { return g_powerOff.load(); }

int PowerEpoch() { return g_powerEpoch.load(); }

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

bool RoomRefused()
{
    std::lock_guard<std::mutex> lock(g_faultMutex);
    return g_fault.roomRefused;
}

std::function<void()> TakeAfterSync()
{
    std::function<void()> action;
    std::lock_guard<std::mutex> lock(g_faultMutex);
    action.swap(g_afterSync);
    return action;
}

void BeforePutOpen(const std::string& put)
{
    std::function<void(const std::string&)> action;
    {
        std::lock_guard<std::mutex> lock(g_faultMutex);
        action.swap(g_beforePutOpen);
    }
    if (action) action(put);
}

void PutMoved()
{
    std::lock_guard<std::mutex> lock(g_faultMutex);
    if (!g_fault.powerCutAtPut || g_powerOff.load()) return;
    g_powerOff = true;
    ++g_powerEpoch;
}

bool SharedSizeOf(const std::string& path, std::int64_t& size)
{
    if (!UnderSharedFolder(path)) return false;
    std::lock_guard<std::mutex> lock(g_faultMutex);
    const auto cached = g_sharedSizes.find(path);
    if (cached == g_sharedSizes.end()) return false;
    size = cached->second;
    return true;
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
// A file that was there when it was refused stays refused while it is the
// file under the name (a user who may not open another user's file may open
// the file that takes its name later, such as one of its own).
struct RefusedFile {
    std::string path;
    int error = 0;
    bool there = false;
    dev_t device = 0;
    ino_t inode = 0;
};
std::vector<RefusedFile> g_refusedOpens;

// The reason RefuseOpens gave for the path; 0 when none.
int RefusedOpen(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_faultMutex);
    for (const RefusedFile& refused : g_refusedOpens) {
        if (refused.path != path) continue;
        struct stat st {};
        if (!refused.there || (::lstat(path.c_str(), &st) == 0 && st.st_dev == refused.device &&
                               st.st_ino == refused.inode))
            return refused.error;
    }
    return 0;
}

// How many bytes of a write of n bytes the injected fault lets through:
// n when the write goes ahead whole; fewer when it fails after them.
std::size_t BytesAllowed(std::size_t n, WriteCount count)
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

bool SyncAllowed(WriteCount count)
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

}  // namespace fileio

using namespace fileio;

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
    g_beforePutOpen = nullptr;
    g_sharedFolder.clear();
    g_sharedSizes.clear();
    g_busyShare = false;
}

void BusyLikeAShare(bool on)
{
    g_busyShare = on;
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
    RefusedFile refused;
    refused.path = path;
    refused.error = error;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        refused.there = true;
        refused.device = st.st_dev;
        refused.inode = st.st_ino;
    }
    g_refusedOpens.push_back(refused);
}

void ClearOpenRefusals()
{
    std::lock_guard<std::mutex> lock(g_faultMutex);
    g_refusedOpens.clear();
}
void BeforeNextPutOpen(std::function<void(const std::string&)> action)
{
    std::lock_guard<std::mutex> lock(g_faultMutex);
    g_beforePutOpen = std::move(action);
}

}  // namespace platform
