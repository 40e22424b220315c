// Results > Trim and Results > Flow Model: the attitude builder as numbers
// on a small run whose payloads have different low-speed counts, the option
// dialog through the scripted backend, and the draft view and 3-D scheme on
// the demo runabout, checked at the pixels of the plot pane.
#include "results/attitude_charts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "charts/boat_view.h"
#include "charts/chart_window.h"
#include "charts/colors.h"
#include "charts/pressure_map.h"
#include "charts/state.h"
#include "core/speed_units.h"
#include "core/state.h"
#include "platform/dialog_script.h"
#include "platform/fortran_format.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "platform/text.h"
#include "records/state.h"
#include "solvers/context.h"
#include "solvers/drag_run.h"
#include "solvers/result_tables.h"
#include "solvers/run_fixture.h"
#include "solvers/state.h"
#include "support/status_lines.h"

namespace {

using results::kAttitudeEveryPayload;
using results::kAttitudeOnePayload;

const charts::ChartDescriptorRecord& D = charts::ChartDescriptor;
const charts::ChartCurveArraysRecord& A = charts::ChartCurveArrays;

// Attitude at v m/s: trim v/2 + 1 deg, shaft-keel angle v/3 deg, wetted
// area 10 - v/2 m2.
float TrimAt(float v) { return v / 2 + 1; }
float ShaftAt(float v) { return v / 3; }
float AreaAt(float v) { return 10 - v / 2; }

// Payload 1 (500 kg): low-speed points at 0 and 2 m/s; payload 2 (300 kg):
// one at 0 m/s; both: grid points at 5, 7, 9 m/s of prop 1.
void SetUpAttitudeRun()
{
    records::CurrentHull.Name.SetUtf8("Hull1");
    records::CurrentHull.Edited = false;
    records::CurrentMotor.Name.SetUtf8("Motor1");
    records::CurrentMotor.Edited = false;
    solvers::CalcOptions.DriveCount = 1;
    solvers::CalcOptions.PayloadCount = 2;
    solvers::CalcOptions.SpeedCount = 3;
    core::SpeedUnits = 1;
    solvers::PayloadList = {{500, 1200}, {300, 1000}};
    solvers::LowSpeedCurves.assign(2, solvers::LowSpeedCurve{});
    const std::vector<std::vector<float>> lows = {{0, 2}, {0}};
    for (std::size_t j = 0; j < 2; ++j) {
        solvers::LowSpeedCurve& c = solvers::LowSpeedCurves[j];
        c.Count = static_cast<int>(lows[j].size());
        for (float v : lows[j]) {
            c.Speed.push_back(v);
            c.Trim.push_back(TrimAt(v));
            c.ShaftAngle.push_back(ShaftAt(v));
            c.WettedArea.push_back(AreaAt(v));
        }
    }
    solvers::ResistanceTable.Allocate(3, 2, 1);
    for (int j = 1; j <= 2; ++j)
        for (int k = 1; k <= 3; ++k) {
            solvers::PointRecord& r = solvers::ResistanceTable(k, j, 1);
            r.Speed = 3.0f + 2.0f * k;
            r.Trim = TrimAt(r.Speed);
            r.ShaftAngle = ShaftAt(r.Speed);
            r.WettedArea = AreaAt(r.Speed);
            r.PorpoisingTrim = 1e8f;
        }
}

class AttitudeChartsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::CloseFrame();
        chartstest::OpenChartWindow();
        core::SetLanguage(2);
        core::PayloadSeriesMode = false;
        SetUpAttitudeRun();
    }
    void TearDown() override
    {
        platform::ClearDialogScripts();
        platform::CloseFrame();
        solvers::ResetResultTables();
        core::SpeedUnits = 1;
        core::PayloadSeriesMode = false;
    }
    testsupport::StatusRecorder status;
};

