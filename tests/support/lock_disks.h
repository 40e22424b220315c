// The kinds of disk a working folder may lie on, for the tests of its lock:
// where the system's locks reach every process of this computer (a bind
// mount of a folder, a btrfs subvolume on a loop image) and where they do
// not (a FUSE mount made by bindfs; sshfs is support/sshfs_share.h).  Each
// needs root and its tools; Missing() says why one cannot be made here, and
// each undoes itself when it goes, every wait bounded.
#pragma once

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/sshfs_share.h"

namespace testsupport {

// A folder mounted again elsewhere (mount --bind): the same files, the same
// superblock, another path.
class BindMount {
public:
    BindMount(const std::string& real, const std::string& at)
    {
        if (::geteuid() == 0 && ::mount(real.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) == 0)
            at_ = at;
    }
    ~BindMount()
    {
        if (!at_.empty())
            ::umount2(at_.c_str(), MNT_DETACH);
    }
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;
    bool Mounted() const { return !at_.empty(); }

private:
    std::string at_;
};

// A folder served again by bindfs, a FUSE file system: a mount whose
// system locks other mounts of the folder do not see.  Every user may reach
// it (allow_other), each as itself.
class BindfsMount {
public:
    static std::string Missing()
    {
        if (::geteuid() != 0)
            return "a FUSE mount every user may reach needs root";
        const int fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (fuse < 0)
            return "no usable /dev/fuse";
        ::close(fuse);
        if (ProgramPath("bindfs").empty())
            return "no bindfs";
        if (FusermountPath().empty())
            return "no fusermount";
        return "";
    }
    // "" when real is mounted on at (an empty folder); otherwise why not.
    std::string Start(const std::string& real, const std::string& at)
    {
        const std::string log = at + ".log";
        if (!RunBounded({ProgramPath("bindfs"), "-o", "allow_other", real, at}, log, 30) || !Mounted(at))
            return "bindfs did not mount: " + TextOf(log);
        ::unlink(log.c_str());
        at_ = at;
        return "";
    }
    ~BindfsMount() { Stop(); }
    // Unmounts it (lazily: a process still in it does not hold the unmount).
    void Stop()
    {
        if (!at_.empty())
            RunBounded({FusermountPath(), "-u", "-z", at_}, "/dev/null", 10);
        at_.clear();
    }
    BindfsMount() = default;
    BindfsMount(const BindfsMount&) = delete;
    BindfsMount& operator=(const BindfsMount&) = delete;

private:
    std::string at_;
};

// A subvolume of a btrfs file system made on a loop image: its files'
// device (fstat) is the subvolume's own, while the system's table of locks
// names the file system's.
class BtrfsSubvolume {
public:
    explicit BtrfsSubvolume(const std::string& scratch)
    {
        if (::geteuid() != 0) {
            missing_ = "a loop mount needs root";
            return;
        }
        if (ProgramPath("mkfs.btrfs").empty() || ProgramPath("btrfs").empty()) {
            missing_ = "no btrfs-progs";
            return;
        }
        image_ = scratch + "/btrfs.img";
        mount_ = scratch + "/btrfs";
        const std::string log = scratch + "/btrfs.log";
        std::filesystem::create_directory(mount_);
        {
            std::ofstream(image_, std::ios::binary);
        }
        std::filesystem::resize_file(image_, 128u << 20);  // the least mkfs.btrfs makes, and room
        if (!RunBounded({ProgramPath("mkfs.btrfs"), "-q", image_}, log, 60)) {
            missing_ = "mkfs.btrfs failed: " + TextOf(log);
            return;
        }
        if (!RunBounded({ProgramPath("mount"), "-o", "loop", image_, mount_}, log, 60) || !Mounted(mount_)) {
            missing_ = "the image could not be mounted (no loop device, or no btrfs in this kernel): " + TextOf(log);
            return;
        }
        mounted_ = true;
        if (!RunBounded({ProgramPath("btrfs"), "subvolume", "create", mount_ + "/sub"}, log, 60))
            missing_ = "no subvolume: " + TextOf(log);
    }
    ~BtrfsSubvolume()
    {
        if (mounted_)
            RunBounded({ProgramPath("umount"), "-l", mount_}, "/dev/null", 60);
        if (!image_.empty())
            ::unlink(image_.c_str());
    }
    BtrfsSubvolume(const BtrfsSubvolume&) = delete;
    BtrfsSubvolume& operator=(const BtrfsSubvolume&) = delete;

    const std::string& Missing() const { return missing_; }
    // The subvolume's folder.
    std::string Folder() const { return mount_ + "/sub"; }

private:
    std::string missing_;
    std::string image_;
    std::string mount_;
    bool mounted_ = false;
};

}  // namespace testsupport
