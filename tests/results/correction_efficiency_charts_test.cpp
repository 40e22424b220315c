// The prop efficiency charts of a correction: the slip chart's abscissa
// range and working points, its sample tests, the advance chart's worked
// point, curve ends and texts, and both drawn from a worker thread into a
// window of its own.
#include "results/correction_efficiency_charts.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "charts/colors.h"
#include "charts/panes.h"
#include "platform/graphics.h"
#include "records/test_selection.h"
#include "plotters/prop_series_chart.h"
#include "support/beside_ui_thread.h"
#include "efficiency_fixture.h"

namespace {

using charts::ChartCurveArrays;
using charts::ChartDescriptor;
using results::SlipChartUse;

class CorrectionEfficiencyTest : public efficiencyfixture::EfficiencyChartsBase {};

TEST(SlipChartRangeTest, FitsTheWorkingPointsWithAMargin)
{
    struct Case {
        std::vector<float> x;
        float lo, hi;
    };
    const Case cases[] = {
        {{}, 0.0f, 1.0f},
        {{0.8f}, 0.0f, 1.0f},                  // one payload: the whole range
        {{0.8f, 0.85f}, 0.79f, 0.86f},
        {{0.851f, 0.794f, 0.8f}, 0.78f, 0.86f},
        {{0.8f, 0.996f}, 0.79f, 1.0f},         // never beyond 1
        {{-1.0f, 0.8f, 0.85f}, 0.79f, 0.86f},  // no working point: no part in the fit
        {{0.8f, -1.0f}, 0.0f, 1.0f},           // one left
        {{-1.0f, -1.0f}, 0.0f, 1.0f},          // none left
    };
    for (const Case& c : cases) {
        const results::SlipAbscissaRange r = results::SlipChartRange(c.x);
        EXPECT_NEAR(r.lo, c.lo, 1e-6) << c.x.size();
        EXPECT_NEAR(r.hi, c.hi, 1e-6) << c.x.size();
    }
}

TEST_F(CorrectionEfficiencyTest, WorkingPointsGoToTheirOwnArrays)
{
    efficiencyfixture::SetUpWorkingPoints();
    records::SelectedProp = 1;
    ASSERT_TRUE(results::SlipChartData(SlipChartUse::PropEfficiency));
    ASSERT_EQ(ChartDescriptor.CurveCount, 1);
    ASSERT_EQ(ChartDescriptor.CurvePointCount, 50);
    EXPECT_EQ(ChartCurveArrays.CurveNames[1], "Alu 3x12x12");
    const std::vector<float>& wx = plotters::SlipWorkingPointX;
    const std::vector<float>& wy = plotters::SlipWorkingPointY;
    ASSERT_EQ(wx.size(), 3u);
    ASSERT_EQ(wy.size(), 3u);
    EXPECT_NEAR(wx[0], 0.8, 1e-5);
    EXPECT_EQ(wx[1], -1.0f);
    EXPECT_EQ(wy[1], -1.0f);
    EXPECT_NEAR(wx[2], 0.85, 1e-5);
    // Efficiency at slip 0.2, q = 1: 0.2 x 0.8 / (1 - 0.5 x 0.8) x 0.65.
    EXPECT_NEAR(wy[0], 100 * 0.2 * 0.8 / 0.6 * 0.65, 1e-3);
    // The curve spans the fitted range, the test arrays stay empty.
    EXPECT_NEAR(ChartCurveArrays.CurveX(1, 1), 0.79, 1e-6);
    EXPECT_NEAR(ChartCurveArrays.CurveX(50, 1), 0.86, 1e-6);
    EXPECT_NEAR(ChartCurveArrays.CurveY(1, 1), 100 * 0.21 * 0.79 / (1 - 0.5 * 0.79) * 0.65, 1e-3);
    EXPECT_EQ(ChartDescriptor.TestCount, 0);
    EXPECT_FALSE(ChartCurveArrays.TestX.Allocated());
    // The prop is loaded for the efficiency model.
    EXPECT_EQ(records::PropBuffer.Name.Utf8(), "Alu 3x12x12");
    EXPECT_NEAR(solvers::SolverState.EffectivePitchRatio, 1.0, 1e-6);
}

TEST_F(CorrectionEfficiencyTest, EveryPropOverTheWholeRangeWithoutASelection)
{
    efficiencyfixture::SetUpWorkingPoints();
    ASSERT_TRUE(results::SlipChartData(SlipChartUse::PropEfficiency));
    ASSERT_EQ(ChartDescriptor.CurveCount, 2);
    EXPECT_EQ(ChartCurveArrays.CurveX(1, 1), 0.0f);
    EXPECT_NEAR(ChartCurveArrays.CurveX(50, 1), 1.0, 1e-6);
    EXPECT_EQ(ChartCurveArrays.CurveNames[2], "Steel 3x12x13");
    EXPECT_TRUE(plotters::SlipWorkingPointX.empty());
    // Prop 2 (q = 1.1) at slip 0.5.
    const double x = ChartCurveArrays.CurveX(25, 1);
    const double s = 1 - x;
    EXPECT_NEAR(ChartCurveArrays.CurveY(25, 2), 100 * s * (1 - s) / (1 - 0.5 * (1 - s)) * (0.6 + 0.11 - 0.05 * 1.21),
                1e-3);
}

// A payload without a working point leaves no mark on the slip chart: the
// picture is the one drawn without that entry at all.
TEST_F(CorrectionEfficiencyTest, NoWorkingPointLeavesNoMark)
{
    efficiencyfixture::SetUpWorkingPoints();
    records::SelectedProp = 1;
    auto picture = [](bool dropEntry) {
        platform::SetActiveWindow(core::MainUnit);
        platform::ClearWindow();
        results::SlipChartData(SlipChartUse::PropEfficiency);
        if (dropEntry) {
            plotters::SlipWorkingPointX[1] = std::nanf("");
            plotters::SlipWorkingPointY[1] = std::nanf("");
        }
        plotters::PlotSlipEfficiency(false, true, false);
        std::vector<platform::Rgb> pixels;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                pixels.push_back(platform::CanvasPixel(core::MainUnit, x, y));
        return pixels;
    };
    const std::vector<platform::Rgb> withEntry = picture(false);
    EXPECT_TRUE(efficiencyfixture::WindowDrawn(core::MainUnit));
    EXPECT_TRUE(withEntry == picture(true));
}

// The options promise more than the tables hold: nothing outside them is read.
TEST_F(CorrectionEfficiencyTest, BoundedByTheTables)
{
    efficiencyfixture::SetUpWorkingPoints();
    solvers::CalcOptions.PayloadCount = 9;
    records::SelectedProp = 2;
    solvers::WorkingPointRecord.Allocate(3, 1, solvers::NewWorkingPointRecord());   // no column of prop 2
    ASSERT_NO_THROW(results::SlipChartData(SlipChartUse::PropEfficiency));
    EXPECT_TRUE(plotters::SlipWorkingPointX.empty());
    records::SelectedProp = 1;
    ASSERT_NO_THROW(results::SlipChartData(SlipChartUse::PropEfficiency));
    EXPECT_EQ(plotters::SlipWorkingPointX.size(), 3u);
    records::SelectedProp = 5;   // not a project prop: every prop is drawn
    ASSERT_NO_THROW(results::SlipChartData(SlipChartUse::PropEfficiency));
    EXPECT_EQ(ChartDescriptor.CurveCount, 2);
    core::CorrectionMode = true;
    efficiencyfixture::SetUpSample();
    records::TestSampleCount = 8;
    ASSERT_NO_THROW(results::SlipChartData(SlipChartUse::Correction));
    EXPECT_EQ(ChartDescriptor.TestCount, 2);
}

TEST_F(CorrectionEfficiencyTest, CorrectionShowsTheTestsWithPositiveValues)
{
    core::CorrectionMode = true;
    efficiencyfixture::SetUpSample();
    records::SelectedProp = 1;
    ASSERT_TRUE(results::SlipChartData(SlipChartUse::Correction));
    ASSERT_EQ(ChartDescriptor.TestCount, 2);
    EXPECT_NEAR(ChartCurveArrays.TestX(1), 0.82, 1e-6);
    EXPECT_NEAR(ChartCurveArrays.TestY(1, 1), 55.0, 1e-4);
    EXPECT_NEAR(ChartCurveArrays.TestX(2), 0.75, 1e-6);
    EXPECT_EQ(ChartCurveArrays.TestLabels[1], "  12");
    EXPECT_EQ(ChartCurveArrays.TestLabels[2], "  31");
    EXPECT_EQ(ChartDescriptor.TitleLines[1], "PROP EFFICIENCY");
    EXPECT_EQ(ChartDescriptor.XAxisTitle, "Slip");
    EXPECT_EQ(ChartDescriptor.YAxisTitles[1], "Efficiency, %");
    // The two users differ in the Russian y-axis title only.
    core::SetLanguage(1);
    results::SlipChartData(SlipChartUse::Correction);
    EXPECT_EQ(ChartDescriptor.YAxisTitles[1], "Эффективность, %");
    EXPECT_EQ(ChartDescriptor.TitleLines[1], "ЭФФЕКТИВНОСТЬ ВИНТА");
    EXPECT_EQ(ChartDescriptor.XAxisTitle, "Скольжение");
    results::SlipChartData(SlipChartUse::PropEfficiency);
    EXPECT_EQ(ChartDescriptor.YAxisTitles[1], "КПД, %");
}

// A finished correction of prop 1 found other coefficients than the ones
// its project entry still holds (Prop > Save writes them after the charts).
// A test of that prop computed with them lies on the prop's curve, and the
// advance chart shows what they predict; outside a correction both charts
// show the entry's own coefficients.
TEST_F(CorrectionEfficiencyTest, ACorrectedPropIsDrawnWithTheCoefficientsItsTestsWereComputedWith)
{
    records::SelectedProp = 1;
    const std::array<float, 6> found{0.9f, 0.05f, -0.02f, 0.3f, 1.1f, 1.08f};
    records::PropRecord corrected = records::ProjectProps[0];
    records::SetPropCoefficients(corrected, found);
    // Efficiency at slip s of a prop with pitch ratio q (the prop model's law).
    const auto law = [](const records::PropRecord& p, double s) {
        const double q = static_cast<double>(p.Pitch) / p.Diameter * p.P;
        return s * (1 - s) / (1 - p.C3 * (1 - s)) * (p.C0 + p.C1 * q + p.C2 * q * q);
    };
    // The curve's efficiency (%) at abscissa x, between its two neighbours.
    const auto curveAt = [](double x) {
        for (int i = 1; i < ChartDescriptor.CurvePointCount; ++i) {
            const double x0 = ChartCurveArrays.CurveX(i, 1), x1 = ChartCurveArrays.CurveX(i + 1, 1);
            if (x >= x0 && x <= x1)
                return ChartCurveArrays.CurveY(i, 1) +
                       (x - x0) / (x1 - x0) * (ChartCurveArrays.CurveY(i + 1, 1) - ChartCurveArrays.CurveY(i, 1));
        }
        return -1.0;
    };
    for (bool correction : {true, false}) {
        SCOPED_TRACE(correction);
        core::CorrectionMode = correction;
        const records::PropRecord& drawn = correction ? corrected : records::ProjectProps[0];
        efficiencyfixture::SetUpSample();
        records::CorrectionCoefficients = found;
        records::TestSample[0].CalcSlip = 0.2f;
        records::TestSample[0].CalcEfficiency = static_cast<float>(law(corrected, 0.2));
        ASSERT_TRUE(results::SlipChartData(SlipChartUse::Correction));
        EXPECT_NEAR(curveAt(0.8), 100.0 * law(drawn, 0.2), 0.1);
        if (correction) {
            EXPECT_NEAR(curveAt(ChartCurveArrays.TestX(1)), ChartCurveArrays.TestY(1, 1), 0.1);
        }
        results::ReleaseEfficiencyArrays();

        ASSERT_TRUE(results::AdvanceChartData());
        // Curve 2 is P/D 1.00, point 36 is 36 km/h.
        const results::AdvanceChartPoint pt = results::AdvancePoint(drawn, 1.0, 36.0);
        EXPECT_NEAR(ChartCurveArrays.CurveX(36, 2), pt.advance, 1e-5);
        EXPECT_NEAR(ChartCurveArrays.CurveY(36, 2), 100.0 * pt.efficiency, 1e-3);
        results::ReleaseEfficiencyArrays();
    }
    // The project entry itself is left as it was.
    EXPECT_EQ(records::ProjectProps[0].C0, 0.6f);
}

// The correction computes each test with its own prop: a test of another
// prop of the sample sits at that prop's pitch ratio, off the drawn prop's
// curve. Such a test is drawn hollow and the header says what hollow means;
// the drawn prop's tests stay filled black.
TEST_F(CorrectionEfficiencyTest, TestsOfOtherPropsAreHollowAndTheHeaderSaysWhy)
{
    core::CorrectionMode = true;
    records::ProjectProps[0].Key = 5;
    records::ProjectProps[1].Key = 9;
    struct Case {
        int selected;
        int language;
        int keyOfTest31;    // test 12 is always of prop 1 (key 5)
        bool test31Hollow;
        const char* header;
    };
    const Case cases[] = {
        {1, 2, 9, true, "Hollow points: tests of other props, at their own P/D"},
        {1, 1, 9, true, "Полые точки: замеры других винтов, при их P/D"},
        {1, 2, 5, false, ""},   // every test of the drawn prop: nothing to say
        {0, 2, 9, false, ""},   // every prop drawn: no test is of another
    };
    const platform::Rgb black = static_cast<platform::Rgb>(charts::PackRgb(0, 0, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.selected) + " " + std::to_string(c.language) + " " +
                     std::to_string(c.keyOfTest31));
        core::SetLanguage(c.language);
        efficiencyfixture::SetUpSample();
        records::TestSample[0].PropKey = 5;
        records::TestSample[1].PropKey = 5;
        records::TestSample[2].PropKey = c.keyOfTest31;
        records::SelectedProp = c.selected;
        platform::SetActiveWindow(core::MainUnit);
        platform::ClearWindow();
        ASSERT_TRUE(results::SlipChartData(SlipChartUse::Correction));
        EXPECT_EQ(ChartDescriptor.HeaderLines[1], c.header);
        for (int k = 2; k <= 5; ++k)
            EXPECT_TRUE(ChartDescriptor.HeaderLines[static_cast<std::size_t>(k)].empty());
        plotters::PlotSlipEfficiency(true, true, false);
        // The marker's centre, and whether a black rim lies around it.
        const auto& pane = charts::ChartPane[3];
        const auto centreAndRim = [&](int test) {
            const platform::PixelPoint p =
                platform::WindowToPixel(ChartCurveArrays.TestX(test), ChartCurveArrays.TestY(test, 1));
            const int px = pane.PixelLeft + p.x, py = pane.PixelTop + p.y;
            bool rim = false;
            for (int dy = -5; dy <= 5; ++dy)
                for (int dx = -5; dx <= 5; ++dx)
                    if (dx * dx + dy * dy >= 4)
                        rim = rim || platform::CanvasPixel(core::MainUnit, px + dx, py + dy) == black;
            return std::make_pair(platform::CanvasPixel(core::MainUnit, px, py), rim);
        };
        EXPECT_EQ(centreAndRim(1).first, black);   // test 12, of the drawn prop
        const auto [centre, rim] = centreAndRim(2);
        if (c.test31Hollow) {
            EXPECT_EQ(centre, static_cast<platform::Rgb>(charts::ElementColour(3)));
            EXPECT_TRUE(rim);
        } else {
            EXPECT_EQ(centre, black);
        }
        results::ReleaseEfficiencyArrays();
        EXPECT_TRUE(plotters::SlipTestOfOtherProp.empty());
    }
}

