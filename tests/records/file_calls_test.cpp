// The file calls of the commands that move every sea trial: on a folder kept
// on a network share each call costs milliseconds, so a command's calls
// must grow with the bytes it moves, not with its records.  At 5 000 trials
// (2 MB) each command stays within a few hundred calls; one call a record
// would take thousands.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/state.h"
#include "platform/files.h"
#include "records/backup_holds.h"
#include "records/databases.h"
#include "records/record_io.h"
#include "records/slots.h"
#include "records/state.h"
#include "records/testdb_base.h"
#include "records/testdb_commands.h"
#include "records/testdb_links.h"
#include "testdb_fixture.h"

namespace {

using records::TestRecord;
using test_db::MakeHull;
using test_db::MakeMotor;
using test_db::MakeProp;
using test_db::MakeTest;

constexpr int kTrials = 5000;
constexpr int kProps = 2000;
constexpr int kHullsAndMotors = 1000;
// A few hundred: the commands need a few dozen; one call a record would
// need 5 000.
constexpr std::int64_t kFewHundred = 300;
// The floor under each bound: a command makes at least one call for each
// mebibyte piece of a file it reads or writes, and opens and closes each
// file it reads or writes whole.  A count that stopped counting stays
// below it.
constexpr std::int64_t AtLeast(std::int64_t bytesRead, std::int64_t bytesWritten, int filesOpened)
{
    return test_db::PiecesOf(bytesRead) + test_db::PiecesOf(bytesWritten) + 2 * filesOpened;
}
constexpr std::int64_t kTrialBytes = std::int64_t{kTrials} * records::kTestRecordLength;

class FileCalls : public test_db::TestDbFixture {
protected:
    void SetUp() override
    {
        TestDbFixture::SetUp();
        core::Language = 2;
        records::Slots.EditTestBase = nullptr;
        // Databases as large as a user's: reading each of their records
        // alone would take thousands of calls too.
        WriteUsersDatabases(kProps, kHullsAndMotors);
        trials_ = SpreadTrials(kTrials, kProps, kHullsAndMotors);
        WriteTests("Test/test.dat", trials_);
        UseTestDb();
    }
    // The file calls of the command.
    static std::int64_t CallsOf(const std::function<void()>& command)
    {
        const std::int64_t before = platform::FileCalls();
        command();
        return platform::FileCalls() - before;
    }

