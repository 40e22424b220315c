/*
 * Checks how solver results become the curves, texts and working point marker of the performance
 * chart, and how the curves look once drawn. The data tests fill small result tables through
 * SetUpTables, let FillPerformanceChart turn them into the global chart descriptor and curve
 * arrays, and compare those with values worked out by hand. The picture tests skip the tables,
 * write one curve straight into the arrays, draw it in a real chart window and look at single
 * pixels. All of this state is global, so the fixtures reset it before each test, and a test sets
 * its own values after that.
 */
#include <gtest/gtest.h>

#include <functional>

#include "charts/chart_window.h"
#include "charts/colors.h"
#include "charts/state.h"
#include "core/state.h"
#include "plot_pictures.h"
#include "platform/frame.h"
#include "plotters/performance_chart.h"
#include "plotters/state.h"
#include "records/state.h"
#include "solvers/calc_options.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"

namespace {

using charts::ChartCurveArrays;
using charts::ChartDescriptor;

// `payloads` payloads of one prop over S speed points, the rpm and required
// power of each point given by the functions of (point, payload); working
// points at the given rpm (-1: none), 20 hp available.
void SetUpTables(int payloads, int S, const std::function<float(int, int)>& rpm,
                 const std::function<float(int, int)>& power, const std::vector<float>& workingRpm)
{
    solvers::ResetResultTables();
    solvers::CalcOptions.PayloadCount = payloads;
    solvers::CalcOptions.SpeedCount = S;
    // The entries are appended, so the list is emptied first; payload p then sits at index p - 1.
    solvers::PayloadList.clear();
    for (int p = 1; p <= payloads; ++p)
        solvers::PayloadList.push_back(solvers::PayloadEntry{100.0f * p, 400.0f + 100.0f * p});
    solvers::ResistanceTable.Allocate(S, payloads, 1);
    solvers::WorkingPointRecord.Allocate(payloads, 1, solvers::NewWorkingPointRecord());
    for (int p = 1; p <= payloads; ++p) {
        for (int i = 1; i <= S; ++i) {
            solvers::ResistanceTable(i, p, 1).Rpm = rpm(i, p);
            solvers::ResistanceTable(i, p, 1).RequiredPower = power(i, p);
        }
        // A negative rpm marks a payload without a working point, and its power and speed become
        // -1 as well. workingRpm needs one entry per payload, because it is indexed without a
        // check.
        solvers::PointRecord& w = solvers::WorkingPointRecord(p, 1);
        w.Rpm = workingRpm[static_cast<std::size_t>(p - 1)];
        w.AvailablePower = w.Rpm < 0 ? -1.0f : 20.0f;
        w.SpeedKmh = w.Rpm < 0 ? -1.0f : 30.0f;
    }
    // The tables hold one prop, so index 1 is the only valid choice.
    solvers::PropIndex = 1;
}

// Gives each test default core state, an empty descriptor and empty curve arrays, so no curve or
// selector is carried over from the test before.
class PerformanceChartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        core::ResetCoreState();
        // Set after the reset so that it holds; tests for the case without working points switch
        // it off again.
        core::WorkingPointsDone = true;
        ChartDescriptor = charts::ChartDescriptorRecord{};
        ChartCurveArrays = charts::ChartCurveArraysRecord{};
    }
};