TEST_F(CorrectionEfficiencyTest, NoTestToShowDrawsNothingAndReleasesAll)
{
    core::CorrectionMode = true;
    efficiencyfixture::SetUpSample();
    for (records::TestRecord& t : records::TestSample)
        t.CalcEfficiency = 0;
    records::SelectedProp = 1;
    EXPECT_FALSE(results::SlipChartData(SlipChartUse::Correction));
    EXPECT_FALSE(ChartCurveArrays.CurveX.Allocated());
    EXPECT_FALSE(ChartCurveArrays.TestX.Allocated());
    results::EfficiencySlipData(core::MainUnit);
    EXPECT_FALSE(efficiencyfixture::WindowDrawn(core::MainUnit));
    EXPECT_FALSE(ChartCurveArrays.CurveY.Allocated());
    EXPECT_TRUE(ChartCurveArrays.CurveNames.empty());
}

TEST_F(CorrectionEfficiencyTest, AdvanceChartWorkedPoint)
{
    const records::PropRecord prop = efficiencyfixture::SubmergedProp("P");
    const results::AdvanceChartPoint pt = results::AdvancePoint(prop, 1.0, 36.0);
    EXPECT_NEAR(pt.discArea, 0.196349, 1e-6);
    EXPECT_NEAR(pt.thrustLoading, 0.149886, 1e-6);
    EXPECT_NEAR(pt.slip, 0.127155, 1e-6);
    EXPECT_NEAR(pt.advance, 0.872845, 1e-6);
    EXPECT_NEAR(100 * pt.efficiency, 12.80, 0.005);

    records::SelectedProp = 1;
    ASSERT_TRUE(results::AdvanceChartData());
    ASSERT_EQ(ChartDescriptor.CurveCount, 5);
    ASSERT_EQ(ChartDescriptor.CurvePointCount, 150);
    // Curve 2 is P/D 1.00, point 36 is 36 km/h.
    EXPECT_NEAR(ChartCurveArrays.CurveX(36, 2), 0.872845, 1e-5);
    EXPECT_NEAR(ChartCurveArrays.CurveY(36, 2), 12.80, 0.005);
    const char* names[] = {"P/D=0.75", "P/D=1.00", "P/D=1.25", "P/D=1.50", "P/D=1.75"};
    for (int c = 1; c <= 5; ++c)
        EXPECT_EQ(ChartCurveArrays.CurveNames[static_cast<std::size_t>(c)], names[c - 1]);
}

