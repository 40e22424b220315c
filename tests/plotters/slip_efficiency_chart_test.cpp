// The efficiency of the project's props against slip: one curve per prop,
// all over the abscissas of the first, each in its own colour in the plot
// and in the legend, and one prop alone when it is chosen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "charts/colors.h"
#include "charts/panes.h"
#include "charts/state.h"
#include "core/state.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "plot_pictures.h"
#include "plotters/prop_series_chart.h"
#include "plotters/state.h"
#include "run_results_fixture.h"

namespace {

using charts::ChartCurveArrays;
using charts::ChartDescriptor;

class SlipEfficiencyChartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        runfixture::ResetAll();
        plotters::ResetPlottersState();
        chartstest::OpenChartWindow();
        core::Language = 2;
        core::LineWeight = 2.0f;
        core::SmoothCurves = false;
        // Two props as the slip chart's data routine leaves them: 50 relative
        // advances a = 1 - slip in one column, an efficiency column per prop
        // (a hump 4 a (1 - a), the second prop 15 % below the first).
        const int n = 50, props = 2;
        ChartDescriptor.CurveCount = props;
        ChartDescriptor.CurvePointCount = n;
        ChartCurveArrays.CurveX.Allocate(n, 1);
        ChartCurveArrays.CurveY.Allocate(n, props);
        ChartCurveArrays.CurveNames = {"", "SS 3x14 1/2x17", "SS 4x14x17"};
        for (int i = 1; i <= n; ++i) {
            const double a = (i - 1) / 49.0;
            ChartCurveArrays.CurveX(i, 1) = static_cast<float>(a);
            for (int p = 1; p <= props; ++p)
                ChartCurveArrays.CurveY(i, p) = static_cast<float>((p == 1 ? 70.0 : 55.0) * 4.0 * a * (1.0 - a));
        }
    }
    static double Efficiency(int prop, double a) { return (prop == 1 ? 70.0 : 55.0) * 4.0 * a * (1.0 - a); }
    // How many pixels of the colour pane 4 (the legend) holds.
    static int LegendPixels(std::int32_t colour)
    {
        const charts::ChartPaneBox& box = charts::ChartPane[4];
        int n = 0;
        for (int y = box.PixelTop; y <= box.PixelBottom; ++y)
            for (int x = box.PixelLeft; x <= box.PixelRight; ++x)
                n += platform::CanvasPixel(core::MainUnit, x, y) == static_cast<platform::Rgb>(colour);
        return n;
    }
};

TEST_F(SlipEfficiencyChartTest, EveryPropHasItsCurveInItsOwnColourAndOnlyTheChosenOneIsDrawnAlone)
{
    const std::vector<std::int32_t> colours = charts::CurveColours(2);
    ASSERT_NE(colours[0], colours[1]);
    struct Case {
        int selector;
        bool first, second;
    };
    for (const Case& c : {Case{0, true, true}, Case{1, true, false}, Case{2, false, true}}) {
        SCOPED_TRACE(c.selector);
        ChartDescriptor.CurveSelector = c.selector;
        plotters::PlotSlipEfficiency(false, true, false);
        // Off the grid lines (every 0.2 and 10 %), which share the grey of
        // the second of two curves.
        for (double a : {0.3, 0.5, 0.7}) {
            EXPECT_EQ(plottest::ColourNear(a, Efficiency(1, a), colours[0], 2), c.first) << a;
            EXPECT_EQ(plottest::ColourNear(a, Efficiency(2, a), colours[1], 2), c.second) << a;
        }
        // Both props keep their legend entry, each in its curve's colour.
        EXPECT_GT(LegendPixels(colours[0]), 5);
        EXPECT_GT(LegendPixels(colours[1]), 5);
    }
}

}  // namespace
