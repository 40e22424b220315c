#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "chart_window.h"
#include "charts/axes.h"
#include "charts/colors.h"
#include "charts/panes.h"
#include "charts/state.h"
#include "core/state.h"
#include "platform/frame.h"
#include "platform/graphics.h"

namespace {

TEST(AxisStepTest, RoundStepsAndMinorDivisions)
{
    struct Case {
        float range;
        float step;
        int minor;
    };
    // 1.0: 10 and 2 minor divisions score alike, the larger wins.
    const Case cases[] = {{37.0f, 5.0f, 5}, {1.0f, 0.2f, 10}, {6000.0f, 1000.0f, 5}, {12.3f, 2.0f, 2}, {100.0f, 20.0f, 10}};
    for (const Case& c : cases) {
        std::int8_t minor = 0;
        const double step = charts::AxisStep(c.range, minor);
        EXPECT_FLOAT_EQ(static_cast<float>(step), c.step) << c.range;
        EXPECT_EQ(minor, c.minor) << c.range;
    }
}

TEST(AxisStepTest, RangesWithoutSpanGetTheStepOfAUnitRange)
{
    for (float range : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        std::int8_t minor = 0;
        const double step = charts::AxisStep(range, minor);
        EXPECT_FLOAT_EQ(static_cast<float>(step), 0.2f) << range;
        EXPECT_EQ(minor, 10) << range;
    }
    // The ends of the float range still give a positive step with 5 to 20
    // of them across.
    for (float range : {1.0e-30f, 3.0e38f, FLT_MAX, 1.0e-44f}) {
        std::int8_t minor = 0;
        const double step = charts::AxisStep(range, minor);
        ASSERT_GT(step, 0.0) << range;
        EXPECT_TRUE(std::isfinite(step)) << range;
        EXPECT_GE(range / step, 4.99) << range;
        EXPECT_LE(range / step, 20.01) << range;
    }
}

TEST(AxisStepTest, FloorAndCeilByStep)
{
    EXPECT_FLOAT_EQ(charts::StepFloor(5, 12.3f), 10.0f);
    EXPECT_FLOAT_EQ(charts::StepCeil(5, 12.3f), 15.0f);
    EXPECT_FLOAT_EQ(charts::StepFloor(5, -12.3f), -15.0f);
    EXPECT_FLOAT_EQ(charts::StepCeil(5, -12.3f), -10.0f);
    // A value on a step stays.
    EXPECT_FLOAT_EQ(charts::StepFloor(0.1f, 0.3f), 0.3f);
    EXPECT_FLOAT_EQ(charts::StepCeil(0.2f, 0.97f), 1.0f);
    EXPECT_FLOAT_EQ(charts::StepCeil(5, 15.0f), 15.0f);
    // No step: the value as it is.
    EXPECT_FLOAT_EQ(charts::StepFloor(0, 7.5f), 7.5f);
    EXPECT_FLOAT_EQ(charts::StepCeil(-1, 7.5f), 7.5f);
}

TEST(AxisNumbersTest, FormatsAndDecimals)
{
    EXPECT_EQ(charts::AxisNumberFormat(0.0f), "(F8.3)" + std::string(50, ' '));
    EXPECT_EQ(charts::AxisNumberFormat(0.05f).substr(0, 6), "(F8.2)");
    EXPECT_EQ(charts::AxisNumberFormat(0.5f).substr(0, 6), "(F8.1)");
    EXPECT_EQ(charts::AxisNumberFormat(-2.0f).substr(0, 6), "(F8.0)");
    // The numbers of a whole step are written without decimals; the others
    // by the format of the step's fraction.
    EXPECT_EQ(charts::AxisNumberDecimals(1.0), 0);
    EXPECT_EQ(charts::AxisNumberDecimals(1000.0), 0);
    EXPECT_EQ(charts::AxisNumberDecimals(static_cast<double>(0.1f)), 1);
    EXPECT_EQ(charts::AxisNumberDecimals(2.5), 1);
    EXPECT_EQ(charts::AxisNumberDecimals(static_cast<double>(0.05f)), 2);
    EXPECT_EQ(charts::AxisNumberDecimals(static_cast<double>(0.002f)), 3);
    EXPECT_EQ(charts::AxisNumberText(123456789.0, 0), "********");
}

std::vector<std::string> Texts(const std::vector<charts::AxisLabel>& labels)
{
    std::vector<std::string> texts;
    for (const auto& label : labels)
        texts.push_back(label.text);
    return texts;
}

TEST(AxisNumbersTest, TextsOfAnAxis)
{
    EXPECT_EQ(Texts(charts::AxisLabels(static_cast<double>(0.1f), 0.0, 0.4f, false, 1)),
              (std::vector<std::string>{"0", "0.1", "0.2", "0.3", "0.4"}));
    // Step 1000 up to 20000: every number whole, none as asterisks.
    std::vector<std::string> thousands;
    for (int v = 10000; v <= 20000; v += 1000)
        thousands.push_back(std::to_string(v));
    EXPECT_EQ(Texts(charts::AxisLabels(1000.0, 10000.0, 20000.0, false, 0)), thousands);
    // A step of 1 from 10000 likewise.
    EXPECT_EQ(Texts(charts::AxisLabels(1.0, 10000.0, 10002.0, false, 0)),
              (std::vector<std::string>{"10000", "10001", "10002"}));
    // The last number of a float step (5 x 0.2 above 1.0 by rounding) is
    // still written; reversed numbers count down from 1.
    EXPECT_EQ(Texts(charts::AxisLabels(static_cast<double>(0.2f), 0.0, 1.0, true, 1)),
              (std::vector<std::string>{"1", "0.8", "0.6", "0.4", "0.2", "0"}));
}

TEST(AxisNumbersTest, StrideAndRepeatedTexts)
{
    struct Expected {
        std::string text;
        double value;
    };
    const auto check = [](const std::vector<charts::AxisLabel>& got, const std::vector<Expected>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i].text, want[i].text) << i;
            EXPECT_NEAR(got[i].value, want[i].value, 1e-9) << i;
        }
    };
    // Every third tick, the first always.
    check(charts::AxisLabels(1.0, 0.0, 10.0, false, 3), {{"0", 0}, {"3", 3}, {"6", 6}, {"9", 9}});
    // Texts 0 0 0 0.001 0.001 0.001 0.001 with a stride of 2: the repeated
    // 0 at the third tick is not written and the counting restarts from it,
    // so the fourth tick is skipped and the fifth written.
    check(charts::AxisLabels(0.0002, 0.0, 0.0012, false, 2), {{"0", 0.0}, {"0.001", 0.0008}});
    // Stride 1: each text once, at its first tick.
    check(charts::AxisLabels(0.0002, 0.0, 0.0012, false, 1), {{"0", 0.0}, {"0.001", 0.0006}});
    // No step, no numbers.
    EXPECT_TRUE(charts::AxisLabels(0.0, 0.0, 1.0, false, 1).empty());
}

