// Update Database in a working folder mounted with sshfs, as a user mounts
// a folder another computer writes too: the other computer appends a test
// to test.dat on its own disk shortly before the update runs on the mount,
// and the rebuilt file holds it (or the update names it before writing
// anything).  A real sshd of the test's own serves a folder of this
// computer; the test is skipped only where FUSE, sshfs or sshd is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "records/testdb_fixture.h"
#include "support/hang_watch.h"
#include "support/sshfs_share.h"

namespace {

using records::TestRecord;
using testsupport::MakeTest;

// sshfs's own options, as a user mounts a folder: its attributes kept a
// second by the kernel and 20 s by sshfs itself.
constexpr const char* kDefaultOptions = "";

class UpdateDatabaseOnSshfs : public test_db::TestDbFixture {
protected:
    void SetUp() override
    {
        const std::string missing = testsupport::SshfsShare::Missing();
        if (!missing.empty()) GTEST_SKIP() << missing;
        TestDbFixture::SetUp();
        real_ = dir_;
        char pattern[] = "/tmp/sshfs_mount_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mount_ = pattern;
        const std::string failed = share_.Start(real_, mount_, kDefaultOptions);
        ASSERT_EQ(failed, "");
        // The program works in the mounted folder; the other computer
        // writes the folder itself.
        dir_ = mount_;
        std::filesystem::current_path(dir_);
        core::ResolveFolderPaths();
        core::Language = 2;
        records::RefComparePending = false;
    }
    void TearDown() override
    {
        if (real_.empty()) return;
        platform::CloseAllUnits();
        std::filesystem::current_path(oldCwd_);
        share_.Stop();
        dir_ = real_;
        TestDbFixture::TearDown();
        if (!mount_.empty()) ::rmdir(mount_.c_str());
    }

    // The other computer appends to the file on its own disk.
    static void AppendOnTheOtherComputer(const std::string& path, const records::TestBytes& bytes)
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ASSERT_EQ(::close(fd), 0);
    }

    // The keys of the live tests of a tests-format file's bytes.
    static std::vector<int> LiveKeys(const std::vector<std::uint8_t>& bytes)
    {
        std::vector<int> keys;
        for (std::size_t at = 0; at + records::kTestRecordLength <= bytes.size(); at += records::kTestRecordLength) {
            records::TestBytes record{};
            std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), record.size(), record.begin());
            TestRecord test;
            records::UnpackTest(record, test);
            if (test.I != 0 && !test.Del) keys.push_back(test.I);
        }
        return keys;
    }

    std::string real_;
    std::string mount_;
    testsupport::SshfsShare share_;
};