TEST_F(AttitudeChartsTest, EveryPayloadFillsShortCurvesWithMinusOne)
{
    charts::ChartDescriptor.TestCount = 7;
    charts::ChartDescriptor.SeriesSelector = 1;
    results::WettedAreaData(kAttitudeEveryPayload, 0);
    ASSERT_EQ(D.CurveCount, 2);
    ASSERT_EQ(D.SeriesPointCount, 5);   // 3 grid + the longest low-speed count 2
    EXPECT_EQ(D.TestCount, 0);
    EXPECT_EQ(D.CurveSelector, 0);
    EXPECT_EQ(A.CurveNames[1], "500kG");
    EXPECT_EQ(A.CurveNames[2], "300kG");
    // Payload 1: 0, 2, 5, 7, 9 m/s; payload 2: 0, 5, 7, 9 and a -1 row.
    const std::vector<std::vector<float>> speeds = {{0, 2, 5, 7, 9}, {0, 5, 7, 9}};
    for (int j = 1; j <= 2; ++j) {
        const auto& v = speeds[static_cast<std::size_t>(j - 1)];
        for (int p = 1; p <= static_cast<int>(v.size()); ++p) {
            const float s = v[static_cast<std::size_t>(p - 1)];
            EXPECT_NEAR(A.SeriesX(p, j), s * 3.6, 1e-4) << j << " " << p;
            EXPECT_NEAR(A.SeriesY(p, j, 1), TrimAt(s), 1e-5);
            EXPECT_NEAR(A.SeriesY(p, j, 2), ShaftAt(s), 1e-5);
            EXPECT_NEAR(A.SeriesY(p, j, 3), AreaAt(s), 1e-5);
        }
    }
    EXPECT_EQ(A.SeriesX(5, 2), -1.0f);
    for (int s = 1; s <= 3; ++s)
        EXPECT_EQ(A.SeriesY(5, 2, s), -1.0f);
    EXPECT_EQ(D.HeaderLines[3], "Hull1 ");
    EXPECT_EQ(D.HeaderLines[4], "Motor1  x1 ");
    EXPECT_TRUE(D.HeaderLines[1].empty());
    EXPECT_FALSE(D.NoFurniture);
}

// The one-payload chart carries the payload in CurveSelector, so the
// plotter compares its trim with that payload's porpoising limits.
TEST_F(AttitudeChartsTest, OnePayloadSelectsItsCurve)
{
    records::CurrentMotor.Edited = true;
    results::WettedAreaData(kAttitudeOnePayload, 2);
    ASSERT_EQ(D.CurveCount, 1);
    ASSERT_EQ(D.SeriesPointCount, 4);
    EXPECT_EQ(D.CurveSelector, 2);
    EXPECT_EQ(A.CurveNames[1], "300kG");
    EXPECT_NEAR(A.SeriesX(2, 1), 5 * 3.6, 1e-4);
    EXPECT_NEAR(A.SeriesY(4, 1, 3), AreaAt(9), 1e-5);
    EXPECT_EQ(D.HeaderLines[4], "Motor1* x1 ");
    results::WettedAreaData(kAttitudeOnePayload, 3);
    EXPECT_EQ(D.CurveCount, 0);
    EXPECT_EQ(D.SeriesPointCount, 0);
}

