/*
 * Checks the working points chart: a map of top speed against top rpm with one curve per prop and
 * one point per payload. The first tests fill the global chart arrays by hand to probe the axis
 * ranges, the drawing and the choice between spline and straight segments. The label test fills
 * the solver tables with a single record instead, and the last two run the solvers on the demo
 * project and let the chart build its own arrays. Settings, tables and canvas are all global, so
 * the fixture resets them before each test, and the tests then change them between calls to reach
 * the next case.
 */
#include "plotters/working_points_chart.h"

#include <gtest/gtest.h>

#include <string>

#include "charts/axes.h"
#include "charts/colors.h"
#include "charts/state.h"
#include "core/state.h"
#include "plotters/state.h"
#include "records/state.h"
#include "plot_pictures.h"
#include "run_results_fixture.h"
#include "solvers/calc_options.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"

namespace {

using charts::ChartCurveArrays;
using charts::ChartDescriptor;

class WorkingPointsChartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The resets come before the test body because language, smoothing and label kind are
        // globals that an earlier test may have left changed; there is no TearDown to restore
        // them.
        runfixture::ResetAll();
        plotters::ResetPlottersState();
        chartstest::OpenChartWindow();
    }

    // One curve of the given rpm and speeds.
    void OneCurve(std::initializer_list<float> rpm, std::initializer_list<float> speed)
    {
        // The rpm list alone sizes both arrays, so speed must have the same number of values. The
        // arrays are indexed from 1, point first and curve second.
        const int m = static_cast<int>(rpm.size());
        ChartDescriptor.CurveCount = 1;
        ChartDescriptor.CurvePointCount = m;
        ChartCurveArrays.CurveX.Allocate(m, 1);
        ChartCurveArrays.CurveY.Allocate(m, 1);
        int j = 1;
        for (float r : rpm)
            ChartCurveArrays.CurveX(j++, 1) = r;
        j = 1;
        for (float s : speed)
            ChartCurveArrays.CurveY(j++, 1) = s;
    }

    // Held as members so that both recorders exist before SetUp and outlast the test body,
    // including the solver run inside RunDemoResults.
    testsupport::StatusRecorder status;
    testsupport::MessageBoxRecorder boxes;
};

// The ranges the steps are then found for.
struct Expected {
    float xmin, xmax, ymin, ymax;
};
// Passes the widened range through the chart's own axis rounding, so a comparison with the result
// tests the widening and not the rounding. The parameters are copies that the scaling changes in
// place; step and minor divisions are dropped.
Expected Rounded(float xmin, float xmax, float ymin, float ymax)
{
    double step = 0;
    std::int8_t minor = 0;
    charts::ScaleChartAxis(xmin, xmax, step, minor);
    charts::ScaleChartAxis(ymin, ymax, step, minor);
    return {xmin, xmax, ymin, ymax};
}

TEST_F(WorkingPointsChartTest, RangesWidenXByTwoPerCentWhenFlatAndYOnceOrTwice)
{
    struct Case {
        // These lists merely refer to their arrays, which live as long as the table because it is
        // brace-initialised in place. Returning a Case from a function would leave them dangling.
        std::initializer_list<float> rpm, speed;
        Expected widened;   // before rounding to the steps
    };
    // In the first case rpm spans 100 around a mean of 5050, about 2 %, so it becomes 4900..5202,
    // while speed 20..40 becomes 19.6..40.8. In the second, 40..41 widens twice to about
    // 38.42..42.66. In the third, the zero speed is skipped but its rpm of 4000 still counts for
    // x, and the single speed 30 gives about 28.81..31.21.
    const Case cases[] = {
        // Flat rpm: 2 % each side.  Speed not flat: 2 % once.
        {{5000, 5050, 5100}, {20, 30, 40}, {5000 * 0.98f, 5100 * 1.02f, 20 * 0.98f, 40 * 1.02f}},
        // Speeds within 5 % of their mean: widened twice.
        {{3000, 4000, 5000}, {40, 40.5f, 41}, {3000, 5000, 40 * 0.98f * 0.98f, 41 * 1.02f * 1.02f}},
        // Missing points (-1) and zeros stay out of the ranges.
        {{-1, 4000, 5000}, {-1, 0, 30}, {4000, 5000, 30 * 0.98f * 0.98f, 30 * 1.02f * 1.02f}},
    };
    for (const Case& c : cases) {
        OneCurve(c.rpm, c.speed);
        const plotters::WorkingPointsLayout layout = plotters::WorkingPointsRanges(ChartDescriptor, ChartCurveArrays);
        const Expected e = Rounded(c.widened.xmin, c.widened.xmax, c.widened.ymin, c.widened.ymax);
        EXPECT_FLOAT_EQ(layout.xmin, e.xmin);
        EXPECT_FLOAT_EQ(layout.xmax, e.xmax);
        EXPECT_FLOAT_EQ(layout.ymin, e.ymin);
        EXPECT_FLOAT_EQ(layout.ymax, e.ymax);
        EXPECT_GT(layout.xstep, 0.0);
        EXPECT_GT(layout.ystep, 0.0);
    }
}

