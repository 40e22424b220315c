// The Results charts of the demo deep-V cruiser (five payloads, two props)
// as the user sees them behind their option dialogs, in both languages and
// at the sizes of usual maximised main windows: every curve has a whole
// legend entry in its colour, and the title, header and caption lines lie
// whole inside their panes.  With BOAT_RENDERS set to a folder, each picture is
// saved there as a .png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "charts/chart_window.h"
#include "charts/colors.h"
#include "charts/state.h"
#include "core/state.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "plotters/plot_pictures.h"
#include "plotters/prop_series_chart.h"
#include "records/state.h"
#include "results/attitude_charts.h"
#include "results/drag_charts.h"
#include "results/efficiency_charts.h"
#include "results/prop_chart_dialog.h"
#include "results/working_points_charts.h"
#include "solvers/demo_fixture.h"
#include "solvers/working_points.h"

namespace {

struct WindowSize {
    int width, height;
};
const WindowSize kWindowSizes[] = {{1280, 881}, {1024, 727}, {1920, 1017}};

// A Results chart: its option dialog's templates (English, Russian), the
// command that draws the chart and runs the dialog, the controls clicked
// before the picture is checked, and the curves it draws.
struct ResultsChart {
    const char* name;
    int dialogEn, dialogRu;
    std::function<void()> command;
    std::vector<int> clicks;
    int curves;
};

std::string SizeText(const WindowSize& size)
{
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// The page texts' colour ("Viewport text"), set apart from every curve
// colour so that the stamp is not taken for a legend entry.
constexpr platform::Rgb kPageText = platform::PackRgb(1, 2, 3);

// The picture on the canvas now: a whole legend entry in each curve's
// colour, and title, header and caption inside their panes.
void CheckChartPage(int curves, const std::string& what)
{
    const std::vector<std::int32_t> colours = charts::CurveColours(curves);
    std::vector<chartstest::InkBox> entries;
    for (int j = 1; j <= curves; ++j) {
        const auto colour = static_cast<platform::Rgb>(colours[static_cast<std::size_t>(j - 1)]);
        entries.push_back(chartstest::InkInPane(4, [colour](platform::Rgb c) { return c == colour; }));
        chartstest::ExpectInside(entries.back(), 4, what + " legend entry " + std::to_string(j));
    }
    // Entries side by side in one row (their inks share most of their
    // height) stand apart: a name ends a few pixels before the next
    // column's line starts.  The stamp takes the colour current before it,
    // which may be a curve's: an entry whose colour inks the stamp's start
    // (5 % of the pane's width) is not told apart.  Among fourteen colours
    // a smoothed text edge may take another entry's colour exactly: the
    // payload and prop charts (up to five curves) are measured.
    constexpr int kLegendGapPixels = 4;
    const auto& pane = charts::ChartPane[4];
    const auto apart = [&](std::size_t j) {
        return curves <= 5 && entries[j].left > pane.PixelLeft + (pane.PixelRight - pane.PixelLeft) / 10;
    };
    int pairs = 0;
    for (std::size_t j = 0; j < entries.size(); ++j)
        for (std::size_t k = 0; k < entries.size(); ++k) {
            if (!apart(j) || !apart(k))
                continue;
            const chartstest::InkBox& a = entries[j];
            const chartstest::InkBox& b = entries[k];
            const int shared = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
            if (a.left < b.left && 2 * shared > std::min(a.bottom - a.top, b.bottom - b.top)) {
                ++pairs;
                EXPECT_GE(b.left - a.right - 1, kLegendGapPixels)
                    << what << " legend entries " << j + 1 << " and " << k + 1;
            }
        }
    // Five payloads take more than one column at these sizes.
    if (curves == 5) {
        EXPECT_GT(pairs, 0) << what;
    }
    // The plot pane's frame may lie on the outermost pixels of panes 1 and 2.
    const auto text = [](platform::Rgb c) { return c == kPageText; };
    chartstest::ExpectInside(chartstest::InkInPane(1, text, 1), 1, what + " title", 1);
    if (!platform::TrimRight(charts::ChartDescriptor.HeaderLines[4]).empty())
        chartstest::ExpectInside(chartstest::InkInPane(2, text, 1), 2, what + " header", 1);
    chartstest::ExpectInside(chartstest::InkInPane(5, text), 5, what + " caption");
}

void SaveRender(const std::string& name)
{
    if (const char* folder = std::getenv("BOAT_RENDERS"))
        platform::SaveCanvasPng(core::MainUnit, std::string(folder) + "/" + name + ".png");
}

void OpenPage(const WindowSize& size, int language)
{
    chartstest::OpenChartWindow(size.width, size.height, "results");
    core::SetLanguage(language);
    core::CaptionLines[1] = "Planing boat performance simulator";
    core::CaptionLines[2] = "Zavrion Ver. 2.7";
    for (int scheme = 1; scheme <= 3; ++scheme)
        charts::ColorTable[2].SchemeRgb[static_cast<std::size_t>(scheme)] = static_cast<std::int32_t>(kPageText);
}

class ResultsChartFurnitureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::CloseFrame();
        demofixture::SetUpDemoProject(1, 10);
        ASSERT_FALSE(HasFatalFailure());
        solvers::CalcOptions.SpeedCount = 25;
        platform::SetMessageBoxHook([](const platform::MessageBoxRequest&) { return platform::MsgAnswer::Ok; });
        chartstest::OpenChartWindow(1280, 881, "results");
        solvers::WorkingPoint(false);
        ASSERT_TRUE(core::WorkingPointsDone);
        ASSERT_EQ(solvers::CalcOptions.PayloadCount, 5);
        core::ProjectName = "Deep-V cruiser";
    }
    void TearDown() override
    {
        platform::ClearDialogScripts();
        platform::CloseFrame();
    }
};