TEST_F(AttitudeChartsTest, TextsOfEachQuantity)
{
    struct Case {
        int language;
        int quantity;
        const char* title;
        const char* subtitle;
        const char* yTitle;
        const char* xTitle;
    };
    const Case cases[] = {
        {2, 1, "TRIM", "-.-.- porpoising", "Trim, °", "Speed, KmPH"},
        {2, 2, "SHAFT-KEEL ANGLE", "", "Shaft-keel angle, °", "Speed, KmPH"},
        {2, 3, "WETTED AREA", "", "Area, m2", "Speed, KmPH"},
        {1, 1, "УГОЛ АТАКИ КОРПУСА", "-.-.- дельфинирование", "Угол атаки, °", "Скорость, км/ч"},
        {1, 2, "УГОЛ ВАЛ-КИЛЬ", "", "Угол вал-киль, °", "Скорость, км/ч"},
        {1, 3, "СМОЧЕННАЯ ПОВЕРХНОСТЬ", "", "Площадь, кв.м", "Скорость, км/ч"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        core::SetLanguage(c.language);
        charts::ChartDescriptor.SeriesSelector = c.quantity;
        results::WettedAreaData(kAttitudeEveryPayload, 0);
        EXPECT_EQ(D.TitleLines[1], c.title);
        EXPECT_EQ(D.TitleLines[2], c.subtitle);
        EXPECT_EQ(D.YAxisTitles[1], c.yTitle);
        EXPECT_EQ(D.XAxisTitle, c.xTitle);
        EXPECT_EQ(A.CurveNames[1], c.language == 2 ? "500kG" : "500кГ");
    }
}

// The options promise more than the tables hold: the builder reads only
// what the tables have (they throw on an index outside them).
TEST_F(AttitudeChartsTest, BoundedByTheTables)
{
    solvers::CalcOptions.PayloadCount = 5;
    solvers::CalcOptions.SpeedCount = 100;
    solvers::LowSpeedCurves[0].Count = 11;   // arrays of two points
    ASSERT_NO_THROW(results::WettedAreaData(kAttitudeEveryPayload, 0));
    EXPECT_EQ(D.CurveCount, 2);
    EXPECT_EQ(D.SeriesPointCount, 5);
    solvers::ResetResultTables();
    ASSERT_NO_THROW(results::WettedAreaData(kAttitudeEveryPayload, 0));
    EXPECT_EQ(D.CurveCount, 0);
    ASSERT_NO_THROW(results::DraftData(kAttitudeEveryPayload, 0));
    EXPECT_EQ(D.CurveCount, 0);
    EXPECT_FALSE(results::PlaceDraftHull(1, 1));
}

TEST_F(AttitudeChartsTest, PayloadSeriesModeGetsZeroTestArrays)
{
    core::PayloadSeriesMode = true;
    results::WettedAreaData(kAttitudeEveryPayload, 0);
    EXPECT_EQ(A.TestX.Extent(1), 5);
    EXPECT_EQ(A.TestY.Extent(2), 2);
    EXPECT_EQ(A.TestY(5, 2), 0.0f);
    EXPECT_EQ(D.TestCount, 0);
}

// Whether the chart window holds a drawing: some sampled pixel differs from
// the top-left one (a cleared window is one colour).
bool WindowDrawn()
{
    platform::SetViewport(0, 0, 799, 599);
    const platform::Rgb corner = platform::GetPixel(0, 0);
    for (int y = 0; y < 600; y += 3)
        for (int x = 0; x < 800; x += 3)
            if (platform::GetPixel(x, y) != corner)
                return true;
    return false;
}

TEST_F(AttitudeChartsTest, DialogControlsRebuildAndRedraw)
{
    struct Case {
        int language;
        int dialog;
        const char* first;
        const char* all;
    };
    for (const Case& c : {Case{2, results::kAttitudeChartDialogEn, "500kG", "All"},
                          Case{1, results::kAttitudeChartDialogRu, "500кГ", "Все"}}) {
        SCOPED_TRACE(c.language);
        core::SetLanguage(c.language);
        core::ShowMarkers = true;
        auto clear = [](platform::Dialog&) { platform::ClearWindow(); };
        auto drawn = [](platform::Dialog&) { EXPECT_TRUE(WindowDrawn()); };
        platform::DialogScript s;
        s.Step([&](platform::Dialog& d) {
             EXPECT_EQ(d.Int(1139, platform::DlgNumItems), 3);
             EXPECT_EQ(d.Text(1139, 1), c.first);
             EXPECT_EQ(d.Text(1139, 3), c.all);
             EXPECT_EQ(d.Int(1139), 3);
             EXPECT_EQ(d.Int(1451), 1);
             EXPECT_EQ(d.Int(1093), 0);
             EXPECT_FALSE(core::ShowMarkers);
             EXPECT_EQ(charts::ChartKind, 3);
             EXPECT_EQ(D.CurveCount, 2);
             EXPECT_TRUE(WindowDrawn());
         })
            .Step(clear)
            .Select(1139, 2)   // trim of payload 2
            .Step(drawn)
            .Step([](platform::Dialog&) {
                EXPECT_EQ(D.CurveCount, 1);
                EXPECT_EQ(D.CurveSelector, 2);
                EXPECT_EQ(D.SeriesPointCount, 4);
            })
            .Step(clear)
            .Click(1453)   // wetted area of payload 2
            .Step(drawn)
            .Step([](platform::Dialog&) {
                EXPECT_EQ(D.SeriesSelector, 3);
                EXPECT_EQ(D.CurveSelector, 2);
                EXPECT_TRUE(D.TitleLines[2].empty());
            })
            .Step(clear)
            .Select(1139, 3)   // All
            .Step(drawn)
            .Step([](platform::Dialog&) {
                EXPECT_EQ(D.CurveCount, 2);
                EXPECT_EQ(D.CurveSelector, 0);
                EXPECT_EQ(D.SeriesSelector, 3);
            })
            .Step(clear)
            .Click(1452)
            .Step(drawn)
            .Step([](platform::Dialog&) { EXPECT_EQ(D.SeriesSelector, 2); })
            .Step(clear)
            .Click(1093)
            .Step(drawn)
            .Step([](platform::Dialog&) { EXPECT_TRUE(core::ShowMarkers); })
            .Click(2);
        auto run = platform::PushDialogScript(c.dialog, s);
        results::ShowTrim(false);
        ASSERT_TRUE(run->ran);
        EXPECT_TRUE(run->errors.empty());
        EXPECT_EQ(charts::ChartKind, 3);
        // The arrays are released when the dialog closes; the markers stay.
        EXPECT_FALSE(A.SeriesX.Allocated());
        EXPECT_FALSE(A.SeriesY.Allocated());
        EXPECT_TRUE(A.CurveNames.empty());
        EXPECT_TRUE(core::ShowMarkers);
    }
}

// ---- Flow Model on the demo runabout ---------------------------------------

class FlowModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::CloseFrame();
        runfixture::SetUpDemoProject({1, 2});
        chartstest::OpenChartWindow("view");
        core::SetLanguage(2);
        core::SpeedUnits = 1;
        solvers::PropIndex = 1;
    }
    void TearDown() override
    {
        platform::ClearDialogScripts();
        platform::CloseFrame();
        runfixture::ResetAll();
        charts::ResetChartsState();
    }
    static void RunDrag()
    {
        solvers::RunControl run;
        ASSERT_TRUE(solvers::DragRunCore(solvers::ProgramContext(), run));
        core::DragDone = true;
    }
    testsupport::StatusRecorder status;
};

