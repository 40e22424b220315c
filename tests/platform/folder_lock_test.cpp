// The lock of the working folder between two real processes: this test
// process and the lock holder of tests/support, started in the same folder.
#include "platform/folder_lock.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "support/folder_lock_holder.h"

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
    bool LockFileExists() const { return std::filesystem::exists(std::filesystem::path(dir_) / platform::kFolderLockFile); }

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

}  // namespace
