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
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/files.h"
#include "support/folder_lock_holder.h"
#include "support/full_disk.h"
#include "support/group_members.h"

namespace {

using platform::FolderLock;
using testsupport::FolderLockHolder;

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

// A folder in use names who runs its copy: the user whose lock file it is
// (another user's here, not this process's), and the process the lock
// names, once it names one.  Another computer's lock that a process keeps
// locked, refused after the user's Yes, is named so too.
TEST_F(FolderLockTest, AFolderInUseNamesTheUserWhoseLockItIsAndItsProcess)
{
    if (::geteuid() != 0) GTEST_SKIP() << "another user's lock file needs root";
    constexpr uid_t kOtherUser = 54321;  // a user the system knows no name for
    ASSERT_EQ(::getpwuid(kOtherUser), nullptr);
    struct Case {
        const char* what;
        const char* bytes;  // written in place of the holder's own; none: its own
        bool takeOver;
        bool named;  // the lock names a process
    };
    const Case cases[] = {
        {"a running copy's lock", nullptr, false, true},
        {"a lock its copy has not named yet", "", false, false},
        {"another computer's lock, kept locked", kOtherComputersLock.c_str(), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FolderLockHolder other(dir_);
        ASSERT_EQ(other.Answer(), "taken");
        if (c.bytes != nullptr)
            WriteLock(c.bytes);
        ASSERT_EQ(::chown(LockPath().c_str(), kOtherUser, static_cast<gid_t>(-1)), 0);
        const std::string lock = ReadLock();
        platform::LockOwner owner;
        EXPECT_EQ(c.takeOver ? platform::TakeOverWorkingFolder(&owner) : platform::LockWorkingFolder(&owner),
                  FolderLock::InUse);
        EXPECT_EQ(owner.fileOwner, std::to_string(kOtherUser));
        if (c.named) {
            // The first two lines: the process number and the program.
            const std::size_t first = lock.find('\n');
            ASSERT_NE(first, std::string::npos) << lock;
            EXPECT_EQ(std::to_string(owner.pid), lock.substr(0, first));
            EXPECT_EQ(owner.program + "\n", lock.substr(first + 1, owner.program.size() + 1));
            EXPECT_FALSE(owner.program.empty());
        } else {
            EXPECT_EQ(owner.pid, 0);
        }
        EXPECT_EQ(ReadLock(), lock);
        EXPECT_EQ(other.Release(), 0);
    }
}

// A folder with entries in the lock's place is left as it is.
TEST_F(FolderLockTest, AFolderWithEntriesInTheLocksPlaceIsLeftAlone)
{
    std::filesystem::create_directory(LockPath());
    std::ofstream(LockPath() / "notes.txt") << "kept";
    EXPECT_EQ(platform::LockWorkingFolder(), FolderLock::FolderInTheWay);
    EXPECT_EQ(platform::TakeOverWorkingFolder(), FolderLock::FolderInTheWay);
    FolderLockHolder other(dir_);
    EXPECT_EQ(other.Answer(), "folder in the way");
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

    FolderLockHolder running(dir_);
    ASSERT_EQ(running.Answer(), "taken");
    WriteLock(kOtherComputersLock);
    EXPECT_EQ(platform::LockWorkingFolder(), FolderLock::OtherComputer);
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
        ASSERT_EQ(::lchown(LockPath().c_str(), kOtherUser, static_cast<gid_t>(-1)), 0);
        struct stat before {};
        ASSERT_EQ(::lstat(LockPath().c_str(), &before), 0);
        {
            const testsupport::NoHang guard;
            for (bool takeOver : {false, true}) {
                platform::LockOwner owner;
                EXPECT_EQ(takeOver ? platform::TakeOverWorkingFolder(&owner) : platform::LockWorkingFolder(&owner),
                          FolderLock::NotALock);
                EXPECT_EQ(owner.plant, c.plant);
                EXPECT_EQ(owner.fileOwner, std::to_string(kOtherUser));
                EXPECT_EQ(owner.pid, 0);
            }
            FolderLockHolder other(dir_);
            // A copy that took the folder would hold it and say no more.
            ASSERT_EQ(other.Answer(), "not a lock");
            EXPECT_EQ(other.Answer(), std::to_string(kOtherUser));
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
    using testsupport::AsUser;
    using testsupport::kGroup;
    using testsupport::kMemberA;
    using testsupport::kMemberB;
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
    EXPECT_EQ(read(lock), lines);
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
    }
    EXPECT_EQ(read(lock), killed);
    EXPECT_EQ(ownerOf(lock), kMemberA);
    std::filesystem::current_path(dir_);
    ::umask(mask);
}

}  // namespace