// Pixels of pane 3 that differ from the page background.
int PlotPanePixelsDrawn()
{
    const auto& p = charts::ChartPane[3];
    const auto background = static_cast<platform::Rgb>(charts::ElementColour(1));
    int n = 0;
    for (int y = p.PixelTop; y <= p.PixelBottom; ++y)
        for (int x = p.PixelLeft; x <= p.PixelRight; ++x)
            n += platform::CanvasPixel(core::MainUnit, x, y) != background;
    return n;
}

std::vector<platform::Rgb> Canvas()
{
    std::vector<platform::Rgb> pixels;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            pixels.push_back(platform::CanvasPixel(core::MainUnit, x, y));
    return pixels;
}

TEST_F(FlowModelTest, DraftDataListsTheGridSpeeds)
{
    RunDrag();
    records::CurrentHull.Edited = true;
    results::DraftData(kAttitudeEveryPayload, 0);
    ASSERT_EQ(D.CurveCount, 3);
    ASSERT_EQ(D.SeriesPointCount, 30);
    for (int j = 1; j <= 3; ++j)
        EXPECT_NEAR(A.SeriesX(30, j), solvers::ResistanceTable(30, j, 1).Speed * 3.6, 1e-3);
    EXPECT_EQ(A.CurveNames[1], "100kG");
    EXPECT_EQ(D.TitleLines[1], "DRAFT");
    EXPECT_EQ(D.HeaderLines[1], platform::TrimRight(records::CurrentHull.Name.Utf8()) + "*");
    EXPECT_EQ(D.HeaderLines[2], platform::TrimRight(records::CurrentMotor.Name.Utf8()));
    EXPECT_EQ(D.LastKey, 'N');
    EXPECT_EQ(D.TestCount, 0);
    core::SetLanguage(1);
    results::DraftData(kAttitudeEveryPayload, 0);
    EXPECT_EQ(D.TitleLines[1], "ПОСАДКА КОРПУСА");
    EXPECT_EQ(A.CurveNames[3], "500кГ");
}