// Appended right before, the client still holds test.dat's attributes from
// the program's opening; 1.5 s later the kernel has let them go and asks
// sshfs, which answers with the ones it has kept since that opening.
TEST_F(UpdateDatabaseOnSshfs, ATestAnotherComputerAppendedJustBeforeIsKeptOrNamedBeforeAnythingIsWritten)
{
    struct Case {
        const char* what;
        int pauseMs;
    };
    const Case cases[] = {{"appended right before", 0}, {"appended 1.5 s before", 1500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        records::CloseTestFile();
        std::filesystem::remove(Path("Test/test.bak"));
        StandardDatabases();
        std::vector<TestRecord> tests;
        for (int key = 1; key <= 4; ++key) tests.push_back(MakeTest(key, 1 + key % 3));
        WriteTests("Test/test.dat", tests);
        UseTestDb();
        // The database open as a user has it: the client has seen test.dat.
        records::TestBackupPending = true;
        records::OpenTestBase();
        ASSERT_TRUE(core::OkFlag);
        ASSERT_EQ(records::TestRecordCount, 4);

        const std::string onDisk = real_ + "/Test/test.dat";
        AppendOnTheOtherComputer(onDisk, records::PackTest(MakeTest(5, 2)));
        if (HasFatalFailure()) return;
        const auto appended = FileBytes(onDisk);
        std::this_thread::sleep_for(std::chrono::milliseconds(c.pauseMs));
        boxes_.clear();
        records::UpdateTestDatabase(false);

        const auto after = FileBytes(onDisk);
        const std::vector<int> keys = LiveKeys(after);
        const bool kept = std::count(keys.begin(), keys.end(), 5) == 1;
        const bool namedBeforeWriting = !boxes_.empty() && after == appended;
        EXPECT_TRUE(kept || namedBeforeWriting) << "the appended test is lost: " << keys.size() << " tests left";
        if (kept) {
            EXPECT_EQ(keys.size(), 5u);
        }
    }
}

// A process that has ended: gone, or a zombie nobody has reaped yet.
bool Ended(pid_t pid)
{
    const std::string stat = testsupport::TextOf("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t name = stat.rfind(')');
    return name == std::string::npos || stat.compare(name, 3, ") Z") == 0 || stat.compare(name, 3, ") X") == 0;
}

// Waits until each of `processes` and every process of this user whose
// command line names `text` has ended.  A process still there is waited for
// while it works or may yet, judged by its CPU time and its threads' states
// (support/hang_watch.h), never by the clock: "" once all have ended,
// otherwise the process taken for hung, and why.
std::string WaitForTheirEnds(const std::vector<pid_t>& processes, const std::string& text)
{
    std::map<pid_t, testsupport::HangJudge> judges;
    for (int round = 0;; ++round) {
        std::vector<pid_t> running;
        for (const pid_t pid : processes)
            if (!Ended(pid)) running.push_back(pid);
        for (const pid_t pid : testsupport::ProcessesNaming(text))
            if (!Ended(pid) && std::count(running.begin(), running.end(), pid) == 0) running.push_back(pid);
        if (running.empty()) return "";
        // A look every 20 ms; a sample of each one's work every 50 looks,
        // about the second the judge counts in.
        for (const pid_t pid : running) {
            const auto judge = judges.try_emplace(pid, pid, 0).first;
            if (round % 50 != 0) continue;
            const std::string hung = judge->second.Sample();
            if (!hung.empty())
                return "process " + std::to_string(pid) + " (" + testsupport::TextOf("/proc/" + std::to_string(pid) + "/comm") +
                       ") " + hung;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// A test killed while it holds a share (SIGKILL: no teardown runs) leaves
// no process of it running: its sshd and its sshfs end with it.  The next
// share's start clears what it left (its key folder, and its mount, whose
// sshfs is gone, with the mount's folder) and works; its own stop leaves
// nothing either.
TEST(SshfsShareLeftovers, AKilledTestsShareEndsWithItAndTheNextStartClearsWhatItLeft)
{
    const std::string missing = testsupport::SshfsShare::Missing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    const auto folder = [](const std::string& prefix) {
        std::string pattern = prefix + "XXXXXX";
        EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
        return pattern;
    };
    const std::string real = folder("/tmp/sshfs_real_");
    const std::string mount = folder(testsupport::kShareMountPrefix);

    int output[2], input[2];
    ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        ::dup2(input[0], STDIN_FILENO);
        ::dup2(output[1], STDOUT_FILENO);
        ::execl(BOAT_SSHFS_SHARE_HOLDER, BOAT_SSHFS_SHARE_HOLDER, real.c_str(), mount.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(input[0]);
    ::close(output[1]);
    std::string line;
    char c = 0;
    while (::read(output[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(output[0]);
    std::istringstream said(line);
    std::string word, keys;
    int sshd = 0, sshfs = 0;
    said >> word >> sshd >> sshfs >> keys;
    ASSERT_EQ(word, "started") << line;
    ASSERT_TRUE(testsupport::Mounted(mount));

    ASSERT_EQ(::kill(holder, SIGKILL), 0);
    ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);
    ::close(input[1]);
    // sshd and sshfs die with the test, and the ssh client of sshfs when
    // it reads the end of sshfs's pipe: on a busy computer a while later.
    EXPECT_EQ(WaitForTheirEnds({sshd, sshfs}, keys + "/"), "");
    EXPECT_TRUE(Ended(sshd)) << "the killed test's sshd still runs";
    EXPECT_TRUE(Ended(sshfs)) << "the killed test's sshfs still runs";
    EXPECT_TRUE(testsupport::ProcessesNaming(keys + "/").empty());
    ASSERT_TRUE(std::filesystem::exists(keys)) << "nothing left to clear";

    const std::string nextReal = folder("/tmp/sshfs_real_");
    const std::string nextMount = folder(testsupport::kShareMountPrefix);
    std::string nextKeys;
    {
        testsupport::SshfsShare next;
        ASSERT_EQ(next.Start(nextReal, nextMount, ""), "");
        nextKeys = next.KeyFolder();
        EXPECT_FALSE(std::filesystem::exists(keys)) << keys;
        const std::vector<std::string> mounts = testsupport::SshfsMountPoints();
        EXPECT_EQ(std::count(mounts.begin(), mounts.end(), mount), 0) << mount << " is still mounted";
        EXPECT_FALSE(std::filesystem::exists(mount)) << mount;
        std::ofstream(nextReal + "/seen").close();
        EXPECT_TRUE(std::filesystem::exists(nextMount + "/seen"));
        next.Stop();
        EXPECT_FALSE(testsupport::Mounted(nextMount));
        EXPECT_FALSE(std::filesystem::exists(nextKeys));
    }
    std::error_code ignored;
    std::filesystem::remove_all(real, ignored);
    std::filesystem::remove_all(nextReal, ignored);
    ::rmdir(nextMount.c_str());
}

}  // namespace
