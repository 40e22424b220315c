#include <gtest/gtest.h>

#include <vector>

#include "charts/chart_window.h"
#include "charts/colors.h"
#include "charts/state.h"
#include "core/state.h"
#include "plot_pictures.h"
#include "platform/frame.h"
#include "plotters/series_chart.h"
#include "records/state.h"

namespace {

using charts::ChartCurveArrays;
using charts::ChartDescriptor;

class SeriesChartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::CloseFrame();
        core::ResetCoreState();
        chartstest::OpenChartWindow();
        core::LineWeight = 2.0f;
        ChartDescriptor.ShowCurves = true;
        ChartDescriptor.SeriesSelector = 1;
        ChartDescriptor.TitleLines[1] = "DRAG";
        ChartDescriptor.XAxisTitle = "Speed, KmPH";
        ChartDescriptor.YAxisTitles[1] = "Drag, kG";
        ChartDescriptor.YAxisTitles[2] = "Speed, KmPH";
    }
    void TearDown() override { platform::CloseFrame(); }

    // One curve per list of points (x, y of series 1 and 2), -1 padding.
    static void SetCurves(const std::vector<std::vector<std::array<float, 3>>>& curves)
    {
        std::size_t points = 0;
        for (const auto& c : curves)
            points = std::max(points, c.size());
        const int n = static_cast<int>(points), m = static_cast<int>(curves.size());
        ChartCurveArrays.SeriesX.Allocate(n, m);
        ChartCurveArrays.SeriesY.Allocate(n, m, 2);
        ChartCurveArrays.CurveNames.assign(static_cast<std::size_t>(m) + 1, "");
        for (int j = 1; j <= m; ++j)
            for (int i = 1; i <= n; ++i) {
                const bool has = static_cast<std::size_t>(i) <= curves[static_cast<std::size_t>(j - 1)].size();
                const auto& p = has ? curves[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(i - 1)]
                                    : std::array<float, 3>{-1, -1, -1};
                ChartCurveArrays.SeriesX(i, j) = p[0];
                ChartCurveArrays.SeriesY(i, j, 1) = p[1];
                ChartCurveArrays.SeriesY(i, j, 2) = p[2];
            }
        ChartDescriptor.SeriesPointCount = n;
        ChartDescriptor.CurveCount = m;
    }
    static std::int32_t Colour(int j) { return charts::CurveColours(ChartDescriptor.CurveCount)[static_cast<std::size_t>(j - 1)]; }
};

TEST_F(SeriesChartTest, LayoutOfTheRangesAfterWideningAndRounding)
{
    struct Case {
        std::vector<std::array<float, 3>> points;
        float xmin, xmax, ymin, ymax;               // widened
        float axisXmin, axisXmax, axisYmin, axisYmax;
        double xstep, ystep;
    };
    const Case cases[] = {
        // All abscissas 10: widened to 9.5..10.5 before the steps.
        {{{10, 20, 0}, {10, 40, 0}}, 9.5f, 10.5f, 19.0f, 42.0f, 9.4f, 10.6f, 18.0f, 42.0f, 0.2, 2.0},
        // 39..41 is exactly 5 %: widened as well; y 0..80 becomes 0..84.
        {{{39, 0, 0}, {41, 80, 0}}, 37.05f, 43.05f, 0.0f, 84.0f, 37.0f, 44.0f, 0.0f, 90.0f, 1.0, 10.0},
        // No valid ordinate: the unit range.
        {{{1, -1, 0}, {3, -1, 0}}, 1.0f, 3.0f, 0.0f, 1.0f, 1.0f, 3.0f, 0.0f, 1.0f, 0.2, 0.2},
        // All ordinates 0: a unit span around 0, its lower end raised to 0.
        {{{1, 0, 0}, {3, 0, 0}}, 1.0f, 3.0f, -0.5f, 0.5f, 1.0f, 3.0f, 0.0f, 0.6f, 0.2, 0.2},
    };
    for (const Case& c : cases) {
        SetCurves({c.points});
        const plotters::SeriesChartScales s =
            plotters::ComputeSeriesChartScales(ChartDescriptor, ChartCurveArrays, 1, false);
        EXPECT_FLOAT_EQ(s.xmin, c.xmin);
        EXPECT_FLOAT_EQ(s.xmax, c.xmax);
        EXPECT_FLOAT_EQ(s.ymin, c.ymin);
        EXPECT_FLOAT_EQ(s.ymax, c.ymax);
        EXPECT_NEAR(s.axisXmin, c.axisXmin, 1e-4);
        EXPECT_NEAR(s.axisXmax, c.axisXmax, 1e-4);
        EXPECT_NEAR(s.axisYmin, c.axisYmin, 1e-4);
        EXPECT_NEAR(s.axisYmax, c.axisYmax, 1e-4);
        EXPECT_NEAR(s.xstep, c.xstep, 1e-6);
        EXPECT_NEAR(s.ystep, c.ystep, 1e-6);
    }
}

