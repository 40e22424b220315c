// Log.txt at a start, in a working folder shared by a group: another user's
// log is replaced whole, keeping its mode and group, or written in place
// where it cannot be replaced; a log that can be neither replaced nor
// written is left alone and the reason given; what stands under the
// temporary's name stays as it is.  The tests run as root, whom permissions
// do not stop: a file the user may not open is the files seam's refusal,
// and a sticky folder is met under a member's identity
// (support/group_members.h).
#include "core/log.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>

#include "core/state.h"
#include "platform/files.h"
#include "support/group_members.h"

namespace {

std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = std::filesystem::current_path();
        char tmpl[] = "/tmp/boat_log_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        std::filesystem::current_path(dir_);
        core::LogEnabled = true;
    }
    void TearDown() override
    {
        core::CloseLog();
        std::filesystem::current_path(saved_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // The other user's log: its lines, a mode other than the umask's and a
    // group other than this user's.
    void WriteOtherUsersLog()
    {
        std::ofstream(core::kLogFile, std::ios::binary) << "the other user's run\r\n";
        ASSERT_EQ(::chmod(core::kLogFile, 0640), 0);
        ASSERT_EQ(::chown(core::kLogFile, static_cast<uid_t>(-1), ::getgid() + 4242), 0);
    }
    static struct stat Stat(const char* path)
    {
        struct stat st {};
        EXPECT_EQ(::stat(path, &st), 0) << path;
        return st;
    }
    std::filesystem::path saved_;
    std::string dir_;
};

// What the user may not open: the old log (another user's, 0644 at umask
// 022), the folder (no new file can be made there), or both.  While the old
// log can be written, or a new file renamed over it, this start writes a
// log of its own with the old one's mode and group.  A log that cannot be
// written in place is written into a new file that takes its place when the
// log is closed: until then Log.txt is the older run's, and no box may
// point there.
TEST_F(LogTest, AStartWritesALogOfItsOwnWhereverTheFolderOrTheOldLogAllowsIt)
{
    if (::geteuid() != 0) GTEST_SKIP() << "the old log in a group this user is no member of needs root";
    struct Case {
        const char* what;
        bool refuseLog;        // the old log may not be opened
        bool refuseNewFile;    // no new file can be made in the folder
        bool opened;
        bool inPlace;          // the run's lines go into Log.txt itself
    };
    const Case cases[] = {
        {"another user's log in a folder the group may write", true, false, true, false},
        {"the user's own log in a folder the user may not write", false, true, true, true},
        {"another user's log in a folder the user may not write", true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::ClearOpenRefusals();
        core::CloseLog();
        WriteOtherUsersLog();
        const struct stat before = Stat(core::kLogFile);
        if (c.refuseLog)
            platform::RefuseOpens(core::kLogFile, EACCES);
        if (c.refuseNewFile)
            platform::RefuseOpens(core::kLogTemporaryFile, EACCES);

        int reason = -1;
        EXPECT_EQ(core::OpenLog(&reason), c.opened);
        // Only a log this start writes into Log.txt is one a box may point
        // the user to.
        EXPECT_EQ(core::LogWritten(), c.inPlace);
        core::WriteLog(" this start");
        if (c.opened && !c.inPlace) {
            EXPECT_EQ(ReadBytes(core::kLogFile), "the other user's run\r\n");
        }
        EXPECT_TRUE(core::CloseLog());
        platform::ClearOpenRefusals();

        const struct stat after = Stat(core::kLogFile);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_FALSE(std::filesystem::exists(core::kLogTemporaryFile));
        if (c.opened) {
            EXPECT_EQ(reason, 0);
            EXPECT_EQ(ReadBytes(core::kLogFile), " this start\r\n");
        } else {
            EXPECT_EQ(reason, EACCES);
            EXPECT_EQ(ReadBytes(core::kLogFile), "the other user's run\r\n");
            EXPECT_EQ(core::LogUnit, 0);
        }
    }
}

// What stands under the temporary's name (left by a crash, or by another
// member of the group) is neither written into nor removed: a log that
// cannot be emptied in place is made beside it under a name of its own.
// Another member's log in a sticky folder, which no new file may replace,
// is emptied in place where this member may write it.  Nothing else is left
// in the folder.
TEST_F(LogTest, WhatStandsUnderTheTemporarysNameStaysAndARefusedRenameWritesTheOldLogInPlace)
{
    using testsupport::AsUser;
    using testsupport::kGroup;
    using testsupport::kMemberA;
    using testsupport::kMemberB;
    if (!AsUser::Available())
        GTEST_SKIP() << "the members' identities need root";
    enum class Left { Nothing, File, Link };
    struct Case {
        const char* what;
        Left left;     // under the temporary's name
        bool sticky;   // member B starts where member A made the log: the rename is refused
    };
    const Case cases[] = {
        {"a file under the temporary's name", Left::File, false},
        {"a link under the temporary's name to another file", Left::Link, false},
        {"another member's log in a sticky folder", Left::Nothing, true},
        {"another member's log and a file under the temporary's name in a sticky folder", Left::File, true},
    };
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path work = std::filesystem::path(dir_) / ("case" + std::to_string(++n));
        std::filesystem::create_directory(work);
        std::filesystem::current_path(work);
        std::ofstream(core::kLogFile, std::ios::binary) << "the last run\r\n";
        std::set<std::string> names{core::kLogFile};
        if (c.left == Left::File)
            std::ofstream(core::kLogTemporaryFile, std::ios::binary) << "left behind\r\n";
        if (c.left == Left::Link) {
            std::ofstream("other.txt", std::ios::binary) << "another file\r\n";
            std::filesystem::create_symlink("other.txt", core::kLogTemporaryFile);
            names.insert("other.txt");
        }
        if (c.left != Left::Nothing)
            names.insert(core::kLogTemporaryFile);
        if (c.sticky) {
            testsupport::Own(core::kLogFile, kMemberA, kGroup, 0664);
            if (c.left == Left::File)
                testsupport::Own(core::kLogTemporaryFile, kMemberA, kGroup, 0664);
            testsupport::Own(work, kMemberA, kGroup, 03775);
        }

        {
            std::optional<AsUser> member;
            if (c.sticky)
                member.emplace(kMemberB, kGroup);
            int reason = -1;
            EXPECT_TRUE(core::OpenLog(&reason));
            EXPECT_EQ(reason, 0);
            core::WriteLog(" this start");
            core::CloseLog();
        }

        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(core::kLogFile)));
        EXPECT_EQ(ReadBytes(core::kLogFile), " this start\r\n");
        // Emptied in place, the log stays the other member's.
        if (c.sticky) {
            EXPECT_EQ(Stat(core::kLogFile).st_uid, kMemberA);
        }
        if (c.left == Left::File) {
            EXPECT_EQ(ReadBytes(core::kLogTemporaryFile), "left behind\r\n");
        }
        if (c.left == Left::Link) {
            EXPECT_EQ(std::filesystem::read_symlink(core::kLogTemporaryFile), "other.txt");
            EXPECT_EQ(ReadBytes("other.txt"), "another file\r\n");
        }
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(work))
            found.insert(entry.path().filename().string());
        EXPECT_EQ(found, names);
        std::filesystem::current_path(dir_);
    }
}

