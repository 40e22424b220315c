/*
 * Fills the global curve arrays by hand, draws the prop efficiency charts from them and reads
 * pixels back to see what was drawn. The first tests plot on the test's own thread and look for
 * curve and marker colours at known data positions. The last ones run the drawing with its key
 * loop on a worker thread, while the test thread handles events and steers the loop by posting
 * keys or cancelling its wait. The descriptor and the arrays must be filled before a plot call,
 * since the plotter takes its counts, points and names from them.
 */
#include "plotters/prop_series_chart.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "charts/colors.h"
#include "charts/panes.h"
#include "charts/state.h"
#include "core/state.h"
#include "platform/application.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "plotters/state.h"
#include "records/state.h"
#include "plot_pictures.h"
#include "run_results_fixture.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"
#include "support/beside_ui_thread.h"

namespace {

using charts::ChartCurveArrays;
using charts::ChartDescriptor;

// Holds the curve maker and the pixel search, and ends waits before and after each test so that a
// key loop cannot carry over into the next one.
class PropSeriesChartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        runfixture::ResetAll();
        plotters::ResetPlottersState();
        chartstest::OpenChartWindow();
        platform::CancelWaits();
        core::Language = 2;
        core::LineWeight = 2.0f;
    }
    void TearDown() override { platform::CancelWaits(); }

    // c curves of n points: efficiency (in %) = base + 10 c + slope x.
    void Curves(int c, int n, double x0, double dx)
    {
        ChartDescriptor.CurveCount = c;
        ChartDescriptor.CurvePointCount = n;
        ChartCurveArrays.CurveX.Allocate(n, c);
        ChartCurveArrays.CurveY.Allocate(n, c);
        // Curves count from 1, so the list needs one entry more than there are curves and entry 0
        // stays unused.
        ChartCurveArrays.CurveNames.assign(static_cast<std::size_t>(c) + 1, std::string());
        for (int j = 1; j <= c; ++j)
            for (int i = 1; i <= n; ++i) {
                const double x = x0 + dx * (i - 1);
                ChartCurveArrays.CurveX(i, j) = static_cast<float>(x);
                ChartCurveArrays.CurveY(i, j) = static_cast<float>(20.0 + 10.0 * j + 30.0 * x);
            }
    }

    // Whether the colour appears anywhere in the plot column at data x.
    static bool ColourInColumn(double x, std::int32_t colour)
    {
        // Only the x of this pixel is used. The conversion relies on the window and viewport left
        // by the last plot, so the search belongs after a plot call.
        const platform::PixelPoint p = platform::WindowToPixel(x, 0.0);
        const platform::PixelBox box = platform::GetViewport();
        // Rows are counted from the top of the viewport, hence 0 up to its height. The colour must
        // match exactly.
        for (int y = 0; y <= box.bottom - box.top; ++y)
            if (platform::GetPixel(p.x, y) == static_cast<platform::Rgb>(colour))
                return true;
        return false;
    }
};

TEST_F(PropSeriesChartTest, EachSmoothedCurveStaysWithinItsOwnAbscissas)
{
    Curves(3, 10, 0.2, 0.1);   // 0.2 .. 1.1
    // Curve 2 (dark red among three) ends at 0.6: its last points are missing.
    for (int i = 6; i <= 10; ++i) {
        // A negative abscissa and value mark a missing point. Five points remain, the last at 0.2
        // + 4 * 0.1 = 0.6.
        ChartCurveArrays.CurveX(i, 2) = -1.0f;
        ChartCurveArrays.CurveY(i, 2) = -1.0f;
    }
    core::SmoothCurves = true;
    plotters::PlotPropSeries(false);
    EXPECT_EQ(charts::CurrentPane, 3);
    const std::vector<std::int32_t> colours = charts::CurveColours(3);
    // The colour list counts from 0, so curve 2 has colours[1]. It must show at 0.4, inside its
    // range, and not at 0.9, where smoothing past its end would draw it.
    EXPECT_TRUE(ColourInColumn(0.4, colours[1]));
    EXPECT_TRUE(ColourInColumn(1.0, colours[0]));
    EXPECT_FALSE(ColourInColumn(0.9, colours[1]));

    // Only one valid point left: its raw segments (none) and its marker.
    for (int i = 2; i <= 5; ++i)
        ChartCurveArrays.CurveY(i, 2) = -1.0f;
    core::ShowMarkers = true;
    plotters::PlotPropSeries(false);
    // Point 1 of curve 2 is the one left, at x = 0.2 and 20 + 20 + 6 = 46 per cent.
    EXPECT_TRUE(plottest::ColourNear(0.2, 46.0, colours[1], 7));
    // Counts beyond the arrays draw what exists.
    ChartDescriptor.CurveCount = 9;
    // The arrays hold 3 curves of 10 points, so the plotter has to limit itself to their size and
    // not trust the descriptor. Returning normally is the whole check.
    ChartDescriptor.CurvePointCount = 99;
    ChartDescriptor.CurveSelector = 12;
    plotters::PlotPropSeries(false);
}

