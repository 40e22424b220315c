/*
 * Checks curve smoothing and point-to-line distance by their numbers, and the line, curve, marker
 * and tag drawing by reading pixels back from the canvas. The picture tests share a fixture that
 * opens a chart window, maps data coordinates 0..100 both ways onto pane 3 and leaves a white
 * page, so ink is whatever differs from the page. Each test sets the global line weight or chart
 * descriptor it needs, draws in data units and converts the same units to canvas pixels for the
 * check.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "chart_window.h"
#include "charts/axes.h"
#include "charts/colors.h"
#include "charts/panes.h"
#include "charts/primitives.h"
#include "charts/state.h"
#include "core/state.h"
#include "platform/frame.h"
#include "platform/graphics.h"

namespace {

TEST(SmoothCurveTest, StraightLineStaysAndShortCurvesAreLeft)
{
    std::vector<float> line;
    // The values 1.5, 4.0 up to 21.5 lie on one line, which a five-point fit gives back; the
    // tolerance covers float rounding only.
    for (int j = 1; j <= 9; ++j)
        line.push_back(2.5f * j - 1.0f);
    std::vector<float> smoothed = line;
    charts::SmoothCurve(9, smoothed);
    for (std::size_t i = 0; i < line.size(); ++i)
        EXPECT_NEAR(smoothed[i], line[i], 1e-5) << i;

    // Four values cannot fill a five-point window, so they are compared exactly.
    std::vector<float> four = {1, 5, 2, 8};
    charts::SmoothCurve(4, four);
    EXPECT_EQ(four, (std::vector<float>{1, 5, 2, 8}));
    // A count beyond the values is not read past their end.
    std::vector<float> short5 = {1, 5, 2, 8, 3};
    charts::SmoothCurve(7, short5);
    EXPECT_EQ(short5, (std::vector<float>{1, 5, 2, 8, 3}));
}

TEST(SmoothCurveTest, SpikeSpreadsOverFivePoints)
{
    std::vector<float> v = {0, 0, 0, 0, 5, 0, 0, 0, 0};
    charts::SmoothCurve(9, v);
    // Index 2 averages values 0 to 4 and index 6 values 4 to 8, so each window holds the spike
    // once: 5 / 5 = 1.
    EXPECT_NEAR(v[4], 1.0f, 1e-6);
    EXPECT_NEAR(v[2], 1.0f, 1e-6);
    EXPECT_NEAR(v[6], 1.0f, 1e-6);
    // The ends follow the least-squares line through the five end points.
    EXPECT_NEAR(v[0], -1.0f, 1e-6);
    // For 0, 0, 0, 0, 5 the mean is 1 and the slope 2 x 5 / 10 = 1; two steps before the middle
    // the line is at 1 - 2 = -1. The right end mirrors this.
    EXPECT_NEAR(v[8], -1.0f, 1e-6);
}

TEST(PointLineDistanceTest, DistanceFromTheLine)
{
    EXPECT_FLOAT_EQ(charts::PointLineDistance(0, 1, 0, 0, 2, 0), 1.0f);
    // The point lies past the end at x = 2, yet the result is 3 and not sqrt(18): the distance is
    // to the endless line, without sign.
    EXPECT_FLOAT_EQ(charts::PointLineDistance(5, -3, 0, 0, 2, 0), 3.0f);
    EXPECT_FLOAT_EQ(charts::PointLineDistance(1, 1, 0, 0, 2, 2), 0.0f);
    EXPECT_FLOAT_EQ(charts::PointLineDistance(0, 0, 1, 0, 0, 1), std::sqrt(0.5f));
    // Both ends at one point: the distance from it.
    EXPECT_FLOAT_EQ(charts::PointLineDistance(4, 5, 1, 1, 1, 1), 5.0f);
}

class PrimitivesPictureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::CloseFrame();
        core::ResetCoreState();
        chartstest::OpenChartWindow();
        platform::SetBackgroundColour(kPage);
        platform::ClearWindow();
        platform::SetLineWeight(1);
        platform::SetLineStyle(0xFFFF);
        std::int16_t textHeight = 0;
        // Data window 0..100 by 0..100 over pane 3.
        charts::StartPlotPane(0, 100, 0, 100, charts::PlotMargins{}, textHeight);
        // A second clear keeps anything drawn while the pane was set up out of the pixel counts.
        Clear();
    }
    static void Clear()
    {
        platform::SetBackgroundColour(kPage);
        platform::ClearWindow();
    }
    void TearDown() override
    {
        platform::CloseFrame();
        core::ResetCoreState();
        charts::ResetChartsState();
    }
    // WindowToPixel answers relative to the viewport, so the corner of pane 3 is added to reach
    // canvas coordinates. This holds only while pane 3 is the current viewport.
    static platform::PixelPoint At(double x, double y)
    {
        platform::PixelPoint p = platform::WindowToPixel(x, y);
        p.x += charts::ChartPane[3].PixelLeft;
        p.y += charts::ChartPane[3].PixelTop;
        return p;
    }
    // Pixels of the colour in the column (a horizontal line's thickness) or
    // the row (a vertical line's).
    static int InColumn(int x, platform::Rgb colour)
    {
        // The whole canvas height is scanned, not just the pane, so stray ink of this colour would
        // raise the count too.
        int n = 0;
        for (int y = 0; y < 600; ++y)
            n += platform::CanvasPixel(core::MainUnit, x, y) == colour;
        return n;
    }
    static int InRow(int y, platform::Rgb colour)
    {
        int n = 0;
        for (int x = 0; x < 800; ++x)
            n += platform::CanvasPixel(core::MainUnit, x, y) == colour;
        return n;
    }
    static constexpr platform::Rgb kPage = platform::PackRgb(255, 255, 255);
    static constexpr platform::Rgb kRed = platform::PackRgb(255, 0, 0);
};

TEST_F(PrimitivesPictureTest, ThickLinesAreAsWideAsAsked)
{
    const std::int32_t red = charts::PackRgb(255, 0, 0);
    struct Case {
        float width;
        int pixels;
    };
    // Widths below one still give one pixel, and even widths must not gain a row from being
    // centred on the line.
    for (const Case& c : {Case{0.4f, 1}, Case{0.5f, 1}, Case{1.0f, 1}, Case{2.0f, 2}, Case{3.0f, 3}, Case{4.0f, 4}}) {
        Clear();
        charts::DrawThickLine(red, c.width, 20, 50, 80, 50);
        EXPECT_EQ(InColumn(At(50, 50).x, kRed), c.pixels) << "horizontal " << c.width;
        Clear();
        charts::DrawThickLine(red, c.width, 50, 20, 50, 80);
        EXPECT_EQ(InRow(At(50, 50).y, kRed), c.pixels) << "vertical " << c.width;
    }
    // The ends are square, at the end points.
    Clear();
    charts::DrawThickLine(red, 4.0f, 20, 50, 80, 50);
    // Just past the end at x = 80 the page must show, so no cap sticks out; just inside the start
    // the full four pixels must already be there, so the end does not taper.
    EXPECT_EQ(platform::CanvasPixel(core::MainUnit, At(81, 50).x + 1, At(50, 50).y), kPage);
    EXPECT_EQ(InColumn(At(20, 50).x + 1, kRed), 4);
    // A segment without length draws nothing.
    Clear();
    charts::DrawThickLine(red, 4.0f, 30, 30, 30, 30);
    charts::DrawThickLine(red, 0.2f, 30, 30, 30, 30);
    EXPECT_EQ(platform::CanvasPixel(core::MainUnit, At(30, 30).x, At(30, 30).y), kPage);
}

TEST_F(PrimitivesPictureTest, CurveBreaksAtAGap)
{
    core::LineWeight = 2.0f;
    const double gap = std::numeric_limits<double>::quiet_NaN();
    // The third x is the gap, which splits the curve into 10 to 30 and 60 to 90. Ink at x = 45
    // would mean the gap had been bridged.
    charts::DrawCurve(charts::PackRgb(255, 0, 0), {10, 30, gap, 60, 90}, {20, 20, 40, 20, 20});
    EXPECT_EQ(InColumn(At(20, 20).x, kRed), 2);
    EXPECT_EQ(InColumn(At(45, 20).x, kRed), 0);
    EXPECT_EQ(InColumn(At(75, 20).x, kRed), 2);
}

TEST_F(PrimitivesPictureTest, MarkerFilledThenOutlined)
{
    core::LineWeight = 2.0f;
    // Size times line weight: 3 x 2 = 6. A weight of 0.5 counts as 1, so size 2 gives 2 and not 1.
    EXPECT_DOUBLE_EQ(charts::MarkerRadius(3), 6.0);
    core::LineWeight = 0.5f;
    EXPECT_DOUBLE_EQ(charts::MarkerRadius(2), 2.0);
    const platform::Rgb fill = platform::PackRgb(0, 0, 255);
    charts::DrawPointMarker(50, 50, 8, charts::PackRgb(0, 0, 255), charts::PackRgb(255, 0, 0));
    const platform::PixelPoint c = At(50, 50);
    EXPECT_EQ(platform::CanvasPixel(core::MainUnit, c.x, c.y), fill);
    EXPECT_EQ(platform::CanvasPixel(core::MainUnit, c.x + 4, c.y), fill);
    // The outline eight pixels out on each side, nothing beyond.
    int redAcross = 0;
    for (int x = c.x - 12; x <= c.x + 12; ++x)
        redAcross += platform::CanvasPixel(core::MainUnit, x, c.y) == kRed;
    // Two is the least that one outline pixel on each side can give.
    EXPECT_GE(redAcross, 2);
    EXPECT_EQ(platform::CanvasPixel(core::MainUnit, c.x + 10, c.y), kPage);
    EXPECT_EQ(platform::CanvasPixel(core::MainUnit, c.x, c.y - 10), kPage);
}

TEST_F(PrimitivesPictureTest, TagAtTheRightEndOfTheRange)
{
    charts::ChartDescriptor.CurveTags[1] = "St.Dev.: 1.25   ";
    charts::ChartDescriptor.TagAlignment = 1;
    charts::DrawCurveTag(1, 0, 80, 50, charts::PackRgb(0, 0, 0), charts::PaneUnitScale.y);
    const platform::CanvasImage image = platform::CopyCanvas(core::MainUnit);
    // The text must end at 99.9 % of the range's right end, 0.999 x 80 = 79.92.
    const int end = At(0.999 * 80, 50).x;
    const int top = At(0, 50).y;
    int inside = 0, beyond = 0, above = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            if (image.At(x, y) == kPage)
                continue;
            (x > end + 1 ? beyond : inside) += 1;
            // Canvas rows grow downwards, so a smaller y is above the data height 50 where the tag
            // hangs.
            above += y < top;
        }
    EXPECT_GT(inside, 30);
    EXPECT_EQ(beyond, 0);
    EXPECT_EQ(above, 0);
}

TEST_F(PrimitivesPictureTest, ContrastAgainstThePixelUnderneath)
{
    const std::int32_t colour = charts::PackRgb(10, 20, 30);
    charts::ContrastColour(50, 50, colour);   // white page underneath
    // On white each channel is taken from 255: 255 - 10 = 245, 255 - 20 = 235, 255 - 30 = 225. On
    // black the colour stays as given.
    EXPECT_EQ(platform::GetDrawingColour(), platform::PackRgb(245, 235, 225));
    platform::SetDrawingColour(platform::PackRgb(0, 0, 0));
    platform::RectangleW(true, 40, 40, 60, 60);
    charts::ContrastColour(50, 50, colour);
    EXPECT_EQ(platform::GetDrawingColour(), platform::PackRgb(10, 20, 30));
    charts::ContrastColour(500, 50, colour);  // outside the viewport
    EXPECT_EQ(platform::GetDrawingColour(), platform::PackRgb(10, 20, 30));
}

}  // namespace
