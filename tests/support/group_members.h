// Two members of one Unix group in one test process.  The tests run as root,
// whom neither permissions nor a folder's sticky bit stop; to see what a
// member of a group's shared folder meets, a test takes the identity of
// that member for a while: the effective user, the effective group and the
// supplementary groups of the whole process (every thread: the C library
// passes the change to all of them), back to root's when it ends.  The users
// need no entry in the system's user list: a number is a user.
#pragma once

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/hang_watch.h"

namespace testsupport {

// The group of the shared folder and two of its members; the numbers are
// far from those a system gives its own users.
inline constexpr gid_t kGroup = 47100;
inline constexpr uid_t kMemberA = 47101;
inline constexpr uid_t kMemberB = 47102;

class AsUser {
public:
    // Whether a test can take another user's identity: only as root.
    static bool Available() { return ::geteuid() == 0; }

    // The member's group is gid; also, where given, a second group the
    // member is in (a member whose own group is not the shared one).
    AsUser(uid_t uid, gid_t gid, gid_t also = static_cast<gid_t>(-1))
    {
        if (!Available()) return;
        const int count = ::getgroups(0, nullptr);
        groups_.resize(static_cast<std::size_t>(count > 0 ? count : 0));
        if (count > 0) ::getgroups(count, groups_.data());
        savedGid_ = ::getegid();
        const gid_t both[] = {gid, also};
        EXPECT_EQ(::setgroups(also == static_cast<gid_t>(-1) ? 1 : 2, both), 0) << std::strerror(errno);
        EXPECT_EQ(::setegid(gid), 0) << std::strerror(errno);
        EXPECT_EQ(::seteuid(uid), 0) << std::strerror(errno);
        switched_ = true;
    }
    ~AsUser()
    {
        if (!switched_) return;
        EXPECT_EQ(::seteuid(0), 0) << std::strerror(errno);
        EXPECT_EQ(::setegid(savedGid_), 0) << std::strerror(errno);
        EXPECT_EQ(::setgroups(groups_.size(), groups_.data()), 0) << std::strerror(errno);
    }
    AsUser(const AsUser&) = delete;
    AsUser& operator=(const AsUser&) = delete;

private:
    bool switched_ = false;
    gid_t savedGid_ = 0;
    std::vector<gid_t> groups_;
};

// Gives path (a link itself, not what it points at) to the user and group,
// with the mode (a link has none of its own).  Root only.
inline void Own(const std::filesystem::path& path, uid_t uid, gid_t gid, mode_t mode)
{
    ASSERT_EQ(::lchown(path.c_str(), uid, gid), 0) << path << ": " << std::strerror(errno);
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path))) {
        ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path << ": " << std::strerror(errno);
    }
}

// A file's bytes as they stand, and a file written with bytes (by root).
inline std::string Bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void Put(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The permission bits of path itself (a link's own).
inline mode_t ModeOf(const std::filesystem::path& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// What a member leaves under a name the other member's program writes by.
enum class Left { LinkToPrivate, DanglingLink, Fifo, Folder, HardLinkToWritable };
inline constexpr Left kAllLeft[] = {Left::LinkToPrivate, Left::DanglingLink, Left::Fifo, Left::Folder,
                                    Left::HardLinkToWritable};

inline const char* Named(Left left)
{
    switch (left) {
    case Left::LinkToPrivate: return "a link to the other member's private file";
    case Left::DanglingLink: return "a link to a file the other member has not made";
    case Left::Fifo: return "a FIFO";
    case Left::Folder: return "a folder";
    case Left::HardLinkToWritable: return "a hard link to a file of the other member's that the planter may write";
    }
    return "";
}

// Member A leaves `left` at `at` (in place of whatever was there): a link to
// `privateFile` or to `missing`, a FIFO or a folder, A's and the group's; or
// a hard link to `writable`, a file of the other member's that A may write
// (which stays that member's).
inline void Leave(const std::filesystem::path& at, Left left, const std::filesystem::path& privateFile,
                  const std::filesystem::path& missing, const std::filesystem::path& writable = {})
{
    std::error_code ec;
    std::filesystem::remove_all(at, ec);
    if (left == Left::HardLinkToWritable) {
        ASSERT_EQ(::link(writable.c_str(), at.c_str()), 0) << at << ": " << std::strerror(errno);
        return;
    }
    switch (left) {
    case Left::LinkToPrivate: std::filesystem::create_symlink(privateFile, at); break;
    case Left::DanglingLink: std::filesystem::create_symlink(missing, at); break;
    case Left::Fifo: ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0) << at; break;
    case Left::Folder: std::filesystem::create_directory(at); break;
    case Left::HardLinkToWritable: break;
    }
    Own(at, kMemberA, kGroup, left == Left::Folder ? 02775 : 0666);
}

// A FIFO waited on would hold a test for good: the process ends instead,
// once it has slept with no CPU time used long enough to be taken for hung
// (support/hang_watch.h), or spent a budget of CPU time.  A test that is
// merely slow on a busy computer runs on.  The watcher samples the process
// from a thread of its own, about once a second.
class NoHang {
public:
    NoHang()
        : watcher_([this] {
              HangJudge judge(::getpid(), static_cast<pid_t>(::gettid()));
              std::unique_lock<std::mutex> lock(mutex_);
              while (!done_) {
                  if (wake_.wait_for(lock, std::chrono::seconds(1), [this] { return done_; })) break;
                  const std::string hung = judge.Sample();
                  if (!hung.empty()) {
                      std::fprintf(stderr, "The test is taken for hung: %s.\n", hung.c_str());
                      std::fflush(stderr);
                      std::abort();
                  }
              }
          })
    {
    }
    ~NoHang()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        watcher_.join();
    }
    NoHang(const NoHang&) = delete;
    NoHang& operator=(const NoHang&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread watcher_;  // last: it starts once the rest is made
};

}  // namespace testsupport