TEST(ChartRangeTest, WideningAndRangesWithoutSpan)
{
    struct Case {
        float min, max;
        float wantMin, wantMax;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {100.0f, 102.0f, 95.0f, 107.1f},        // near-flat: widened
        {5.0f, 5.0f, 4.75f, 5.25f},             // flat around a value
        {0.0f, 0.0f, -0.5f, 0.5f},              // all zero: a unit span
        {-2.0f, 2.0f, -2.0f, 2.0f},             // max + min = 0: left as it is
        {FLT_MAX, -FLT_MAX, 0.0f, 1.0f},        // no point at all
        {nan, 3.0f, 0.0f, 1.0f},
        {1.0f, 9.0f, 1.0f, 9.0f},
    };
    for (const Case& c : cases) {
        float min = c.min, max = c.max;
        charts::WidenChartRange(min, max);
        EXPECT_FLOAT_EQ(min, c.wantMin) << c.min << " " << c.max;
        EXPECT_FLOAT_EQ(max, c.wantMax) << c.min << " " << c.max;
    }
    // An all-zero chart gets a usable axis from 0.
    float min = 0.0f, max = 0.0f;
    charts::WidenChartRange(min, max);
    double step = 0.0;
    std::int8_t minor = 0;
    charts::ScaleChartAxis(min, max, step, minor);
    EXPECT_FLOAT_EQ(static_cast<float>(step), 0.2f);
    EXPECT_FLOAT_EQ(min, 0.0f);
    EXPECT_FLOAT_EQ(max, 0.6f);

    min = 0.3f;
    max = 9.7f;
    charts::ScaleChartAxis(min, max, step, minor);
    EXPECT_FLOAT_EQ(static_cast<float>(step), 1.0f);
    EXPECT_FLOAT_EQ(min, 0.0f);
    EXPECT_FLOAT_EQ(max, 10.0f);
}

