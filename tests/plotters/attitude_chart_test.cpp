#include <gtest/gtest.h>

#include <vector>

#include "charts/chart_window.h"
#include "charts/colors.h"
#include "charts/state.h"
#include "core/state.h"
#include "plot_pictures.h"
#include "platform/frame.h"
#include "plotters/attitude_chart.h"

namespace {

using charts::ChartCurveArrays;
using charts::ChartDescriptor;

class AttitudeChartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::CloseFrame();
        core::ResetCoreState();
        chartstest::OpenChartWindow();
        core::LineWeight = 2.0f;
        ChartDescriptor.ShowCurves = true;
        ChartDescriptor.SeriesSelector = 1;
    }
    void TearDown() override { platform::CloseFrame(); }

    // Curves of (speed, trim) points, padded with -1 to the longest.
    static void SetCurves(const std::vector<std::vector<std::array<float, 2>>>& curves)
    {
        std::size_t points = 0;
        for (const auto& c : curves)
            points = std::max(points, c.size());
        const int n = static_cast<int>(points), m = static_cast<int>(curves.size());
        ChartCurveArrays.SeriesX.Allocate(n, m);
        ChartCurveArrays.SeriesY.Allocate(n, m, 3);
        for (int j = 1; j <= m; ++j)
            for (int i = 1; i <= n; ++i) {
                const auto& c = curves[static_cast<std::size_t>(j - 1)];
                const bool has = static_cast<std::size_t>(i) <= c.size();
                ChartCurveArrays.SeriesX(i, j) = has ? c[static_cast<std::size_t>(i - 1)][0] : -1.0f;
                for (int s = 1; s <= 3; ++s)
                    ChartCurveArrays.SeriesY(i, j, s) = has ? c[static_cast<std::size_t>(i - 1)][1] : -1.0f;
            }
        ChartDescriptor.SeriesPointCount = n;
        ChartDescriptor.CurveCount = m;
    }
};

TEST_F(AttitudeChartTest, PorpoisingStretchIsDashedAndTheLowSpeedPartSolid)
{
    // Three low-speed points at trim 2, then four grid points at trim 6
    // against a porpoising limit of 5.
    SetCurves({{{5, 2}, {10, 2}, {15, 2}, {20, 6}, {25, 6}, {30, 6}, {35, 6}}});
    plotters::AttitudeLimits limits;
    limits.lowSpeedCount = {3};
    limits.porpoisingTrim = {{5, 5, 5, 5}};
    plotters::DrawAttitudeChart(ChartDescriptor, ChartCurveArrays, limits, -1);
    const std::int32_t colour = charts::CurveColours(1)[0];
    // Low-speed part: solid, two pixels thick.
    EXPECT_EQ(plottest::ColourCountAlongRow(6, 2, colour, 32), 32);
    // Porpoising stretch: the 0xECEC mask, nine pixels of sixteen drawn, and
    // one pixel thin.
    const int drawn = plottest::ColourCountAlongRow(21, 6, colour, 64);
    EXPECT_GE(drawn, 30);
    EXPECT_LE(drawn, 42);
    const platform::PixelPoint p = platform::WindowToPixel(27, 6);
    int rows = 0;
    for (int x = p.x; x < p.x + 16; ++x) {
        int column = 0;
        for (int dy = -3; dy <= 3; ++dy)
            column += platform::GetPixel(x, p.y + dy) == static_cast<platform::Rgb>(colour) ? 1 : 0;
        rows = std::max(rows, column);
    }
    EXPECT_EQ(rows, 1);

    // The shaft-keel angle chart has no dashed stretches.
    ChartDescriptor.SeriesSelector = 2;
    plotters::DrawAttitudeChart(ChartDescriptor, ChartCurveArrays, limits, -1);
    EXPECT_EQ(plottest::ColourCountAlongRow(21, 6, colour, 64), 64);
}

TEST_F(AttitudeChartTest, EachCurveEndsAtItsOwnPayloadsPoints)
{
    // Payload 2 has one low-speed point: its curve has five points; the two
    // after them (not filled for it) must neither range nor draw.
    SetCurves({{{5, 2}, {10, 2}, {15, 2}, {20, 6}, {25, 6}, {30, 6}, {35, 6}},
               {{5, 3}, {20, 4}, {25, 4}, {30, 4}, {35, 4}, {90, 0.2f}, {95, 40}}});
    plotters::AttitudeLimits limits;
    limits.lowSpeedCount = {3, 1};
    limits.porpoisingTrim = {{5, 5, 5, 5}, {5, 5, 5, 5}};
    const plotters::AttitudeScales s = plotters::ComputeAttitudeScales(ChartDescriptor, ChartCurveArrays, limits);
    EXPECT_LE(s.xmax, 40.0f);
    EXPECT_LE(s.ymax, 7.0f);
    EXPECT_GE(s.ymin, 1.0f);
    plotters::DrawAttitudeChart(ChartDescriptor, ChartCurveArrays, limits, -1);
}

TEST_F(AttitudeChartTest, MissingPointsDoNotPullTheRangeDown)
{
    // The -1 fill of a shorter curve (speed -1, trim -1) is not a value.
    SetCurves({{{10, 3}, {20, 4}, {30, 5}}, {{10, 3.5f}, {20, 4.5f}}});
    plotters::AttitudeLimits none;
    const plotters::AttitudeScales s = plotters::ComputeAttitudeScales(ChartDescriptor, ChartCurveArrays, none);
    EXPECT_GE(s.ymin, 2.5f);
    // A constant trim gets one unit above and below.
    SetCurves({{{10, 3}, {20, 3}}});
    const plotters::AttitudeScales flat = plotters::ComputeAttitudeScales(ChartDescriptor, ChartCurveArrays, none);
    EXPECT_FLOAT_EQ(flat.ymin, 2.0f);
    EXPECT_FLOAT_EQ(flat.ymax, 4.0f);
}

// Counts beyond the arrays (30 points, 4 curves) draw only what the arrays
// hold, pixel for pixel the picture of the true counts; a series selector
// past the three series draws no curve, and a curve selector past the
// payloads still draws the one curve.
TEST_F(AttitudeChartTest, BadSelectorsAndCountsDrawLess)
{
    const auto draw = [](bool beyond, int seriesSelector) {
        SetCurves({{{10, 3}, {20, 4}}});
        if (beyond) {
            ChartDescriptor.SeriesPointCount = 30;
            ChartDescriptor.CurveCount = 4;
        }
        ChartDescriptor.CurveSelector = 9;
        ChartDescriptor.SeriesSelector = seriesSelector;
        plotters::PlotAttitudeChart();
        return platform::CopyCanvas(core::MainUnit);
    };
    const std::int32_t curve = charts::CurveColours(1)[0];
    struct Case {
        int seriesSelector;
        bool curveDrawn;
    };
    for (const Case c : {Case{7, false}, Case{1, true}}) {
        SCOPED_TRACE(c.seriesSelector);
        const platform::CanvasImage truth = draw(false, c.seriesSelector);
        const platform::CanvasImage beyond = draw(true, c.seriesSelector);
        ASSERT_FALSE(truth.pixels.empty());
        EXPECT_EQ(plottest::ColourCount(beyond, curve), plottest::ColourCount(truth, curve));
        EXPECT_TRUE(beyond.pixels == truth.pixels);
        EXPECT_EQ(plottest::ColourNear(15, 3.5, curve), c.curveDrawn);
    }
}

}  // namespace
