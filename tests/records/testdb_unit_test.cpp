// The unit number of the tests database: 0 whenever test.dat is not open on
// it, so that a number another database has taken since is never read,
// written or closed as the tests file.
#include "testdb_fixture.h"

#include <filesystem>

namespace test_db {
namespace {

using platform::MsgAnswer;

class TestDbUnit : public TestDbFixture {
protected:
    void SetUp() override
    {
        TestDbFixture::SetUp();
        core::Language = 2;
        UseTestDb();
        // Props and motors first; the hull database is opened later, on the
        // first number left free.
        WriteProps({MakeProp(1, "Prop 1"), MakeProp(2, "Prop 2")});
        WriteMotors({MakeMotor(1, "Motor 1")});
        tests_ = {MakeTest(1, 1), MakeTest(2, 2), MakeTest(3, 1)};
        WriteTests("Test/test.dat", tests_);
    }

    // An opening that fails after a good one, and the hull database opened
    // next, on the number the tests file had.
    void FailedOpeningThenHullDatabase()
    {
        records::OpenTestBase();
        ASSERT_TRUE(core::OkFlag);
        const int testNumber = records::TestUnit;
        WriteBytes(Path("Test/test.dat"), testsupport::NotRecords(401));
        records::OpenTestBase();
        ASSERT_FALSE(core::OkFlag);
        EXPECT_EQ(records::TestUnit, 0);
        EXPECT_FALSE(platform::UnitIsOpen(testNumber));
        WriteTests("Test/test.dat", tests_);
        boxes_.clear();

        WriteHulls({MakeHull(1, "Hull 1")});
        ASSERT_EQ(records::HullUnit, testNumber);
        hullBytes_ = FileBytes(Path("Hulls/AllHulls.hub"));
    }

