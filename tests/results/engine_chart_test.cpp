// Results > Performance Chart: the chart data from the motor's curve, the
// preview path of the curve editor (no dialog), the dialog's list and power
// field in both languages, and the highlighted marker when a point without
// power comes before the chosen one.
#include "results/engine_chart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "charts/chart_window.h"
#include "charts/colors.h"
#include "charts/panes.h"
#include "charts/state.h"
#include "core/slots.h"
#include "core/state.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "plotters/plot_pictures.h"
#include "records/state.h"
#include "solvers/state.h"

namespace {

using results::kEngineChartDialogEn;
using results::kEngineChartDialogRu;

class EngineChartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::CloseFrame();
        chartstest::OpenChartWindow();
        core::SetLanguage(2);
        core::LineWeight = 2.0f;
        records::CurrentMotor.Name.SetUtf8("Orcas DF60");
        records::CurrentMotor.Edited = true;
        solvers::PowerFactor = 0.985f;
        SetCurve(16);
        core::Slots.ShowSelection = [this] { ++summaries; };
    }
    void TearDown() override
    {
        core::Slots = core::CoreSlots{};
        platform::ClearDialogScripts();
        platform::CloseFrame();
    }
    // n points from 1500 rpm in steps of 250.5 rpm; power rises 4 hp a point
    // up to point 12 and falls after it.
    static void SetCurve(int n)
    {
        solvers::PerformanceCurvePoints.assign(static_cast<std::size_t>(n), solvers::CurvePoint{});
        for (int k = 1; k <= n; ++k) {
            const float power = k <= 12 ? 4.0f * k : 48.0f - 3.0f * (k - 12);
            solvers::PerformanceCurvePoints[static_cast<std::size_t>(k - 1)] = {1500.0f + 250.5f * (k - 1), power};
        }
        solvers::MotorCurvePoints = static_cast<std::int8_t>(n);
    }
    static solvers::CurvePoint& Point(int k) { return solvers::PerformanceCurvePoints[static_cast<std::size_t>(k - 1)]; }
    int summaries = 0;
};

TEST_F(EngineChartTest, PowerFactorTag)
{
    struct Case {
        float factor;
        bool english;
        const char* tag;
    };
    for (const Case& c : {Case{0.985f, true, "Atm. power factor: 98.50%"}, Case{1.0f, true, "Atm. power factor: 100.00%"},
                          Case{0.985f, false, "Атм. поправка: 98.50%"}, Case{0.9012f, false, "Атм. поправка: 90.12%"}})
        EXPECT_EQ(results::PowerFactorTag(c.factor, c.english), c.tag);
}

TEST_F(EngineChartTest, PlottedNumberOfAListPoint)
{
    Point(2).Power = 0.0f;
    Point(5).Power = -1.0f;
    const std::vector<int> expected = {0, 1, 0, 2, 3, 0, 4};   // list points 0..6
    for (int k = 0; k <= 6; ++k)
        EXPECT_EQ(results::PlottedCurvePoint(k), expected[static_cast<std::size_t>(k)]) << k;
    EXPECT_EQ(results::PlottedCurvePoint(16), 14);
    EXPECT_EQ(results::PlottedCurvePoint(17), 0);
    // The count, not the array, bounds the curve.
    solvers::MotorCurvePoints = 20;
    EXPECT_EQ(results::PlottedCurvePoint(17), 0);
}

TEST_F(EngineChartTest, PreviewDrawsAtOnceWithoutDialog)
{
    charts::ChartDescriptor.NoFurniture = true;
    core::ShowMarkers = true;
    Point(3).Power = 0.0f;
    charts::SelectedCurvePoint = 4;
    results::ShowPerformanceChart(false);
    EXPECT_TRUE(platform::UnansweredDialogs().empty());
    EXPECT_EQ(summaries, 0);
    const charts::ChartDescriptorRecord& d = charts::ChartDescriptor;
    EXPECT_EQ(charts::ChartKind, 14);
    EXPECT_EQ(d.CurvePointCount, 15);
    EXPECT_EQ(d.CurveCount, 1);
    EXPECT_EQ(d.CurveSelector, 1);
    EXPECT_EQ(d.TitleLines[1], "PERFORMANCE CHART");
    EXPECT_EQ(d.XAxisTitle, "Crank shaft RPM");
    EXPECT_EQ(d.YAxisTitles[1], "Power at crank shaft, HP");
    EXPECT_EQ(d.HeaderLines[4], "Orcas DF60*");
    EXPECT_EQ(d.HeaderLines[1], "");
    EXPECT_EQ(d.CurveTags[1], "Atm. power factor: 98.50%");
    // The arrays are released; the editor's point stays chosen and its
    // marker (list point 4, plotted third) is the highlighted one.
    EXPECT_FALSE(charts::ChartCurveArrays.CurveX.Allocated());
    EXPECT_EQ(charts::SelectedCurvePoint, 4);
    EXPECT_EQ(plottest::PixelAtData(Point(4).Rpm, Point(4).Power),
              static_cast<platform::Rgb>(charts::ElementColour(6)));
    EXPECT_NE(plottest::PixelAtData(Point(5).Rpm, Point(5).Power),
              static_cast<platform::Rgb>(charts::ElementColour(6)));

    // An unchanged motor carries a blank after its name.
    records::CurrentMotor.Edited = false;
    results::ShowPerformanceChart(false);
    EXPECT_EQ(charts::ChartDescriptor.HeaderLines[4], "Orcas DF60 ");
}

