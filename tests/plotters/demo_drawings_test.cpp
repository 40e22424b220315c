// Every plotter of this library draws the demo runabout after its Drag and
// Working Points runs, in both languages, and Window > Save Image writes the
// picture: the .bmp holds the canvas pixel for pixel and the viewport goes
// back to the plot pane.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "charts/chart_window.h"
#include "charts/panes.h"
#include "charts/state.h"
#include "core/save_image.h"
#include "core/slots.h"
#include "core/state.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "plotters/acceleration_chart.h"
#include "plotters/attitude_chart.h"
#include "plot_pictures.h"
#include "plotters/performance_chart.h"
#include "plotters/series_chart.h"
#include "plotters/state.h"
#include "plotters/thrust_drag_chart.h"
#include "solvers/run_fixture.h"

namespace {

using charts::ChartCurveArrays;
using charts::ChartDescriptor;

// Runs the demo project through both solver runs for each test and keeps the indices of one
// payload and prop that have a working point, which the plots below need. SaveAndCompare,
// DrawnPixels and FillAttitudeSeries work on the global window and chart state, so they rely on
// SetUp having opened the window and on a plotter having drawn.
class DemoDrawingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::CloseFrame();
        runfixture::SetUpDemoProject({1, 2, 3}, runfixture::RunSize{3, 20, 10});
        chartstest::OpenChartWindow();
        platform::SetFocusWindow(core::MainUnit);
        // The plots read the tables of both runs, so both are done before any drawing. A failed
        // ASSERT in SetUp skips the test body, while TearDown still runs.
        solvers::Resistance(false);
        solvers::WorkingPoint(false);
        ASSERT_TRUE(core::WorkingPointsDone);
        // The process id in the name keeps test processes running side by side out of each other's
        // folder.
        folder = std::filesystem::temp_directory_path() / ("boat_plotters_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        core::FolderPaths.Pictures = folder.string() + "/";
        // The callback captures nothing and reads CurrentPane when it is called, so it reselects
        // whichever pane is current at the save. The width and height it gets back are not needed.
        core::Slots.RestorePaneViewport = [] {
            float width = 0, height = 0;
            charts::SelectChartPane(charts::CurrentPane, width, height);
        };
        ChartDescriptor.ShowCurves = true;
        core::ShowMarkers = true;
        core::SmoothCurves = true;
        plotters::ShowRpmLimits = true;
        // The first payload and prop with a working point.
        for (int p = 1; p <= records::PropCount && payload == 0; ++p)
            for (int i = 1; i <= solvers::CalcOptions.PayloadCount && payload == 0; ++i)
                if (!solvers::WorkingPointRecord(i, p).NoWorkingPoint) {
                    // A non-zero payload ends both loops, so the lowest prop wins first and then
                    // its lowest payload: payload 2 of prop 1 is taken before payload 1 of prop 2.
                    payload = i;
                    prop = p;
                }
        // Payloads count from 1, so 0 can only mean that no pair was found.
        ASSERT_GT(payload, 0);
    }
    void TearDown() override
    {
        // The slots are global and outlive the fixture; clearing the hook keeps it out of later
        // tests in the same process.
        core::Slots.RestorePaneViewport = nullptr;
        platform::CloseFrame();
        std::filesystem::remove_all(folder);
    }

