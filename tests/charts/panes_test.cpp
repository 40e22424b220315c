/*
 * Checks the pane layout for one window size, then the font option strings and the limits on a
 * font step. The drawing extent is global, so it is set before the layout call that reads it.
 */
#include <gtest/gtest.h>

#include "charts/panes.h"
#include "charts/state.h"
#include "core/fonts.h"
#include "core/state.h"

namespace {

TEST(ChartPanes, LayoutOfAn801By601Window)
{
    core::DrawingExtent = {800, 600};
    charts::LayoutChartPanes();
    const auto& p3 = charts::ChartPane[3];
    // Pane 3 leaves 1 % of the width and 10 % of the height free on each side: 0.01 x 800 = 8, 0.9
    // x 600 = 540.
    EXPECT_EQ(p3.PixelLeft, 8);
    EXPECT_EQ(p3.PixelTop, 60);
    EXPECT_EQ(p3.PixelRight, 792);
    EXPECT_EQ(p3.PixelBottom, 540);
    EXPECT_FLOAT_EQ(p3.Left, 8.0f);
    EXPECT_FLOAT_EQ(p3.Right, 792.0f);
    EXPECT_FLOAT_EQ(p3.Top, 60.0f);
    EXPECT_FLOAT_EQ(p3.Bottom, 540.0f);
    EXPECT_FLOAT_EQ(charts::ChartPane[2].Left, 400.0f);
    EXPECT_FLOAT_EQ(charts::ChartPane[5].Left, 560.0f);
    // Shared edges are the same value.
    EXPECT_EQ(charts::ChartPane[8].Left, charts::ChartPane[6].Right);
    EXPECT_EQ(charts::ChartPane[7].Top, charts::ChartPane[6].Bottom);
    EXPECT_EQ(charts::ChartPane[5].Right, charts::ChartPane[3].Right);
}

TEST(ChartFonts, StepsAreCorrectedAndClamped)
{
    EXPECT_EQ(core::FontOptionString(1), "t'Arial CYR'h15w6b");
    EXPECT_EQ(core::FontOptionString(10), "t'Arial CYR'h42w15b");
    EXPECT_EQ(core::EffectiveFontStep(4, -3), 1);
    // 5 + 9 = 14 comes down to 10.
    EXPECT_EQ(core::EffectiveFontStep(5, 9), 10);
    EXPECT_EQ(core::EffectiveFontStep(5, 0), 5);
    EXPECT_EQ(core::EffectiveFontStep(0, -6), 1);
    EXPECT_EQ(core::EffectiveFontStep(120, 100), 1);   // 8-bit wrap gives a negative step
}

}  // namespace
