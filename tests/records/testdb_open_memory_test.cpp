// The memory of Tests > Open Database: the opening holds the live tests of
// the file once, not beside those of the file opened before, and an
// allocation the system refuses ends it with a box, the database closed and
// nothing written, after which the program goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/state.h"
#include "records/state.h"
#include "records/testdb_base.h"
#include "records/testdb_commands.h"
#include "support/heap_peak.h"
#include "testdb_fixture.h"

namespace {

using records::TestRecord;

constexpr int kTrials = 20000;
constexpr std::int64_t kFileBytes = std::int64_t{kTrials} * records::kTestRecordLength;

class TestDbOpenMemory : public test_db::TestDbFixture {
protected:
    void SetUp() override
    {
        TestDbFixture::SetUp();
        trials_ = LargeTestDb(kTrials);
    }
    std::vector<TestRecord> trials_;
};

#ifdef TESTSUPPORT_COUNTS_HEAP
TEST_F(TestDbOpenMemory, OpeningAgainHoldsTheLiveTestsOnce)
{
    records::OpenTestDatabase(false);
    ASSERT_TRUE(core::OkFlag);
    ASSERT_EQ(records::TestSample.size(), static_cast<std::size_t>(kTrials));

    const testsupport::HeapPeak peak;
    ASSERT_TRUE(peak.ok);
    records::OpenTestDatabase(false);
    ASSERT_TRUE(core::OkFlag);
    // The tests of the first opening are let go before the file is read
    // again: beyond what that opening left, only the buffers of the pieces
    // read and written (a mebibyte each) and the keys and record numbers.
    // Both samples side by side would add a whole one (more than the
    // file's 8 MB).
    constexpr std::int64_t kPieces = 6 * (std::int64_t{1} << 20);
    EXPECT_LT(peak.Rise(), kPieces + 32 * std::int64_t{kTrials}) << "bytes above the first opening's";
    // A piece of the file read at the least: a counter that stopped counting
    // stays below it.
    EXPECT_GE(peak.Rise(), std::int64_t{1} << 20);
    EXPECT_EQ(records::TestSample.size(), static_cast<std::size_t>(kTrials));
    EXPECT_EQ(records::TestList.Count(), kTrials);
}

// Tests > Update Database holds the tests once: its check against the backup
// compares the records its opening read, and the rebuilt file is written a
// piece at a time.
TEST_F(TestDbOpenMemory, AnUpdateHoldsTheTestsOnce)
{
    records::OpenTestDatabase(false);
    ASSERT_TRUE(core::OkFlag);
    records::CloseTestFile();
    std::vector<TestRecord>().swap(records::TestSample);
    records::TestSampleCount = 0;
    records::TestList.Clear();

    const testsupport::HeapPeak peak;
    ASSERT_TRUE(peak.ok);
    records::UpdateTestDatabase(false);
    ASSERT_TRUE(core::OkFlag);
    // The tests, the pieces read and written (a mebibyte each), and per test
    // its key and record number in the lists and the check's look-up; a copy
    // of test.dat's records in the check would add the whole file again.
    constexpr std::int64_t kPieces = 6 * (std::int64_t{1} << 20);
    const std::int64_t tests = std::int64_t{kTrials} * static_cast<std::int64_t>(sizeof(TestRecord));
    EXPECT_LT(peak.Rise(), tests + kPieces + 48 * std::int64_t{kTrials}) << "bytes above the start";
    EXPECT_GE(peak.Rise(), tests) << "the tests read at the least";
    EXPECT_EQ(records::TestList.Count(), kTrials);
}
#endif

TEST_F(TestDbOpenMemory, ARefusedAllocationEndsTheOpeningWithABoxAndTheProgramGoesOn)
{
    records::OpenTestDatabase(false);
    ASSERT_TRUE(core::OkFlag);
    const std::vector<std::uint8_t> backup = FileBytes(Path("Test/test.bak"));
    // A test.dat grown past the memory left: the next opening's room for
    // its tests is refused.
    trials_.push_back(testsupport::MakeTest(kTrials + 1, 1));
    WriteTests("Test/test.dat", trials_);
    const std::vector<std::uint8_t> grown = FileBytes(Path("Test/test.dat"));
    records::LimitOpeningRoomForTests(static_cast<std::size_t>(kFileBytes));
    boxes_.clear();

    records::OpenTestDatabase(false);

    EXPECT_FALSE(core::OkFlag);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "There is not enough memory to read the test database. The database is not opened.");
    EXPECT_EQ(boxes_[0].icon, platform::MsgIcon::Stop);
    // Closed, its lists empty, nothing written: the file and its backup as
    // they were, no temporary copy left.
    EXPECT_FALSE(records::TestFileOpen());
    EXPECT_EQ(records::TestUnit, 0);
    EXPECT_EQ(records::TestDbName, "N/A");
    EXPECT_TRUE(records::TestSample.empty());
    EXPECT_EQ(records::TestSampleCount, 0);
    EXPECT_EQ(records::TestList.Count(), 0);
    EXPECT_EQ(FileBytes(Path("Test/test.dat")), grown);
    EXPECT_EQ(FileBytes(Path("Test/test.bak")), backup);
    EXPECT_FALSE(std::filesystem::exists(Path("Test/test.bak.tmp")));

    // With the memory back, the same command opens the file.
    records::LimitOpeningRoomForTests(0);
    records::OpenTestDatabase(false);
    EXPECT_TRUE(core::OkFlag);
    EXPECT_EQ(records::TestList.Count(), kTrials + 1);
    EXPECT_EQ(FileBytes(Path("Test/test.bak")), grown);
}

}  // namespace