TEST_F(EngineChartTest, DialogListsEveryPointAndOpensOnThePeak)
{
    struct Case {
        int language;
        int dialog;
        const char* title;
        const char* chartTitle;
        const char* tag;
    };
    for (const Case& c : {Case{2, kEngineChartDialogEn, "Performance Chart", "PERFORMANCE CHART",
                               "Atm. power factor: 98.50%"},
                          Case{1, kEngineChartDialogRu, "Внешняя характеристика", "ВНЕШНЯЯ ХАРАКТЕРИСТИКА",
                               "Атм. поправка: 98.50%"}}) {
        SCOPED_TRACE(c.language);
        core::SetLanguage(c.language);
        SetCurve(20);
        Point(7).Power = 0.0f;     // listed, not drawn
        Point(15).Power = 48.0f;   // ties with point 12: the first one wins
        core::ShowMarkers = true;
        core::SmoothCurves = true;
        summaries = 0;
        platform::DialogScript s;
        s.Step([&](platform::Dialog& d) {
             EXPECT_EQ(d.Int(1192, platform::DlgNumItems), 20);
             EXPECT_EQ(d.Text(1192, 1), "1500");
             EXPECT_EQ(d.Text(1192, 2), "1750");   // 1750.5 truncated
             EXPECT_EQ(d.Text(1192, 7), "3003");
             EXPECT_EQ(d.Int(1192), 12);
             EXPECT_EQ(d.Text(1019), "48");
             EXPECT_EQ(charts::SelectedCurvePoint, 12);
             EXPECT_FALSE(d.Logical(1093));
             EXPECT_FALSE(d.Logical(1076));
             EXPECT_EQ(charts::ChartDescriptor.CurvePointCount, 19);
             EXPECT_EQ(charts::ChartDescriptor.CurveSelector, 0);
             EXPECT_EQ(charts::ChartDescriptor.TitleLines[1], c.chartTitle);
             EXPECT_EQ(charts::ChartDescriptor.CurveTags[1], c.tag);
         })
            .Select(1192, 3)
            .Step([](platform::Dialog& d) {
                EXPECT_EQ(d.Text(1019), "12");
                EXPECT_EQ(charts::SelectedCurvePoint, 3);
            })
            .Select(1192, 7)
            .Step([](platform::Dialog& d) { EXPECT_EQ(d.Text(1019), "0"); })
            .Click(1093)
            .Click(2);
        auto run = platform::PushDialogScript(c.dialog, s);
        results::ShowPerformanceChart(false);
        ASSERT_TRUE(run->ran);
        EXPECT_TRUE(run->errors.empty());
        EXPECT_EQ(run->Title(), c.title);
        // Done: the switches as chosen, no point highlighted any more, the
        // arrays released and the selection summary written.
        EXPECT_TRUE(core::ShowMarkers);
        EXPECT_FALSE(core::SmoothCurves);
        EXPECT_EQ(charts::SelectedCurvePoint, 0);
        EXPECT_FALSE(charts::ChartCurveArrays.CurveX.Allocated());
        EXPECT_EQ(summaries, 1);
    }
}

