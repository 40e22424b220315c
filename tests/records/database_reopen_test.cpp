// The routine every reading command goes through: a database closed since
// its opening is opened again; one the program never opened (none, once the
// start-up has run) and a tests database never connected are left alone,
// without a box.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/state.h"
#include "records/database_reopen.h"
#include "records/databases.h"
#include "records/state.h"
#include "records/testdb_base.h"
#include "records/testdb_fixture.h"

namespace {

using testsupport::MakeHull;
using testsupport::MakeMotor;
using testsupport::MakeProp;
using testsupport::MakeTest;

class DatabaseReopen : public test_db::TestDbFixture {
protected:
    // Another program renames over the file a copy of it whose last byte,
    // which no field covers, it changed: another file with other bytes.
    void CopyWithAByteChanged(const std::string& path)
    {
        auto bytes = FileBytes(path);
        bytes.back() ^= 1;
        WriteBytes(path + ".copy", bytes);
        std::filesystem::rename(path + ".copy", path);
    }
};

TEST_F(DatabaseReopen, ADatabaseClosedByAChangedFileIsOpenedAgainWithTheRecordsThereNow)
{
    WriteHulls({MakeHull(1, "Hull 1"), MakeHull(2, "Hull 2")});
    const std::string path = Path("Hulls/AllHulls.hub");
    // Another program replaces the file with one of three hulls.
    const auto bytes = records::PackHull(MakeHull(3, "Hull 3"), records::HullSpecsData{});
    auto replaced = FileBytes(path);
    replaced.insert(replaced.end(), bytes.begin(), bytes.end());
    WriteBytes(path + ".new", replaced);
    std::filesystem::rename(path + ".new", path);
    ASSERT_TRUE(records::DatabaseChangedUnderneath(records::HullUnit));
    boxes_.clear();

    core::OkFlag = false;   // left as it was
    EXPECT_TRUE(records::DatabaseReady(records::HullDatabase()));
    EXPECT_FALSE(core::OkFlag);
    EXPECT_GE(records::HullUnit, 1);
    EXPECT_EQ(records::HullList.Count(), 3);
    EXPECT_TRUE(boxes_.empty()) << (boxes_.empty() ? "" : boxes_[0].text);
    // Open now: nothing more is done.
    EXPECT_TRUE(records::DatabasesReady({.hulls = true}));
    EXPECT_EQ(records::HullList.Count(), 3);
}

TEST_F(DatabaseReopen, NothingNeverOpenedIsOpenedAndNoBoxIsShown)
{
    // Neither database has been opened: the routine leaves them so.
    EXPECT_TRUE(records::DatabasesReady(records::kAllDatabases));
    EXPECT_EQ(records::HullUnit, 0);
    EXPECT_EQ(records::PropUnit, 0);
    // No tests database connected: false, silently.
    EXPECT_FALSE(records::TestDatabaseReady());
    EXPECT_FALSE(records::TestFileOpen());
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(DatabaseReopen, TheFirstDatabaseThatCannotBeOpenedStopsTheRestWithOneBox)
{
    StandardDatabases();
    for (const char* file : {"Hulls/AllHulls.hub", "Props/AllProps.prb"}) std::filesystem::remove(Path(file));
    ASSERT_TRUE(records::DatabaseChangedUnderneath(records::HullUnit));
    ASSERT_TRUE(records::DatabaseChangedUnderneath(records::PropUnit));
    boxes_.clear();

    EXPECT_FALSE(records::DatabasesReady(records::kAllDatabases));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].caption.find(Path("Hulls/AllHulls.hub")), std::string::npos) << boxes_[0].caption;
    EXPECT_EQ(records::HullUnit, 0);
    EXPECT_EQ(records::PropUnit, 0);   // not tried after the hulls failed
}

TEST_F(DatabaseReopen, ATestsDatabaseClosedByAChangedFileIsOpenedAgain)
{
    StandardDatabases();
    WriteTests("Test/test.dat", {MakeTest(1, 1), MakeTest(2, 1)});
    UseTestDb();
    records::OpenTestBase();
    ASSERT_TRUE(records::TestFileOpen());
    const std::string path = Path("Test/test.dat");
    CopyWithAByteChanged(path);
    ASSERT_TRUE(records::DatabaseChangedUnderneath(records::TestUnit));
    boxes_.clear();

    EXPECT_TRUE(records::TestDatabaseReady());
    EXPECT_TRUE(records::TestFileOpen());
    EXPECT_EQ(records::TestRecordCount, 2);
    EXPECT_EQ(records::TestList.Count(), 2);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(DatabaseReopen, UpdateDatabaseRebuildsTheTestsFromDatabasesOpenedAgain)
{
    StandardDatabases();
    records::TestRecord stale = MakeTest(1, 1);
    stale.Hull.SetUtf8("old hull name");
    stale.Mot.SetUtf8("old motor name");
    stale.Prop.SetUtf8("old prop name");
    WriteTests("Test/test.dat", {stale});
    UseTestDb();
    for (const char* file : {"Hulls/AllHulls.hub", "Motors/AllMotors.mob", "Props/AllProps.prb"}) {
        CopyWithAByteChanged(Path(file));
    }
    for (int unit : {records::HullUnit, records::MotorUnit, records::PropUnit})
        ASSERT_TRUE(records::DatabaseChangedUnderneath(unit));
    boxes_.clear();

    records::UpdateTestDatabase(false);

    EXPECT_TRUE(core::OkFlag);
    const auto tests = ReadTests("Test/test.dat");
    ASSERT_EQ(tests.size(), 1u);
    EXPECT_EQ(tests[0].Hull.Trimmed(), "Hull 1");
    EXPECT_EQ(tests[0].Mot.Trimmed(), "Motor 1");
    EXPECT_EQ(tests[0].Prop.Trimmed(), "Prop 1");
    EXPECT_FALSE(AnyStatus("Records not found"));
    EXPECT_TRUE(boxes_.empty());
}

}  // namespace