// The command places the hull itself only with the RUZ model (and stores
// that buoyancy); the dialog stores the centre of buoyancy of its placements
// only with the buoyancy option on, and keeps the force the run stored (the
// lift's hydrostatic share, not the panels' sum).  The pressure-map box
// follows the placement made before the dialog.
TEST_F(FlowModelTest, PlacementsAndStoredBuoyancy)
{
    RunDrag();
    struct Case {
        std::uint8_t model;
        bool buoyancyOn;
        bool commandPlaces;
        bool dialogStores;
    };
    const Case cases[] = {
        {solvers::DragModelSavitsky, false, false, false},
        {solvers::DragModelSavitsky, true, false, true},
        {solvers::DragModelRuz, false, true, false},
    };
    constexpr float kSentinel = -77.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.model) << c.buoyancyOn);
        solvers::CalcOptions.DragModel = c.model;
        solvers::CalcOptions.BuoyancyOn = c.buoyancyOn;
        solvers::ImmersedPanelCount = 0;   // no placement before the command
        solvers::ResistanceTable(1, 1, 1).BuoyancyForce = kSentinel;
        solvers::ResistanceTable(4, 2, 1).BuoyancyForce = kSentinel;
        solvers::ResistanceTable(1, 1, 1).BuoyancyPoint.x = kSentinel;
        solvers::ResistanceTable(4, 2, 1).BuoyancyPoint.x = kSentinel;
        platform::DialogScript s;
        s.Step([&](platform::Dialog& d) {
             EXPECT_EQ(d.Enabled(1093), c.commandPlaces);
             EXPECT_EQ(solvers::ResistanceTable(1, 1, 1).BuoyancyForce != kSentinel, c.commandPlaces);
             EXPECT_EQ(solvers::ResistanceTable(1, 1, 1).BuoyancyPoint.x != kSentinel, c.dialogStores);
         })
            .Select(1332, 4)
            .Select(1139, 2)
            .Step([&](platform::Dialog&) {
                EXPECT_EQ(solvers::SolverState.PayloadIndex, 2);
                EXPECT_EQ(solvers::SolverState.SpeedIndex, 4);
                EXPECT_NEAR(solvers::SolverState.Trim, solvers::ResistanceTable(4, 2, 1).Trim, 1e-6);
                EXPECT_EQ(solvers::ResistanceTable(4, 2, 1).BuoyancyForce, kSentinel);
                EXPECT_EQ(solvers::ResistanceTable(4, 2, 1).BuoyancyPoint.x != kSentinel, c.dialogStores);
            })
            .Click(2);
        auto run = platform::PushDialogScript(results::kDraftViewDialogEn, s);
        results::ShowFlowModel(false);
        ASSERT_TRUE(run->ran);
        EXPECT_TRUE(run->errors.empty());
        EXPECT_EQ(charts::ChartKind, 1);
        EXPECT_FALSE(A.SeriesX.Allocated());
        // The last choice stays for the text box and later views.
        EXPECT_EQ(solvers::SolverState.PayloadIndex, 2);
    }
}

// The dialog's lists, then the picture: the hull in the plot pane, and the
// pressure map colours cells of it.
TEST_F(FlowModelTest, DraftViewPictureAndPressureMap)
{
    RunDrag();
    charts::ShowPressureMap = false;
    std::vector<platform::Rgb> before;
    platform::DialogScript s;
    s.Step([](platform::Dialog& d) {
         EXPECT_EQ(d.Int(1139, platform::DlgNumItems), 3);
         EXPECT_EQ(d.Text(1139, 2), "300kG");
         EXPECT_EQ(d.Int(1332, platform::DlgNumItems), 30);
         const float v1 = solvers::ResistanceTable(1, 1, 1).Speed * 3.6f;
         // One decimal, no blanks: "35.2".
         const std::string first = d.Text(1332, 1);
         EXPECT_EQ(first.find(' '), std::string::npos);
         ASSERT_GE(first.size(), 3u);
         EXPECT_EQ(first[first.size() - 2], '.');
         EXPECT_NEAR(platform::ReadDecimal(first).value_or(NAN), v1, 0.051);
         EXPECT_EQ(d.Text(1364), "KmPH");
         EXPECT_EQ(charts::ViewState.ViewCode, 22);
         EXPECT_GT(PlotPanePixelsDrawn(), 2000);
     })
        .Select(1332, 20)
        .Step([&](platform::Dialog&) {
            // From below, where the bottom faces the viewer.
            charts::ViewState.ViewCode = 32;
            charts::ViewRefresh = true;
            charts::DrawBoatView();
            before = Canvas();
        })
        .Click(1093)
        .Step([&](platform::Dialog&) {
            EXPECT_TRUE(charts::ShowPressureMap);
            ASSERT_GT(charts::PressureCellCount, 10);
            const std::vector<platform::Rgb> after = Canvas();
            const auto& pane = charts::ChartPane[3];
            const auto background = static_cast<platform::Rgb>(charts::ElementColour(1));
            int onHull = 0;
            for (int y = pane.PixelTop; y <= pane.PixelBottom; ++y)
                for (int x = pane.PixelLeft; x <= pane.PixelRight; ++x) {
                    const std::size_t i = static_cast<std::size_t>(y) * 800 + static_cast<std::size_t>(x);
                    if (after[i] == before[i] || before[i] == background)
                        continue;
                    for (int band = 1; band <= 10; ++band)
                        onHull += after[i] == static_cast<platform::Rgb>(charts::PressureColours[band]);
                }
            EXPECT_GT(onHull, 200);
        })
        .Click(2);
    auto run = platform::PushDialogScript(results::kDraftViewDialogEn, s);
    results::ShowFlowModel(false);
    ASSERT_TRUE(run->ran);
    EXPECT_TRUE(run->errors.empty());
}