// The working-points chart's Power choice (and the payload and prop charts)
// clear the standard-deviation switch; the power factor tag is drawn all the
// same, and the switch stays as they left it.
TEST_F(EngineChartTest, PowerFactorTagIsDrawnWhateverTheStdDevSwitch)
{
    for (bool stdDev : {false, true}) {
        SCOPED_TRACE(stdDev);
        core::ShowStdDev = stdDev;
        // The top quarter of the plot pane, where the tag is written.
        const auto band = [] {
            const auto& p = charts::ChartPane[3];
            std::vector<platform::Rgb> pixels;
            for (int y = p.PixelTop; y <= p.PixelTop + (p.PixelBottom - p.PixelTop) / 4; ++y)
                for (int x = p.PixelLeft; x <= p.PixelRight; ++x)
                    pixels.push_back(platform::CanvasPixel(core::MainUnit, x, y));
            return pixels;
        };
        std::vector<platform::Rgb> withTag;
        platform::DialogScript s;
        s.Step([&](platform::Dialog&) { withTag = band(); })
            .Step([](platform::Dialog&) { charts::ChartDescriptor.CurveTags[1].clear(); })
            .Select(1192, 12)   // the same point: a redraw, now without the tag's text
            .Step([&](platform::Dialog&) { EXPECT_NE(band(), withTag); })
            .Click(2);
        auto run = platform::PushDialogScript(kEngineChartDialogEn, s);
        results::ShowPerformanceChart(false);
        ASSERT_TRUE(run->ran);
        EXPECT_TRUE(run->errors.empty());
        EXPECT_EQ(core::ShowStdDev, stdDev);
    }
}

TEST_F(EngineChartTest, ZeroPowerPointBeforeTheChosenOneHighlightsItsMarker)
{
    Point(2).Power = 0.0f;
    Point(3).Power = 0.0f;
    const auto colourAt = [](int k) { return plottest::PixelAtData(Point(k).Rpm, Point(k).Power); };
    const auto selected = static_cast<platform::Rgb>(charts::ElementColour(6));
    platform::DialogScript s;
    s.Click(1093)
        .Select(1192, 6)
        .Step([&](platform::Dialog&) {
            EXPECT_EQ(colourAt(6), selected);
            // Plotted fourth: without the renumbering point 8 would be lit.
            EXPECT_NE(colourAt(8), selected);
            EXPECT_EQ(colourAt(5), static_cast<platform::Rgb>(charts::ElementColour(3)));
        })
        .Select(1192, 2)   // no power: no marker lit
        .Step([&](platform::Dialog&) {
            for (int k = 1; k <= 16; ++k) {
                if (Point(k).Power > 0.0f) {
                    EXPECT_NE(colourAt(k), selected) << k;
                }
            }
        })
        .Click(2);
    auto run = platform::PushDialogScript(kEngineChartDialogEn, s);
    results::ShowPerformanceChart(false);
    ASSERT_TRUE(run->ran);
    EXPECT_TRUE(run->errors.empty());
}

TEST_F(EngineChartTest, CurveWithoutPowerDrawsAnEmptyPage)
{
    for (solvers::CurvePoint& p : solvers::PerformanceCurvePoints)
        p.Power = 0.0f;
    platform::DialogScript s;
    s.Step([](platform::Dialog& d) {
         EXPECT_EQ(d.Int(1192, platform::DlgNumItems), 16);
         EXPECT_EQ(d.Int(1192), 1);
         EXPECT_EQ(charts::ChartDescriptor.CurvePointCount, 0);
     }).Click(2);
    auto run = platform::PushDialogScript(kEngineChartDialogEn, s);
    results::ShowPerformanceChart(false);
    ASSERT_TRUE(run->ran);
    EXPECT_TRUE(run->errors.empty());
}

TEST_F(EngineChartTest, RealWindowListAndDone)
{
    for (int language : {2, 1}) {
        SCOPED_TRACE(language);
        core::SetLanguage(language);
        bool shown = false;
        platform::SetDialogShownHook([&](platform::Dialog& d) {
            shown = true;
            // The power field shows the peak's power whole.
            platform::ControlLayout layout;
            ASSERT_TRUE(platform::InspectControl(d, 1019, layout));
            EXPECT_TRUE(layout.wholeText);
            for (int id : {1192, 1076, 1093, 1264, 1104, 1121, 2})
                EXPECT_TRUE(platform::InspectControl(d, id, layout)) << id;
            EXPECT_TRUE(platform::SimulateSelect(d, 1192, 2));
            EXPECT_EQ(charts::SelectedCurvePoint, 2);
            EXPECT_TRUE(platform::SimulateClick(d, 2));
            if (d.IsRunning())
                d.Exit(-99);
        });
        results::ShowPerformanceChart(false);
        platform::SetDialogShownHook(nullptr);
        EXPECT_TRUE(shown);
        EXPECT_EQ(charts::SelectedCurvePoint, 0);
    }
}

}  // namespace
