// The Results charts of the demo deep-V cruiser (five payloads, two props;
// Prop Efficiency also with every prop of the demo data) as the user sees
// them behind their option dialogs, in both languages and at the sizes of
// usual maximised main windows: every curve has a whole legend entry in its
// colour, clear of the date stamp and project name, and the title, header
// and caption lines lie whole inside their panes.  With BOAT_RENDERS set to a folder, each picture is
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
#include "records/demo_data.h"
#include "records/state.h"
#include "results/attitude_charts.h"
#include "results/drag_charts.h"
#include "results/efficiency_charts.h"
#include "results/payload_charts.h"
#include "results/prop_chart_dialog.h"
#include "results/working_points_charts.h"
#include "solvers/demo_fixture.h"
#include "solvers/working_points.h"

namespace {

struct WindowSize {
    int width, height;
};
// The main window maximised on 1280 x 1024, 1024 x 768 and 1920 x 1080
// screens.
const WindowSize kWindowSizes[] = {{1280, 881}, {1024, 727}, {1920, 1017}};

// A Results chart: its option dialog's templates (English, Russian), the
// command that draws the chart and runs the dialog, the controls clicked
// before the picture is checked, the curves it draws, and the props of the
// project it is drawn for (none: the deep-V cruiser's own).
struct ResultsChart {
    const char* name;
    int dialogEn, dialogRu;
    std::function<void()> command;
    std::vector<int> clicks;
    int curves;
    std::vector<records::PropRecord> props = {};
};

std::string SizeText(const WindowSize& size)
{
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// The page texts' colour ("Viewport text"), an orange set apart from every
// curve colour and from the smoothed edges of their texts, so that the stamp
// is not taken for a legend entry nor an entry for the stamp.
constexpr platform::Rgb kPageText = platform::PackRgb(255, 140, 0);

// Whether the pixel is ink of the text colour on the ground, a smoothed
// edge included: it lies on the line from the ground to the text colour, at
// least a fifth of the way.
bool TextInk(platform::Rgb pixel, platform::Rgb text, platform::Rgb ground)
{
    const int p[3] = {platform::RgbRed(pixel), platform::RgbGreen(pixel), platform::RgbBlue(pixel)};
    const int t[3] = {platform::RgbRed(text), platform::RgbGreen(text), platform::RgbBlue(text)};
    const int g[3] = {platform::RgbRed(ground), platform::RgbGreen(ground), platform::RgbBlue(ground)};
    double low = 1.0, high = 0.0;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(t[i] - g[i]) < 40) {
            if (std::abs(p[i] - g[i]) > 6)
                return false;
            continue;
        }
        const double share = static_cast<double>(p[i] - g[i]) / (t[i] - g[i]);
        low = std::min(low, share);
        high = std::max(high, share);
    }
    return low >= 0.2 && high <= 1.02 && high - low <= 0.08;
}

// The picture on the canvas now: a whole legend entry in each curve's
// colour, none of it over the box of the stamp's two lines (the date and the
// project name), and title, header and caption inside their panes.
void CheckChartPage(int curves, const std::string& what)
{
    const std::vector<std::int32_t> colours = charts::CurveColours(curves);
    const auto ground = static_cast<platform::Rgb>(charts::ElementColour(1));
    const chartstest::InkBox stamp =
        chartstest::InkInPane(4, [ground](platform::Rgb c) { return TextInk(c, kPageText, ground); });
    EXPECT_GT(stamp.count, 100) << what << " stamp";
    std::vector<chartstest::InkBox> entries;
    for (int j = 1; j <= curves; ++j) {
        const auto colour = static_cast<platform::Rgb>(colours[static_cast<std::size_t>(j - 1)]);
        entries.push_back(chartstest::InkInPane(4, [colour](platform::Rgb c) { return c == colour; }));
        const chartstest::InkBox& entry = entries.back();
        const std::string name = what + " legend entry " + std::to_string(j);
        chartstest::ExpectInside(entry, 4, name);
        const bool apart = entry.left > stamp.right || entry.right < stamp.left || entry.top > stamp.bottom ||
                           entry.bottom < stamp.top;
        EXPECT_TRUE(apart) << name << " at x " << entry.left << ".." << entry.right << ", y " << entry.top << ".."
                           << entry.bottom << " over the stamp at x " << stamp.left << ".." << stamp.right << ", y "
                           << stamp.top << ".." << stamp.bottom;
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
    // Every prop of the demo data: seventeen names in the legend of Prop
    // Efficiency.
    records::DemoTables tables;
    std::string error;
    ASSERT_TRUE(records::ReadDemoTables(demofixture::DemoSourceFolder(), tables, error)) << error;
    ASSERT_EQ(tables.Props.size(), 17u);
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
        {"payload", results::kPayloadChartDialogEn, results::kPayloadChartDialogRu,
         [] { results::ShowPayloadChart(false); }, {}, 2},
        {"slip", results::kSlipChartDialogEn, results::kSlipChartDialogRu, [] { results::ShowSlipChart(false); }, {}, 2},
        {"efficiency", results::kEfficiencyChartDialogEn, results::kEfficiencyChartDialogRu,
         [] { results::ShowPropEfficiency(false); }, {}, 2},
        {"efficiency17", results::kEfficiencyChartDialogEn, results::kEfficiencyChartDialogRu,
         [] { results::ShowPropEfficiency(false); }, {}, 17, tables.Props},
    };
    const std::vector<records::PropRecord> ownProps = records::ProjectProps;
    for (const WindowSize& size : kWindowSizes)
        for (const int language : {2, 1})
            for (const ResultsChart& chart : charts) {
                platform::CloseFrame();
                OpenPage(size, language);
                records::ProjectProps = chart.props.empty() ? ownProps : chart.props;
                records::PropCount = static_cast<int>(records::ProjectProps.size());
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
    records::ProjectProps = ownProps;
    records::PropCount = static_cast<int>(ownProps.size());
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