TEST_F(CorrectionEfficiencyTest, ACurveEndsAtItsFirstNonPositiveEfficiency)
{
    // C3 above 1 turns the efficiency negative once the slip falls below
    // 1 - 1 / C3; C2 makes the last pitch ratio negative from the start.
    records::ProjectProps[0].C3 = 1.2f;
    records::ProjectProps[0].C2 = -0.3f;
    records::SelectedProp = 1;
    ASSERT_TRUE(results::AdvanceChartData());
    for (int c = 1; c <= 5; ++c) {
        SCOPED_TRACE(c);
        int end = 151;
        for (int j = 1; j <= 150; ++j)
            if (ChartCurveArrays.CurveY(j, c) <= 0.0f) {
                end = j;
                break;
            }
        for (int j = 1; j < end; ++j)
            EXPECT_GT(ChartCurveArrays.CurveX(j, c), 0.0f);
        for (int j = end; j <= 150; ++j) {
            EXPECT_EQ(ChartCurveArrays.CurveX(j, c), -1.0f);
            EXPECT_EQ(ChartCurveArrays.CurveY(j, c), -1.0f);
        }
        if (c == 5)
            EXPECT_EQ(end, 1);
        else
            EXPECT_TRUE(end > 1 && end <= 150) << end;
    }
}