TEST_F(PerformanceChartTest, WindowOfMPointsEndsAtTheWorkingPoint)
{
    // Payload 1: 1200, 1400, ... rpm, working point 3000 (limit 3600 at
    // point 13).  Payload 2: 1100, 1200, ... 4000 rpm, working point 3500:
    // its limit 4200 is never reached, so it does not set M; its window of
    // 13 points ends at point 25, the first at 3500 rpm.
    SetUpTables(
        2, 30, [](int i, int p) { return p == 1 ? 1000.0f + 200.0f * i : 1000.0f + 100.0f * i; },
        [](int i, int) { return static_cast<float>(i); }, {3000, 3500});
    // The limit is 1.2 times the working rpm: 3000 gives 3600, which payload 1 reaches at point 13
    // (1000 + 200 * 13), and 3500 gives 4200, above payload 2's last 4000.
    plotters::FillPerformanceChart(ChartDescriptor, ChartCurveArrays, 1);
    ASSERT_EQ(ChartDescriptor.CurvePointCount, 13);
    // Two payload curves and the motor curve after them.
    ASSERT_EQ(ChartDescriptor.CurveCount, 3);
    EXPECT_FLOAT_EQ(ChartCurveArrays.CurveX(1, 1), 1200.0f);
    EXPECT_FLOAT_EQ(ChartCurveArrays.CurveX(13, 1), 3600.0f);
    // The window of 13 points ending at point 25 starts at 25 - 13 + 1 = 13, where the rpm is 1000
    // + 100 * 13 = 2300.
    EXPECT_FLOAT_EQ(ChartCurveArrays.CurveX(1, 2), 2300.0f);
    EXPECT_FLOAT_EQ(ChartCurveArrays.CurveX(13, 2), 3500.0f);
    // The power was set equal to the point number, so 25 names the source point directly.
    EXPECT_FLOAT_EQ(ChartCurveArrays.CurveY(13, 2), 25.0f);
    // No balance has run: no motor curve.
    for (int k = 1; k <= 13; ++k)
        EXPECT_LT(ChartCurveArrays.CurveX(k, 3), 0.0f);
}

TEST_F(PerformanceChartTest, WorkingPointsNotComputedCutAt8000Rpm)
{
    core::WorkingPointsDone = false;
    SetUpTables(1, 30, [](int i, int) { return 1000.0f + 300.0f * i; }, [](int i, int) { return 1.0f * i; }, {-1});
    plotters::FillPerformanceChart(ChartDescriptor, ChartCurveArrays, 1);
    // Point 23 has 7900 rpm and point 24 has 8200, so the first point beyond 8000 is still part of
    // the curve.
    EXPECT_EQ(ChartDescriptor.CurvePointCount, 24);
}

TEST_F(PerformanceChartTest, FlatTailAfterEqualRpmAndTheMotorCurve)
{
    core::WorkingPointsDone = false;
    // The rpm stops rising at point 3 while the power goes on from 3 to 6. The repeated points
    // must keep the power of point 3, which gives the flat tail.
    const float rpms[] = {1000, 2000, 3000, 3000, 3000, 3000};
    SetUpTables(1, 6, [&](int i, int) { return rpms[i - 1]; }, [](int i, int) { return 1.0f * i; }, {-1});
    solvers::BalanceWorkArrays.BalanceRpm = {1000, 2000, 3000, 4000};
    solvers::BalanceWorkArrays.BalancePower = {10, 20, 30, 40};
    plotters::FillPerformanceChart(ChartDescriptor, ChartCurveArrays, 1);
    // No rpm gets near 8000, so all six points stay.
    ASSERT_EQ(ChartDescriptor.CurvePointCount, 6);
    EXPECT_FLOAT_EQ(ChartCurveArrays.CurveY(3, 1), 3.0f);
    EXPECT_FLOAT_EQ(ChartCurveArrays.CurveY(4, 1), 3.0f);
    EXPECT_FLOAT_EQ(ChartCurveArrays.CurveY(6, 1), 3.0f);
    // With one payload the motor curve is curve 2. It has four balance points, and the rows after
    // them carry a negative rpm as missing points.
    EXPECT_FLOAT_EQ(ChartCurveArrays.CurveX(4, 2), 4000.0f);
    EXPECT_LT(ChartCurveArrays.CurveX(5, 2), 0.0f);
}

