// Log.txt at a start, in a working folder shared by a group: another user's
// log is replaced whole, keeping its mode and group; a log that can be
// neither replaced nor written is left alone and the reason given.  The
// tests run as root, whom permissions do not stop: a file the user may not
// open is the files seam's refusal.
#include "core/log.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/state.h"
#include "platform/files.h"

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
// 022), the folder (no new file can be made there), or both.  While a new
// file can be renamed over the old log, or the old one written, this start
// writes a log of its own with the old one's mode and group.
TEST_F(LogTest, AStartWritesALogOfItsOwnWhereverTheFolderOrTheOldLogAllowsIt)
{
    struct Case {
        const char* what;
        bool refuseLog;        // the old log may not be opened
        bool refuseNewFile;    // no new file can be made in the folder
        bool opened;
    };
    const Case cases[] = {
        {"another user's log in a folder the group may write", true, false, true},
        {"the user's own log in a folder the user may not write", false, true, true},
        {"another user's log in a folder the user may not write", true, true, false},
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
        core::WriteLog(" this start");
        core::CloseLog();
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

}  // namespace