// A working folder on an SMB share (smbnetfs): the server refuses to rename
// a file a client holds open, and the client answers an open of a name a
// rename has just put a file under with an input/output error for seconds.
// The start's log is never opened by its name after a rename: an old log
// this user may write is emptied in place (the same file, so no rename at
// all), and where every open of Log.txt fails, the run's log is written into
// a new file, closed before it is renamed over Log.txt when the log is
// closed.
TEST_F(LogTest, OnAShareTheLogIsNeverOpenedByItsNameAfterARename)
{
    struct Case {
        const char* what;
        bool oldLog;       // a log of this user's stands there
        bool opensFail;    // every open of Log.txt fails with EIO
    };
    const Case cases[] = {
        {"an old log this user may write", true, false},
        {"no old log, and every open of Log.txt answered with an input/output error", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(core::kLogFile);
        ino_t before = 0;
        if (c.oldLog) {
            std::ofstream(core::kLogFile, std::ios::binary) << "the last run\r\n";
            before = Stat(core::kLogFile).st_ino;
        }
        platform::BusyLikeAShare(true);
        if (c.opensFail)
            platform::RefuseOpens(core::kLogFile, EIO);

        int reason = -1;
        EXPECT_TRUE(core::OpenLog(&reason));
        EXPECT_EQ(reason, 0);
        EXPECT_EQ(core::LogWritten(), c.oldLog);
        core::WriteLog(" this start");
        EXPECT_TRUE(core::CloseLog(&reason));
        EXPECT_EQ(reason, 0);
        platform::ClearOpenRefusals();
        platform::BusyLikeAShare(false);

        EXPECT_EQ(ReadBytes(core::kLogFile), " this start\r\n");
        if (c.oldLog) {
            EXPECT_EQ(Stat(core::kLogFile).st_ino, before) << "emptied in place, not replaced";
        }
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(dir_))
            found.insert(entry.path().filename().string());
        EXPECT_EQ(found, std::set<std::string>{core::kLogFile});
    }
}

