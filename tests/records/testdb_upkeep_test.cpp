// The missing-prop log lines of the opening, the choice of one test over the
// whole database, and the recomputation of the tests' centres of gravity.
#include "testdb_fixture.h"

#include <cmath>

#include "core/log.h"

namespace test_db {
namespace {

using platform::MsgAnswer;

// Each test replaces test.dat with records of its own before it runs the command, and the
// recomputation test replaces the motors as well, so the props and hulls come from the standard
// databases set up here.
class TestDbUpkeep : public TestDbFixture {
protected:
    void SetUp() override
    {
        TestDbFixture::SetUp();
        StandardDatabases();
        UseTestDb();
    }
};

TEST_F(TestDbUpkeep, MissingPropsAreCountedInTheLogOnlyWhenThereAreAny)
{
    core::LogEnabled = true;
    ASSERT_TRUE(core::OpenLog());
    // Both props are found at this first opening, which must log nothing: the four lines expected
    // below all come from the second opening, where props 9 and 8 are missing.
    WriteTests("Test/test.dat", {MakeTest(1, 1), MakeTest(2, 2)});
    records::OpenTestBase();
    WriteTests("Test/test.dat", {MakeTest(1, 1), MakeTest(2, 9), MakeTest(3, 8)});
    records::OpenTestBase();
    core::CloseLog();
    const auto lines = Lines(Path("Log.txt"));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], " Замер: 2  В базе винтов не найден: Prop 9 инд. 9");
    EXPECT_EQ(lines[1], " Замер: 3  В базе винтов не найден: Prop 8 инд. 8");
    EXPECT_EQ(lines[2], "      2 prop errors detected");
    EXPECT_EQ(lines[3], "");
}

TEST_F(TestDbUpkeep, SelectFromAllTestsLoadsEveryTestNotDeletedAndKeepsTheChoice)
{
    // Only the deleted flag drops a record. The test numbered 0 is kept, so the sample holds tests
    // 1, 0 and 4, and index 2 is test 4.
    TestRecord deleted = MakeTest(2, 1);
    deleted.Del = true;
    WriteTests("Test/test.dat", {MakeTest(1, 1), deleted, MakeTest(0, 1), MakeTest(4, 2)});
    bool single = false;
    records::Slots.SelectTestDialog = [&single] {
        // The mode is on only while the dialog runs, so it has to be caught in here; it is off
        // again once the selection returns.
        single = records::SingleTestMode;
        core::SelectedTestIndex = 2;
        core::OkFlag = true;
    };
    core::DragDone = core::WorkingPointsDone = core::PayloadSeriesMode = true;
    records::SelectFromAllTests(false);
    EXPECT_TRUE(single);
    EXPECT_FALSE(records::SingleTestMode);
    EXPECT_EQ(records::TestSampleCount, 3);
    ASSERT_EQ(records::TestSample.size(), 3u);
    EXPECT_EQ(records::TestSample[2].I, 4);
    EXPECT_EQ(core::SelectedTestIndex, 2);
    EXPECT_FALSE(core::DragDone || core::WorkingPointsDone || core::PayloadSeriesMode);

    // A refused dialog resets the chosen index to 0 but leaves the working state alone, so
    // DragDone stays set.
    records::Slots.SelectTestDialog = [] { core::OkFlag = false; };
    core::DragDone = true;
    records::SelectFromAllTests(false);
    EXPECT_EQ(core::SelectedTestIndex, 0);
    EXPECT_TRUE(core::DragDone);
}

TEST_F(TestDbUpkeep, RecomputeTestCgBalancesPayloadHullAndMotors)
{
    WriteMotors({MakeMotor(1, "Outboard"), MakeMotor(2, "Z drive", 2)});
    TestRecord outboard = MakeTest(1, 1);
    outboard.PL = 300;
    outboard.HingeX = -0.1f;
    TestRecord twin = MakeTest(2, 1, 1, 2);
    twin.PL = 200;
    twin.Zp = 2;
    twin.HingeX = 0.2f;
    twin.ShaftAngle = 10;
    TestRecord unknownHull = MakeTest(3, 1, 9, 1);
    WriteTests("Test/test.dat", {outboard, twin, unknownHull});

    records::RecomputeTestCg();

    const auto tests = ReadTests("Test/test.dat");
    ASSERT_EQ(tests.size(), 3u);
    // (300 x 0.4 x 5.5 + 500 x 2.0 + 100 x (-0.1)) / 900, in hundredths.
    EXPECT_FLOAT_EQ(tests[0].Xg, 1.83f);
    // The twin's two motors count 200 together. Their arm is 0.3 x cos 10° + 0.2 = 0.495, so the
    // sum is (440 + 1000 + 99.1) / 900 = 1.710, stored as 1.71.
    const double motorX = 0.3 * std::cos(10.0 * 3.14159265358979 / 180.0) + 0.2;
    const double xg = (200 * 0.4 * 5.5 + 500 * 2.0 + 200 * motorX) / 900.0;
    EXPECT_NEAR(tests[1].Xg, std::round(xg * 100) / 100, 1e-6);
    EXPECT_FALSE(platform::UnitIsOpen(records::TestUnit));
    // The test with the unknown hull is counted too, and its record stays in the file.
    EXPECT_EQ(status_.back(), "    3 of    3");
}

}  // namespace
}  // namespace test_db