TEST_F(SeriesChartTest, PayloadChartRangesOverTheSelectedCurveOnly)
{
    SetCurves({{{1, 10, 0}, {2, 20, 0}}, {{1, 100, 0}, {2, 200, 0}}});
    ChartDescriptor.CurveSelector = 1;
    EXPECT_FLOAT_EQ(plotters::ComputeSeriesChartScales(ChartDescriptor, ChartCurveArrays, 1, true).ymax, 21.0f);
    EXPECT_FLOAT_EQ(plotters::ComputeSeriesChartScales(ChartDescriptor, ChartCurveArrays, 1, false).ymax, 210.0f);
}

TEST_F(SeriesChartTest, StraightCurveHollowMarkersAndSolidTestDots)
{
    core::ShowMarkers = true;
    core::PayloadSeriesMode = true;
    // Point 3 is alone between two missing points: a marker, no segment.
    SetCurves({{{1, 10, 0}, {2, 20, 0}, {3, 30, 0}, {4, -1, 0}, {5, 30, 0}, {6, -1, 0}}});
    ChartDescriptor.TestCount = 1;
    ChartCurveArrays.TestX.Allocate(1);
    ChartCurveArrays.TestY.Allocate(1, 2);
    ChartCurveArrays.TestX(1) = 4.0f;
    ChartCurveArrays.TestY(1, 1) = 12.0f;
    ChartCurveArrays.TestLabels = {"", " 12"};
    plotters::PlotSeriesChart();

    EXPECT_EQ(plottest::PixelAtData(1.5, 15.0), static_cast<platform::Rgb>(Colour(1)));
    EXPECT_EQ(plottest::PixelAtData(2.5, 25.0), static_cast<platform::Rgb>(Colour(1)));
    // No segment into or out of the missing point 4.
    EXPECT_NE(plottest::PixelAtData(4.5, 30.0), static_cast<platform::Rgb>(Colour(1)));
    // The marker at point 5: diagram background inside, curve colour rim
    // 6 pixels out (LineWeight 2).
    EXPECT_EQ(plottest::PixelAtData(5, 30), static_cast<platform::Rgb>(charts::ElementColour(3)));
    EXPECT_GE(plottest::ColourCountAlongRow(5, 30, Colour(1), 9), 1);
    // The test point is a solid dot in the curve colour.
    EXPECT_EQ(plottest::PixelAtData(4, 12), static_cast<platform::Rgb>(Colour(1)));
}

TEST_F(SeriesChartTest, ASegmentNeedsBothEndsValid)
{
    // Point 3 has abscissa -1 and ordinate 5: the segment from point 2 is
    // not drawn (it would run to x = -1 through (1, 15)).
    SetCurves({{{1, 10, 0}, {2, 20, 0}, {-1, 5, 0}}});
    plotters::PlotSeriesChart();
    EXPECT_TRUE(plottest::ColourNear(1.5, 15.0, Colour(1)));
    EXPECT_FALSE(plottest::ColourNear(1.0, 15.0, Colour(1), 2));
}

TEST_F(SeriesChartTest, SmoothingWithEqualAbscissasDrawsTheRawSegments)
{
    core::SmoothCurves = true;
    SetCurves({{{2, 10, 0}, {2, 30, 0}}, {{1, 10, 0}, {3, 30, 0}}});
    plotters::PlotSeriesChart();
    EXPECT_TRUE(plottest::ColourNear(2.0, 20.0, Colour(1)));
    // The other curve is smoothed (a straight line through two points).
    EXPECT_TRUE(plottest::ColourNear(1.5, 15.0, Colour(2)));
}

