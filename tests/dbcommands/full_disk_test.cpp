// Motor > Save and Save As on a disk that is really full: a 1 MiB tmpfs
// mounted in a private mount namespace.  The test runs itself again under
// `unshare -m` (as root) or `unshare -rm` (where unprivileged user namespaces
// are allowed), with the tmpfs mounted over a folder of its own; where
// neither can be set up it is skipped and says why.
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "db_fixture.h"
#include "dbcommands/record_commands.h"
#include "platform/files.h"
#include "support/sample_records.h"
#include "support/shell.h"

namespace {

using platform::MsgAnswer;
using testsupport::MakeMotor;
using testsupport::Quoted;
using testsupport::ShellStatus;

constexpr const char* kMountVariable = "BOAT_FULL_DISK_DIR";

// Fills the file system of the folder until a write fails; false when it
// never did (the file system is larger than it was meant to be).
bool FillDisk(const std::string& folder)
{
    const int fd = ::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const std::vector<char> block(4096, 'f');
    long long total = 0;
    for (;;) {
        const ssize_t put = ::write(fd, block.data(), block.size());
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        total += put;
        if (total > 64LL * 1024 * 1024) break;
    }
    ::close(fd);
    return total <= 64LL * 1024 * 1024;
}

class FullDisk : public dbtest::DbFixture {};

TEST_F(FullDisk, MotorSaveAndSaveAsKeepEveryStoredRecordAndTheBackup)
{
    const char* mounted = std::getenv(kMountVariable);
    if (mounted == nullptr) {
        // The parent: a private mount namespace with a 1 MiB tmpfs, and this
        // very test run again inside it.
        const std::string unshare = ::geteuid() == 0 ? "unshare -m" : "unshare -rm";
        if (ShellStatus(unshare + " true >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "no private mount namespace here (" << unshare << " is refused)";
        const std::string folder = Path("tmpfs");
        std::filesystem::create_directory(folder);
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string filter = std::string(test->test_suite_name()) + "." + test->name();
        const std::string inner = "mount -t tmpfs -o size=1m tmpfs " + Quoted(folder) + " || exit 77; " +
                                  kMountVariable + "=" + Quoted(folder) + " exec " + Quoted(self) +
                                  " --gtest_filter=" + Quoted(filter);
        const int status = ShellStatus(unshare + " sh -c " + Quoted(inner));
        if (status == 77) GTEST_SKIP() << "a tmpfs cannot be mounted in the private mount namespace";
        EXPECT_EQ(status, 0) << "the run on the full disk failed (its output is above)";
        return;
    }

    // The child, working in the folder on the 1 MiB tmpfs.
    std::filesystem::current_path(mounted);
    core::ResolveFolderPaths();
    for (const char* f : {"Hulls", "Motors", "Props", "Test"}) std::filesystem::create_directory(f);
    const std::string motors = core::FolderPaths.Motors + records::kMotorDbFile;
    const std::string backup = core::FolderPaths.Motors + records::kMotorBackupFile;

    // Thirteen motors of 300 bytes: 3900 bytes, one page of 4096 with 196
    // bytes to spare.
    std::vector<records::MotorRecord> all;
    for (int key = 1; key <= 13; ++key) all.push_back(MakeMotor(key, "Motor " + std::to_string(key)));
    std::vector<std::uint8_t> bytes;
    for (const records::MotorRecord& m : all) {
        const auto one = records::PackMotor(m);
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    WriteBytes(motors, bytes);
    records::OpenMotorBase();
    ASSERT_TRUE(core::OkFlag);
    const auto storedMotors = FileBytes(motors);
    const auto storedBackup = FileBytes(backup);
    ASSERT_EQ(storedBackup.size(), 3900u);
    records::CurrentMotor = all[0];
    core::MotorLoaded = true;
    core::ProjectOpen = true;

    ASSERT_TRUE(FillDisk(mounted));

    // Save rewrites record 1 in place (no new space needed), then reopens
    // the base: the fresh backup finds no room and the old one stays.
    records::CurrentMotor.MaxPower = 91;
    core::EditedMotorName = "Motor 1";
    dbcommands::MotorSave();
    EXPECT_EQ(FileBytes(backup), storedBackup);
    EXPECT_FALSE(platform::FileExists(backup + ".tmp"));
    ASSERT_FALSE(boxes_.empty());
    EXPECT_NE(boxes_.back().text.find(backup), std::string::npos) << boxes_.back().text;
    EXPECT_EQ(FileBytes(motors).size(), storedMotors.size());

    // Save As appends: 196 bytes fit, the rest does not.  The part written
    // is cut back, the user told, and the base opens with all 13 motors.
    boxes_.clear();
    const auto afterSave = FileBytes(motors);
    core::EditedMotorName = "Motor 14";
    boxRecorder_.answers = {MsgAnswer::Yes};
    dbcommands::MotorSaveAs();
    EXPECT_EQ(FileBytes(motors), afterSave);
    ASSERT_FALSE(boxes_.empty());
    EXPECT_NE(boxes_.back().text.find("The record was not saved"), std::string::npos) << boxes_.back().text;
    EXPECT_EQ(FileBytes(backup), storedBackup);

    boxes_.clear();
    records::OpenMotorBase();
    EXPECT_EQ(records::MotorRecordCount, 13);
    EXPECT_EQ(records::MotorList.Count(), 13);
    EXPECT_EQ(FileBytes(backup), storedBackup);

    // With room again the next opening writes the backup afresh.
    std::filesystem::remove(std::string(mounted) + "/filler");
    boxes_.clear();
    records::OpenMotorBase();
    EXPECT_TRUE(core::OkFlag);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(FileBytes(backup).size(), 3900u);
}

}  // namespace