// After Calc > Drag alone no prop has been chosen for a chart (the prop
// index is still 0): the draft view, whose values are of the first prop's
// records, still carries its text box, at its first drawing and after the
// "Text box" dialog.
TEST_F(FlowModelTest, DraftViewCarriesItsTextBoxAfterDragAlone)
{
    RunDrag();
    solvers::PropIndex = 0;
    const auto boxPixels = [] {
        const auto text = static_cast<platform::Rgb>(charts::ElementColour(2));
        const int left = charts::TextBoxSettings.TextBoxX, top = charts::TextBoxSettings.TextBoxY;
        int n = 0;
        for (int y = top; y <= top + 599 / 2; ++y)
            for (int x = left; x <= left + 799 / 4; ++x)
                n += platform::CanvasPixel(core::MainUnit, x, y) == text;
        return n;
    };
    // The "Text box" dialog: once to hide the box, once to show it again.
    platform::DialogScript hide;
    hide.Check(1093, false).Click(1);
    platform::DialogScript show;
    show.Check(1093, true).Click(1);
    auto hideRun = platform::PushDialogScript(262, hide);   // "Text box", English
    auto showRun = platform::PushDialogScript(262, show);
    int withBox = 0, withoutBox = 0;
    platform::DialogScript s;
    s.Step([&](platform::Dialog&) {
         EXPECT_EQ(charts::TextBoxLineCount, 13);
         EXPECT_EQ(platform::TrimRight(charts::TextBoxLines[2][5]), "Payload 100. kG");
     })
        .Select(1139, 2)
        .Step([&](platform::Dialog&) {
            EXPECT_EQ(platform::TrimRight(charts::TextBoxLines[2][5]), "Payload 300. kG");
            withBox = boxPixels();
        })
        .Click(1528)
        .Step([&](platform::Dialog&) {
            withoutBox = boxPixels();
            EXPECT_GT(withBox, withoutBox + 100);
        })
        .Click(1528)
        .Step([&](platform::Dialog&) { EXPECT_EQ(boxPixels(), withBox); })
        .Click(2);
    auto run = platform::PushDialogScript(results::kDraftViewDialogEn, s);
    results::ShowFlowModel(false);
    ASSERT_TRUE(run->ran);
    EXPECT_TRUE(run->errors.empty());
    EXPECT_TRUE(hideRun->ran);
    EXPECT_TRUE(showRun->ran);
}

// Without drag results: the scheme with the View dialog, no furniture;
// Escape in the View dialog ends it as "Done" does, whatever OkFlag was.
TEST_F(FlowModelTest, SchemeEndsOnEscapeAsOnDone)
{
    core::DragDone = false;
    struct Case {
        bool escape;
    };
    for (const Case& c : {Case{true}, Case{false}}) {
        SCOPED_TRACE(c.escape);
        core::OkFlag = false;
        platform::DialogScript first;
        first.Step([](platform::Dialog&) {
            EXPECT_TRUE(charts::ChartDescriptor.NoFurniture);
            EXPECT_EQ(charts::ViewObject, 1);
            EXPECT_GT(PlotPanePixelsDrawn(), 2000);
            // Nothing drawn outside the plot pane: no title, header or caption.
            const auto background = static_cast<platform::Rgb>(charts::ElementColour(1));
            const auto& title = charts::ChartPane[1];
            for (int y = title.PixelTop; y <= title.PixelBottom; y += 2)
                for (int x = title.PixelLeft; x <= title.PixelRight; x += 2)
                    ASSERT_EQ(platform::CanvasPixel(core::MainUnit, x, y), background);
        });
        if (c.escape)
            first.Close();
        else
            first.Click(1);
        // A second opening would take this script.
        platform::DialogScript second;
        second.Click(1);
        auto run1 = platform::PushDialogScript(202, first);
        auto run2 = platform::PushDialogScript(202, second);
        results::ShowFlowModel(false);
        EXPECT_TRUE(run1->ran);
        EXPECT_FALSE(run2->ran);
        EXPECT_EQ(charts::ChartKind, 1);
        platform::ClearDialogScripts();
    }
}

}  // namespace
