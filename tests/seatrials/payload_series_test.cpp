// Tests > Payload Series on the demo runabout: every test computed as a
// payload of its own, the deviation statistics, the tests without a working
// point, and the command's switch and its failures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "charts/state.h"
#include "core/state.h"
#include "platform/fortran_format.h"
#include "records/slots.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "records/testdb_fixture.h"
#include "seatrials/payload_series.h"
#include "solvers/environment.h"
#include "solvers/result_tables.h"
#include "solvers/run_fixture.h"
#include "solvers/state.h"

namespace {

using records::TestRecord;

// A trial of the demo runabout with prop 2 on one drive.
TestRecord RunaboutTrial(int key, float payload, float kmh, float rpm)
{
    // The two tests of a sample come from the same hull, motor, prop and drive count and differ
    // only in key, payload, measured speed and rpm. A test case that changes one more field, such
    // as Zp, therefore knows what sets that trial apart.
    TestRecord t;
    t.I = key;
    t.Good = true;
    t.HullKey = 1;
    t.MotKey = 1;
    t.PropKey = 2;
    t.Zp = 1;
    t.PL = payload;
    t.KMH = kmh;
    t.RPM = rpm;
    t.Xg = 1.5f;
    t.Zg = 0.42f;
    t.ShaftAngle = 3.5f;
    t.HingeX = -0.072f;
    t.HingeZ = 0.339f;
    t.Ta = 18;
    t.Rh = 60;
    t.mmHg = 760;
    t.Tw = 15;
    return t;
}

// Tests either fill the sample in memory with UseSample and call PayloadSeriesRun, or write files
// with WriteDemoDatabases and call the command PayloadSeries, which reads its sample itself. Every
// test starts from the demo project with prop 2.
class PayloadSeriesCommand : public test_db::TestDbFixture {
protected:
    void SetUp() override
    {
        runfixture::SetUpDemoProject({2});
        // SelectedProp is a position in the project's prop list, counted from one, not a prop key:
        // the prop with key 2 is the first in the list.
        records::SelectedProp = 1;
        core::RunFlag = false;
        TestDbFixture::SetUp();
        core::SetLanguage(2);
    }
    void UseSample(const std::vector<TestRecord>& tests)
    {
        // The count is kept beside the vector, so both are set together; a count left from an
        // earlier sample would not fit the new tests.
        records::TestSample = tests;
        records::TestSampleCount = static_cast<int>(tests.size());
    }
    // The trials written to test.dat and the databases of the demo project,
    // as Tests > Payload Series opens them.
    void WriteDemoDatabases(const std::vector<TestRecord>& tests)
    {
        WriteProps({runfixture::DemoProp(2)});
        WriteHulls({runfixture::DemoHull()});
        WriteMotors({runfixture::DemoMotor()});
        WriteTests("Test/test.dat", tests);
        UseTestDb();
    }
};

TEST_F(PayloadSeriesCommand, TheStatisticsAreTheRootOfTheSquaredDeviationsOverCountLessOne)
{
    struct Case {
        const char* name;
        // A measured rpm of 0 means that none was measured, so the test drops out of the rpm and
        // slip figures but still counts for the speed.
        float rpm2;  // the second test's measured rpm
        bool rpmShown;
    };
    for (const Case& c : {Case{"both tests measured", 5000, true}, Case{"one rpm measured", 0, false}}) {
        SCOPED_TRACE(c.name);
        UseSample({RunaboutTrial(1, 150, 50, 5300), RunaboutTrial(2, 300, 42, c.rpm2)});
        status_.clear();

        ASSERT_TRUE(seatrials::PayloadSeriesRun());

        const TestRecord& a = records::TestSample[0];
        const TestRecord& b = records::TestSample[1];
        ASSERT_GT(a.CalcKMH, 0);
        ASSERT_GT(b.CalcKMH, 0);
        EXPECT_FALSE(a.CalcFailed);
        // Deviations are relative to the measured speed. The divisor, count less one, is 1 for two
        // tests, so it does not appear in the root. Computed speeds of 51 and 42 km/h would give
        // 0.02 and 0, hence a sigma of 0.02, shown as 2.0 %.
        const double d1 = (a.CalcKMH - 50.0) / 50.0;
        const double d2 = (b.CalcKMH - 42.0) / 42.0;
        const double sigma = std::sqrt(d1 * d1 + d2 * d2);
        // The small absolute part keeps the tolerance above zero when both deviations are close to
        // nothing.
        EXPECT_NEAR(records::TestSigma[0], sigma, 1e-5 * sigma + 1e-7);
        // Each test is a payload of its own, at its own working point.
        EXPECT_EQ(solvers::PayloadList[1].Payload, 300.0f);
        // PayloadList counts from zero but WorkingPointRecord from one, so index 1 above and the
        // first argument 2 here both mean the second test.
        EXPECT_EQ(solvers::WorkingPointRecord(2, 1).SpeedKmh, b.CalcKMH);

        // The four lines are the number of tests, the speed, the rpm and the slip, in this order,
        // which the indexes below rely on.
        ASSERT_EQ(status_.size(), 4u);
        EXPECT_EQ(status_[0], " Number of tests     2");
        // The limits are the measured speeds, 42 and 50, not the computed ones. Sigma is stored as
        // a fraction and becomes a percentage only in the text.
        EXPECT_EQ(status_[1], " Speedmin.: " + platform::FormatF(42, 7, 1) + "; max.: " + platform::FormatF(50, 7, 1) +
                                  " StDv, %: " + platform::FormatF(records::TestSigma[0] * 100.0, 7, 1));
        if (c.rpmShown) {
            EXPECT_LT(records::TestSigma[1], 1.0f);
            EXPECT_EQ(status_[2].rfind(" RPMmin.: ", 0), 0u) << status_[2];
        } else {
            // One contributing test gives no deviation (count - 1 = 0).
            EXPECT_EQ(records::TestSigma[1], records::kNoTestSigma);
            EXPECT_EQ(status_[2], " RPM - N/A");
            // Slip needs an rpm, so it loses its second test together with the rpm.
            EXPECT_EQ(records::TestSigma[2], records::kNoTestSigma);
            EXPECT_EQ(status_[3], " Slip - N/A");
        }
        // No point keeps a negative running trim.
        for (int j = 1; j <= 30; ++j)
            for (int i = 1; i <= 2; ++i)
                EXPECT_GE(solvers::ResistanceTable(j, i, 1).Trim, 0.0f);
    }
}

TEST_F(PayloadSeriesCommand, ATestWithoutAWorkingPointReadsMinusOneAndCountsForNothing)
{
    // A tiny prop over-revs the motor at every speed of the grid.
    records::ProjectProps = {runfixture::DemoProp(99)};
    // These are the trials that do reach working points in the test above; only the prop differs,
    // so the failure comes from it.
    UseSample({RunaboutTrial(1, 150, 50, 5300), RunaboutTrial(2, 300, 42, 5000)});

    ASSERT_TRUE(seatrials::PayloadSeriesRun());

    for (int i = 1; i <= 2; ++i) {
        SCOPED_TRACE(i);
        const TestRecord& t = records::TestSample[static_cast<std::size_t>(i - 1)];
        // -1 marks a value that could not be computed, in the test itself and in its working
        // point, so a reader of either must not take it for a speed.
        EXPECT_EQ(t.CalcKMH, -1.0f);
        EXPECT_EQ(t.CalcRPM, -1.0f);
        EXPECT_TRUE(t.CalcFailed);
        EXPECT_TRUE(solvers::WorkingPointRecord(i, 1).NoWorkingPoint);
        EXPECT_EQ(solvers::WorkingPointRecord(i, 1).SpeedKmh, -1.0f);
    }
    EXPECT_EQ(records::TestSigma[0], records::kNoTestSigma);
    // The measured speeds are present, yet nothing computed stands against them, so all three
    // figures are N/A while the count still gives both tests.
    EXPECT_EQ(status_, (std::vector<std::string>{" Number of tests     2", " Speed - N/A", " RPM - N/A",
                                                 " Slip - N/A"}));
}

TEST_F(PayloadSeriesCommand, TheCommandShowsBothChartsAndASecondCallSwitchesTheModeOff)
{
    WriteDemoDatabases({RunaboutTrial(1, 150, 50, 5300), RunaboutTrial(2, 300, 42, 5000)});
    std::vector<int> charts;
    // The stub notes the number of each chart asked for instead of drawing it, so both the charts
    // and their order can be compared.
    records::Slots.ShowDataCorrelation = [&](int q) { charts.push_back(q); };
    // A value other than 0 makes the reset by the second call visible.
    core::SelectedTestIndex = 1;

    seatrials::PayloadSeries(true);

    EXPECT_TRUE(core::PayloadSeriesMode);
    EXPECT_TRUE(core::SeriesSampleLoaded);
    EXPECT_EQ(charts, (std::vector<int>{1, 2}));
    EXPECT_TRUE(core::WorkingPointsDone);
    EXPECT_TRUE(core::DragDone);
    EXPECT_EQ(charts::ChartDescriptor.HeaderLines[1], "Sample: ");
    EXPECT_EQ(charts::ChartDescriptor.HeaderLines[4], "Alu 3x13x15 ");

    charts.clear();
    // The argument is the same as in the first call: the mode already being on is what turns this
    // call into the switch off.
    seatrials::PayloadSeries(true);

    EXPECT_FALSE(core::PayloadSeriesMode);
    EXPECT_EQ(core::SelectedTestIndex, 0);
    EXPECT_TRUE(charts.empty());
}

TEST_F(PayloadSeriesCommand, ADragThatCannotBeComputedDrawsNothingAndSetsNoResult)
{
    // A payload that makes the boat's mass negative has no speed grid.
    WriteDemoDatabases({RunaboutTrial(1, 150, 50, 5300), RunaboutTrial(2, -2000, 42, 5000)});
    std::vector<int> charts;
    records::Slots.ShowDataCorrelation = [&](int q) { charts.push_back(q); };

    seatrials::PayloadSeries(true);

    EXPECT_TRUE(charts.empty());
    EXPECT_FALSE(core::WorkingPointsDone);
    EXPECT_FALSE(core::DragDone);
    EXPECT_FALSE(core::PayloadSeriesMode);
    // The first trial is sound, but one trial that cannot be computed ends the whole series, and
    // the message names its record in the file.
    EXPECT_TRUE(AnyStatus("The drag could not be computed (test in record 2)"));
}

TEST_F(PayloadSeriesCommand, OneMatchingTestComputesNothingAndKeepsTheMode)
{
    // Only the drive count differs from the demo project's, which is enough to leave this trial
    // out of the sample.
    TestRecord twoDrives = RunaboutTrial(2, 300, 42, 5000);
    twoDrives.Zp = 2;
    WriteDemoDatabases({RunaboutTrial(1, 150, 50, 5300), twoDrives});
    std::vector<int> charts;
    records::Slots.ShowDataCorrelation = [&](int q) { charts.push_back(q); };

    seatrials::PayloadSeries(true);

    // In contrast to a drag that fails, too few tests leave the mode on, so the next call would
    // switch it off.
    EXPECT_TRUE(core::PayloadSeriesMode);
    EXPECT_TRUE(charts.empty());
    EXPECT_EQ(status_, (std::vector<std::string>{" Tests loaded:     1"}));
}

}  // namespace

namespace {

TEST_F(PayloadSeriesCommand, ATestsDatabaseThatCannotBeOpenedEndsTheSeriesUnread)
{
    UseTestDb();  // Test/test.dat does not exist
    std::vector<int> charts;
    records::Slots.ShowDataCorrelation = [&](int q) { charts.push_back(q); };

    seatrials::PayloadSeries(true);

    EXPECT_FALSE(core::PayloadSeriesMode);
    EXPECT_FALSE(core::SeriesSampleLoaded);
    EXPECT_EQ(records::TestSampleCount, 0);
    EXPECT_TRUE(charts.empty());
    // The text is left open here; what matters is that the user is told.
    EXPECT_FALSE(boxes_.empty());
}

}  // namespace