// ---- Pictures ----------------------------------------------------------------

class ChartGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::CloseFrame();
        core::ResetCoreState();
        chartstest::OpenChartWindow();
        platform::SetBackgroundColour(kPage);
        platform::ClearWindow();
        platform::SetLineWeight(1);
    }
    void TearDown() override
    {
        platform::CloseFrame();
        core::ResetCoreState();
        charts::ResetChartsState();
    }
    // The window pixel of a point of the data window of pane 3.
    static platform::PixelPoint At(double x, double y)
    {
        platform::PixelPoint p = platform::WindowToPixel(x, y);
        p.x += charts::ChartPane[3].PixelLeft;
        p.y += charts::ChartPane[3].PixelTop;
        return p;
    }
    static platform::Rgb Pixel(const platform::PixelPoint& p)
    {
        return platform::CanvasPixel(core::MainUnit, p.x, p.y);
    }
    static constexpr platform::Rgb kPage = platform::PackRgb(255, 255, 255);
};

TEST_F(ChartGridTest, AreaMajorAndDottedMinorLines)
{
    // x 0..10 by 2 with 4 minor divisions, y 0..5 by 1 with 2.
    std::int16_t textHeight = 0;
    charts::StartPlotPane(0, 10, 0, 5, charts::PlotMargins{0.1, 0.1, 0.1, 0.1}, textHeight);
    EXPECT_EQ(charts::CurrentPane, 3);
    EXPECT_GT(textHeight, 0);
    const auto& pane = charts::ChartPane[3];
    EXPECT_FLOAT_EQ(charts::PaneUnitScale.x, 12.0f / (pane.Right - pane.Left));
    EXPECT_FLOAT_EQ(charts::PaneUnitScale.y, 6.0f / (pane.Bottom - pane.Top));
    charts::ChartDescriptor.MinorDivisions[3] = 4;
    charts::ChartDescriptor.MinorDivisions[1] = 2;
    charts::DrawChartGrid(0, 10, 0, 5, 2.0, 1.0);

    const platform::Rgb area = platform::PackRgb(200, 180, 180);    // element 3, scheme 1
    const platform::Rgb major = platform::PackRgb(128, 128, 128);   // element 7
    const platform::Rgb minor = platform::PackRgb(178, 178, 178);   // element 7 + 50
    EXPECT_TRUE(charts::ColorTable[3].DrawnMark);
    EXPECT_TRUE(charts::ColorTable[7].DrawnMark);

    // The plot area between lines.
    EXPECT_EQ(Pixel(At(1.25, 2.25)), area);
    EXPECT_EQ(Pixel(At(9.75, 4.75)), area);
    // Major lines at their computed pixels, the last one at xmax included.
    for (double x : {0.0, 4.0, 10.0})
        for (double y : {0.25, 2.75, 4.75})
            EXPECT_EQ(Pixel(At(x, y)), major) << x << " " << y;
    EXPECT_EQ(Pixel(At(5.25, 3.0)), major);
    // The border above and nothing outside it.
    EXPECT_EQ(Pixel(At(7.25, 5.0)), major);
    EXPECT_EQ(Pixel(At(10.5, 2.25)), kPage);
    EXPECT_EQ(Pixel(At(5.25, 5.3)), kPage);

    // The first minor line after x = 4 starts its 0x000F pattern at the
    // bottom: pixels 12..15 of every 16 in the minor shade, the others the
    // area, except where a horizontal line crosses.
    std::set<int> crossingRows;
    for (int k = 0; k <= 10; ++k)
        crossingRows.insert(At(0, 0.5 * k).y);
    const platform::PixelPoint bottom = At(4.5, 0.0);
    const platform::PixelPoint top = At(4.5, 5.0);
    int minorPixels = 0;
    for (int row = bottom.y, i = 0; row >= top.y; --row, ++i) {
        if (crossingRows.count(row))
            continue;
        const platform::Rgb c = platform::CanvasPixel(core::MainUnit, bottom.x, row);
        if (i % 16 >= 12) {
            EXPECT_EQ(c, minor) << "pixel " << i;
            ++minorPixels;
        } else {
            EXPECT_EQ(c, area) << "pixel " << i;
        }
    }
    EXPECT_GT(minorPixels, 50);
    // A horizontal minor line at y = 0.5 in the minor shade somewhere.
    int shade = 0;
    const platform::PixelPoint left = At(0.0, 0.5);
    const platform::PixelPoint right = At(2.0, 0.5);
    for (int x = left.x + 1; x < right.x; ++x)
        shade += platform::CanvasPixel(core::MainUnit, x, left.y) == minor;
    EXPECT_GT(shade, 8);
}

