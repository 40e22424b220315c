// The bytes Tests > Open Database reads: on a share with little bandwidth
// each pass over test.dat costs seconds, so the opening reads the file once.
// The same pass lists the tests, finds the records whose key a disk zeroed
// and copies the file into its backup.  The bytes are the calling thread's
// own reads from the system (/proc/thread-self/io).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/state.h"
#include "records/state.h"
#include "records/testdb_base.h"
#include "records/testdb_commands.h"
#include "support/thread_bytes.h"
#include "testdb_fixture.h"

namespace {

using records::TestRecord;

constexpr int kTrials = 5000;
constexpr std::int64_t kRecord = records::kTestRecordLength;
constexpr std::int64_t kFileBytes = std::int64_t{kTrials} * kRecord;
// The hull, motor and prop databases, the notes and the folders' listings
// the opening reads beside test.dat.
constexpr std::int64_t kOtherBytes = 256 * 1024;

using testsupport::ThreadBytesRead;

class TestDbOpenBytes : public test_db::TestDbFixture {
protected:
    void SetUp() override
    {
        TestDbFixture::SetUp();
        trials_ = LargeTestDb(kTrials);
    }
    // Tests > Open Database; the bytes it read.
    std::int64_t OpenAndCountBytes()
    {
        const std::int64_t before = ThreadBytesRead();
        records::OpenTestDatabase(false);
        const std::int64_t after = ThreadBytesRead();
        EXPECT_GE(before, 0) << "/proc/thread-self/io cannot be read";
        return after - before;
    }
    std::string AllBoxes() const
    {
        std::string all;
        for (const auto& b : boxes_) all += "\n" + b.text;
        return all;
    }
    std::vector<TestRecord> trials_;
};

// Listed, looked at for zeroed keys and copied into test.bak, the file is
// read once: three passes would read three times its size.
TEST_F(TestDbOpenBytes, AnOpeningReadsTheFileOnceAndItsBackupIsACopyOfIt)
{
    // With an old backup of another size, which the copy replaces.
    WriteTests("Test/test.bak", std::vector<TestRecord>(trials_.begin(), trials_.begin() + kTrials / 2 + 1));
    const std::int64_t read = OpenAndCountBytes();
    ASSERT_TRUE(core::OkFlag) << AllBoxes();
    EXPECT_TRUE(boxes_.empty()) << AllBoxes();
    EXPECT_GE(read, kFileBytes);
    EXPECT_LT(read, kFileBytes + kOtherBytes);
    EXPECT_EQ(records::TestList.Count(), kTrials);
    EXPECT_EQ(FileBytes(Path("Test/test.bak")), FileBytes(Path("Test/test.dat")));
    EXPECT_FALSE(std::filesystem::exists(Path("Test/test.bak.tmp")));
}

// A record whose key a disk zeroed, found by the same pass: its backup copy
// is held, named in a box, and test.bak is not replaced; the copy the pass
// began is removed.
TEST_F(TestDbOpenBytes, AZeroedKeyFoundByThePassKeepsTheBackupAndLeavesNoCopy)
{
    records::OpenTestDatabase(false);
    ASSERT_TRUE(core::OkFlag) << AllBoxes();
    const std::vector<std::uint8_t> backup = FileBytes(Path("Test/test.bak"));
    records::CloseTestFile();
    std::vector<std::uint8_t> bytes = FileBytes(Path("Test/test.dat"));
    for (const int n : {7, kTrials}) std::fill_n(bytes.begin() + (n - 1) * kRecord, 4, std::uint8_t{0});
    WriteBytes(Path("Test/test.dat"), bytes);
    boxes_.clear();

    const std::int64_t read = OpenAndCountBytes();
    EXPECT_TRUE(core::OkFlag) << AllBoxes();
    EXPECT_GE(read, kFileBytes);
    EXPECT_LT(read, kFileBytes + kOtherBytes);
    EXPECT_NE(AllBoxes().find("begin with them where their key was: 7, " + std::to_string(kTrials) + ":"),
              std::string::npos)
        << AllBoxes();
    EXPECT_EQ(FileBytes(Path("Test/test.bak")), backup);
    EXPECT_EQ(FileBytes(Path("Test/test.dat")), bytes);
    EXPECT_FALSE(std::filesystem::exists(Path("Test/test.bak.tmp")));
}

// Tests > Update Database takes the tests its opening listed, and its check
// against the backup the records the opening read, instead of reading the
// file again; the rebuilt file and the backup's copy are written from the
// same pieces, and the rebuilt file is connected from the tests written,
// not read back.  What it reads: test.dat at the opening and the backup in
// the check, once each.  Before, it read the file eight times, then four,
// then three (the opening of the rebuilt file read it again).
TEST_F(TestDbOpenBytes, AnUpdateReadsTheFileAndItsBackupOnceEach)
{
    records::OpenTestDatabase(false);
    ASSERT_TRUE(core::OkFlag) << AllBoxes();
    records::CloseTestFile();
    boxes_.clear();

    const std::int64_t before = ThreadBytesRead();
    records::UpdateTestDatabase(false);
    const std::int64_t read = ThreadBytesRead() - before;
    ASSERT_TRUE(core::OkFlag) << AllBoxes();
    EXPECT_GE(read, 2 * kFileBytes);
    EXPECT_LT(read, 2 * kFileBytes + kOtherBytes);
    EXPECT_EQ(records::TestList.Count(), kTrials);
    EXPECT_EQ(records::TestSample.size(), static_cast<std::size_t>(kTrials));
    EXPECT_EQ(FileBytes(Path("Test/test.bak")), FileBytes(Path("Test/test.dat")));
    EXPECT_FALSE(std::filesystem::exists(Path("Test/temp.dat")));
    EXPECT_FALSE(std::filesystem::exists(Path("Test/test.bak.tmp")));
}

// An allocation the system refuses while the update rebuilds the tests:
// one box, the database closed, test.dat and its backup as they were and
// the rebuild file removed; with the memory back the update works.
TEST_F(TestDbOpenBytes, ARefusedAllocationEndsTheUpdateWithABoxAndNothingLost)
{
    records::OpenTestDatabase(false);
    ASSERT_TRUE(core::OkFlag) << AllBoxes();
    records::CloseTestFile();
    // Tests deleted since, which the update would drop.
    trials_[3].Del = true;
    WriteTests("Test/test.dat", trials_);
    const std::vector<std::uint8_t> tests = FileBytes(Path("Test/test.dat"));
    const std::vector<std::uint8_t> backup = FileBytes(Path("Test/test.bak"));
    boxes_.clear();

    records::LimitUpdateRoomForTests(1);
    records::UpdateTestDatabase(false);
    records::LimitUpdateRoomForTests(0);
    EXPECT_FALSE(core::OkFlag);
    // The check found the deleted test, but its log and the box that points
    // to it go with an update made only.
    ASSERT_EQ(boxes_.size(), 1u) << AllBoxes();
    EXPECT_EQ(boxes_[0].text,
              "There is not enough memory to update the test database. The database is unchanged.");
    EXPECT_EQ(boxes_[0].icon, platform::MsgIcon::Stop);
    EXPECT_FALSE(std::filesystem::exists(Path("Logtest.txt")));
    EXPECT_FALSE(records::TestFileOpen());
    EXPECT_TRUE(records::TestSample.empty());
    EXPECT_EQ(records::TestSampleCount, 0);
    EXPECT_EQ(FileBytes(Path("Test/test.dat")), tests);
    EXPECT_EQ(FileBytes(Path("Test/test.bak")), backup);
    EXPECT_FALSE(std::filesystem::exists(Path("Test/temp.dat")));

    boxes_.clear();
    records::UpdateTestDatabase(false);
    EXPECT_TRUE(core::OkFlag) << AllBoxes();
    EXPECT_EQ(records::TestList.Count(), kTrials - 1);
    EXPECT_EQ(FileBytes(Path("Test/test.dat")).size(), tests.size() - kRecord);
}

}  // namespace