TEST_F(PropSeriesChartTest, SlipChartReadsTheWorkingPointsBesideTheTests)
{
    Curves(2, 10, 0.05, 0.02);   // slip 0.05 .. 0.23
    solvers::CalcOptions.PayloadCount = 3;
    solvers::PayloadList = {{100, 0}, {300, 0}, {500, 0}};
    core::WorkingPointsDone = true;
    records::SelectedProp = 1;
    plotters::SlipWorkingPointX = {0.10f, 0.12f, 0.14f};
    plotters::SlipWorkingPointY = {40.0f, 42.0f, 44.0f};
    // One test, fewer than the payloads.
    ChartDescriptor.TestCount = 1;
    ChartCurveArrays.TestX.Allocate(1);
    ChartCurveArrays.TestY.Allocate(1, 1);
    ChartCurveArrays.TestX(1) = 0.2f;
    ChartCurveArrays.TestY(1, 1) = 45.0f;
    ChartCurveArrays.TestLabels = {"", "  12"};
    plotters::PlotSlipEfficiency(true, true, false);
    // The working points are expected in the colour of the first curve, the test point in black.
    const std::int32_t first = charts::CurveColours(2)[0];
    for (std::size_t q = 0; q < 3; ++q)
        EXPECT_EQ(plottest::PixelAtData(plotters::SlipWorkingPointX[q], plotters::SlipWorkingPointY[q]),
                  static_cast<platform::Rgb>(first))
            << q;
    EXPECT_EQ(plottest::PixelAtData(0.2, 45.0), platform::PackRgb(0, 0, 0));

    // Fewer working points kept than payloads: those there are.
    plotters::SlipWorkingPointX.resize(1);
    plotters::PlotSlipEfficiency(true, false, false);
    EXPECT_EQ(plottest::PixelAtData(0.10, 40.0), static_cast<platform::Rgb>(first));
}

TEST_F(PropSeriesChartTest, KeyLoopRedrawsOnAKeyAndEndsOnEsc)
{
    Curves(1, 5, 0.5, 0.1);
    // Keys typed before the loop waits: taken at once.
    platform::PostKey('n');
    platform::PostKey(27);
    plotters::PlotPropSeries(true);
    EXPECT_EQ(ChartDescriptor.LastKey, 27);
    EXPECT_FALSE(platform::KeyWaiting());

    // On a worker: wait for the loop to wait, spoil the plot, type a key,
    // see the plot drawn again, then Esc.
    platform::SetStatusBarMessage(platform::StatusBarKind::KeyWait, "key?");
    platform::ShowStatusBarText("");
    std::atomic<bool> done{false};
    std::thread worker([&] {
        plotters::DrawEfficiencyChart(ChartDescriptor, ChartCurveArrays, plotters::EfficiencyChart::Series, false,
                                      false, true, core::MainUnit);
        done = true;
    });
    // Polls up to 2000 times with 5 ms pauses, about 10 seconds, and handles events in between.
    // The condition is tested once more at the end to give the result.
    const auto waitFor = [](auto condition) {
        for (int k = 0; k < 2000 && !condition(); ++k) {
            platform::ProcessPendingEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return condition();
    };
    ASSERT_TRUE(waitFor([] { return platform::StatusBarText() == "key?"; }));
    const charts::ChartPaneBox& pane = charts::ChartPane[3];
    const int cx = (pane.PixelLeft + pane.PixelRight) / 2;
    const int cy = (pane.PixelTop + pane.PixelBottom) / 2;
    // The reference colour has to be read before the square is painted over the middle of the
    // pane.
    const platform::Rgb drawn = platform::CanvasPixel(core::MainUnit, cx, cy);
    // The pane centre is in canvas pixels, so the viewport left by the plot must go before drawing
    // there.
    platform::ResetViewport();
    platform::SetDrawingColour(platform::PackRgb(1, 2, 3));
    platform::Rectangle(true, cx - 2, cy - 2, cx + 2, cy + 2);
    // Shows that the paint took effect; otherwise finding the old colour later would not prove a
    // redraw.
    ASSERT_EQ(platform::CanvasPixel(core::MainUnit, cx, cy), platform::PackRgb(1, 2, 3));
    platform::PostKey('a');
    EXPECT_TRUE(waitFor([&] { return platform::CanvasPixel(core::MainUnit, cx, cy) == drawn; }));
    // Any key but Esc redraws and keeps the loop alive, as this letter does.
    EXPECT_FALSE(done);
    platform::PostKey(27);
    // Events are handled until the worker reports its end; joining at once would block this thread
    // while the worker may still need it.
    while (!done)
        testsupport::HandleUiEvents();
    worker.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(ChartDescriptor.LastKey, 27);
}

TEST_F(PropSeriesChartTest, ACancelledWaitEndsTheLoop)
{
    Curves(1, 5, 0.5, 0.1);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        plotters::DrawEfficiencyChart(ChartDescriptor, ChartCurveArrays, plotters::EfficiencyChart::Slip, false, false,
                                      true, core::MainUnit);
        done = true;
    });
    for (int k = 0; k < 2000 && !done; ++k) {
        // Repeated on each pass because the worker may not have reached its wait yet when the
        // first cancel is made. The loop gives up after about 4 seconds of pauses.
        platform::CancelWaits();
        platform::ProcessPendingEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    worker.join();
    // -1 stands for a wait that ended without a key, as distinct from 27 after Esc.
    EXPECT_EQ(ChartDescriptor.LastKey, -1);
}

}  // namespace
