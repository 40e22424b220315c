// The texts of the Results charts of the demo deep-V cruiser lie inside their
// panes and off their curves, in both languages, at the sizes the user sees:
// the performance-curves chart's axis numbers and upright titles (whole, the
// efficiency plot's title there), and the motor performance chart's
// atmospheric power factor tag clear of the power curve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "charts/chart_window.h"
#include "charts/colors.h"
#include "charts/panes.h"
#include "charts/state.h"
#include "core/state.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "platform/msgbox.h"
#include "plotters/prop_curves_chart.h"
#include "plotters/state.h"
#include "records/state.h"
#include "results/efficiency_charts.h"
#include "results/engine_chart.h"
#include "solvers/demo_fixture.h"
#include "solvers/state.h"
#include "solvers/working_points.h"

namespace {

struct WindowSize {
    int width, height;
};
// The window and usual maximised main windows.  (In a 1024 x 727
// window the strip above the coefficient plots is 5 pixels high: even the
// smallest chart font's top number reaches its edge there.)
const WindowSize kWindowSizes[] = {{1400, 1000}, {1280, 881}, {1920, 1017}};

std::string What(const std::string& chart, const WindowSize& size, int language)
{
    return chart + " " + std::to_string(size.width) + "x" + std::to_string(size.height) + (language == 2 ? " en" : " ru");
}

void SaveRender(const std::string& name)
{
    if (const char* folder = std::getenv("BOAT_RENDERS"))
        platform::SaveCanvasPng(core::MainUnit, std::string(folder) + "/" + name + ".png");
}

void OpenPage(const WindowSize& size, int language)
{
    platform::CloseFrame();
    chartstest::OpenChartWindow(size.width, size.height, "results");
    core::SetLanguage(language);
}

// The pane's outermost rows and columns hold only the page's ground: no text
// drawn in the pane runs past its edge (a cut text leaves its ink there).
void ExpectEdgesClear(const platform::CanvasImage& image, int pane, platform::Rgb ground, const std::string& what)
{
    const auto& p = charts::ChartPane[pane];
    int inked = 0, firstX = 0, firstY = 0;
    const auto look = [&](int x, int y) {
        if (image.At(x, y) != ground && inked++ == 0) {
            firstX = x;
            firstY = y;
        }
    };
    for (int x = p.PixelLeft; x <= p.PixelRight; ++x) {
        look(x, p.PixelTop);
        look(x, p.PixelBottom);
    }
    for (int y = p.PixelTop; y <= p.PixelBottom; ++y) {
        look(p.PixelLeft, y);
        look(p.PixelRight, y);
    }
    EXPECT_EQ(inked, 0) << what << " pane " << pane << ": ink on its edge, first at (" << firstX << ", " << firstY
                        << ")";
}

class ChartTextsTest : public ::testing::Test {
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
    }
    void TearDown() override
    {
        platform::ClearDialogScripts();
        platform::CloseFrame();
    }
};

// Results > Prop Efficiency with a prop of the project selected, Done in the
// efficiency chart's dialog, then the performance-curves chart with all its
// curves: in each of its three plots the axis numbers and the upright title
// lie inside the pane (the top numbers under a strip of 1 or 2 % of the plot's
// height, the titles beside a margin of 15 % of its width), and the title is
// there, upright, centred on the axis, left of the numbers.
TEST_F(ChartTextsTest, PerformanceCurvesAxisTextsWholeInsideTheirPlots)
{
    ASSERT_EQ(records::ProjectProps.at(1).Name.Utf8(), "SS 4x14x17");
    records::SelectedProp = 2;
    for (const WindowSize& size : kWindowSizes)
        for (const int language : {2, 1}) {
            OpenPage(size, language);
            const std::string what = What("performance curves", size, language);
            platform::DialogScript done;
            done.Click(2);
            auto slip = platform::PushDialogScript(
                language == 2 ? results::kEfficiencyChartDialogEn : results::kEfficiencyChartDialogRu, done);
            bool checked = false;
            platform::DialogScript curves;
            curves.Step([&](platform::Dialog&) {
                checked = true;
                const platform::CanvasImage image = platform::CopyCanvas(core::MainUnit);
                const auto ground = static_cast<platform::Rgb>(charts::ElementColour(1));
                for (int q = 0; q < 3; ++q) {
                    const int pane = 6 + q;
                    ExpectEdgesClear(image, pane, ground, what);
                    // The plot's left end and its top and bottom on the canvas.
                    const plotters::PropCurvesLayout layout = plotters::PropCurvesRanges(q, -1, {}, false);
                    float pw = 0, ph = 0;
                    charts::SelectChartPane(static_cast<std::int8_t>(pane), pw, ph);
                    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
                    plotters::PropCurvesWindow(q, layout, x1, y1, x2, y2);
                    platform::SetWindowCoordinates(x1, y1, x2, y2);
                    const auto& p = charts::ChartPane[pane];
                    const platform::PixelPoint topLeft = platform::WindowToPixel(layout.xmin, layout.ymax);
                    const platform::PixelPoint bottom = platform::WindowToPixel(layout.xmin, layout.ymin);
                    const int plotLeft = p.PixelLeft + topLeft.x, plotTop = p.PixelTop + topLeft.y;
                    const int plotBottom = p.PixelTop + bottom.y;
                    // The leftmost ink left of the plot, between its top and
                    // bottom lines, and the rows that ink takes in its first
                    // columns: the title's length, centred on the axis (the
                    // column of numbers would run from top to bottom).
                    int left = -1;
                    for (int x = p.PixelLeft + 1; x < plotLeft - 2 && left < 0; ++x)
                        for (int y = plotTop; y <= plotBottom; ++y)
                            if (image.At(x, y) != ground) {
                                left = x;
                                break;
                            }
                    ASSERT_GE(left, 0) << what << " plot " << q + 1 << ": nothing left of the plot";
                    int top = plotBottom, low = plotTop;
                    for (int x = left; x < left + 4; ++x)
                        for (int y = plotTop; y <= plotBottom; ++y)
                            if (image.At(x, y) != ground) {
                                top = std::min(top, y);
                                low = std::max(low, y);
                            }
                    const int height = plotBottom - plotTop;
                    EXPECT_LT(low - top, height / 2) << what << " plot " << q + 1 << ": no upright title left of the numbers";
                    EXPECT_LT(std::abs((top + low) - (plotTop + plotBottom)), height / 5)
                        << what << " plot " << q + 1 << ": the leftmost text is not centred on the axis";
                }
                SaveRender("curves_" + std::to_string(size.width) + "x" + std::to_string(size.height) +
                           (language == 2 ? "_en" : "_ru"));
            });
            curves.Click(2);
            auto run = platform::PushDialogScript(
                language == 2 ? results::kPropCurvesDialogEn : results::kPropCurvesDialogRu, curves);
            results::ShowPropEfficiency(false);
            EXPECT_TRUE(slip->ran) << what;
            EXPECT_TRUE(checked) << what;
            EXPECT_TRUE(run->errors.empty()) << what;
            platform::ClearDialogScripts();
        }
}

// Results > Performance Chart: the motor's power curve with the atmospheric power factor tag written under
// the plot's top line.  The tag takes the curve's colour: its ink is what the
// tag adds to the picture drawn without it, and none of it lies within four
// pixels of the curve's own ink.
TEST_F(ChartTextsTest, PowerFactorTagClearOfThePowerCurve)
{
    const records::MotorRecord& motor = records::CurrentMotor;
    solvers::MotorCurvePoints = 16;
    solvers::PerformanceCurvePoints.assign(16, solvers::CurvePoint{});
    for (int k = 1; k <= 16; ++k)
        solvers::PerformanceCurvePoints[static_cast<std::size_t>(k - 1)] = {
            static_cast<float>((k - 1) * static_cast<double>(motor.CurveRpmStep) + motor.CurveStartRpm),
            motor.CurvePower[static_cast<std::size_t>(k - 1)]};
    // The picture with its tag, then drawn again (Smooth on and off) with
    // the tag's text taken away.
    constexpr int kSmooth = 1076;
    for (const WindowSize& size : kWindowSizes)
        for (const int language : {2, 1}) {
            const std::string what = What("power factor tag", size, language);
            OpenPage(size, language);
            platform::CanvasImage tagged, plain;
            platform::DialogScript script;
            script.Step([&](platform::Dialog&) {
                tagged = platform::CopyCanvas(core::MainUnit);
                SaveRender("engine_" + std::to_string(size.width) + "x" + std::to_string(size.height) +
                           (language == 2 ? "_en" : "_ru"));
                charts::ChartDescriptor.CurveTags[1].clear();
            });
            script.Click(kSmooth).Click(kSmooth);
            script.Step([&](platform::Dialog&) { plain = platform::CopyCanvas(core::MainUnit); });
            script.Click(2);
            auto run = platform::PushDialogScript(
                language == 2 ? results::kEngineChartDialogEn : results::kEngineChartDialogRu, script);
            results::ShowPerformanceChart(false);
            EXPECT_TRUE(run->errors.empty()) << what;
            platform::ClearDialogScripts();
            ASSERT_EQ(plain.pixels.size(), tagged.pixels.size());
            const auto curve = static_cast<platform::Rgb>(charts::CurveColours(1).at(0));
            int tagInk = 0, touching = 0;
            for (int y = 0; y < tagged.height; ++y)
                for (int x = 0; x < tagged.width; ++x) {
                    if (tagged.At(x, y) == plain.At(x, y))
                        continue;
                    ++tagInk;
                    bool near = false;
                    for (int dy = -4; dy <= 4 && !near; ++dy)
                        for (int dx = -4; dx <= 4 && !near; ++dx)
                            near = plain.At(x + dx, y + dy) == curve;
                    touching += near;
                }
            EXPECT_GT(tagInk, 100) << what << ": no tag drawn";
            EXPECT_EQ(touching, 0) << what << ": tag ink within four pixels of the curve";
        }
}

}  // namespace