TEST_F(WorkingPointsChartTest, NoValidPointGivesUnitRangesAndCountsBeyondTheArraysAreCapped)
{
    // With both points missing there is no minimum or maximum to widen, so each axis falls back to
    // 0..1, which the rounding to steps leaves as it is.
    OneCurve({-1, -1}, {-1, -1});
    const plotters::WorkingPointsLayout layout = plotters::WorkingPointsRanges(ChartDescriptor, ChartCurveArrays);
    EXPECT_EQ(layout.xmin, 0.0f);
    EXPECT_EQ(layout.xmax, 1.0f);
    EXPECT_EQ(layout.ymin, 0.0f);
    EXPECT_EQ(layout.ymax, 1.0f);

    // Counts larger than the arrays, a listed test past the sample: the map
    // draws what exists.
    OneCurve({4000, 5000}, {30, 40});
    // The arrays hold two points of one curve, while the descriptor now claims 40 points of seven.
    ChartDescriptor.CurveCount = 7;
    ChartDescriptor.CurvePointCount = 40;
    plotters::ChartTestList = {3};
    core::ShowMarkers = true;
    plotters::PointLabelKind = 7;
    plotters::DrawWorkingPointsMap(ChartDescriptor, ChartCurveArrays, 9, -1);
    EXPECT_EQ(charts::CurrentPane, 3);
}

TEST_F(WorkingPointsChartTest, SmoothingIsSwitchedOffForGoodBelowThreePayloads)
{
    // Two points are too few for smoothing, and the chart clears the global flag itself, so it
    // must be set again before the next case.
    OneCurve({4000, 5000}, {30, 40});
    core::SmoothCurves = true;
    plotters::PlotWorkingPoints();
    EXPECT_FALSE(core::SmoothCurves);

    // Three payloads of which two share their rpm: the spline cannot be made
    // and the raw segments are drawn.
    OneCurve({4000, 4000, 5000}, {30, 35, 40});
    // With three points the flag survives even though the equal rpm rule out a spline. The probe
    // at (4500, 37.5) is the midpoint of the straight segment from (4000, 35) to (5000, 40).
    core::SmoothCurves = true;
    core::LineWeight = 3.0f;
    plotters::PlotWorkingPoints();
    EXPECT_TRUE(core::SmoothCurves);
    const std::int32_t colour = charts::CurveColours(1)[0];
    EXPECT_TRUE(plottest::ColourNear(4500, 37.5, colour));
}

TEST_F(WorkingPointsChartTest, SecondLabelsByKind)
{
    solvers::WorkingPointRecord.Allocate(1, 1);
    solvers::PointRecord& wp = solvers::WorkingPointRecord(1, 1);
    wp.PropEfficiency = 0.6234f;
    // A trim above the porpoising trim, 5 against 4, is what brings up the label of kind 7.
    wp.Trim = 5.0f;
    wp.PorpoisingTrim = 4.0f;
    solvers::AccelRecord.Allocate(1, 1);
    solvers::AccelerationRecord& run = solvers::AccelRecord(1, 1);
    run.StepCount = 3;
    // The peak of 4.905 m/s2 divided by 9.81 gives the 0.5 g of kind 5; the distance label comes
    // from the last step, 123.46 rounded to 123.5 m.
    run.Acceleration = {2.0f, 4.905f, 1.0f};
    run.Distance = {0.0f, 5.0f, 123.46f};
    run.TimeToMax = 12.34f;
    run.TimeToPlane = 4.56f;
    solvers::CalcOptions.DragModel = solvers::DragModelSavitsky;
    solvers::CalcOptions.PorpoisingOn = true;

    struct Case {
        int kind;
        const char* english;
        const char* russian;
    };
    const Case cases[] = {
        {1, "", ""},        {2, "0.623", "0.623"},     {3, "12.3 s", "12.3 s"}, {4, "4.6 s", "4.6 s"},
        {5, "0.5 g", "0.5 g"}, {6, "123.5 m", "123.5 m"}, {7, "Porpois.", "Дельфин."},
    };
    for (const Case& c : cases) {
        core::Language = 2;
        EXPECT_EQ(plotters::WorkingPointLabel(c.kind, 1, 1), c.english) << c.kind;
        core::Language = 1;
        EXPECT_EQ(plotters::WorkingPointLabel(c.kind, 1, 1), c.russian) << c.kind;
    }
    // Top speed no later than planing: no time to plane.
    run.TimeToMax = 4.56f;
    // The times are now equal, which already counts as not planing before top speed.
    EXPECT_EQ(plotters::WorkingPointLabel(4, 1, 1), "");
    // Porpoising only with the Savitsky model and the detection on.
    solvers::CalcOptions.PorpoisingOn = false;
    EXPECT_EQ(plotters::WorkingPointLabel(7, 1, 1), "");
    // Detection goes back on so that the drag model alone accounts for the next empty label.
    solvers::CalcOptions.PorpoisingOn = true;
    solvers::CalcOptions.DragModel = solvers::DragModelRuz;
    EXPECT_EQ(plotters::WorkingPointLabel(7, 1, 1), "");
    // Outside the tables: nothing.
    EXPECT_EQ(plotters::WorkingPointLabel(2, 2, 1), "");
    // Indices count from 1, so 0 is outside the 1 x 1 tables just as 2 is.
    EXPECT_EQ(plotters::WorkingPointLabel(3, 1, 0), "");

    core::Language = 2;
    EXPECT_EQ(plotters::PayloadLabel(499.5f), "500kg");
    core::Language = 1;
    EXPECT_EQ(plotters::PayloadLabel(500.0f), "500кг");
}