TEST_F(SeriesChartTest, PayloadChartDrawsTheRpmBoundsOfSeriesOneOnly)
{
    records::CurrentMotor.MinRpm = 5000;
    records::CurrentMotor.MaxRpm = 5800;
    SetCurves({{{100, 4800, 40}, {300, 5500, 38}, {500, 6000, 35}}});
    const std::int32_t lower = charts::ElementColour(19), upper = charts::ElementColour(20);
    plotters::PlotPayloadChart(1);
    EXPECT_GE(plottest::ColourCountAlongRow(200, 5000, lower, 40) +
                  plottest::ColourCountAlongRow(200, 5000 + 7, lower, 40) +
                  plottest::ColourCountAlongRow(200, 5000 - 7, lower, 40),
              20);
    EXPECT_GE(plottest::ColourCountAlongRow(200, 5800, upper, 40) +
                  plottest::ColourCountAlongRow(200, 5800 + 7, upper, 40) +
                  plottest::ColourCountAlongRow(200, 5800 - 7, upper, 40),
              20);
    EXPECT_EQ(ChartDescriptor.MinorDivisions[2], ChartDescriptor.MinorDivisions[1]);

    plotters::PlotPayloadChart(2);
    EXPECT_FALSE(plottest::ColourNear(200, 37, lower, 3));
    EXPECT_EQ(plottest::ColourCountAlongRow(150, 37, lower, 200), 0);
}

// Counts beyond what the arrays hold (50 points, 7 curves, 9 tests) draw
// only what the arrays hold: pixel for pixel the picture of the true counts,
// for the series chart, a payload chart of a series the arrays lack and a
// curve selector past the last curve.
TEST_F(SeriesChartTest, CountsBeyondTheArraysDrawLess)
{
    core::PayloadSeriesMode = true;
    core::ShowMarkers = true;
    core::SmoothCurves = true;
    core::ShowStdDev = true;
    const auto draw = [](bool beyond, int series, int curveSelector) {
        SetCurves({{{1, 10, 0}, {2, 20, 0}}});
        ChartCurveArrays.TestX.Allocate(2);
        ChartCurveArrays.TestY.Allocate(1, 1);
        ChartCurveArrays.TestX(1) = 1.5f;
        ChartCurveArrays.TestY(1, 1) = 12.0f;
        ChartDescriptor.TestCount = 2;
        if (beyond) {
            ChartDescriptor.SeriesPointCount = 50;
            ChartDescriptor.CurveCount = 7;
            ChartDescriptor.TestCount = 9;
        }
        ChartDescriptor.TestSelector = 12;
        ChartDescriptor.ShowIndexes = true;
        ChartDescriptor.TagIndex = 5;
        ChartDescriptor.CurveSelector = curveSelector;
        if (series == 0)
            plotters::PlotSeriesChart();
        else
            plotters::PlotPayloadChart(static_cast<std::int8_t>(series));
        return platform::CopyCanvas(core::MainUnit);
    };
    const std::int32_t curve = charts::CurveColours(1)[0];
    struct Case {
        const char* what;
        int series;         // 0: the series chart
        int curveSelector;
        bool curveDrawn;
    };
    const Case cases[] = {{"series chart", 0, 0, true},
                          {"payload chart of series 7", 7, 0, false},
                          {"curve 40 of one", 1, 40, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const platform::CanvasImage truth = draw(false, c.series, c.curveSelector);
        const platform::CanvasImage beyond = draw(true, c.series, c.curveSelector);
        ASSERT_FALSE(truth.pixels.empty());
        EXPECT_EQ(plottest::ColourCount(beyond, curve), plottest::ColourCount(truth, curve));
        EXPECT_TRUE(beyond.pixels == truth.pixels);
        EXPECT_EQ(plottest::ColourNear(1.5, 15.0, curve), c.curveDrawn);
    }
    // The one test with a value is drawn on the series chart.
    draw(true, 0, 0);
    EXPECT_TRUE(plottest::ColourNear(1.5, 12.0, curve));
}

}  // namespace