TEST_F(PerformanceChartTest, TextsOfBothLanguages)
{
    SetUpTables(1, 5, [](int i, int) { return 1000.0f * i; }, [](int i, int) { return 1.0f * i; }, {3000});
    // A fraction close to the next whole number separates the two texts: the curve name cuts 499.9
    // to 499, the header rounds it to 500.
    solvers::PayloadList[0].Payload = 499.9f;
    records::CurrentHull.Name.SetUtf8("A");
    records::CurrentMotor.Name.SetUtf8("B");
    solvers::CalcOptions.DriveCount = 2;
    // The prop list and PropCount are separate and have to agree; the prop with index 1 is element
    // 0.
    records::ProjectProps = {records::PropRecord{}};
    records::ProjectProps[0].Name.SetUtf8("P");
    records::PropCount = 1;
    // The index and the buffer's number differ on purpose: the header has to show 123, not 4.
    core::SelectedTestIndex = 4;
    records::TestBuffer.I = 123;
    // Selecting curve 1 puts the first payload into the third header line.
    ChartDescriptor.CurveSelector = 1;
    struct Case {
        int language;
        const char *title, *name, *motorName, *header1, *header2, *header3;
    };
    const Case cases[] = {
        {2, "POWER", "499KG", "Performance Chart", "Test #123", "Prop P ", "Payload 500kg"},
        {1, "МОЩНОСТЬ", "499кГ", "Внеш. х.", "Замер №123", "Винт P ", "Загрузка 500кг"},
    };
    for (const Case& c : cases) {
        // The texts are made during the fill, so the language is set before it. The second pass
        // writes over the first pass's texts.
        core::SetLanguage(c.language);
        plotters::FillPerformanceChart(ChartDescriptor, ChartCurveArrays, 1);
        EXPECT_EQ(ChartDescriptor.TitleLines[1], c.title);
        EXPECT_EQ(ChartDescriptor.TitleLines[2], "A +2xB");
        EXPECT_EQ(ChartCurveArrays.CurveNames[1], c.name);
        EXPECT_EQ(ChartCurveArrays.CurveNames[2], c.motorName);
        EXPECT_EQ(ChartDescriptor.HeaderLines[1], c.header1);
        EXPECT_EQ(ChartDescriptor.HeaderLines[2], c.header2);
        EXPECT_EQ(ChartDescriptor.HeaderLines[3], c.header3);
    }
}

TEST_F(PerformanceChartTest, NoWorkingPointMarkerWithoutAWorkingPoint)
{
    SetUpTables(2, 5, [](int i, int) { return 1000.0f * i; }, [](int i, int) { return 1.0f * i; }, {3000, -1});
    // No fill has run here, so the count is set by hand: two payloads and the motor curve.
    // Selector 1 has a working point, 2 has none, 3 is no payload and 9 lies beyond the curves.
    ChartDescriptor.CurveCount = 3;
    ChartDescriptor.CurveSelector = 1;
    EXPECT_TRUE(plotters::ChosenWorkingPoint(ChartDescriptor, 1).shown);
    ChartDescriptor.CurveSelector = 2;
    EXPECT_FALSE(plotters::ChosenWorkingPoint(ChartDescriptor, 1).shown);
    ChartDescriptor.CurveSelector = 3;   // the motor curve
    EXPECT_FALSE(plotters::ChosenWorkingPoint(ChartDescriptor, 1).shown);
    ChartDescriptor.CurveSelector = 9;
    EXPECT_FALSE(plotters::ChosenWorkingPoint(ChartDescriptor, 1).shown);
    EXPECT_FALSE(plotters::ChosenWorkingPoint(ChartDescriptor, 4).shown);
}

// Adds a real chart window and one curve written by hand, so that the drawing can be checked
// without any solver tables.
class PerformancePictureTest : public PerformanceChartTest {
protected:
    void SetUp() override
    {
        // The base class resets the core state, so it runs before the line weight and the curve
        // are set.
        PerformanceChartTest::SetUp();
        platform::CloseFrame();
        chartstest::OpenChartWindow();
        core::LineWeight = 2.0f;
        // The motor's performance curve alone (chart kind 14): 16 points.
        charts::ChartKind = 14;
        ChartDescriptor.CurveCount = 1;
        ChartDescriptor.CurvePointCount = 16;
        ChartDescriptor.ShowCurves = true;
        ChartCurveArrays.CurveX.Allocate(16, 1);
        ChartCurveArrays.CurveY.Allocate(16, 1);
        for (int k = 1; k <= 16; ++k) {
            // The points run in a straight line from 1350 rpm at 2.5 to 6600 rpm at 40, which
            // makes the place of each one easy to work out.
            ChartCurveArrays.CurveX(k, 1) = 1000.0f + 350.0f * k;
            ChartCurveArrays.CurveY(k, 1) = 2.5f * k;
        }
    }
    void TearDown() override { platform::CloseFrame(); }
};