TEST_F(ResultsChartFurnitureTest, EveryCurveNamedWholeAndTitlesInsideTheirPanes)
{
    constexpr int kThrust = 10;
    const ResultsChart charts[] = {
        {"drag", results::kDragChartDialogEn, results::kDragChartDialogRu, [] { results::ShowThrustlineDrag(false); }, {}, 5},
        {"trim", results::kAttitudeChartDialogEn, results::kAttitudeChartDialogRu, [] { results::ShowTrim(false); }, {}, 5},
        {"thrust", results::kWorkingPointsDialogEn, results::kWorkingPointsDialogRu,
         [] { results::ShowWorkingPoints(false); }, {kThrust}, 5},
        {"map", results::kWorkingPointsDialogEn, results::kWorkingPointsDialogRu,
         [] { results::ShowWorkingPoints(false); }, {}, 2},
        {"propchart", results::kPropChartDialogEn, results::kPropChartDialogRu, [] { results::PropChartDialog(false); },
         {}, 5},
        {"propcurves", results::kPropCurvesDialogEn, results::kPropCurvesDialogRu, [] { results::PropCurvesDialog(); },
         {}, 14},
    };
    for (const WindowSize& size : kWindowSizes)
        for (const int language : {2, 1})
            for (const ResultsChart& chart : charts) {
                platform::CloseFrame();
                OpenPage(size, language);
                const std::string what = std::string(chart.name) + " " + SizeText(size) + (language == 2 ? " en" : " ru");
                platform::DialogScript script;
                for (int id : chart.clicks)
                    script.Click(id);
                bool checked = false;
                script.Step([&](platform::Dialog&) {
                    CheckChartPage(chart.curves, what);
                    SaveRender(std::string(chart.name) + "_" + SizeText(size) + (language == 2 ? "_en" : "_ru"));
                    checked = true;
                });
                script.Click(2);
                auto run = platform::PushDialogScript(language == 2 ? chart.dialogEn : chart.dialogRu, script);
                chart.command();
                EXPECT_TRUE(checked) << what;
                EXPECT_TRUE(run->errors.empty()) << what;
                platform::ClearDialogScripts();
            }
}

// The open-water series chart of the selected prop: five pitch ratios, each
// drawn through its own points in its own colour.  The chart belongs to a
// project of surface-piercing props (the demo's are submerged and carry no
// open-water coefficients of their own: every point of theirs is left out).
TEST_F(ResultsChartFurnitureTest, SeriesChartNamesItsFivePitchRatios)
{
    for (records::PropRecord& prop : records::ProjectProps)
        prop.SurfacePiercing = true;
    const std::vector<std::int32_t> colours = charts::CurveColours(5);
    for (const WindowSize& size : kWindowSizes)
        for (const int language : {2, 1}) {
            platform::CloseFrame();
            OpenPage(size, language);
            ASSERT_TRUE(results::SeriesEfficiencyChartFill());
            ASSERT_EQ(charts::ChartDescriptor.CurveCount, 5);
            plotters::PlotPropSeries(false);
            const charts::ChartCurveArraysRecord& a = charts::ChartCurveArrays;
            for (int c = 1; c <= 5; ++c) {
                int kept = 0;
                while (kept < charts::ChartDescriptor.CurvePointCount && a.CurveX(kept + 1, c) != -1.0f)
                    ++kept;
                ASSERT_GT(kept, 4) << "P/D curve " << c;
                // The plotter leaves the plot pane's viewport and coordinates behind.
                for (const int j : {kept / 4, kept / 2, 3 * kept / 4})
                    EXPECT_TRUE(plottest::ColourNear(a.CurveX(j, c), a.CurveY(j, c),
                                                     colours[static_cast<std::size_t>(c - 1)], 2))
                        << "P/D curve " << c << " at J = " << a.CurveX(j, c) << ", " << SizeText(size);
            }
            CheckChartPage(5, "series " + SizeText(size));
            SaveRender("series_" + SizeText(size) + (language == 2 ? "_en" : "_ru"));
        }
}

}  // namespace
