// A disk on which no file can grow, for the tests of what a full disk does
// to a write that the program does not make through its own file layer (the
// toolkit's lock file).  Two forms:
//
// FileSizeLimitZero: the process's file-size limit (RLIMIT_FSIZE) set to 0
// for its lifetime, so every write that would make a file longer fails with
// EFBIG, as on a full disk it fails with ENOSPC; it needs no privilege.
// SIGXFSZ, which such a write raises, is ignored meanwhile.  Nothing in the
// scope may write to a file (the test's own output waits until it ends).
//
// SmallFullTmpfs: a tmpfs of a few pages mounted on a fresh folder and
// filled, the real full disk (ENOSPC), or mounted again read-only (EROFS);
// only where this process may mount (root with CAP_SYS_ADMIN): Mounted()
// says whether it could.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace testsupport {

class FileSizeLimitZero {
public:
    FileSizeLimitZero()
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &savedAction_);
        struct rlimit none = saved_;
        none.rlim_cur = 0;
        set_ = ::setrlimit(RLIMIT_FSIZE, &none) == 0;
    }
    ~FileSizeLimitZero()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::sigaction(SIGXFSZ, &savedAction_, nullptr);
    }
    FileSizeLimitZero(const FileSizeLimitZero&) = delete;
    FileSizeLimitZero& operator=(const FileSizeLimitZero&) = delete;
    bool Set() const { return set_; }

private:
    struct rlimit saved_ {};
    struct sigaction savedAction_ {};
    bool set_ = false;
};

class SmallFullTmpfs {
public:
    // Mounts a tmpfs of 64 KiB on a new folder under /tmp; Fill() then
    // leaves no free byte on it.
    SmallFullTmpfs()
    {
        char tmpl[] = "/tmp/boat_tmpfs_XXXXXX";
        if (::mkdtemp(tmpl) == nullptr)
            return;
        folder_ = tmpl;
        mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") == 0;
    }
    ~SmallFullTmpfs()
    {
        if (mounted_)
            ::umount2(folder_.c_str(), MNT_DETACH);
        if (!folder_.empty())
            ::rmdir(folder_.c_str());
    }
    SmallFullTmpfs(const SmallFullTmpfs&) = delete;
    SmallFullTmpfs& operator=(const SmallFullTmpfs&) = delete;

    bool Mounted() const { return mounted_; }
    // Mounts it again read-only (true) or writable again (false).
    bool ReadOnly(bool readOnly) const
    {
        const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
        return ::mount("tmpfs", folder_.c_str(), "tmpfs", flags, "size=64k") == 0;
    }
    const std::string& Folder() const { return folder_; }
    // Writes a file until the disk is full; true when a write ended with
    // ENOSPC.
    bool Fill() const
    {
        const int fd = ::open((folder_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const std::string block(4096, 'x');
        bool full = false;
        for (int i = 0; i < 1024 && !full; ++i)
            if (::write(fd, block.data(), block.size()) < static_cast<ssize_t>(block.size()))
                full = true;
        // A write that fits in part leaves the last few bytes free.
        while (full && ::write(fd, "x", 1) == 1) {
        }
        const bool noSpace = errno == ENOSPC;
        ::close(fd);
        return full && noSpace;
    }

private:
    std::string folder_;
    bool mounted_ = false;
};

}  // namespace testsupport
