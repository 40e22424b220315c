#include <gtest/gtest.h>

#include "charts/colors.h"
#include "charts/page.h"
#include "charts/panes.h"
#include "charts/state.h"
#include "core/state.h"
#include "platform/frame.h"
#include "platform/graphics.h"

namespace {

class ChartPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::CloseFrame();
        charts::InitColorTable();
        platform::OpenChildWindow(core::MainUnit, "chart");
        core::DrawingExtent = {799, 599};
        charts::LayoutChartPanes();
        platform::SetBackgroundColour(platform::PackRgb(255, 255, 255));
        platform::ClearWindow();
    }
    void TearDown() override
    {
        platform::CloseFrame();
    }
    // Pixels of a colour inside a box of window pixels.
    static int Count(platform::Rgb colour, int left, int top, int right, int bottom)
    {
        const platform::CanvasImage image = platform::CopyCanvas(core::MainUnit);
        int n = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                n += image.At(x, y) == colour;
        return n;
    }
    static int CountInPane(platform::Rgb colour, int pane)
    {
        const auto& p = charts::ChartPane[pane];
        return Count(colour, p.PixelLeft, p.PixelTop, p.PixelRight, p.PixelBottom);
    }
    // Pixels drawn on the white page inside a box: text with its smoothed
    // edges.
    static int Ink(int left, int top, int right, int bottom)
    {
        const platform::CanvasImage image = platform::CopyCanvas(core::MainUnit);
        int n = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                n += image.At(x, y) != platform::PackRgb(255, 255, 255);
        return n;
    }
    static int InkInPane(int pane)
    {
        const auto& p = charts::ChartPane[pane];
        return Ink(p.PixelLeft, p.PixelTop, p.PixelRight, p.PixelBottom);
    }
};

TEST_F(ChartPageTest, StampTexts)
{
    EXPECT_EQ(charts::StampDateText(7, 3, 2025), " 7. 3.2025");
    EXPECT_EQ(charts::StampTimeText(9, 5), " 9: 5");
    EXPECT_EQ(charts::StampDateText(17, 12, 2025) + "  " + charts::StampTimeText(19, 45), "17.12.2025  19:45");
}

TEST_F(ChartPageTest, TitleAndHeaderGoToTheirPanes)
{
    charts::ChartDescriptor.TitleLines[1] = "Thrustline drag";
    charts::DrawChartTitle();
    EXPECT_EQ(charts::CurrentPane, 1);
    EXPECT_FLOAT_EQ(charts::PaneUnitScale.x, 100.0f / (charts::ChartPane[1].Right - charts::ChartPane[1].Left));
    EXPECT_GT(InkInPane(1), 20);
    EXPECT_EQ(InkInPane(2), 0);
    EXPECT_TRUE(charts::ColorTable[2].DrawnMark);

    // Only header line 3: nothing in the top two slots of pane 2.
    charts::ChartDescriptor.HeaderLines[3] = "Payload 300 kG";
    charts::DrawChartHeader();
    EXPECT_EQ(charts::CurrentPane, 2);
    const auto& p2 = charts::ChartPane[2];
    EXPECT_EQ(Ink(p2.PixelLeft, p2.PixelTop, p2.PixelRight, p2.PixelTop + 20), 0);
    EXPECT_GT(InkInPane(2), 20);
}

TEST_F(ChartPageTest, LegendSkipsBlankNamesAndCaptionEndsAtTheRight)
{
    charts::ChartDescriptor.CurveCount = 3;
    charts::ChartCurveArrays.CurveNames = {"", "Prop A", "   ", "Prop C"};
    const std::vector<std::int32_t> colours = {charts::PackRgb(255, 0, 0), charts::PackRgb(0, 255, 0),
                                               charts::PackRgb(0, 0, 255)};
    platform::SetLineWeight(1);
    charts::DrawChartStamp(colours, true);
    EXPECT_EQ(charts::CurrentPane, 4);
    EXPECT_GT(CountInPane(platform::PackRgb(255, 0, 0), 4), 5);
    EXPECT_EQ(CountInPane(platform::PackRgb(0, 255, 0), 4), 0);
    EXPECT_GT(CountInPane(platform::PackRgb(0, 0, 255), 4), 5);

    core::CaptionLines[1] = "Notice";
    core::CaptionLines[2] = "Zavrion Ver. 2.7";
    charts::DrawChartCaption();
    EXPECT_EQ(charts::CurrentPane, 5);
    const auto& p5 = charts::ChartPane[5];
    const int right = static_cast<int>(p5.PixelLeft + 0.97f * (p5.Right - p5.Left));
    EXPECT_GT(InkInPane(5), 20);
    EXPECT_EQ(Ink(right + 2, p5.PixelTop, p5.PixelRight, p5.PixelBottom), 0);
}

}  // namespace