TEST_F(ChartGridTest, NoStepDrawsAreaAndBorderOnly)
{
    std::int16_t textHeight = 0;
    charts::StartPlotPane(0, 10, 0, 5, charts::PlotMargins{0.1, 0.1, 0.1, 0.1}, textHeight);
    charts::ChartDescriptor.MinorDivisions[3] = 4;
    charts::DrawChartGrid(0, 10, 0, 5, 0.0, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(Pixel(At(4.0, 2.25)), platform::PackRgb(200, 180, 180));
    EXPECT_EQ(Pixel(At(0.0, 2.25)), platform::PackRgb(128, 128, 128));
}

TEST_F(ChartGridTest, NumbersSitOutsideThePlot)
{
    std::int16_t textHeight = 0;
    charts::StartPlotPane(0, 10, 0, 5, charts::PlotMargins{0.15, 0.1, 0.15, 0.1}, textHeight);
    float charHeight = 0;
    charts::DrawXAxisNumbers("Speed, KmPH", 2.0, charHeight, 0, 10, 0, false);
    EXPECT_GT(charHeight, 5.0f);
    charts::DrawYAxisNumbers(1, "Drag, kG", 1.0, charHeight, 0, 10, 0, 5);
    EXPECT_TRUE(charts::ColorTable[4].DrawnMark);
    const platform::CanvasImage image = platform::CopyCanvas(core::MainUnit);
    const auto ink = [&](double x1, double y1, double x2, double y2) {
        const platform::PixelPoint a = At(x1, y2);
        const platform::PixelPoint b = At(x2, y1);
        int n = 0;
        for (int y = a.y; y <= b.y; ++y)
            for (int x = a.x; x <= b.x; ++x)
                n += image.At(x, y) != kPage;
        return n;
    };
    EXPECT_EQ(ink(0.05, 0.05, 9.95, 4.95), 0);     // inside the plot
    EXPECT_GT(ink(-0.5, -0.9, 10.5, -0.05), 30);   // the x numbers and title
    EXPECT_GT(ink(-1.7, 0.0, -0.05, 5.0), 30);     // the y numbers and title
    EXPECT_EQ(ink(10.05, 0.0, 11.0, 5.0), 0);      // nothing right of a left axis
    EXPECT_EQ(platform::GetTextRotation(), 0);
}

TEST_F(ChartGridTest, PageWithoutFurnitureLeavesStampAndCaptionPanesEmpty)
{
    charts::ChartDescriptor.NoFurniture = true;
    charts::ChartDescriptor.TitleLines[1] = "Thrust and drag";
    charts::ChartDescriptor.CurveCount = 1;
    charts::ChartCurveArrays.CurveNames = {"", "Prop A"};
    core::CaptionLines[1] = "Notice";
    charts::DrawChartPage({charts::PackRgb(255, 0, 0)});
    const platform::Rgb background = platform::PackRgb(200, 180, 180);   // element 1, scheme 1
    const platform::CanvasImage image = platform::CopyCanvas(core::MainUnit);
    const auto inkIn = [&](int pane) {
        const auto& p = charts::ChartPane[pane];
        int n = 0;
        for (int y = p.PixelTop; y <= p.PixelBottom; ++y)
            for (int x = p.PixelLeft; x <= p.PixelRight; ++x)
                n += image.At(x, y) != background;
        return n;
    };
    EXPECT_EQ(image.At(0, 0), background);
    EXPECT_GT(inkIn(1), 20);
    EXPECT_EQ(inkIn(4), 0);
    EXPECT_EQ(inkIn(5), 0);
    EXPECT_TRUE(charts::ColorTable[1].DrawnMark);
}

}  // namespace