TEST_F(WorkingPointsChartTest, SetUpTextsInBothLanguages)
{
    // The names, drive count and edited mark are changed after the run, so they affect the chart's
    // texts and not the solved points.
    plotresults::RunDemoResults({1, 2});
    records::CurrentHull.Name.SetUtf8("A");
    records::CurrentMotor.Name.SetUtf8("B");
    records::CurrentMotor.Edited = true;
    solvers::CalcOptions.DriveCount = 2;
    core::SelectedTestIndex = 4;
    // The header shows this number, not the selected index 4; an index of 0 leaves the header
    // empty, as the second half checks.
    records::TestBuffer.I = 123;
    // Prop 0 stands for all props and gives two curves here; prop 2 further down gives one.
    solvers::PropIndex = 0;

    core::Language = 2;
    plotters::WorkingPointsChart();
    EXPECT_EQ(ChartDescriptor.TitleLines[1], "WORKING POINTS CHART");
    EXPECT_EQ(ChartDescriptor.TitleLines[2], "A+2xB*");
    EXPECT_EQ(ChartDescriptor.XAxisTitle, "Max. RPM");
    EXPECT_EQ(ChartDescriptor.YAxisTitles[1], "Max. speed, KmPH");
    EXPECT_EQ(ChartDescriptor.HeaderLines[1], "Test #123");
    EXPECT_EQ(ChartDescriptor.CurveCount, 2);
    // The chart releases its arrays once drawn, so the next call has to build them anew from the
    // solver tables.
    EXPECT_FALSE(ChartCurveArrays.CurveX.Allocated());
    EXPECT_TRUE(ChartCurveArrays.CurveNames.empty());

    core::Language = 1;
    core::SpeedUnits = 3;
    core::SelectedTestIndex = 0;
    solvers::CalcOptions.DriveCount = 1;
    records::CurrentMotor.Edited = false;
    solvers::PropIndex = 2;
    plotters::WorkingPointsChart();
    EXPECT_EQ(ChartDescriptor.TitleLines[1], "КАРТА РАБОЧИХ ТОЧЕК");
    EXPECT_EQ(ChartDescriptor.TitleLines[2], "A+1xB");
    EXPECT_EQ(ChartDescriptor.XAxisTitle, "Макс. обороты, 1/мин");
    EXPECT_EQ(ChartDescriptor.YAxisTitles[1], "Макс. скорость, узл");
    EXPECT_EQ(ChartDescriptor.HeaderLines[1], "");
    EXPECT_EQ(ChartDescriptor.CurveCount, 1);
}

TEST_F(WorkingPointsChartTest, DemoMapDrawsEachWorkingPointOnItsCurve)
{
    plotresults::RunDemoResults({1, 2});
    core::Language = 2;
    core::ShowMarkers = true;
    core::LineWeight = 2.0f;
    plotters::PointLabelKind = 2;
    plotters::ShowRpmLimits = true;
    solvers::PropIndex = 1;
    plotters::WorkingPointsChart();
    EXPECT_EQ(charts::CurrentPane, 3);
    // A working point of prop 1: the marker's inside in the diagram
    // background, its rim in the curve colour.
    const solvers::PointRecord& wp = solvers::WorkingPointRecord(2, 1);
    // A missing working point would have no place on the map, so the pixel checks below need a
    // positive rpm.
    ASSERT_GT(wp.Rpm, 0.0f);
    // The curve passes through this point, so finding background here shows that the hollow marker
    // is painted over the line.
    EXPECT_EQ(plottest::PixelAtData(wp.Rpm, wp.SpeedKmh), static_cast<platform::Rgb>(charts::ElementColour(3)));
    EXPECT_TRUE(plottest::ColourNear(wp.Rpm, wp.SpeedKmh, charts::CurveColours(1)[0], 5));

    for (int language : {1, 2}) {
        core::Language = language;
        solvers::PropIndex = 0;
        plotters::PointLabelKind = 6;
        plotters::WorkingPointsChart();
        EXPECT_EQ(charts::CurrentPane, 3);
    }
}

}  // namespace
