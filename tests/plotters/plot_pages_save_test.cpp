// Every chart of the working points, the prop chart, the prop efficiency
// charts and the performance curves draws the demo project in both
// languages, and Window > Save Image saves the picture as the canvas holds
// it, the viewport going back to the pane the chart drew last.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "charts/panes.h"
#include "charts/state.h"
#include "core/save_image.h"
#include "core/slots.h"
#include "core/state.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "plotters/prop_chart.h"
#include "plotters/prop_curves_chart.h"
#include "plotters/prop_series_chart.h"
#include "plotters/state.h"
#include "plotters/working_points_chart.h"
#include "records/state.h"
#include "plot_pictures.h"
#include "run_results_fixture.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"

namespace {

// Runs the demo project and resets the plotters before the test, then points the picture folder
// and the viewport hook at values the test can check. The two recorders live as long as the
// fixture and so cover every chart and save.
class PlotPagesSaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plotresults::RunDemoResults({1, 2, 3});
        plotters::ResetPlottersState();
        folder = std::filesystem::temp_directory_path() / ("boat_plot_pages_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        core::FolderPaths.Pictures = folder.string() + "/";
        // As the program connects it at start-up.
        core::Slots.RestorePaneViewport = [] {
            // The pane is read when the hook is called, not when it is set. A number outside 1 to
            // 8 selects nothing and leaves the viewport alone.
            const std::int8_t pane = charts::CurrentPane;
            if (pane >= 1 && pane <= 8) {
                float width = 0, height = 0;
                charts::SelectChartPane(pane, width, height);
            }
        };
        // The title stays the same throughout; each save types its own file name into the dialog.
        platform::SetWindowTitle(core::MainUnit, "chart");
        platform::SetFocusWindow(core::MainUnit);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Saves the picture as "name.bmp" and checks the file against the canvas
    // and the viewport against the pane.
    void SaveAndCheck(const std::string& name, int pane)
    {
        platform::DialogScript s;
        // The name is captured by value, because the step runs later, inside SaveImage. The text
        // has to be entered before the click that closes the dialog.
        s.Step([name](platform::Dialog& d) { d.SetText(1044, name); }).Click(1);
        // The save dialog's template of the language.
        platform::PushDialogScript(core::Language == 2 ? 172 : 110, s);
        core::SaveImage(false);
        const platform::CanvasImage saved = plottest::ReadBitmap(folder / (name + ".bmp"));
        const platform::CanvasImage canvas = platform::CopyCanvas(core::MainUnit);
        // An empty image means the file was not written or is not a bitmap, and comparing it
        // further would say nothing.
        ASSERT_GT(saved.width, 0) << name;
        EXPECT_EQ(saved.width, canvas.width) << name;
        EXPECT_EQ(saved.height, canvas.height) << name;
        EXPECT_TRUE(saved.pixels == canvas.pixels) << name;
        const platform::PixelBox box = platform::GetViewport();
        // The caller names the pane its chart drew last: 8 for the prop curves, 3 for the others.
        const charts::ChartPaneBox& p = charts::ChartPane[static_cast<std::size_t>(pane)];
        EXPECT_EQ(box.left, p.PixelLeft) << name;
        EXPECT_EQ(box.top, p.PixelTop) << name;
        EXPECT_EQ(box.right, p.PixelRight) << name;
        EXPECT_EQ(box.bottom, p.PixelBottom) << name;
    }

    std::filesystem::path folder;
    testsupport::StatusRecorder status;
    // Collects the message boxes raised during the test, which ends by checking that there were
    // none.
    testsupport::MessageBoxRecorder boxes;
};

TEST_F(PlotPagesSaveTest, EveryChartDrawsTheDemoInBothLanguagesAndSavesIt)
{
    core::ShowMarkers = true;
    core::SmoothCurves = true;
    core::SelectedTestIndex = 0;
    for (int language : {1, 2}) {
        core::Language = language;
        // Added to each file name so that the two languages do not write the same file.
        const std::string tag = std::to_string(language);

        // The map is drawn with prop index 0, the charts after it with the first prop.
        solvers::PropIndex = 0;
        plotters::PointLabelKind = 3;
        plotters::ShowRpmLimits = true;
        plotters::WorkingPointsChart();
        SaveAndCheck("map" + tag, 3);

        solvers::PropIndex = 1;
        // Set back on each pass, since the second prop chart leaves the selector at 2 for the next
        // language.
        charts::ChartDescriptor.CurveSelector = 0;
        charts::ChartDescriptor.ArgumentIsSpeed = false;
        plotters::CurrentSpeed = 3.0f;
        plotters::PlotPropChart(plotters::kDistancePerFuel);
        SaveAndCheck("prop" + tag, 3);
        charts::ChartDescriptor.CurveSelector = 2;
        plotters::PlotPropChartAll(plotters::kEngineLoad);
        SaveAndCheck("props" + tag, 3);

        // Efficiency curves of the kind the series data routine fills.
        charts::ChartDescriptor.CurveCount = 2;
        charts::ChartDescriptor.CurvePointCount = 20;
        charts::ChartCurveArrays.CurveX.Allocate(20, 2);
        charts::ChartCurveArrays.CurveY.Allocate(20, 2);
        for (int c = 1; c <= 2; ++c)
            for (int i = 1; i <= 20; ++i) {
                // x runs from 0.05 to 1.0. The first curve rises to 30.25 at x = 0.55 and falls to
                // 10 at the end; the second is twice as high, so the two stay apart.
                const float x = 0.05f * static_cast<float>(i);
                charts::ChartCurveArrays.CurveX(i, c) = x;
                charts::ChartCurveArrays.CurveY(i, c) = 100.0f * x * (1.1f - x) * static_cast<float>(c);
            }
        // Curves count from 1, so element 0 is only a filler.
        charts::ChartCurveArrays.CurveNames = {"", "P/D=0.80", "P/D=1.00"};
        plotters::PlotPropSeries(false);
        SaveAndCheck("series" + tag, 3);
        records::SelectedProp = 1;
        // Three working points, paired by position: 0.2 with 40, 0.25 with 45 and 0.3 with 50.
        plotters::SlipWorkingPointX = {0.2f, 0.25f, 0.3f};
        plotters::SlipWorkingPointY = {40.0f, 45.0f, 50.0f};
        plotters::PlotSlipEfficiency(false, true, false);
        SaveAndCheck("slip" + tag, 3);

        // PlotPropCurves takes no arguments, so the prop, the shown pitch ratios and the refresh
        // flag are put into global state before the call.
        records::PropBuffer = records::ProjectProps[0];
        plotters::PitchRatioShown.fill(true);
        charts::ViewRefresh = true;
        plotters::PlotPropCurves();
        SaveAndCheck("curves" + tag, 8);
    }
    // Checked once after both languages, so a message box from any chart or save fails the test.
    EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace
