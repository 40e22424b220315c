#include "plotters/prop_curves_chart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "charts/chart_window.h"
#include "charts/colors.h"
#include "charts/panes.h"
#include "charts/state.h"
#include "core/state.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "plotters/state.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "plot_pictures.h"
#include "run_results_fixture.h"
#include "solvers/environment.h"

namespace {

using charts::ChartCurveArrays;
using charts::ChartDescriptor;

class PropCurvesChartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        runfixture::ResetAll();
        plotters::ResetPlottersState();
        chartstest::OpenChartWindow();
        core::Language = 2;
        records::ProjectProps = {runfixture::DemoProp(1)};
        records::PropCount = 1;
        records::SelectedProp = 1;
        records::PropBuffer = records::ProjectProps[0];
        plotters::PitchRatioShown.fill(true);
        charts::ViewRefresh = true;
    }

    // Only curve k (0-based) chosen.
    void Single(int k)
    {
        plotters::PitchRatioShown.fill(false);
        plotters::PitchRatioShown[static_cast<std::size_t>(k)] = true;
    }

    static records::TestRecord Test(int key, float d, float h, float kt, float kq, float j, bool failed = false)
    {
        records::TestRecord t;
        t.I = key;
        t.D = d;
        t.H = h;
        t.KT = kt;
        t.KQ = kq;
        t.J = j;
        t.CalcFailed = failed;
        return t;
    }

    // The pixel colour under (J, value) of plot q as the plotter laid it out.
    static bool CurveNear(int q, int single, double j, double value, std::int32_t colour)
    {
        const plotters::PropCurvesLayout layout = plotters::PropCurvesRanges(q, single, {}, false);
        float w = 0, h = 0;
        charts::SelectChartPane(static_cast<std::int8_t>(6 + q), w, h);
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        plotters::PropCurvesWindow(q, layout, x1, y1, x2, y2);
        platform::SetWindowCoordinates(x1, y1, x2, y2);
        return plottest::ColourNear(j, value, colour, 2);
    }

    testsupport::StatusRecorder status;
};

TEST_F(PropCurvesChartTest, KtKqAndEfficiencyAtOnePointByHand)
{
    plotters::ComputePropCurves(1.0f);
    // Curve 4 (P/D 1.0), point 1 (J 0.5): slip 0.5.
    const double sigma = solvers::ThrustLoadingFromSlip(0.5, 1.0);
    const double eta = solvers::PropEfficiencyFromSlip(0.5, 1.0);
    const double kt = 3.14159 / 8.0 * sigma * 0.25;
    const double kq = kt * 0.5 / (2.0 * 3.14159 * eta);
    EXPECT_FLOAT_EQ(plotters::PropCurveAdvance[0], 0.5f);
    EXPECT_FLOAT_EQ(plotters::PropCurveAdvance[149], 1.99f);
    EXPECT_FLOAT_EQ(plotters::PropCurveTable.Efficiency[3][0], static_cast<float>(eta));
    EXPECT_FLOAT_EQ(plotters::PropCurveTable.Kt[3][0], static_cast<float>(kt));
    EXPECT_FLOAT_EQ(plotters::PropCurveTable.Kq[3][0], static_cast<float>(kq));
    // Slip no longer positive from J = r on: 0.
    EXPECT_EQ(plotters::PropCurveTable.Kt[3][50], 0.0f);
    EXPECT_GT(plotters::PropCurveTable.Kt[3][49], 0.0f);

    // No efficiency (C0..C2 all 0): every point stays 0, none infinite.
    records::PropBuffer.C0 = records::PropBuffer.C1 = records::PropBuffer.C2 = 0.0f;
    plotters::ComputePropCurves(1.0f);
    for (int i = 0; i < plotters::kPropCurvePoints; ++i)
        EXPECT_EQ(plotters::PropCurveTable.Kq[3][static_cast<std::size_t>(i)], 0.0f) << i;
    plotters::PlotPropCurves();
    EXPECT_EQ(charts::CurrentPane, 8);
}

TEST_F(PropCurvesChartTest, TestsShownWithinFivePerCentOfTheCurvesPitchRatio)
{
    records::TestSample = {
        Test(1, 0.30f, 0.282f, 0.2f, 0.03f, 0.7f),   // P/D 0.94
        Test(2, 0.30f, 0.288f, 0.2f, 0.03f, 0.7f),   // 0.96
        Test(3, 0.30f, 0.312f, 0.2f, 0.03f, 0.7f),   // 1.04
        Test(4, 0.30f, 0.318f, 0.2f, 0.03f, 0.7f),   // 1.06
        Test(5, 0.30f, 0.300f, 0.2f, 0.03f, 0.7f, true),   // no working point
        Test(6, 0.30f, 0.300f, 0.0f, 0.03f, 0.7f),   // no Kt
        Test(7, 0.00f, 0.300f, 0.2f, 0.03f, 0.7f),   // no diameter
        Test(8, -0.3f, -0.3f, 0.2f, 0.03f, 0.7f),    // negative diameter
    };
    records::TestSampleCount = 8;
    const std::vector<plotters::PropCurveTestPoint> shown = plotters::PropCurveTests(3);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].key, 2);
    EXPECT_EQ(shown[1].key, 3);
    EXPECT_NEAR(shown[0].value[2], 0.7 / (2 * 3.14159) * 0.2 / 0.03 * 100.0, 1e-4);
    // A count larger than the sample reads no further.
    records::TestSampleCount = 20;
    EXPECT_EQ(plotters::PropCurveTests(3).size(), 2u);
    EXPECT_TRUE(plotters::PropCurveTests(14).empty());

    core::ShowMarkers = true;
    ChartDescriptor.ShowIndexes = true;
    Single(3);
    plotters::PlotPropCurves();
    EXPECT_TRUE(core::ShowMarkers);
    EXPECT_EQ(ChartDescriptor.HeaderLines[2], "P/D=1.00");
    EXPECT_EQ(ChartDescriptor.HeaderLines[3], "Number of tests 2");
    // Several curves: the points go, and stay off.
    plotters::PitchRatioShown.fill(true);
    plotters::PlotPropCurves();
    EXPECT_FALSE(core::ShowMarkers);
    EXPECT_EQ(ChartDescriptor.HeaderLines[3], "");
    // One curve with no test of its pitch ratio in the sample: off too.
    core::ShowMarkers = true;
    Single(10);
    plotters::PlotPropCurves();
    EXPECT_FALSE(core::ShowMarkers);
}

TEST_F(PropCurvesChartTest, RangesAutoOnTheTestsFullUpToAHundredPerCent)
{
    plotters::ComputePropCurves(1.0f);
    // Auto scale over tests spread in J from 0.8 to 0.9: not widened.
    std::vector<plotters::PropCurveTestPoint> tests(2);
    tests[0].j = 0.8;
    tests[1].j = 0.9;
    tests[0].value[0] = 0.1;
    tests[1].value[0] = 0.3;
    plotters::PropCurvesLayout layout = plotters::PropCurvesRanges(0, 3, tests, true);
    EXPECT_FLOAT_EQ(layout.xmin, 0.8f);
    EXPECT_FLOAT_EQ(layout.xmax, 0.9f);

    // Full scale with every curve: x 0..2; a very efficient prop's
    // efficiency is capped at 100 %.
    records::PropBuffer.C0 = 10.0f;
    plotters::ComputePropCurves(1.0f);
    layout = plotters::PropCurvesRanges(2, -1, {}, false);
    EXPECT_EQ(layout.xmin, 0.0f);
    EXPECT_EQ(layout.xmax, 2.0f);
    EXPECT_EQ(layout.ymin, 0.0f);
    EXPECT_LE(layout.ymax, 100.0f);
    EXPECT_GT(layout.ymax, 90.0f);

    // A single curve whose effective pitch ratio is 0.5 or less has no
    // positive value: x 0..2 and the unit range around 0, cut at 0.
    plotters::ComputePropCurves(0.5f);
    layout = plotters::PropCurvesRanges(0, 0, {}, false);
    EXPECT_EQ(layout.xmax, 2.0f);
    EXPECT_EQ(layout.ymin, 0.0f);
    EXPECT_GT(layout.ymax, 0.0f);
    EXPECT_GT(layout.ystep, 0.0);
}

TEST_F(PropCurvesChartTest, KtInPaneSixKqInSevenEfficiencyInEight)
{
    core::LineWeight = 2.0f;
    plotters::PlotPropCurves();                  // the first drawing: all 14 colours
    const std::int32_t colour4 = plotters::PropCurveColours[3];
    charts::ViewRefresh = false;
    Single(3);
    plotters::PlotPropCurves();
    EXPECT_EQ(plotters::PropCurveColours[3], colour4);   // the curve keeps its colour
    EXPECT_EQ(charts::CurrentPane, 8);
    const int i = 20;   // J = 0.7
    const double j = plotters::PropCurveAdvance[i];
    EXPECT_TRUE(CurveNear(0, 3, j, plotters::PropCurveTable.Kt[3][i], colour4));
    EXPECT_TRUE(CurveNear(1, 3, j, plotters::PropCurveTable.Kq[3][i], colour4));
    EXPECT_TRUE(CurveNear(2, 3, j, 100.0 * plotters::PropCurveTable.Efficiency[3][i], colour4));
    // Kt is not where Kq is drawn.
    EXPECT_FALSE(CurveNear(1, 3, j, plotters::PropCurveTable.Kt[3][i], colour4));
}

TEST_F(PropCurvesChartTest, HeaderFeaturesAndNamesInBothLanguages)
{
    records::ProjectProps[0].Material = 0;
    records::ProjectProps[0].Exhaust = 0;
    records::ProjectProps[0].Blades = 3;
    records::ProjectProps[0].Series = 77;
    records::DataSelection.SameMaterial = true;
    records::DataSelection.SameExhaust = true;
    records::DataSelection.SameBlades = true;
    records::DataSelection.SameSeries = false;
    plotters::PlotPropCurves();
    EXPECT_EQ(ChartDescriptor.TitleLines[1], "PERFORMANCE CURVES");
    EXPECT_EQ(ChartDescriptor.HeaderLines[1], "Prop- alum.; thru hub ex.; Z=3;");
    EXPECT_EQ(ChartCurveArrays.CurveNames.size(), 0u);   // released
    EXPECT_EQ(ChartDescriptor.CurveCount, 14);

    core::Language = 1;
    records::DataSelection.SameMaterial = false;
    records::DataSelection.SameExhaust = false;
    records::ProjectProps[0].Blades = 4;
    records::DataSelection.SameSeries = true;   // group 77 is not in the table: an empty name
    Single(0);
    plotters::PlotPropCurves();
    EXPECT_EQ(ChartDescriptor.TitleLines[1], "КРИВЫЕ ДЕЙСТВИЯ");
    EXPECT_EQ(ChartDescriptor.HeaderLines[1], "Винт- Z=4;");
    EXPECT_EQ(ChartDescriptor.HeaderLines[2], "P/D=0.70");
    records::PitchGroupTable = {{77, {}}};
    records::PitchGroupTable[0].Text.SetUtf8("Серия А");
    records::PitchGroupCount = 1;
    plotters::PlotPropCurves();
    EXPECT_EQ(ChartDescriptor.HeaderLines[1], "Винт- Z=4; Серия А");
}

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

// Every curve chosen, in the main window of a 1024 x 768 screen and of
// larger ones, under the long project name that a standard name (hull and
// motor) makes: each of the fourteen legend entries lies whole inside pane 4
// and none of its ink touches the date and project lines of the stamp.  The
// page texts take an orange of their own, so that the stamp is told apart
// from the entries.
TEST_F(PropCurvesChartTest, LegendInsideItsPaneAndClearOfTheStamp)
{
    struct WindowSize {
        int width, height;
    };
    const WindowSize sizes[] = {{1024, 727}, {1024, 768}, {1280, 881}, {1920, 1017}};
    constexpr platform::Rgb kPageText = platform::PackRgb(255, 140, 0);
    for (const WindowSize& size : sizes)
        for (const int language : {2, 1}) {
            platform::CloseFrame();
            chartstest::OpenChartWindow(size.width, size.height);
            for (int scheme = 1; scheme <= 3; ++scheme)
                charts::ColorTable[2].SchemeRgb[static_cast<std::size_t>(scheme)] = static_cast<std::int32_t>(kPageText);
            core::Language = language;
            core::ProjectName = "Riveted aluminium runabout 4,5_Norvik 40 2T";
            plotters::PitchRatioShown.fill(true);
            charts::ViewRefresh = true;
            plotters::PlotPropCurves();
            const std::string what = std::to_string(size.width) + "x" + std::to_string(size.height) +
                                     (language == 2 ? " en" : " ru");
            const auto ground = static_cast<platform::Rgb>(charts::ElementColour(1));
            const chartstest::InkBox stamp =
                chartstest::InkInPane(4, [ground](platform::Rgb c) { return TextInk(c, kPageText, ground); });
            ASSERT_GT(stamp.count, 100) << what;
            for (int k = 0; k < plotters::kPitchRatioCount; ++k) {
                const auto colour = static_cast<platform::Rgb>(plotters::PropCurveColours[static_cast<std::size_t>(k)]);
                const chartstest::InkBox entry = chartstest::InkInPane(4, [colour](platform::Rgb c) { return c == colour; });
                const std::string name = what + " P/D entry " + std::to_string(k + 1);
                chartstest::ExpectInside(entry, 4, name);
                const bool apart = entry.left > stamp.right || entry.right < stamp.left || entry.top > stamp.bottom ||
                                   entry.bottom < stamp.top;
                EXPECT_TRUE(apart) << name << " at x " << entry.left << ".." << entry.right << ", y " << entry.top
                                   << ".." << entry.bottom << " over the stamp at x " << stamp.left << ".."
                                   << stamp.right << ", y " << stamp.top << ".." << stamp.bottom;
            }
        }
    platform::CloseFrame();
}

}  // namespace
