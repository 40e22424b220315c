#include "support/refused_reads.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

namespace {

// The file whose writable descriptors may not read, and the reason: set
// before the seam is armed, read by any thread.
dev_t g_device = 0;
ino_t g_inode = 0;
int g_error = 0;
std::atomic<bool> g_armed{false};
std::atomic<bool> g_refused{false};

bool Refused(int fd)
{
    if (!g_armed.load()) return false;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) != O_RDWR) return false;
    struct stat st {};
    return ::fstat(fd, &st) == 0 && st.st_dev == g_device && st.st_ino == g_inode;
}

}  // namespace

// The linker's --wrap=pread names the system's pread __real_pread, and the
// file layer's calls of pread this one.
extern "C" ssize_t __real_pread(int fd, void* buffer, std::size_t bytes, off_t offset);
extern "C" ssize_t __wrap_pread(int fd, void* buffer, std::size_t bytes, off_t offset)
{
    if (Refused(fd)) {
        g_refused = true;
        errno = g_error;
        return -1;
    }
    return __real_pread(fd, buffer, bytes, offset);
}

namespace testsupport {

void RefuseReadsOfWritable(const std::string& path, int error)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return;
    g_armed = false;
    g_device = st.st_dev;
    g_inode = st.st_ino;
    g_error = error;
    g_refused = false;
    g_armed = true;
}

bool StopRefusingReads()
{
    g_armed = false;
    return g_refused.exchange(false);
}

}  // namespace testsupport