    std::vector<TestRecord> tests_;
    std::vector<std::uint8_t> hullBytes_;
};

TEST_F(TestDbUnit, EveryFailedOpeningLeavesNoUnit)
{
    struct Case {
        const char* name;
        std::size_t bytes;  // 0 with exists false: no file
        bool exists;
    };
    for (const Case& c : {Case{"missing", 0, false}, Case{"401 bytes of no tests", 401, true},
                          Case{"801 bytes of no tests", 801, true}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(Path("Test/test.dat"));
        if (c.exists) WriteBytes(Path("Test/test.dat"), testsupport::NotRecords(c.bytes));
        records::TestUnit = 0;
        records::OpenTestBase();
        EXPECT_FALSE(core::OkFlag);
        EXPECT_EQ(records::TestUnit, 0);
    }

    // Tests > Open Database as well.
    records::OpenTestDatabase(false);
    EXPECT_FALSE(core::OkFlag);
    EXPECT_EQ(records::TestUnit, 0);
}

TEST_F(TestDbUnit, ACancelledBackupWarningClosesTheFileAndForgetsItsUnit)
{
    WriteBytes(Path("Test/test.bak"), std::vector<std::uint8_t>(4000, 0));
    records::TestBackupPending = true;
    answers_ = {MsgAnswer::Cancel};
    records::OpenTestBase();
    EXPECT_FALSE(core::OkFlag);
    EXPECT_EQ(records::TestUnit, 0);
}

TEST_F(TestDbUnit, ARelinkAfterAFailedOpeningNeverWritesIntoTheDatabaseThatTookTheNumber)
{
    FailedOpeningThenHullDatabase();
    records::CurrentHull = MakeHull(1, "Renamed hull");

    records::UpLinks(".hub");

    EXPECT_TRUE(core::OkFlag);
    EXPECT_EQ(FileBytes(Path("Hulls/AllHulls.hub")), hullBytes_);
    EXPECT_TRUE(platform::UnitIsOpen(records::HullUnit));
    EXPECT_NE(records::TestUnit, records::HullUnit);
    const auto after = ReadTests("Test/test.dat");
    ASSERT_EQ(after.size(), 3u);
    for (const TestRecord& t : after) EXPECT_EQ(t.Hull.Trimmed(), "Renamed hull");
}

TEST_F(TestDbUnit, UpdateDatabaseAfterAFailedOpeningLeavesTheOtherDatabaseOpen)
{
    FailedOpeningThenHullDatabase();

    records::UpdateTestDatabase(false);

    EXPECT_TRUE(core::OkFlag);
    EXPECT_TRUE(platform::UnitIsOpen(records::HullUnit));
    EXPECT_EQ(FileBytes(Path("Hulls/AllHulls.hub")), hullBytes_);
    const auto after = ReadTests("Test/test.dat");
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0].Hull.Trimmed(), "Hull 1");
    EXPECT_TRUE(platform::UnitIsOpen(records::TestUnit));
    EXPECT_NE(records::TestUnit, records::HullUnit);
}

TEST_F(TestDbUnit, OpenDatabaseAfterAFailedOpeningLeavesTheOtherDatabaseOpen)
{
    FailedOpeningThenHullDatabase();
    records::OpenTestDatabase(false);
    EXPECT_TRUE(core::OkFlag);
    EXPECT_TRUE(platform::UnitIsOpen(records::HullUnit));
    EXPECT_NE(records::TestUnit, records::HullUnit);
}

TEST_F(TestDbUnit, UpdateDatabaseForgetsTheUnitWheneverItLeavesTheFileClosed)
{
    // An empty database is closed at once.
    WriteTests("Test/test.dat", {});
    records::UpdateTestDatabase(false);
    EXPECT_EQ(records::TestUnit, 0);

    // A rename that keeps failing leaves test.dat closed.
    WriteTests("Test/test.dat", tests_);
    records::RenameTestFile = [](const std::string&, const std::string&) { return platform::kRenameAccessDenied; };
    records::RenameRetryWaits = 0;
    records::UpdateTestDatabase(false);
    EXPECT_FALSE(core::OkFlag);
    EXPECT_EQ(records::TestUnit, 0);

    // A rebuild file that cannot be created as well.
    std::filesystem::remove(Path("Test/temp.dat"));
    std::filesystem::create_directory(Path("Test/temp.dat"));
    records::UpdateTestDatabase(false);
    EXPECT_FALSE(core::OkFlag);
    EXPECT_EQ(records::TestUnit, 0);

    // The next database opened takes the number; a relink does not touch it.
    WriteHulls({MakeHull(1, "Hull 1")});
    hullBytes_ = FileBytes(Path("Hulls/AllHulls.hub"));
    records::CurrentHull = MakeHull(1, "Renamed hull");
    records::UpLinks(".hub");
    EXPECT_EQ(FileBytes(Path("Hulls/AllHulls.hub")), hullBytes_);
    EXPECT_EQ(ReadTests("Test/test.dat")[0].Hull.Trimmed(), "Renamed hull");
}

TEST_F(TestDbUnit, RelinkingThatCannotOpenTheFileLeavesNoUnit)
{
    records::TestDbPath = Path("Test/none.dat");
    records::CurrentHull = MakeHull(1, "Renamed hull");
    records::UpLinks(".hub");
    EXPECT_FALSE(core::OkFlag);
    EXPECT_EQ(records::TestUnit, 0);
}

TEST_F(TestDbUnit, RecomputingTheCentresOfGravityClosesTheFileAndForgetsItsUnit)
{
    WriteHulls({MakeHull(1, "Hull 1")});
    records::RecomputeTestCg();
    EXPECT_EQ(records::TestUnit, 0);

    // A file it cannot use leaves no unit either.
    WriteBytes(Path("Test/test.dat"), testsupport::NotRecords(401));
    records::RecomputeTestCg();
    EXPECT_EQ(records::TestUnit, 0);
}

}  // namespace
}  // namespace test_db