// The run's log, written into a new file, cannot take Log.txt's place when
// the log is closed (another program holds Log.txt open on a share that
// refuses to rename an open file): CloseLog says so with the system's
// reason, the old log stays as it was and the new file is removed.
TEST_F(LogTest, ALogThatCannotTakeItsPlaceAtTheCloseIsToldAndLeavesNothingBehind)
{
    std::ofstream(core::kLogFile, std::ios::binary) << "the other user's run\r\n";
    platform::RefuseOpens(core::kLogFile, EACCES);
    ASSERT_TRUE(core::OpenLog());
    core::WriteLog(" this start");
    platform::BusyLikeAShare(true);
    const int held = ::open(core::kLogFile, O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    int reason = 0;
    EXPECT_FALSE(core::CloseLog(&reason));
    ::close(held);
    EXPECT_EQ(reason, EBUSY);
    EXPECT_EQ(core::LogUnit, 0);
    EXPECT_EQ(ReadBytes(core::kLogFile), "the other user's run\r\n");
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        found.insert(entry.path().filename().string());
    EXPECT_EQ(found, std::set<std::string>{core::kLogFile});
}

// Another member's log in a sticky folder that this member may not write:
// nothing can be put in its place either.  The start writes no log, makes
// no file, and the reason names the log and its owner.
TEST_F(LogTest, AnotherMembersLogInAStickyFolderThatCannotBeWrittenIsNamedWithItsOwner)
{
    using testsupport::AsUser;
    if (!AsUser::Available())
        GTEST_SKIP() << "the members' identities need root";
    std::ofstream(core::kLogFile, std::ios::binary) << "member A's run\r\n";
    testsupport::Own(core::kLogFile, testsupport::kMemberA, testsupport::kGroup, 0644);
    testsupport::Own(dir_, testsupport::kMemberA, testsupport::kGroup, 03775);
    int reason = 0;
    std::string text;
    {
        const AsUser b(testsupport::kMemberB, testsupport::kGroup);
        EXPECT_FALSE(core::OpenLog(&reason));
        text = platform::RefusalText(reason, 2);
    }
    EXPECT_EQ(reason, platform::kStickyFolder);
    EXPECT_NE(text.find(std::string(core::kLogFile) + ", owner " + std::to_string(testsupport::kMemberA)),
              std::string::npos)
        << text;
    EXPECT_EQ(core::LogUnit, 0);
    EXPECT_EQ(ReadBytes(core::kLogFile), "member A's run\r\n");
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        found.insert(entry.path().filename().string());
    EXPECT_EQ(found, std::set<std::string>{core::kLogFile});
}

}  // namespace