    // Saves the window as `name`.bmp and checks the file against the canvas
    // and the viewport against pane 3.
    void SaveAndCompare(const std::string& name)
    {
        // The script below types no file name, so the window title is the only place the expected
        // name is handed over.
        platform::SetWindowTitle(core::MainUnit, name);
        // The answers must be queued before SaveImage opens its dialog.
        platform::DialogScript script;
        script.Click(1);
        // The Save As dialog of the language: 110 Russian, 172 English.
        platform::PushDialogScript(core::Language == 2 ? 172 : 110, script);
        core::SaveImage(false);
        const platform::CanvasImage canvas = platform::CopyCanvas(core::MainUnit);
        const platform::CanvasImage saved = plottest::ReadBitmap(folder / (name + ".bmp"));
        // ReadBitmap returns an image without pixels when the file is absent or is not a bitmap,
        // and the size checks then end this helper. ASSERT leaves only the helper: the test goes
        // on with its next plot.
        ASSERT_EQ(saved.width, canvas.width) << name;
        ASSERT_EQ(saved.height, canvas.height) << name;
        // Compared as a bool, so a failure prints the plot's name instead of two whole pixel
        // arrays.
        EXPECT_TRUE(saved.pixels == canvas.pixels) << name;
        const platform::PixelBox viewport = platform::GetViewport();
        const charts::ChartPaneBox& pane = charts::ChartPane[3];
        EXPECT_EQ(viewport.left, pane.PixelLeft) << name;
        EXPECT_EQ(viewport.top, pane.PixelTop) << name;
        EXPECT_EQ(viewport.right, pane.PixelRight) << name;
        EXPECT_EQ(viewport.bottom, pane.PixelBottom) << name;
    }

    // How many pixels of pane 3 differ from the plot area's background and
    // the page's: something was drawn there.
    static int DrawnPixels()
    {
        const platform::CanvasImage canvas = platform::CopyCanvas(core::MainUnit);
        const charts::ChartPaneBox& pane = charts::ChartPane[3];
        // The reference colour is the pixel one step inside the pane's upper left corner; every
        // sampled pixel of another colour counts as drawn.
        const platform::Rgb first = canvas.At(pane.PixelLeft + 1, pane.PixelTop + 1);
        int n = 0;
        // Only every second row and column is sampled, so the count is about a quarter of the
        // pixels that differ.
        for (int y = pane.PixelTop; y <= pane.PixelBottom; y += 2)
            for (int x = pane.PixelLeft; x <= pane.PixelRight; x += 2)
                n += canvas.At(x, y) != first ? 1 : 0;
        return n;
    }

    // Series arrays like the results' data routines fill them: (speed km/h,
    // drag, trim) per payload, the low-speed points first.
    void FillAttitudeSeries()
    {
        const int payloads = solvers::CalcOptions.PayloadCount;
        const int grid = solvers::ResistanceTable.SpeedPoints();
        // The arrays are rectangular, so they take the length of the longest curve. With 4 and 6
        // low-speed points and a grid of 20, longest is 26 and the first payload fills 24 rows.
        int longest = 0;
        for (int i = 1; i <= payloads; ++i)
            longest = std::max(longest, solvers::LowSpeedCurves[static_cast<std::size_t>(i - 1)].Count + grid);
        ChartCurveArrays.SeriesX.Allocate(longest, payloads);
        ChartCurveArrays.SeriesY.Allocate(longest, payloads, 3);
        for (int i = 1; i <= payloads; ++i) {
            const solvers::LowSpeedCurve& low = solvers::LowSpeedCurves[static_cast<std::size_t>(i - 1)];
            for (int k = 1; k <= longest; ++k) {
                // Rows past the end of a shorter curve keep -1 in all values, as rows 25 and 26
                // would in that case.
                float x = -1, trim = -1, drag = -1;
                if (k <= low.Count) {
                    // The factor 3.6 turns m/s into km/h.
                    x = low.Speed[static_cast<std::size_t>(k - 1)] * 3.6f;
                    trim = low.Trim[static_cast<std::size_t>(k - 1)];
                    drag = low.Drag[static_cast<std::size_t>(k - 1)];
                } else if (k - low.Count <= grid) {
                    // Subtracting the low-speed count makes the first row after those points read
                    // grid point 1. The last index stays 1, so the curves are those of the first
                    // prop.
                    const solvers::PointRecord& r = solvers::ResistanceTable(k - low.Count, i, 1);
                    x = r.Speed * 3.6f;
                    trim = r.Trim;
                    drag = r.Drag;
                }
                ChartCurveArrays.SeriesX(k, i) = x;
                // Layer 1 holds the trim; layers 2 and 3 both hold the drag.
                ChartCurveArrays.SeriesY(k, i, 1) = trim;
                ChartCurveArrays.SeriesY(k, i, 2) = drag;
                ChartCurveArrays.SeriesY(k, i, 3) = drag;
            }
        }
        ChartDescriptor.SeriesPointCount = longest;
        ChartDescriptor.CurveCount = payloads;
        // Names are indexed from 1 like the curves, hence the extra element at 0.
        ChartCurveArrays.CurveNames.assign(static_cast<std::size_t>(payloads) + 1, "payload");
    }

