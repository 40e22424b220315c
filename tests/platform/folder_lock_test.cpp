// The lock of the working folder between two real processes: this test
// process and the lock holder of tests/support, started in the same folder.
#include "platform/folder_lock.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <pwd.h>
#include <stdlib.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/folder_lock_holder.h"
#include "support/full_disk.h"
#include "support/group_members.h"
#include "support/lock_disks.h"
#include "support/sshfs_share.h"

namespace {

using platform::FolderLock;
using testsupport::AsUser;
using testsupport::FolderLockHolder;
using testsupport::kGroup;
using testsupport::kMemberA;
using testsupport::kMemberB;

class FolderLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = std::filesystem::current_path();
        char tmpl[] = "/tmp/boat_lock_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        std::filesystem::current_path(dir_);
    }
    void TearDown() override
    {
        platform::UnlockWorkingFolder();
        std::filesystem::current_path(saved_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    bool LockFileExists() const { return std::filesystem::exists(LockPath()); }
    std::filesystem::path LockPath() const { return std::filesystem::path(dir_) / platform::kFolderLockFile; }
    // Writes the lock file's bytes in place: a holder that keeps the file
    // locked keeps it through this.
    void WriteLock(const std::string& bytes) const
    {
        std::ofstream out(LockPath(), std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    std::string ReadLock() const
    {
        std::ifstream in(LockPath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::filesystem::path saved_;
    std::string dir_;
};

// Another copy holds the folder: this one is refused for as long as the other
// runs.  Once the other has ended, normally (its lock file removed) or killed
// (its lock file left behind, stale), this one takes the folder.
TEST_F(FolderLockTest, AFolderHeldByAnotherProcessIsRefusedUntilThatProcessEnds)
{
    struct Case {
        const char* how;
        bool killed;
    };
    for (Case c : {Case{"normal end", false}, Case{"killed", true}}) {
        SCOPED_TRACE(c.how);
        FolderLockHolder other(dir_);
        ASSERT_EQ(other.Answer(), "taken");
        EXPECT_TRUE(LockFileExists());
        EXPECT_EQ(platform::LockWorkingFolder(), FolderLock::InUse);
        EXPECT_EQ(platform::LockWorkingFolder(), FolderLock::InUse);  // asking again changes nothing
        // The refused copy leaves the holder's file alone.
        platform::UnlockWorkingFolder();
        EXPECT_TRUE(LockFileExists());
        if (c.killed) {
            other.Kill();
            EXPECT_TRUE(LockFileExists());
        } else {
            EXPECT_EQ(other.Release(), 0);
            EXPECT_FALSE(LockFileExists());
        }
        EXPECT_EQ(platform::LockWorkingFolder(), FolderLock::Taken);
        EXPECT_TRUE(LockFileExists());
        platform::UnlockWorkingFolder();
        EXPECT_FALSE(LockFileExists());
    }
}

// This process holds the folder: a second process is refused, and takes it
// once this one has given it up.  Holding another folder gives this one up.
TEST_F(FolderLockTest, AFolderHeldHereIsRefusedToASecondProcessAndFreedByUnlockOrAMove)
{
    ASSERT_EQ(platform::LockWorkingFolder(), FolderLock::Taken);
    EXPECT_EQ(platform::LockWorkingFolder(), FolderLock::Taken);  // the folder it holds
    {
        FolderLockHolder second(dir_);
        EXPECT_EQ(second.Answer(), "in use");
        EXPECT_EQ(second.Release(), 1);
    }
    EXPECT_TRUE(LockFileExists());

    // Another working folder: the first one is free again.
    const std::filesystem::path other = std::filesystem::path(dir_) / "other";
    std::filesystem::create_directory(other);
    std::filesystem::current_path(other);
    ASSERT_EQ(platform::LockWorkingFolder(), FolderLock::Taken);
    EXPECT_FALSE(LockFileExists());
    EXPECT_TRUE(std::filesystem::exists(other / platform::kFolderLockFile));
    {
        FolderLockHolder second(dir_);
        EXPECT_EQ(second.Answer(), "taken");
        EXPECT_EQ(second.Release(), 0);
    }
    platform::UnlockWorkingFolder();
    EXPECT_FALSE(std::filesystem::exists(other / platform::kFolderLockFile));
}

// A lock written by a copy on another computer (the folder on a shared drive
// or a removable disk): the process number, the program, the host name, that
// computer's identity and boot.  No process number of this computer goes so
// high.
const std::string kOtherComputersLock =
    "2147480000\nboatsim\nfar-away\n0123456789abcdef0123456789abcdef\nfedcba98-7654-3210-fedc-ba9876543210\n";

// A lock that names no process (the file of a start cut short by a power
// failure, or an empty folder of its name) keeps no start from running: a
// real second process takes it over, and this one is then refused while
// that one runs.
TEST_F(FolderLockTest, ALockThatNamesNoProcessIsTakenOver)
{
    struct Case {
        const char* what;
        std::string bytes;  // the lock file's; none for the empty folder
        bool folder;
        const char* answer;
    };
    const Case cases[] = {
        {"empty file", "", false, "taken over"},
        {"zero bytes of a cut write", std::string(4096, '\0'), false, "taken over"},
        {"garbage", "\x11\xff\x7fnot a number\n", false, "taken over"},
        {"process number 0", "0\nboatsim\nvm\n", false, "taken over"},
        {"negative process number", "-12\nboatsim\nvm\n", false, "taken over"},
        {"no name line", "\n", false, "taken over"},
        {"empty folder", "", true, "taken over folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.folder)
            std::filesystem::create_directory(LockPath());
        else
            WriteLock(c.bytes);
        FolderLockHolder other(dir_);
        ASSERT_EQ(other.Answer(), c.answer);
        EXPECT_TRUE(std::filesystem::is_regular_file(LockPath()));
        EXPECT_EQ(platform::LockWorkingFolder(), FolderLock::InUse);
        EXPECT_EQ(other.Release(), 0);
        EXPECT_FALSE(LockFileExists());
    }
}

// A copy caught while it writes its lock: the file is there, not yet
// named, and the copy already keeps it locked.  It is not taken over; once
// the copy is gone (killed before it wrote its name), it is.
TEST_F(FolderLockTest, ALockNotYetNamedByARunningProcessIsNotTakenOver)
{
    FolderLockHolder other(dir_);
    ASSERT_EQ(other.Answer(), "taken");
    WriteLock("");
    EXPECT_EQ(platform::LockWorkingFolder(), FolderLock::InUse);
    EXPECT_EQ(platform::TakeOverWorkingFolder(), FolderLock::InUse);
    EXPECT_TRUE(LockFileExists());
    EXPECT_EQ(ReadLock(), "");
    other.Kill();
    EXPECT_EQ(platform::LockWorkingFolder(), FolderLock::TakenOver);
    EXPECT_EQ(ReadLock().rfind(std::to_string(::getpid()) + "\n", 0), 0u) << ReadLock();
}

// A folder in use names who runs its copy: the user whose process holds it
// (another user's here, not this process's), and that process, as the
// system's own table of locks tells it, whatever the lock file says: a lock
// its copy has not named yet, or one that names another computer's copy
// (refused after the user's Yes) while a copy of this computer holds the
// folder.
TEST_F(FolderLockTest, AFolderInUseNamesTheUserWhoseLockItIsAndItsProcess)
{
    if (!testsupport::AsUser::Available()) GTEST_SKIP() << "another user's copy needs root";
    constexpr uid_t kOtherUser = 54321;  // a user the system knows no name for
    ASSERT_EQ(::getpwuid(kOtherUser), nullptr);
    ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
    struct Case {
        const char* what;
        const char* bytes;  // written in place of the holder's own; none: its own
        bool takeOver;
    };
    const Case cases[] = {
        {"a running copy's lock", nullptr, false},
        {"a lock its copy has not named yet", "", false},
        {"another computer's lock, kept locked", kOtherComputersLock.c_str(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<FolderLockHolder> other;
        {
            const testsupport::AsUser as(kOtherUser, testsupport::kGroup);
            other = std::make_unique<FolderLockHolder>(dir_);
        }
        ASSERT_EQ(other->Answer(), "taken");
        if (c.bytes != nullptr)
            WriteLock(c.bytes);
        const std::string lock = ReadLock();
        platform::LockOwner owner;
        EXPECT_EQ(c.takeOver ? platform::TakeOverWorkingFolder(&owner) : platform::LockWorkingFolder(&owner),
                  FolderLock::InUse);
        EXPECT_EQ(owner.fileOwner, std::to_string(kOtherUser));
        EXPECT_EQ(owner.pid, other->Pid());
        // The system keeps 15 characters of a program's name.
        EXPECT_EQ(owner.program.rfind("folder_lock_hol", 0), 0u) << owner.program;
        EXPECT_EQ(ReadLock(), lock);
        EXPECT_EQ(other->Release(), 0);
    }
}

// A folder with entries in the lock's place is left as it is.
TEST_F(FolderLockTest, AFolderWithEntriesInTheLocksPlaceIsLeftAlone)
{
    std::filesystem::create_directory(LockPath());
    std::ofstream(LockPath() / "notes.txt") << "kept";
    EXPECT_EQ(platform::LockWorkingFolder(), FolderLock::FolderInTheWay);
    EXPECT_EQ(platform::TakeOverWorkingFolder(), FolderLock::FolderInTheWay);
    platform::UnlockWorkingFolder();
    // A copy that goes on without the lock file still holds the folder by
    // the system's lock on the folder itself: a second copy is refused.
    FolderLockHolder other(dir_);
    EXPECT_EQ(other.Answer(), "folder in the way");
    EXPECT_EQ(platform::LockWorkingFolder(), FolderLock::InUse);
    EXPECT_EQ(other.Release(), 1);
    EXPECT_TRUE(std::filesystem::exists(LockPath() / "notes.txt"));
}

// Another computer's lock is named, not taken: whether its copy still runs
// cannot be seen from here.  Taken over on the user's word, unless a process
// still keeps the file locked (a copy that runs where the system can see its
// lock).
TEST_F(FolderLockTest, AnotherComputersLockIsNamedAndTakenOverOnlyWhenAsked)
{
    for (const std::string& bytes : {kOtherComputersLock, std::string("2147480000\nboatsim\nfar-away\n")}) {
        WriteLock(bytes);
        platform::LockOwner owner;
        ASSERT_EQ(platform::LockWorkingFolder(&owner), FolderLock::OtherComputer);
        EXPECT_EQ(owner.pid, 2147480000);
        EXPECT_EQ(owner.computer, "far-away");
        EXPECT_EQ(owner.program, "boatsim");
        EXPECT_EQ(ReadLock(), bytes);
        {
            FolderLockHolder other(dir_);
            EXPECT_EQ(other.Answer(), "other computer");
            EXPECT_EQ(other.Release(), 1);
        }
        EXPECT_EQ(ReadLock(), bytes);
        ASSERT_EQ(platform::TakeOverWorkingFolder(), FolderLock::Taken);
        EXPECT_EQ(ReadLock().rfind(std::to_string(::getpid()) + "\n", 0), 0u) << ReadLock();
        FolderLockHolder other(dir_);
        EXPECT_EQ(other.Answer(), "in use");
        platform::UnlockWorkingFolder();
        EXPECT_FALSE(LockFileExists());
    }

    // A copy of this computer holds the folder, whatever its lock file
    // names: no question is asked, and nothing is taken over.
    FolderLockHolder running(dir_);
    ASSERT_EQ(running.Answer(), "taken");
    WriteLock(kOtherComputersLock);
    EXPECT_EQ(platform::LockWorkingFolder(), FolderLock::InUse);
    EXPECT_EQ(platform::TakeOverWorkingFolder(), FolderLock::InUse);
    EXPECT_EQ(ReadLock(), kOtherComputersLock);
}

// A disk on which no file can grow (a full disk): a lock whose copy no
// longer runs cannot be replaced by this copy's, and the toolkit cannot even
// write the helper file of its takeover.  That is told with the system's
// reason (StaleNotTaken), never as a copy that runs; a copy that does run
// is still InUse.  Once files can grow again the folder is taken.
TEST_F(FolderLockTest, ALockNoCopyHoldsThatCannotBeReplacedIsNotInUse)
{
    struct Case {
        const char* what;
        int lock;  // 0: a killed copy's, 1: naming no process, 2: an empty folder, 3: a running copy's
        FolderLock answer;
    };
    const Case cases[] = {
        {"a killed copy's lock", 0, FolderLock::StaleNotTaken},
        {"a lock naming no process", 1, FolderLock::StaleNotTaken},
        {"an empty folder of the lock's name", 2, FolderLock::StaleNotTaken},
        {"a running copy's lock", 3, FolderLock::InUse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FolderLockHolder other(dir_);
        ASSERT_EQ(other.Answer(), "taken");
        if (c.lock != 3)
            other.Kill();
        if (c.lock == 1)
            WriteLock("");
        if (c.lock == 2) {
            std::filesystem::remove(LockPath());
            std::filesystem::create_directory(LockPath());
        }
        platform::LockOwner owner;
        FolderLock answer = FolderLock::Taken;
        {
            testsupport::FileSizeLimitZero full;
            ASSERT_TRUE(full.Set());
            answer = platform::LockWorkingFolder(&owner);
        }
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(owner.writeError, c.answer == FolderLock::StaleNotTaken ? EFBIG : 0);
        if (c.lock == 3) {
            EXPECT_EQ(ReadLock().rfind(std::to_string(::getpid()) + "\n", 0), std::string::npos);
            EXPECT_EQ(other.Release(), 0);
        }
        EXPECT_EQ(platform::LockWorkingFolder(), FolderLock::Taken);
        EXPECT_EQ(ReadLock().rfind(std::to_string(::getpid()) + "\n", 0), 0u) << ReadLock();
        platform::UnlockWorkingFolder();
        EXPECT_FALSE(LockFileExists());
        // No trial file is left beside it.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()), 0);
    }
}

// Another computer's lock, taken over on the user's word on a full disk: the
// reason is told.
TEST_F(FolderLockTest, AnotherComputersLockThatCannotBeReplacedGivesTheReason)
{
    WriteLock(kOtherComputersLock);
    platform::LockOwner owner;
    FolderLock answer = FolderLock::Taken;
    {
        testsupport::FileSizeLimitZero full;
        ASSERT_TRUE(full.Set());
        answer = platform::TakeOverWorkingFolder(&owner);
    }
    EXPECT_EQ(answer, FolderLock::StaleNotTaken);
    EXPECT_EQ(owner.writeError, EFBIG);
    EXPECT_EQ(platform::TakeOverWorkingFolder(), FolderLock::Taken);
}

// The same on a real full disk, where this process may mount one: a small
// tmpfs, filled.  A killed copy's lock, once removed, frees the room its own
// takes; a lock cut to nothing frees none, and the reason is that the disk is
// full.  On the disk mounted read-only the lock cannot even be removed, and
// that is the reason.  None is taken for a running copy's.
TEST_F(FolderLockTest, AStaleLockOnAFullDiskIsTakenOrGivesNoSpaceLeft)
{
    testsupport::SmallFullTmpfs disk;
    if (!disk.Mounted())
        GTEST_SKIP() << "no tmpfs may be mounted here";
    std::filesystem::current_path(disk.Folder());
    const std::filesystem::path lock = std::filesystem::path(disk.Folder()) / platform::kFolderLockFile;
    struct Case {
        const char* what;
        bool cut;       // the lock cut to nothing
        bool readOnly;  // the disk mounted read-only
        FolderLock answer;
        int reason;
    };
    for (Case c : {Case{"a killed copy's lock", false, false, FolderLock::Taken, 0},
                   Case{"a lock cut to nothing", true, false, FolderLock::StaleNotTaken, ENOSPC},
                   Case{"a killed copy's lock, read-only", false, true, FolderLock::StaleNotTaken, EROFS}}) {
        SCOPED_TRACE(c.what);
        {
            FolderLockHolder other(disk.Folder());
            ASSERT_EQ(other.Answer(), "taken");
            other.Kill();
        }
        if (c.cut)
            std::filesystem::resize_file(lock, 0);
        ASSERT_TRUE(disk.Fill());
        if (c.readOnly) {
            ASSERT_TRUE(disk.ReadOnly(true));
        }
        platform::LockOwner owner;
        EXPECT_EQ(platform::LockWorkingFolder(&owner), c.answer);
        EXPECT_EQ(owner.writeError, c.reason);
        platform::UnlockWorkingFolder();
        if (c.readOnly) {
            ASSERT_TRUE(disk.ReadOnly(false));
        }
        std::filesystem::remove(std::filesystem::path(disk.Folder()) / "filler");
        EXPECT_EQ(platform::LockWorkingFolder(), FolderLock::Taken);
        platform::UnlockWorkingFolder();
    }
    std::filesystem::current_path(dir_);
}

// What a member of a shared folder may leave under the lock's name is no
// lock: a symbolic link (to a file, or to nothing), a FIFO, a socket, a file
// with a second name.  It is named with its owner, never followed, opened,
// waited on, taken over or removed, by this process, by the user's word, and
// by another copy.
TEST_F(FolderLockTest, WhatIsNoLockUnderTheLocksNameIsNamedWithItsOwnerAndLeftAlone)
{
    constexpr uid_t kOtherUser = 54321;  // a user the system knows no name for
    const std::filesystem::path target = std::filesystem::path(dir_) / "someone's file";
    struct Case {
        const char* what;
        platform::LockPlant plant;
    };
    const Case cases[] = {
        {"a link to a file", platform::LockPlant::Link},
        {"a link to nothing", platform::LockPlant::Link},
        {"a FIFO", platform::LockPlant::Fifo},
        {"a socket", platform::LockPlant::Socket},
        {"a hard link", platform::LockPlant::HardLink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(LockPath());
        {
            std::ofstream(target) << "not a lock\n";
        }
        const std::string what = c.what;
        if (what == "a link to a file") {
            std::filesystem::create_symlink(target, LockPath());
        } else if (what == "a link to nothing") {
            std::filesystem::create_symlink(std::filesystem::path(dir_) / "missing", LockPath());
        } else if (what == "a FIFO") {
            ASSERT_EQ(::mkfifo(LockPath().c_str(), 0666), 0);
        } else if (what == "a hard link") {
            ASSERT_EQ(::link(target.c_str(), LockPath().c_str()), 0);
        }
        int listener = -1;
        if (what == "a socket") {
            listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            ASSERT_LT(LockPath().string().size(), sizeof address.sun_path);
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s", LockPath().c_str());
            ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        }
        // Another user's, where the tests may give it away; this user's own
        // otherwise.
        const bool root = ::geteuid() == 0;
        if (root) {
            ASSERT_EQ(::lchown(LockPath().c_str(), kOtherUser, static_cast<gid_t>(-1)), 0);
        }
        const std::string whose = root ? std::to_string(kOtherUser) : platform::ThisUserName();
        struct stat before {};
        ASSERT_EQ(::lstat(LockPath().c_str(), &before), 0);
        {
            const testsupport::NoHang guard;
            for (bool takeOver : {false, true}) {
                platform::LockOwner owner;
                EXPECT_EQ(takeOver ? platform::TakeOverWorkingFolder(&owner) : platform::LockWorkingFolder(&owner),
                          FolderLock::NotALock);
                EXPECT_EQ(owner.plant, c.plant);
                EXPECT_EQ(owner.fileOwner, whose);
                EXPECT_EQ(owner.pid, 0);
            }
            platform::UnlockWorkingFolder();
            FolderLockHolder other(dir_);
            // A copy that took the folder would hold it and say no more.
            ASSERT_EQ(other.Answer(), "not a lock");
            EXPECT_EQ(other.Answer(), whose);
            // It goes on holding the folder by the system's lock: no name
            // can stand in the way of that one.
            EXPECT_EQ(platform::LockWorkingFolder(), FolderLock::InUse);
            EXPECT_EQ(other.Release(), 1);
        }
        struct stat after {};
        ASSERT_EQ(::lstat(LockPath().c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        std::ifstream in(target);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "not a lock\n");
        if (listener >= 0)
            ::close(listener);
        std::filesystem::remove(LockPath());
        std::filesystem::remove(target);
    }
}

// A folder of the lock's name that this user may not remove (another
// member's, in a sticky folder) is named with its owner, as one with
// entries is.
TEST_F(FolderLockTest, AFolderInTheLocksPlaceThatCannotBeRemovedIsNamedWithItsOwner)
{
    if (!testsupport::AsUser::Available())
        GTEST_SKIP() << "the members' identities need root";
    ASSERT_EQ(::chmod(dir_.c_str(), 01777), 0);
    std::filesystem::create_directory(LockPath());
    testsupport::Own(LockPath(), testsupport::kMemberA, testsupport::kGroup, 02775);
    {
        const testsupport::AsUser b(testsupport::kMemberB, testsupport::kGroup);
        platform::LockOwner owner;
        EXPECT_EQ(platform::LockWorkingFolder(&owner), FolderLock::FolderInTheWay);
        EXPECT_EQ(owner.plant, platform::LockPlant::Folder);
        EXPECT_EQ(owner.fileOwner, std::to_string(testsupport::kMemberA));
    }
    EXPECT_TRUE(std::filesystem::is_directory(LockPath()));
}

// Another member's copy killed in a sticky group folder leaves its lock,
// which no other member may remove or replace there.  Where the group may
// write it, the next member's copy takes it over in place: it writes its own
// lines into that file and holds it, so that a further copy is refused and
// told whose copy runs.  That copy's end leaves the file (it may not remove
// it), naming a process that no longer runs, and the next start takes it.
// Where the group may not write it, the lock is named as one this copy
// cannot replace, with the sticky bit for the reason, and left as it is.
TEST_F(FolderLockTest, AKilledMembersStaleLockInAStickyFolderIsTakenOverInPlace)
{
    if (!AsUser::Available())
        GTEST_SKIP() << "the members' identities need root";
    const mode_t mask = ::umask(002);
    ASSERT_EQ(::chmod(dir_.c_str(), 0711), 0);
    const std::filesystem::path shared = std::filesystem::path(dir_) / "shared";
    std::filesystem::create_directory(shared);
    testsupport::Own(shared, kMemberA, kGroup, 03775);
    std::filesystem::current_path(shared);
    const std::filesystem::path lock = shared / platform::kFolderLockFile;
    // The copies of member A: processes of A's (their real user stays root's).
    const auto killedCopyOfA = [&] {
        const AsUser a(kMemberA, kGroup);
        FolderLockHolder copy(shared.string());
        ASSERT_EQ(copy.Answer(), "taken");
        copy.Kill();
    };
    const auto ownerOf = [](const std::filesystem::path& path) {
        struct stat st {};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0);
        return st.st_uid;
    };
    const auto read = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };

    killedCopyOfA();
    ASSERT_EQ(ownerOf(lock), kMemberA);
    {
        const AsUser b(kMemberB, kGroup);
        ASSERT_EQ(platform::LockWorkingFolder(), FolderLock::Taken);
    }
    EXPECT_EQ(ownerOf(lock), kMemberA);
    const std::string lines = read(lock);
    EXPECT_EQ(lines.rfind(std::to_string(::getpid()) + "\n", 0), 0u) << lines;
    {
        const AsUser a(kMemberA, kGroup);
        FolderLockHolder second(shared.string());
        // A copy that took the folder would hold it and say no more.
        ASSERT_EQ(second.Answer(), "in use");
        EXPECT_EQ(second.Answer(), std::to_string(kMemberB));
    }
    {
        const AsUser b(kMemberB, kGroup);
        platform::UnlockWorkingFolder();
    }
    // Marked as ended, since B may not remove it.
    EXPECT_EQ(read(lock), lines + "ended\n");
    {
        const AsUser a(kMemberA, kGroup);
        FolderLockHolder next(shared.string());
        EXPECT_EQ(next.Answer(), "taken");
        EXPECT_EQ(next.Release(), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(lock));

    // The killed copy's lock, which the group may not write.
    killedCopyOfA();
    ASSERT_EQ(::chmod(lock.c_str(), 0644), 0);
    const std::string killed = read(lock);
    {
        const AsUser b(kMemberB, kGroup);
        platform::LockOwner owner;
        EXPECT_EQ(platform::LockWorkingFolder(&owner), FolderLock::StaleNotTaken);
        EXPECT_EQ(owner.writeError, platform::kStickyFolder);
        EXPECT_NE(platform::RefusalText(owner.writeError, 2).find(lock.string() + ", owner " + std::to_string(kMemberA)),
                  std::string::npos)
            << platform::RefusalText(owner.writeError, 2);
        platform::UnlockWorkingFolder();
    }
    {
        // A later refusal of the same kind names its own file, not the lock.
        const std::filesystem::path notes = shared / "notes.txt";
        std::ofstream(notes) << "A's notes\n";
        testsupport::Own(notes, kMemberA, kGroup, 0644);
        const AsUser b(kMemberB, kGroup);
        EXPECT_FALSE(platform::WriteFileAtomically(notes.string(), "B's notes\n"));
        ASSERT_EQ(platform::LastWriteError(), platform::kStickyFolder);
        const std::string text = platform::RefusalText(platform::kStickyFolder, 2);
        EXPECT_NE(text.find(notes.string() + ", owner " + std::to_string(kMemberA)), std::string::npos) << text;
        EXPECT_EQ(text.find(lock.string()), std::string::npos) << text;
    }
    EXPECT_EQ(read(lock), killed);
    EXPECT_EQ(ownerOf(lock), kMemberA);
    // B's copy goes on, holding the folder by the system's lock: A's next
    // copy is refused, and told it is B's.
    std::unique_ptr<FolderLockHolder> copyOfB;
    {
        const AsUser b(kMemberB, kGroup);
        copyOfB = std::make_unique<FolderLockHolder>(shared.string());
    }
    EXPECT_EQ(copyOfB->Answer(), "stale not taken");
    {
        const AsUser a(kMemberA, kGroup);
        FolderLockHolder next(shared.string());
        EXPECT_EQ(next.Answer(), "in use");
        EXPECT_EQ(next.Answer(), std::to_string(kMemberB));
    }
    EXPECT_EQ(copyOfB->Release(), 1);
    EXPECT_EQ(read(lock), killed);
    std::filesystem::current_path(dir_);
    ::umask(mask);
}

}  // namespace

namespace {

// A member's copy killed in a shared folder, under any mask, leaves a lock
// that never shuts the next member out, and that member's copy keeps every
// other copy out while it runs, the killed member's next one included: in
// a group's sticky folder and in root's folder open to all (where the next
// member is one of "others").  The lock a copy makes now is readable and
// writable by those who may write the folder whatever the mask; a lock an
// earlier release made under the member's mask (0644, 0600) is stale by the
// folder's own lock, read or not, and the next member holds the folder by
// the system's lock on the folder itself.
TEST_F(FolderLockTest, AKilledMembersLockNeverShutsTheNextMemberOutAndOneCopyRuns)
{
    if (!AsUser::Available())
        GTEST_SKIP() << "the members' identities need root";
    ASSERT_EQ(::chmod(dir_.c_str(), 0711), 0);
    struct Case {
        const char* what;
        bool rootsScratch;  // root's 1777 folder, or A's 3775
        mode_t mask;        // A's mask
        mode_t earlier;     // the lock's mode as an earlier release left it; 0: as made now
        const char* answer; // B's copy's
    };
    const Case cases[] = {
        {"group folder, mask 022", false, 022, 0, "taken"},
        {"group folder, mask 077", false, 077, 0, "taken"},
        {"root's folder, mask 022", true, 022, 0, "taken"},
        {"group folder, an earlier release's lock 0644", false, 022, 0644, "stale not taken"},
        {"group folder, an earlier release's lock 0600", false, 077, 0600, "stale not taken"},
        {"root's folder, an earlier release's lock 0600", true, 077, 0600, "stale not taken"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path shared = std::filesystem::path(dir_) / ("shared" + std::to_string(++n));
        std::filesystem::create_directory(shared);
        if (c.rootsScratch)
            testsupport::Own(shared, 0, 0, 01777);
        else
            testsupport::Own(shared, kMemberA, kGroup, 03775);
        const std::filesystem::path lock = shared / platform::kFolderLockFile;
        const mode_t saved = ::umask(c.mask);
        {
            const AsUser a(kMemberA, kGroup);
            FolderLockHolder copy(shared.string());
            ASSERT_EQ(copy.Answer(), "taken");
            copy.Kill();
        }
        ::umask(saved);
        if (c.earlier != 0) {
            ASSERT_EQ(::chmod(lock.c_str(), c.earlier), 0);
        }
        std::unique_ptr<FolderLockHolder> copyOfB;
        {
            const AsUser b(kMemberB, kGroup);
            copyOfB = std::make_unique<FolderLockHolder>(shared.string());
        }
        ASSERT_EQ(copyOfB->Answer(), c.answer);
        {
            const AsUser a(kMemberA, kGroup);
            FolderLockHolder next(shared.string());
            EXPECT_EQ(next.Answer(), "in use");
            EXPECT_EQ(next.Answer(), std::to_string(kMemberB));
        }
        copyOfB->Release();
        // Once B's copy has ended, A's next one takes the folder.
        {
            const AsUser a(kMemberA, kGroup);
            FolderLockHolder next(shared.string());
            EXPECT_EQ(next.Answer(), "taken");
            EXPECT_EQ(next.Release(), 0);
        }
    }
}

// A lock file that cannot be read, which no process holds: on a disk of this
// computer the folder's own lock says so without reading it, and the reason
// given is the system's own.
TEST_F(FolderLockTest, AnUnreadableLockNoProcessHoldsIsJudgedByTheFoldersLock)
{
    using testsupport::AsUser;
    if (!AsUser::Available())
        GTEST_SKIP() << "another user's lock needs root";
    ASSERT_EQ(::chmod(dir_.c_str(), 01777), 0);
    {
        FolderLockHolder copy(dir_);
        ASSERT_EQ(copy.Answer(), "taken");
        copy.Kill();
    }
    ASSERT_EQ(::chmod(LockPath().c_str(), 0600), 0);
    const AsUser b(testsupport::kMemberB, testsupport::kGroup);
    platform::LockOwner owner;
    EXPECT_EQ(platform::LockWorkingFolder(&owner), FolderLock::StaleNotTaken);
    EXPECT_EQ(owner.readError, EACCES);
    EXPECT_EQ(owner.fileOwner, "root");
    EXPECT_TRUE(owner.heldBySystem);
    platform::UnlockWorkingFolder();
}

// One folder through two mounts on one computer (each member's own sshfs
// mount of one share): the system's locks of one mount are not seen through
// the other, but a lock that names a copy of this computer that still runs
// is that copy's, whatever the system's locks say.  The copy refused is told
// the member whose copy runs, not the user the mount shows as every file's
// owner (the server's).  Once that copy is gone (killed), the other mount's
// copy takes the folder.
TEST_F(FolderLockTest, OneFolderThroughTwoMountsLetsOneCopyIn)
{
    const std::string missing = testsupport::SshfsShare::Missing();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    if (::geteuid() != 0)
        GTEST_SKIP() << "two sshfs mounts of one folder, each with an sshd of its own, need root";
    ASSERT_EQ(::chmod(dir_.c_str(), 0711), 0);
    const std::filesystem::path real = std::filesystem::path(dir_) / "share";
    std::filesystem::create_directory(real);
    ASSERT_EQ(::chmod(real.c_str(), 0777), 0);
    std::vector<std::string> mounts;
    testsupport::SshfsShare first, second;
    for (testsupport::SshfsShare* share : {&first, &second}) {
        std::string pattern = std::string(testsupport::kShareMountPrefix) + "XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        mounts.push_back(pattern);
        ASSERT_EQ(share->Start(real.string(), pattern, "allow_other"), "");
    }
    {
        std::unique_ptr<FolderLockHolder> one;
        {
            const AsUser a(kMemberA, kGroup);
            one = std::make_unique<FolderLockHolder>(mounts[0]);
        }
        ASSERT_EQ(one->Answer(), "taken");
        {
            const AsUser b(kMemberB, kGroup);
            FolderLockHolder two(mounts[1]);
            EXPECT_EQ(two.Answer(), "in use");
            EXPECT_EQ(two.Answer(), std::to_string(kMemberA));
        }
        one->Kill();
        FolderLockHolder two(mounts[1]);
        EXPECT_EQ(two.Answer(), "taken");
        EXPECT_EQ(two.Release(), 0);
    }
    first.Stop();
    second.Stop();
    for (const std::string& mount : mounts)
        ::rmdir(mount.c_str());
}

// Copies started at one instant through two mounts of one folder (sshfs
// and bindfs, two of each), in a free folder and after a start cut short:
// exactly one takes the folder, round after round.  A copy that meets a lock
// the other mount's copy has made but not yet named reads it again after a
// moment, and finds that copy, before it takes the lock for one cut short.
TEST_F(FolderLockTest, CopiesStartedAtOneInstantThroughTwoMountsLetExactlyOneIn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "two FUSE mounts of one folder need root";
    const std::filesystem::path real = std::filesystem::path(dir_) / "share";
    std::filesystem::create_directory(real);
    std::string skipped;
    for (const bool sshfs : {true, false}) {
        SCOPED_TRACE(sshfs ? "sshfs" : "bindfs");
        const std::string missing =
            sshfs ? testsupport::SshfsShare::Missing() : testsupport::BindfsMount::Missing();
        if (!missing.empty()) {
            skipped += missing + "; ";
            continue;
        }
        std::vector<std::string> mounts;
        testsupport::SshfsShare shares[2];
        testsupport::BindfsMount binds[2];
        for (int k = 0; k < 2; ++k) {
            // sshfs's mounts are named as the shares' clean-up knows them.
            std::string pattern =
                sshfs ? std::string(testsupport::kShareMountPrefix) + "XXXXXX" : dir_ + "/bindfs_XXXXXX";
            ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
            mounts.push_back(pattern);
            ASSERT_EQ(sshfs ? shares[k].Start(real.string(), pattern, "") : binds[k].Start(real.string(), pattern),
                      "");
        }
        for (const bool cut : {false, true}) {
            SCOPED_TRACE(cut ? "after a start cut short" : "a free folder");
            for (int round = 0; round < 15; ++round) {
                if (cut)
                    testsupport::Put(real / platform::kFolderLockFile, "");
                std::vector<std::unique_ptr<FolderLockHolder>> copies;
                for (int k = 0; k < 4; ++k)
                    copies.push_back(std::make_unique<FolderLockHolder>(mounts[k % 2]));
                int in = 0;
                for (auto& copy : copies) {
                    const std::string answer = copy->Answer();
                    in += answer == "taken" || answer == "taken over";
                    EXPECT_TRUE(answer == "taken" || answer == "taken over" || answer == "in use") << answer;
                }
                EXPECT_EQ(in, 1) << "round " << round;
                copies.clear();
                std::filesystem::remove(real / platform::kFolderLockFile);
            }
        }
        for (int k = 0; k < 2; ++k) {
            shares[k].Stop();
            binds[k].Stop();
        }
        for (const std::string& mount : mounts)
            ::rmdir(mount.c_str());
    }
    if (!skipped.empty())
        std::cout << "[ NOT RUN  ] " << skipped << "\n";
}

// Copies started at one instant, in a free folder, after a start cut short
// (an empty lock), and where what is no lock stands under the lock's name (a
// FIFO, which no copy can take, so that only the folder's own lock tells
// them apart): exactly one takes the folder or goes on, the others are told
// it is in use, and none warns of a lock cut short that no cut left.
TEST_F(FolderLockTest, CopiesStartedAtOneInstantLetExactlyOneIn)
{
    constexpr int kCopies = 8;
    struct Case {
        const char* what;
        const char* in;  // the answer of the one copy that gets in
    };
    for (const Case c : {Case{"a free folder", "taken"}, Case{"after a start cut short", "taken over"},
                         Case{"a FIFO under the lock's name", "not a lock"}}) {
        SCOPED_TRACE(c.what);
        const std::string what = c.what;
        for (int round = 0; round < 5; ++round) {
            if (what == "after a start cut short")
                WriteLock("");
            if (what == "a FIFO under the lock's name") {
                ASSERT_EQ(::mkfifo(LockPath().c_str(), 0666), 0);
            }
            std::vector<std::unique_ptr<FolderLockHolder>> copies;
            for (int k = 0; k < kCopies; ++k)
                copies.push_back(std::make_unique<FolderLockHolder>(dir_));
            int in = 0, inUse = 0;
            for (auto& copy : copies) {
                const std::string answer = copy->Answer();
                in += answer == c.in;
                inUse += answer == "in use";
            }
            EXPECT_EQ(in, 1);
            EXPECT_EQ(inUse, kCopies - 1);
            copies.clear();  // killed, as a crash ends them
            std::filesystem::remove(LockPath());
        }
    }
}

// ---------------------------------------------------------------------------
// Where the system's locks decide, and where the lock's lines do.

// The lines of a real lock, as a copy of the program wrote them, with one
// line (0: the process number, 1: the program, 5: the user, 6: the start)
// given another text.
std::string WithLine(const std::string& lines, int index, const std::string& text)
{
    std::vector<std::string> all;
    std::size_t begin = 0;
    for (std::size_t end = lines.find('\n'); end != std::string::npos; end = lines.find('\n', begin)) {
        all.push_back(lines.substr(begin, end - begin));
        begin = end + 1;
    }
    EXPECT_GT(all.size(), static_cast<std::size_t>(index)) << lines;
    all.resize(std::max(all.size(), static_cast<std::size_t>(index) + 1));
    all[static_cast<std::size_t>(index)] = text;
    std::string joined;
    for (const std::string& line : all)
        joined += line + '\n';
    return joined;
}

// The program of a process as the system names it.
std::string CommOf(pid_t pid)
{
    std::string comm = testsupport::Bytes("/proc/" + std::to_string(pid) + "/comm");
    while (!comm.empty() && comm.back() == '\n')
        comm.pop_back();
    return comm;
}

class FolderLockDisksTest : public FolderLockTest {
protected:
    // A copy that runs, holding a folder of its own, and the lines of its
    // lock: a lock naming it, written into another folder, names a copy of
    // this computer that still runs.
    void StartElsewhere()
    {
        const std::filesystem::path elsewhere = std::filesystem::path(dir_) / "elsewhere";
        std::filesystem::create_directory(elsewhere);
        elsewhere_ = std::make_unique<FolderLockHolder>(elsewhere.string());
        ASSERT_EQ(elsewhere_->Answer(), "taken");
        runningLines_ = testsupport::Bytes(elsewhere / platform::kFolderLockFile);
        ASSERT_EQ(runningLines_.rfind(std::to_string(elsewhere_->Pid()) + "\n", 0), 0u) << runningLines_;
    }
    // A folder of dir_ named name, made; where fuse, reached through a
    // bindfs mount of it (which fuse keeps): the path to work in, "" where
    // no such mount can be made here (why in skipped_).
    std::string Folder(const std::string& name, testsupport::BindfsMount* fuse)
    {
        const std::filesystem::path real = std::filesystem::path(dir_) / name;
        std::filesystem::create_directory(real);
        ::chmod(real.c_str(), 0777);
        if (fuse == nullptr)
            return real.string();
        const std::string missing = testsupport::BindfsMount::Missing();
        if (!missing.empty()) {
            skipped_ += name + ": " + missing + "; ";
            return "";
        }
        const std::filesystem::path at = std::filesystem::path(dir_) / (name + "_fuse");
        std::filesystem::create_directory(at);
        const std::string failed = fuse->Start(real.string(), at.string());
        if (!failed.empty()) {
            skipped_ += name + ": " + failed + "; ";
            return "";
        }
        return at.string();
    }
    void TearDown() override
    {
        if (!skipped_.empty())
            std::cout << "[ NOT RUN  ] " << skipped_ << "\n";
        platform::UnlockWorkingFolder();
        std::filesystem::current_path(dir_);
        elsewhere_.reset();
        FolderLockTest::TearDown();
    }

    std::unique_ptr<FolderLockHolder> elsewhere_;
    std::string runningLines_;
    std::string skipped_;
};

// A copy killed but not yet reaped (a zombie: the script or launcher that
// started it has not waited for it) holds nothing: the system ended its
// locks with it.  The next start takes the folder: on a disk of this
// computer by the folder's lock, and through a FUSE mount, where the lines
// decide, because the process of the lock's number is a zombie.
TEST_F(FolderLockDisksTest, ACopyKilledButNotYetReapedLeavesTheFolderFree)
{
    for (const bool fuse : {false, true}) {
        SCOPED_TRACE(fuse ? "a FUSE mount" : "a disk of this computer");
        testsupport::BindfsMount mount;
        const std::string folder = Folder(fuse ? "fuse" : "local", fuse ? &mount : nullptr);
        if (folder.empty())
            continue;
        FolderLockHolder copy(folder);
        ASSERT_EQ(copy.Answer(), "taken");
        copy.KillUnreaped();
        ASSERT_NE(testsupport::Bytes("/proc/" + std::to_string(copy.Pid()) + "/stat").find(") Z "), std::string::npos)
            << "the copy is a zombie";
        std::filesystem::current_path(folder);
        platform::LockOwner owner;
        EXPECT_EQ(platform::LockWorkingFolder(&owner), FolderLock::Taken) << owner.pid;
        platform::UnlockWorkingFolder();
        std::filesystem::current_path(dir_);
    }
}

// A working folder copied while a copy runs there (cp -a, as a backup
// does) holds that copy's lock file: no process holds the copied folder,
// and a start there takes it; the original stays held, also reached
// through a bind mount of it, where the folder's own lock is the same.
TEST_F(FolderLockDisksTest, ACopiedWorkingFolderIsFreeWhileTheOriginalStaysHeld)
{
    const std::filesystem::path work = std::filesystem::path(dir_) / "wd";
    const std::filesystem::path copied = std::filesystem::path(dir_) / "wd2";
    std::filesystem::create_directory(work);
    FolderLockHolder running(work.string());
    ASSERT_EQ(running.Answer(), "taken");
    std::filesystem::copy(work, copied, std::filesystem::copy_options::recursive);
    ASSERT_TRUE(std::filesystem::exists(copied / platform::kFolderLockFile));

    std::filesystem::current_path(copied);
    EXPECT_EQ(platform::LockWorkingFolder(), FolderLock::Taken);
    EXPECT_EQ(testsupport::Bytes(copied / platform::kFolderLockFile).rfind(std::to_string(::getpid()) + "\n", 0), 0u);
    platform::UnlockWorkingFolder();

    std::filesystem::current_path(work);
    platform::LockOwner owner;
    EXPECT_EQ(platform::LockWorkingFolder(&owner), FolderLock::InUse);
    EXPECT_EQ(owner.pid, running.Pid());
    const std::filesystem::path bound = std::filesystem::path(dir_) / "bound";
    std::filesystem::create_directory(bound);
    testsupport::BindMount mount(work.string(), bound.string());
    if (mount.Mounted()) {
        std::filesystem::current_path(bound);
        EXPECT_EQ(platform::LockWorkingFolder(), FolderLock::InUse);
    } else {
        skipped_ = "a bind mount needs root";
    }
    std::filesystem::current_path(dir_);
}

// The lock file is readable and writable by exactly those who may write the
// folder, whatever the holder's mask: in a group's 3775 folder a user
// outside the group (who may only pass through it) may neither read nor
// write it, and a member may write it (to take a killed member's lock over
// in place).
TEST_F(FolderLockDisksTest, NoUserOutsideTheGroupMayReadOrWriteTheLock)
{
    if (!AsUser::Available())
        GTEST_SKIP() << "the members' identities need root";
    constexpr uid_t kOutsider = 47103;
    constexpr gid_t kOutsidersGroup = 47103;
    ASSERT_EQ(::chmod(dir_.c_str(), 0711), 0);
    const std::filesystem::path shared = std::filesystem::path(dir_) / "shared";
    std::filesystem::create_directory(shared);
    testsupport::Own(shared, kMemberA, kGroup, 03775);
    const std::filesystem::path lock = shared / platform::kFolderLockFile;
    for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
        SCOPED_TRACE("mask " + std::to_string(mask));
        const mode_t saved = ::umask(mask);
        std::unique_ptr<FolderLockHolder> copyOfA;
        {
            const AsUser a(kMemberA, kGroup);
            copyOfA = std::make_unique<FolderLockHolder>(shared.string());
        }
        ::umask(saved);
        ASSERT_EQ(copyOfA->Answer(), "taken");
        {
            const AsUser outsider(kOutsider, kOutsidersGroup);
            for (const int access : {O_WRONLY, O_RDONLY}) {
                const int fd = ::open(lock.c_str(), access | O_CLOEXEC);
                EXPECT_LT(fd, 0) << "opened with " << access;
                EXPECT_EQ(errno, EACCES);
                if (fd >= 0)
                    ::close(fd);
            }
        }
        {
            const AsUser b(kMemberB, kGroup);
            const int fd = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
            EXPECT_GE(fd, 0) << std::strerror(errno);
            if (fd >= 0)
                ::close(fd);
        }
        copyOfA->Kill();
        std::filesystem::remove(lock);
    }
}

// No line written into a lock keeps a member out of a folder on a disk of
// this computer, where no process holds the folder: not lines naming PID 1,
// nor a live process of another user's, with their own start times, written
// into a lock an earlier release left writable by all.
TEST_F(FolderLockDisksTest, NoLineWrittenIntoALockKeepsAMemberOutOfAFolderOfThisComputer)
{
    if (!AsUser::Available())
        GTEST_SKIP() << "the members' identities need root";
    constexpr uid_t kOutsider = 47103;
    constexpr gid_t kOutsidersGroup = 47103;
    ASSERT_EQ(::chmod(dir_.c_str(), 0711), 0);
    const std::filesystem::path shared = std::filesystem::path(dir_) / "shared";
    std::filesystem::create_directory(shared);
    testsupport::Own(shared, kMemberA, kGroup, 03775);
    const std::filesystem::path lock = shared / platform::kFolderLockFile;
    StartElsewhere();
    pid_t sleeper = -1;
    {
        const AsUser outsider(kOutsider, kOutsidersGroup);
        sleeper = testsupport::SpawnLogged({"/bin/sleep", "600"}, "/dev/null");
    }
    ASSERT_GT(sleeper, 0);
    for (int k = 0; k < 500 && CommOf(sleeper) != "sleep"; ++k)
        ::usleep(10000);  // until it runs sleep, not the test's copy
    const std::string sleepersStart = testsupport::ProcessStart(sleeper);
    std::filesystem::current_path(shared);
    struct Case {
        const char* what;
        pid_t pid;
        std::string program, start;
    };
    const Case cases[] = {
        {"PID 1", 1, CommOf(1), testsupport::ProcessStart(1)},
        {"another user's live process", sleeper, "sleep", sleepersStart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string lines = WithLine(runningLines_, 0, std::to_string(c.pid));
        lines = WithLine(lines, 1, c.program);
        lines = WithLine(lines, 6, c.start);
        testsupport::Put(lock, lines);
        testsupport::Own(lock, kMemberA, kGroup, 0666);
        const AsUser b(kMemberB, kGroup);
        EXPECT_EQ(platform::LockWorkingFolder(), FolderLock::Taken);
        platform::UnlockWorkingFolder();
    }
    std::filesystem::current_path(dir_);
    testsupport::EndChild(sleeper, 5);
}

// The kinds of disk, and whose word counts on each.  Where the system keeps
// the locks of every process of this computer (a disk of its own, a tmpfs,
// a bind mount, a btrfs subvolume), the folder's own lock alone says
// whether a copy runs there: a lock naming a copy of this computer that
// runs (elsewhere) is no copy of this folder's, and is taken.  Where it does
// not (a FUSE mount), a copy that reached the folder through another mount
// holds it by its lines alone: the same lock is a copy that runs.
TEST_F(FolderLockDisksTest, TheKindOfDiskDecidesWhetherTheFoldersLockOrTheLinesSayWhoRuns)
{
    StartElsewhere();
    testsupport::SmallFullTmpfs tmpfs;  // not filled: a tmpfs of this computer
    testsupport::BtrfsSubvolume btrfs(dir_);
    const std::filesystem::path boundReal = std::filesystem::path(dir_) / "bound_real";
    const std::filesystem::path bound = std::filesystem::path(dir_) / "bound";
    std::filesystem::create_directory(boundReal);
    std::filesystem::create_directory(bound);
    testsupport::BindMount bind(boundReal.string(), bound.string());
    testsupport::BindfsMount fuse;
    struct Case {
        const char* what;
        std::string folder;  // "" where it cannot be made here
        FolderLock answer;
    };
    const Case cases[] = {
        {"this test's disk", Folder("local", nullptr), FolderLock::Taken},
        {"a tmpfs", tmpfs.Mounted() ? tmpfs.Folder() : "", FolderLock::Taken},
        {"a bind mount", bind.Mounted() ? bound.string() : "", FolderLock::Taken},
        {"a btrfs subvolume", btrfs.Missing().empty() ? btrfs.Folder() : "", FolderLock::Taken},
        {"a FUSE mount", Folder("fuse", &fuse), FolderLock::InUse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.folder.empty()) {
            skipped_ += std::string(c.what) + " cannot be made here; ";
            continue;
        }
        testsupport::Put(std::filesystem::path(c.folder) / platform::kFolderLockFile, runningLines_);
        std::filesystem::current_path(c.folder);
        platform::LockOwner owner;
        EXPECT_EQ(platform::LockWorkingFolder(&owner), c.answer);
        if (c.answer == FolderLock::InUse) {
            EXPECT_EQ(owner.pid, elsewhere_->Pid());
            EXPECT_EQ(testsupport::Bytes(std::filesystem::path(c.folder) / platform::kFolderLockFile), runningLines_);
        }
        platform::UnlockWorkingFolder();
        std::filesystem::current_path(dir_);
        std::filesystem::remove(std::filesystem::path(c.folder) / platform::kFolderLockFile);
    }
}

// Where the lines decide (a FUSE mount), a lock whose process number is
// taken by a live process now is no copy unless that process is the one
// that wrote it: its start time and its program are the lock's.
TEST_F(FolderLockDisksTest, ALockNamingAReusedProcessNumberIsStale)
{
    StartElsewhere();
    testsupport::BindfsMount fuse;
    const std::string folder = Folder("fuse", &fuse);
    if (folder.empty())
        GTEST_SKIP() << skipped_;
    const std::string start = testsupport::ProcessStart(elsewhere_->Pid());
    struct Case {
        const char* what;
        std::string lines;
        FolderLock answer;
    };
    const Case cases[] = {
        {"another start time", WithLine(runningLines_, 6, std::to_string(std::stoull(start) + 1)), FolderLock::Taken},
        {"another program", WithLine(runningLines_, 1, "boatsim"), FolderLock::Taken},
        {"the copy itself", runningLines_, FolderLock::InUse},
    };
    std::filesystem::current_path(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::Put(std::filesystem::path(folder) / platform::kFolderLockFile, c.lines);
        EXPECT_EQ(platform::LockWorkingFolder(), c.answer);
        platform::UnlockWorkingFolder();
    }
    std::filesystem::current_path(dir_);
}

// On btrfs a file's device (fstat: the subvolume's) is not the one the
// system's table of locks names (the file system's).  The folder's own lock
// keeps member B out while member A's copy runs, and the box names that copy
// (its process and user, from the system's tables) though its lock, of an
// earlier release made under A's mask (0600), cannot be read.  Once A's copy
// is killed, its unreadable lock is no copy: in the group's sticky folder,
// where only A may remove it, B goes on holding the folder; in a plain group
// folder B replaces it.
TEST_F(FolderLockDisksTest, ALockOnBtrfsIsJudgedByTheFolderAndNamesItsHolder)
{
    if (!AsUser::Available())
        GTEST_SKIP() << "the members' identities need root";
    ASSERT_EQ(::chmod(dir_.c_str(), 0711), 0);
    testsupport::BtrfsSubvolume btrfs(dir_);
    if (!btrfs.Missing().empty())
        GTEST_SKIP() << btrfs.Missing();
    struct Case {
        mode_t folderMode;
        FolderLock afterTheKill;
    };
    int n = 0;
    for (const Case c : {Case{03775, FolderLock::StaleNotTaken}, Case{02775, FolderLock::Taken}}) {
        SCOPED_TRACE(c.folderMode);
        const std::filesystem::path shared = std::filesystem::path(btrfs.Folder()) / ("shared" + std::to_string(++n));
        std::filesystem::create_directory(shared);
        testsupport::Own(shared, kMemberA, kGroup, c.folderMode);
        const std::filesystem::path lock = shared / platform::kFolderLockFile;
        std::unique_ptr<FolderLockHolder> copyOfA;
        {
            const AsUser a(kMemberA, kGroup);
            copyOfA = std::make_unique<FolderLockHolder>(shared.string());
        }
        ASSERT_EQ(copyOfA->Answer(), "taken");
        ASSERT_EQ(::chmod(lock.c_str(), 0600), 0);
        std::filesystem::current_path(shared);
        {
            const AsUser b(kMemberB, kGroup);
            platform::LockOwner owner;
            EXPECT_EQ(platform::LockWorkingFolder(&owner), FolderLock::InUse);
            EXPECT_EQ(owner.pid, copyOfA->Pid());
            EXPECT_EQ(owner.fileOwner, std::to_string(kMemberA));
            platform::UnlockWorkingFolder();
        }
        copyOfA->Kill();
        {
            const AsUser b(kMemberB, kGroup);
            platform::LockOwner owner;
            EXPECT_EQ(platform::LockWorkingFolder(&owner), c.afterTheKill);
            EXPECT_TRUE(owner.heldBySystem);
            {
                const AsUser a(kMemberA, kGroup);
                FolderLockHolder next(shared.string());
                EXPECT_EQ(next.Answer(), "in use");
            }
            platform::UnlockWorkingFolder();
        }
        std::filesystem::current_path(dir_);
    }
}

// Two mounts of one folder (each its own FUSE mount), on a computer whose
// /proc hides other users' processes: member B's copy, through the second
// mount, cannot read when member A's copy (through the first) started, but
// the system says that process exists.  That is no proof of a stale lock:
// B's copy is refused, told whose copy runs and that it cannot be seen.
TEST_F(FolderLockDisksTest, ACopyThisUserMayNotSeeStillHoldsTheFolder)
{
    if (!AsUser::Available())
        GTEST_SKIP() << "a /proc of its own needs root";
    ASSERT_EQ(::chmod(dir_.c_str(), 0711), 0);
    testsupport::BindfsMount first, second;
    const std::string one = Folder("one", &first);
    if (one.empty())
        GTEST_SKIP() << skipped_;
    const std::filesystem::path otherMount = std::filesystem::path(dir_) / "two_fuse";
    std::filesystem::create_directory(otherMount);
    ASSERT_EQ(second.Start((std::filesystem::path(dir_) / "one").string(), otherMount.string()), "");
    std::unique_ptr<FolderLockHolder> copyOfA;
    {
        const AsUser a(kMemberA, kGroup);
        copyOfA = std::make_unique<FolderLockHolder>(one);
    }
    ASSERT_EQ(copyOfA->Answer(), "taken");
    FolderLockHolder copyOfB(otherMount.string(),
                             {"hidden", std::to_string(kMemberB), std::to_string(kGroup)});
    ASSERT_EQ(copyOfB.Answer(), "in use");
    EXPECT_EQ(copyOfB.Answer(), std::to_string(kMemberA));
    EXPECT_EQ(copyOfB.Answer(), std::to_string(copyOfA->Pid()) + " unseen");
    // Once A's copy has ended, B's next one takes the folder.
    copyOfA->Kill();
    FolderLockHolder nextOfB(otherMount.string(), {"hidden", std::to_string(kMemberB), std::to_string(kGroup)});
    EXPECT_EQ(nextOfB.Answer(), "taken");
}

}  // namespace