TEST_F(CorrectionEfficiencyTest, AdvanceChartTexts)
{
    records::DataSelection.SameMaterial = true;
    records::DataSelection.SameExhaust = true;
    records::DataSelection.SameBlades = true;
    records::DataSelection.SameSeries = false;
    records::ProjectProps[0].Series = 4;
    records::SelectedProp = 1;
    ASSERT_TRUE(results::AdvanceChartData());
    EXPECT_EQ(ChartDescriptor.HeaderLines[1], "Prop- alum.; non thru hub ex.; Z=3;");
    EXPECT_TRUE(ChartDescriptor.HeaderLines[2].empty());
    EXPECT_EQ(ChartDescriptor.TitleLines[1], "PROP EFFICIENCY");
    EXPECT_EQ(ChartDescriptor.XAxisTitle, "Relative Advance");
    EXPECT_EQ(ChartDescriptor.YAxisTitles[1], "Efficiency, %");
    // No pitch group carries number 4: a blank group text.
    EXPECT_EQ(platform::TrimRight(ChartDescriptor.TitleLines[2]), "Series");

    records::PitchGroupTable.resize(2);
    records::PitchGroupTable[0].Number = 3;
    records::PitchGroupTable[0].Text.SetUtf8("Group three");
    records::PitchGroupTable[1].Number = 4;
    records::PitchGroupTable[1].Text.SetUtf8("Group four");
    records::PitchGroupCount = 2;
    records::DataSelection.SameSeries = true;
    records::DataSelection.SameMaterial = false;
    core::SetLanguage(1);
    ASSERT_TRUE(results::AdvanceChartData());
    EXPECT_EQ(ChartDescriptor.TitleLines[2], "Серия Group four");
    EXPECT_EQ(ChartDescriptor.HeaderLines[1], "Винт- без выхл.; Z=3; Group four");
    EXPECT_EQ(ChartDescriptor.XAxisTitle, "Отн. поступь");
    EXPECT_EQ(ChartDescriptor.YAxisTitles[1], "КПД, %");
}