TEST_F(PerformancePictureTest, SelectedCurvePointInTheSelectedPointColours)
{
    core::ShowMarkers = true;
    charts::SelectedCurvePoint = 5;
    plotters::PlotPerformance();
    // Data points are turned into pixels through the window the plotter leaves behind, so the
    // pixel checks come after the drawing. Point 5 lies at 2750 rpm and 12.5.
    const float x5 = ChartCurveArrays.CurveX(5, 1), y5 = ChartCurveArrays.CurveY(5, 1);
    EXPECT_EQ(plottest::PixelAtData(x5, y5), static_cast<platform::Rgb>(charts::ElementColour(6)));
    // The marker's centre has colour 6, and colour 5 must turn up within the seven pixels from the
    // centre to the right. An unselected point such as 4 has colour 3 at its centre.
    EXPECT_GE(plottest::ColourCountAlongRow(x5, y5, charts::ElementColour(5), 7), 1);
    const float x4 = ChartCurveArrays.CurveX(4, 1), y4 = ChartCurveArrays.CurveY(4, 1);
    EXPECT_EQ(plottest::PixelAtData(x4, y4), static_cast<platform::Rgb>(charts::ElementColour(3)));

    core::ShowMarkers = false;
    plotters::PlotPerformance();
    EXPECT_NE(plottest::PixelAtData(x5, y5), static_cast<platform::Rgb>(charts::ElementColour(6)));
}

TEST_F(PerformancePictureTest, FewerThanThreePointsSwitchSmoothingOff)
{
    core::SmoothCurves = true;
    plotters::PlotPerformance();
    EXPECT_TRUE(core::SmoothCurves);
    // Sixteen points leave smoothing on; two turn it off in the global setting itself, so it stays
    // off for later drawings too.
    ChartDescriptor.CurvePointCount = 2;
    plotters::PlotPerformance();
    EXPECT_FALSE(core::SmoothCurves);
}

TEST_F(PerformancePictureTest, PointsWithoutRpmAreMissingAndCountsAreCapped)
{
    // Point 8 without an rpm: no segment into or out of it.
    ChartCurveArrays.CurveX(8, 1) = 0.0f;
    plotters::PlotPerformance();
    const std::int32_t colour = charts::CurveColours(1)[0];
    const float x7 = ChartCurveArrays.CurveX(7, 1), y7 = ChartCurveArrays.CurveY(7, 1);
    const float x9 = ChartCurveArrays.CurveX(9, 1), y9 = ChartCurveArrays.CurveY(9, 1);
    // The middle between points 7 and 9 is 3800 rpm at 20, just where point 8 would lie, so a line
    // bridging the gap would show here. The segment from 2 to 3 proves that the curve is drawn at
    // all.
    EXPECT_FALSE(plottest::ColourNear(0.5 * (x7 + x9), 0.5 * (y7 + y9), colour, 1));
    EXPECT_TRUE(plottest::ColourNear(0.5 * (ChartCurveArrays.CurveX(2, 1) + ChartCurveArrays.CurveX(3, 1)),
                                     0.5 * (ChartCurveArrays.CurveY(2, 1) + ChartCurveArrays.CurveY(3, 1)), colour, 1));
    // The arrays still hold 16 points of one curve, while the counts, the selector and the
    // selected point now all lie beyond them. No pixel is checked: the drawing only has to return.
    ChartDescriptor.CurvePointCount = 90;
    ChartDescriptor.CurveCount = 6;
    ChartDescriptor.CurveSelector = 4;
    charts::SelectedCurvePoint = 70;
    core::ShowMarkers = true;
    core::SmoothCurves = true;
    plotters::ShowRpmLimits = true;
    plotters::PlotPerformance();
}

}  // namespace