    std::vector<TestRecord> trials_;
};

TEST_F(FileCalls, OpenDatabaseWithItsBackupCopyTakesAFewHundredCalls)
{
    const std::int64_t calls = CallsOf([] { records::OpenTestDatabase(false); });
    ASSERT_TRUE(core::OkFlag);
    EXPECT_LE(calls, kFewHundred);
    EXPECT_GE(calls, AtLeast(kTrialBytes, kTrialBytes, 2)) << "test.dat read, test.bak written";
    EXPECT_EQ(records::TestList.Count(), kTrials - kTrials / 50);
    // The backup is the whole file, byte for byte.
    EXPECT_EQ(FileBytes(Path("Test/test.bak")), FileBytes(Path("Test/test.dat")));
}

TEST_F(FileCalls, UpdateDatabaseTakesAFewHundredCalls)
{
    const std::int64_t calls = CallsOf([] { records::UpdateTestDatabase(false); });
    ASSERT_TRUE(core::OkFlag);
    EXPECT_LE(calls, kFewHundred);
    const std::int64_t live = kTrialBytes - kTrialBytes / 50;
    EXPECT_GE(calls, AtLeast(kTrialBytes, 2 * live, 3)) << "test.dat read, temp.dat and test.bak written";
    // The rebuilt file holds the live trials in their order, and the
    // backup follows it.
    const std::vector<TestRecord> rebuilt = ReadTests("Test/test.dat");
    ASSERT_EQ(rebuilt.size(), static_cast<std::size_t>(kTrials - kTrials / 50));
    for (std::size_t k = 0; k < rebuilt.size(); ++k) {
        const int n = static_cast<int>(k + 1 + k / 49);
        ASSERT_EQ(rebuilt[k].I, n) << k;
    }
    EXPECT_EQ(FileBytes(Path("Test/test.bak")), FileBytes(Path("Test/test.dat")));
}

// Hull or Motor > Save opens its database again, with a fresh backup.
TEST_F(FileCalls, OpeningADatabaseOfAThousandRecordsWithItsBackupTakesAFewDozenCalls)
{
    const std::int64_t calls = CallsOf([] { records::OpenHullBase(); });
    ASSERT_TRUE(core::OkFlag);
    EXPECT_LE(calls, 60);
    const std::int64_t hullBytes = std::int64_t{kHullsAndMotors} * records::kHullRecordLength;
    EXPECT_GE(calls, AtLeast(hullBytes, hullBytes, 2)) << "AllHulls.hub read, AllHulls.bak written";
    EXPECT_EQ(records::HullList.Count(), kHullsAndMotors);
    EXPECT_EQ(FileBytes(Path("Hulls/AllHulls.bak")).size(), FileBytes(Path("Hulls/AllHulls.hub")).size());
}

// A backup that holds the copies of every record of a database (another
// program rewrote it): the opening looks at each held copy and the record
// it kept, in pieces of both files, not two calls a record.
TEST_F(FileCalls, OpeningADatabaseWhoseBackupHoldsAThousandCopiesTakesAFewDozenCalls)
{
    records::OpenHullBase();
    ASSERT_TRUE(core::OkFlag);
    // Closed first, as at a start: a file written over the open database
    // would be another program's change, which holds the copies itself.
    platform::CloseUnit(records::HullUnit);
    records::HullUnit = 0;
    const std::string backup = Path("Hulls/AllHulls.bak");
    const std::vector<std::uint8_t> saved = FileBytes(backup);
    std::vector<std::uint8_t> changed;
    std::vector<std::pair<int, std::int32_t>> held;
    for (int k = 1; k <= kHullsAndMotors; ++k) {
        const auto bytes = records::PackHull(MakeHull(k, "Changed " + std::to_string(k)), records::HullSpecsData{});
        changed.insert(changed.end(), bytes.begin(), bytes.end());
        held.emplace_back(k, k);
    }
    WriteBytes(Path("Hulls/AllHulls.hub"), changed);
    ASSERT_TRUE(records::HoldBackupRecords(backup, held));

    const std::int64_t calls = CallsOf([] { records::OpenHullBase(); });
    ASSERT_TRUE(core::OkFlag);
    EXPECT_LE(calls, 60);
    const std::int64_t hullBytes = std::int64_t{kHullsAndMotors} * records::kHullRecordLength;
    EXPECT_GE(calls, AtLeast(2 * hullBytes, 0, 2)) << "AllHulls.hub and AllHulls.bak read";
    // Every copy still held, the backup kept whole.
    EXPECT_EQ(records::HeldRecordNumbers(backup).size(), static_cast<std::size_t>(kHullsAndMotors));
    EXPECT_EQ(FileBytes(backup), saved);
    EXPECT_EQ(records::HullList.Count(), kHullsAndMotors);
}

// The relinking after Hull > Save of a renamed hull: the hull's trials are
// every other record of the file.
TEST_F(FileCalls, RelinkingTheTrialsOfARenamedHullTakesAFewHundredCalls)
{
    records::OpenTestBase();
    ASSERT_TRUE(core::OkFlag);
    records::TestSampleCount = static_cast<int>(records::TestSample.size());
    records::CurrentHull = MakeHull(2, "Hull 2 renamed");
    const std::int64_t calls = CallsOf([] { records::UpLinks(".hub"); });
    ASSERT_TRUE(core::OkFlag);
    EXPECT_LE(calls, kFewHundred);
    // test.dat, open already, read and every other trial written over its
    // whole length.
    EXPECT_GE(calls, AtLeast(kTrialBytes, kTrialBytes - records::kTestRecordLength, 0));
    const std::vector<TestRecord> stored = ReadTests("Test/test.dat");
    ASSERT_EQ(stored.size(), static_cast<std::size_t>(kTrials));
    for (std::size_t k = 0; k < stored.size(); ++k) {
        TestRecord expected = trials_[k];
        if (expected.HullKey == 2) expected.Hull.SetUtf8("Hull 2 renamed");
        ASSERT_EQ(records::PackTest(stored[k]), records::PackTest(expected)) << k;
    }
}

}  // namespace