    std::filesystem::path folder;
    // Index from 1 of the chosen payload, 0 until SetUp finds one; prop is set together with it.
    int payload = 0;
    int prop = 0;
};

TEST_F(DemoDrawingsTest, EveryPlotterDrawsTheDemoInBothLanguagesAndSavesIt)
{
    struct Plot {
        const char* name;
        std::function<void()> draw;
    };
    // The plotters take their input from global state, so each entry sets the arrays, selectors
    // and indices it depends on before it draws.
    const Plot plots[] = {
        {"series", [&] {
             FillAttitudeSeries();
             ChartDescriptor.SeriesSelector = 1;
             plotters::PlotSeriesChart();
         }},
        {"payload", [&] {
             const int payloads = solvers::CalcOptions.PayloadCount;
             // A single curve with one point per payload: the payload on x, the working point's
             // rpm in layer 1 and its speed in layer 2.
             ChartCurveArrays.SeriesX.Allocate(payloads, 1);
             ChartCurveArrays.SeriesY.Allocate(payloads, 1, 2);
             for (int i = 1; i <= payloads; ++i) {
                 const solvers::PointRecord& w = solvers::WorkingPointRecord(i, prop);
                 ChartCurveArrays.SeriesX(i, 1) = solvers::PayloadList[static_cast<std::size_t>(i - 1)].Payload;
                 ChartCurveArrays.SeriesY(i, 1, 1) = w.Rpm;
                 ChartCurveArrays.SeriesY(i, 1, 2) = w.SpeedKmh;
             }
             ChartDescriptor.SeriesPointCount = payloads;
             ChartDescriptor.CurveCount = 1;
             ChartDescriptor.CurveSelector = 0;
             plotters::PlotPayloadChart(1);
         }},
        {"acceleration", [&] {
             solvers::SolverState.PayloadIndex = payload;
             solvers::PropIndex = prop;
             // All four kinds are drawn in turn, but the pixel count and the saved picture see
             // only the last, kind 15.
             for (int kind : {7, 8, 9, 15}) {
                 charts::ChartKind = kind;
                 plotters::PlotAcceleration();
             }
         }},
        {"thrust", [&] {
             charts::ChartKind = 5;
             solvers::PropIndex = prop;
             // Drawn first with payload index 0 and then with the chosen payload over speed; only
             // the second picture is counted and saved.
             solvers::SolverState.PayloadIndex = 0;
             ChartDescriptor.ArgumentIsSpeed = false;
             plotters::PlotThrustDrag();
             solvers::SolverState.PayloadIndex = payload;
             ChartDescriptor.ArgumentIsSpeed = true;
             plotters::PlotThrustDrag();
         }},
        {"attitude", [&] {
             FillAttitudeSeries();
             ChartDescriptor.SeriesSelector = 1;
             ChartDescriptor.CurveSelector = 0;
             plotters::PlotAttitudeChart();
         }},
        {"performance", [&] {
             charts::ChartKind = 6;
             solvers::PropIndex = prop;
             ChartDescriptor.CurveSelector = 0;
             plotters::PerformanceChart();
             ChartDescriptor.CurveSelector = payload;
             plotters::PerformanceChart();
             // The curve array must be released once the chart is drawn.
             EXPECT_FALSE(ChartCurveArrays.CurveX.Allocated());
         }},
    };
    for (int language : {1, 2}) {
        core::SetLanguage(language);
        for (const Plot& plot : plots) {
            plot.draw();
            // Counted before the save, while the canvas is as the plotter left it.
            EXPECT_GT(DrawnPixels(), 1000) << plot.name;
            // The language number in the name, as in series1 and series2, keeps the second pass
            // from overwriting the first pass's files.
            SaveAndCompare(std::string(plot.name) + std::to_string(language));
        }
    }
}

}  // namespace