TEST_F(CorrectionEfficiencyTest, NoSelectedPropDrawsNoAdvanceChart)
{
    ChartDescriptor.CurveSelector = 3;
    results::PropEfficiencyChartData(false, core::MainUnit);
    EXPECT_FALSE(efficiencyfixture::WindowDrawn(core::MainUnit));
    EXPECT_FALSE(ChartCurveArrays.CurveX.Allocated());
    // With a prop: drawn once (no key wait), every curve, arrays released.
    records::SelectedProp = 1;
    results::PropEfficiencyChartData(false, core::MainUnit);
    EXPECT_TRUE(efficiencyfixture::WindowDrawn(core::MainUnit));
    EXPECT_EQ(ChartDescriptor.CurveSelector, 0);
    EXPECT_FALSE(ChartCurveArrays.CurveX.Allocated());
    EXPECT_TRUE(ChartCurveArrays.CurveNames.empty());
}

// The correction's worker draws both charts into windows of its own; the
// main window is left alone.
TEST_F(CorrectionEfficiencyTest, WorkerDrawsIntoItsOwnWindows)
{
    platform::OpenChildWindow(15, "КПД");
    platform::OpenChildWindow(16, "КПД(поступь)");
    core::CorrectionMode = true;
    efficiencyfixture::SetUpSample();
    records::SelectedProp = 1;
    ChartDescriptor.CurveSelector = 1;
    testsupport::RunBesideUiThread([] { results::EfficiencySlipData(15); });
    EXPECT_EQ(ChartDescriptor.CurveSelector, 0);
    ChartDescriptor.CurveSelector = 4;
    testsupport::RunBesideUiThread([] { results::PropEfficiencyChartData(false, 16); });
    EXPECT_TRUE(efficiencyfixture::WindowDrawn(15));
    EXPECT_TRUE(efficiencyfixture::WindowDrawn(16));
    EXPECT_FALSE(efficiencyfixture::WindowDrawn(core::MainUnit));
    // The five curves' colours are on the advance chart.
    const std::vector<std::int32_t> colours = charts::CurveColours(5);
    for (std::int32_t colour : colours) {
        bool found = false;
        for (int y = 0; y < 600 && !found; ++y)
            for (int x = 0; x < 800 && !found; ++x)
                found = platform::CanvasPixel(16, x, y) == static_cast<platform::Rgb>(colour);
        EXPECT_TRUE(found) << colour;
    }
    EXPECT_FALSE(ChartCurveArrays.TestX.Allocated());
    EXPECT_FALSE(ChartCurveArrays.CurveX.Allocated());
}

}  // namespace
