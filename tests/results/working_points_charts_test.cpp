// Results > Working Points on the demo runabout after its Working Points run
// (three props, three payloads): the refresh of each function, the
// acceleration views, the sea-trial tests on the map, the payload and prop
// lists, all through the scripted backend; and the reload of the project's
// test from a small tests database.
#include "results/working_points_charts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "charts/chart_window.h"
#include "charts/state.h"
#include "core/slots.h"
#include "core/state.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "plotters/state.h"
#include "records/record_io.h"
#include "records/state.h"
#include "records/testdb_base.h"
#include "results/state.h"
#include "solvers/run_fixture.h"
#include "support/sample_records.h"

namespace {

// Control numbers of the dialog, shared by the scripted tests and the real-window test. The first
// four are the functions, whose clicks set ChartKind to 5, 6, 4 and, for acceleration, 7, 8, 9 or
// 15.
constexpr int kThrust = 10;
constexpr int kPower = 11;
constexpr int kMap = 12;
constexpr int kAcceleration = 13;
constexpr int kSpeed = 1456;
constexpr int kRpm = 1457;
constexpr int kRpmLimits = 1170;
constexpr int kTests = 1522;
constexpr int kPoints = 1093;
constexpr int kSmooth = 1076;
constexpr int kPayloads = 1139;
constexpr int kProps = 1142;
constexpr int kLabels = 1533;
constexpr int kTextBox = 1528;

// Sampled pixels of the main window: equal pictures give equal samples.
std::vector<platform::Rgb> Picture()
{
    // Every second pixel of an 800 x 600 area, row by row: 300 rows of 400 samples. The fixed
    // order lets two pictures be compared as plain vectors. A change confined to odd rows or
    // columns goes unnoticed.
    std::vector<platform::Rgb> pixels;
    for (int y = 0; y < 600; y += 2)
        for (int x = 0; x < 800; x += 2)
            pixels.push_back(platform::CanvasPixel(core::MainUnit, x, y));
    return pixels;
}

// One colour throughout counts as blank, whichever colour it is, so the test does not depend on
// the background. An empty vector also gives true, since the loop then has no element to compare.
bool Blank(const std::vector<platform::Rgb>& picture)
{
    for (const platform::Rgb& p : picture)
        if (p != picture.front())
            return false;
    return true;
}

// Each test gets a freshly solved project and an open chart window, then drives the command
// through Run. The dialog's results are read from the globals of solvers, charts, plotters and
// core, so a test that needs a particular starting value sets it before Run.
class WorkingPointsChartsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::CloseFrame();
        runfixture::SetUpDemoProject({1, 2, 3}, runfixture::RunSize{3, 20, 10});
        chartstest::OpenChartWindow();
        platform::SetFocusWindow(core::MainUnit);
        // The solver runs come before any dialog, because the charts draw their results. A failed
        // assertion in SetUp makes GoogleTest skip the test body, so no test goes on without
        // finished working points.
        solvers::Resistance(false);
        solvers::WorkingPoint(false);
        ASSERT_TRUE(core::WorkingPointsDone);
        core::RunFlag = false;
        core::SetLanguage(2);
        // Counts the calls of the selection summary. The lambda holds this fixture's address, so
        // it must not outlive the fixture; TearDown replaces the whole slot table for that reason.
        core::Slots.ShowSelection = [this] { ++summaries; };
        // The acceleration chart of payload 1 and prop 1 needs its working point.
        ASSERT_FALSE(solvers::WorkingPointRecord(1, 1).NoWorkingPoint);
    }
    void TearDown() override
    {
        core::Slots = core::CoreSlots{};
        platform::ClearDialogScripts();
        platform::CloseFrame();
    }
    // Runs the command with the script; the script must play whole.
    void Run(const platform::DialogScript& s, int dialog = results::kWorkingPointsDialogEn)
    {
        // The script is queued before the command starts, since the command takes it up when its
        // dialog opens. The returned record is read after the command has come back.
        auto run = platform::PushDialogScript(dialog, s);
        results::ShowWorkingPoints(false);
        // A fatal assertion here leaves Run alone, not the test that called it: expectations after
        // the call are still evaluated. Script errors are then reported one by one as non-fatal
        // failures.
        ASSERT_TRUE(run->ran);
        for (const std::string& e : run->errors)
            ADD_FAILURE() << e;
    }
    // A loaded sample of eight tests on the project's hull and motor: those
    // that may appear on the map are 1 and 8 (prop 2) and 7 (prop 1).  A
    // ninth entry past the sample's count would qualify too.
    static void LoadSample()
    {
        // Arguments in order: test key, prop key, speed, rpm, the good mark, hull key, motor key.
        // The rows below differ from the first one mostly in a single value, which is what keeps
        // them off the map.
        auto test = [](int key, int propKey, float kmh, float rpm, bool good, int hull, int motor) {
            records::TestRecord t = testsupport::MakeTest(key, propKey, hull, motor);
            t.KMH = kmh;
            t.RPM = rpm;
            t.Good = good;
            return t;
        };
        // Positions count from 1. Entry 2 fails by zero speed, 3 by zero rpm, 4 by not being good,
        // 5 by another hull, 6 by another motor. Entries 1, 7 and 8 pass, and 7 belongs to prop 1.
        records::TestSample = {
            test(11, 2, 40, 5000, true, 1, 1),   test(12, 2, 0, 5000, true, 1, 1),
            test(13, 2, 40, 0, true, 1, 1),      test(14, 2, 40, 5000, false, 1, 1),
            test(15, 2, 40, 5000, true, 2, 1),   test(16, 2, 40, 5000, true, 1, 2),
            test(17, 1, 40, 5000, true, 1, 1),   test(18, 2, 42, 5200, true, 1, 1),
            test(19, 2, 44, 5300, true, 1, 1),
        };
        // One less than the entries stored. A loop over the vector's size instead of this count
        // would add 9 to prop 2's list and break the {1, 8} expectation.
        records::TestSampleCount = 8;
    }
    int summaries = 0;
};

// What the refresh leaves for one function: enabled controls, the checks it
// sets and the switches behind them.
struct RefreshRow {
    // Used as the trace label, so a failed expectation names the function it belongs to.
    const char* name;
    // Whether each control is enabled; argument stands for both the Speed and the RPM choice,
    // which are greyed together.
    bool tests, payloads, rpmLimits, labels, points, argument;
    // Each of these is compared twice, with the global switch and with the check box, so the two
    // cannot drift apart unnoticed.
    bool markers, rpmLimitsOn;
    bool rpmChecked;
    int kind;
};

// Compares the dialog and the globals with one row. What is the same for all functions is written
// here rather than in the row: smoothing is enabled but off, and the Tests box is unchecked.
void ExpectRow(const platform::Dialog& d, const RefreshRow& r)
{
    SCOPED_TRACE(r.name);
    EXPECT_EQ(d.Enabled(kTests), r.tests);
    EXPECT_EQ(d.Enabled(kPayloads), r.payloads);
    EXPECT_EQ(d.Enabled(kRpmLimits), r.rpmLimits);
    EXPECT_EQ(d.Enabled(kLabels), r.labels);
    EXPECT_EQ(d.Enabled(kPoints), r.points);
    EXPECT_TRUE(d.Enabled(kSmooth));
    EXPECT_EQ(d.Enabled(kSpeed), r.argument);
    EXPECT_EQ(d.Enabled(kRpm), r.argument);
    EXPECT_EQ(d.Logical(kRpm), r.rpmChecked);
    EXPECT_EQ(core::ShowMarkers.load(), r.markers);
    EXPECT_FALSE(core::SmoothCurves.load());
    EXPECT_EQ(plotters::ShowRpmLimits, r.rpmLimitsOn);
    EXPECT_EQ(d.Logical(kPoints), r.markers);
    EXPECT_FALSE(d.Logical(kSmooth));
    EXPECT_EQ(d.Logical(kRpmLimits), r.rpmLimitsOn);
    EXPECT_FALSE(d.Logical(kTests));
    EXPECT_EQ(charts::ChartKind, r.kind);
}

TEST_F(WorkingPointsChartsTest, RefreshOfEachFunction)
{
    LoadSample();
    //                   name           tests  pay    limits labels points arg    marks  limOn  rpm    kind
    const RefreshRow map{"Map", true, false, true, true, true, false, true, true, true, 4};
    // The Thrust function has two rows because its refresh depends on the chosen argument: RPM
    // limits go on against rpm and off against speed. The power and acceleration rows expect RPM
    // checked again, although the script reaches them with Speed chosen.
    const RefreshRow thrustRpm{"Thrust/RPM", false, true, true, false, false, true, false, true, true, 5};
    const RefreshRow thrustSpeed{"Thrust/Speed", false, true, true, false, false, true, false, false, false, 5};
    const RefreshRow power{"Power", false, true, true, false, true, false, false, true, true, 6};
    const RefreshRow acceleration{"Acceleration", false, true, false, false, true, false, false, false, true, 7};

    platform::DialogScript s;
    s.Step([&](platform::Dialog& d) { ExpectRow(d, map); })
        .Click(kThrust)
        .Step([&](platform::Dialog& d) { ExpectRow(d, thrustRpm); })
        // The argument redraws and leaves "RPM limits" as it was.
        .Click(kSpeed)
        .Step([](platform::Dialog& d) {
            // Only the argument has changed here. The limits go off at the next click on Thrust,
            // which runs the function's refresh again and gives the thrustSpeed row.
            EXPECT_TRUE(d.Logical(kRpmLimits));
            EXPECT_TRUE(charts::ChartDescriptor.ArgumentIsSpeed);
        })
        .Click(kThrust)
        .Step([&](platform::Dialog& d) { ExpectRow(d, thrustSpeed); })
        .Click(kPower)
        .Step([&](platform::Dialog& d) { ExpectRow(d, power); })
        .Click(kAcceleration)
        .Step([&](platform::Dialog& d) { ExpectRow(d, acceleration); })
        .Click(kMap)
        .Step([&](platform::Dialog& d) { ExpectRow(d, map); })
        .Click(2);
    Run(s);
    // The summary is called once for the whole dialog, however many functions were clicked in it.
    EXPECT_EQ(summaries, 1);
}

TEST_F(WorkingPointsChartsTest, OpensOnTheMapOfEveryPropInBothLanguages)
{
    struct Case {
        int language, dialog;
        const char* all;
        const char* label2;
        const char* label7;
    };
    for (const Case& c : {Case{2, results::kWorkingPointsDialogEn, "All", "Prop efficiency", "Porpoising"},
                          Case{1, results::kWorkingPointsDialogRu, "Все", "КПД винта", "Дельфинирует"}}) {
        SCOPED_TRACE(c.language);
        core::SetLanguage(c.language);
        // Leftovers of an earlier session: another label kind, two listed tests and no chart kind.
        // The first step proves that opening replaces all three, with 1, an empty list and 4.
        plotters::PointLabelKind = 5;
        plotters::ChartTestList = {1, 2};
        charts::ChartKind = 0;
        platform::DialogScript s;
        s.Step([&](platform::Dialog& d) {
             EXPECT_TRUE(d.Logical(kMap));
             EXPECT_EQ(charts::ChartKind, 4);
             // Index 0 stands for all props. The map's list puts "All" first, so its item 1 is
             // index 0 and item 3 is prop 2.
             EXPECT_EQ(solvers::PropIndex, 0);
             EXPECT_TRUE(plotters::ChartTestList.empty());
             EXPECT_FALSE(Blank(Picture()));
             ASSERT_EQ(d.Int(kProps, platform::DlgNumItems), 4);
             EXPECT_EQ(d.Text(kProps, 1), c.all);
             EXPECT_EQ(d.Text(kProps, 2), "Alu 3x13x13");
             EXPECT_EQ(d.Int(kProps), 1);
             EXPECT_TRUE(d.Enabled(kProps));
             // Payloads are ordered the other way round from the props: the three payloads come
             // first and "All" is last, so item k is payload k and item 4 stands for index 0.
             ASSERT_EQ(d.Int(kPayloads, platform::DlgNumItems), 4);
             EXPECT_EQ(d.Text(kPayloads, 1), "100");
             EXPECT_EQ(d.Text(kPayloads, 4), c.all);
             EXPECT_EQ(d.Int(kPayloads), 4);
             ASSERT_EQ(d.Int(kLabels, platform::DlgNumItems), 7);
             EXPECT_EQ(d.Text(kLabels, 2), c.label2);
             EXPECT_EQ(d.Text(kLabels, 7), c.label7);
             EXPECT_EQ(d.Int(kLabels), 1);
             EXPECT_EQ(plotters::PointLabelKind, 1);
         })
            .Select(kLabels, 3)
            .Step([](platform::Dialog&) { EXPECT_EQ(plotters::PointLabelKind, 3); })
            // The map of one prop: item k + 1 is prop k.
            .Select(kProps, 3)
            .Step([](platform::Dialog&) {
                EXPECT_EQ(solvers::PropIndex, 2);
                EXPECT_EQ(charts::ChartKind, 4);
            })
            .Click(2);
        Run(s, c.dialog);
    }
}

TEST_F(WorkingPointsChartsTest, AccelerationCyclesItsViewsAndContinuesAfterReopening)
{
    // Filled by the recording steps while Run plays the script, so the vector must live until Run
    // returns.
    std::vector<int> kinds;
    auto record = [&kinds](platform::Dialog&) { kinds.push_back(charts::ChartKind); };
    platform::DialogScript s;
    s.Click(kAcceleration)
        .Step([](platform::Dialog& d) {
            // "All" payloads has no run to show: payload 1 is taken.
            EXPECT_EQ(d.Int(kPayloads), 1);
            EXPECT_EQ(solvers::SolverState.PayloadIndex, 1);
            EXPECT_EQ(solvers::PropIndex, 1);
            // Without "All" the list is one shorter than on the map, and item k is now prop k
            // instead of prop k - 1.
            ASSERT_EQ(d.Int(kProps, platform::DlgNumItems), 3);
            EXPECT_EQ(d.Text(kProps, 1), "Alu 3x13x13");
        })
        .Step(record);
    // Four more clicks after the first make five recorded kinds: the four views in turn, then the
    // first again, which shows that the cycle wraps.
    for (int i = 0; i < 4; ++i)
        s.Click(kAcceleration).Step(record);
    s.Click(2);
    Run(s);
    EXPECT_EQ(kinds, (std::vector<int>{7, 8, 9, 15, 7}));
    // The view number stays in a global after the dialog closes. It is 1 after kind 7 was shown,
    // so the first click in the next dialog gives kind 8 rather than starting over.
    EXPECT_EQ(results::AccelerationView, 1);

    // Reopened: the next view; "All" payloads afterwards keeps the picture.
    std::vector<platform::Rgb> before;
    platform::DialogScript again;
    again.Click(kAcceleration)
        .Step([&before](platform::Dialog&) {
            EXPECT_EQ(charts::ChartKind, 8);
            before = Picture();
        })
        .Select(kPayloads, 4)
        .Step([&before](platform::Dialog&) {
            // The index does become 0, yet the view neither advances nor redraws differently.
            // Comparing with the picture taken one step earlier tells this apart from a fall back
            // to payload 1.
            EXPECT_EQ(solvers::SolverState.PayloadIndex, 0);
            EXPECT_EQ(charts::ChartKind, 8);
            EXPECT_EQ(Picture(), before);
        })
        .Click(2);
    Run(again);
}

// An acceleration run is drawn only for a payload and prop with a working
// point; the prop without one leaves the picture there was.
TEST_F(WorkingPointsChartsTest, AccelerationWithoutAWorkingPointDrawsNothing)
{
    // The first argument is the payload and the second the prop: payload 2 with prop 1 loses its
    // working point, while payload 1 keeps the one SetUp asserted.
    solvers::WorkingPointRecord(2, 1).NoWorkingPoint = true;
    platform::DialogScript s;
    s.Click(kAcceleration)
        .Step([](platform::Dialog&) {
            EXPECT_EQ(charts::ChartKind, 7);
            // The window is wiped by hand so that any drawing shows. Selecting payload 2 must
            // leave it blank, and going back to payload 1 must draw again, which proves the blank
            // result was not a dead window.
            platform::SetActiveWindow(core::MainUnit);
            platform::ClearWindow();
        })
        .Select(kPayloads, 2)
        .Step([](platform::Dialog&) { EXPECT_TRUE(Blank(Picture())); })
        .Select(kPayloads, 1)
        .Step([](platform::Dialog&) { EXPECT_FALSE(Blank(Picture())); })
        .Click(2);
    Run(s);
}

TEST_F(WorkingPointsChartsTest, TestsOnTheMapAreTheGoodMeasuredOnesOfTheProp)
{
    LoadSample();
    // The map of prop 2 without tests, kept as the reference for both directions: checking the box
    // must change the picture, and unchecking it must restore the same samples.
    std::vector<platform::Rgb> without;
    platform::DialogScript s;
    // "All" props: nothing is built and the box stays checked.
    s.Click(kTests)
        .Step([](platform::Dialog& d) {
            EXPECT_TRUE(d.Logical(kTests));
            EXPECT_TRUE(plotters::ChartTestList.empty());
        })
        // A prop change clears the box.
        .Select(kProps, 3)
        .Step([&without](platform::Dialog& d) {
            EXPECT_FALSE(d.Logical(kTests));
            without = Picture();
        })
        .Click(kTests)
        .Step([&without](platform::Dialog& d) {
            EXPECT_TRUE(d.Logical(kTests));
            // These are positions in the sample counted from 1, not test keys; the keys of the two
            // records are 11 and 18.
            EXPECT_EQ(plotters::ChartTestList, (std::vector<std::int32_t>{1, 8}));
            EXPECT_EQ(solvers::PropIndex, 2);
            EXPECT_NE(Picture(), without);
        })
        .Click(kTests)
        .Step([&without](platform::Dialog&) {
            EXPECT_TRUE(plotters::ChartTestList.empty());
            EXPECT_EQ(Picture(), without);
        })
        .Select(kProps, 2)
        .Click(kTests)
        .Step([](platform::Dialog&) { EXPECT_EQ(plotters::ChartTestList, (std::vector<std::int32_t>{7})); })
        // The Map function again releases the tests.
        .Click(kMap)
        .Step([](platform::Dialog& d) {
            EXPECT_FALSE(d.Logical(kTests));
            EXPECT_TRUE(plotters::ChartTestList.empty());
        })
        // A prop without a qualifying test: nothing, the box stays checked.
        .Select(kProps, 4)
        .Click(kTests)
        .Step([](platform::Dialog& d) {
            // Item 4 is prop 3, and no record in the sample has that prop's key. The list stays
            // empty while the check remains, the same outcome as with "All" props.
            EXPECT_TRUE(d.Logical(kTests));
            EXPECT_TRUE(plotters::ChartTestList.empty());
        })
        .Click(2);
    Run(s);
}

// A prop fixed for the project must survive the change between the two forms of the list: the full
// one on the map and the short one of the other functions.
TEST_F(WorkingPointsChartsTest, SelectedPropGreysTheListThroughout)
{
    records::SelectedProp = 2;
    platform::DialogScript s;
    s.Step([](platform::Dialog& d) {
         EXPECT_FALSE(d.Enabled(kProps));
         EXPECT_EQ(d.Int(kProps), 3);
         EXPECT_EQ(solvers::PropIndex, 2);
     })
        .Click(kThrust)
        .Step([](platform::Dialog& d) {
            EXPECT_FALSE(d.Enabled(kProps));
            // The list shrinks to the selected prop alone, so item 1 here means prop 2. Taking the
            // item number as the index would give prop 1, which the next expectations rule out.
            ASSERT_EQ(d.Int(kProps, platform::DlgNumItems), 1);
            EXPECT_EQ(d.Text(kProps, 1), "Alu 3x13x15");
            EXPECT_EQ(solvers::PropIndex, 2);
            EXPECT_EQ(charts::ChartKind, 5);
        })
        .Click(kMap)
        .Step([](platform::Dialog& d) {
            EXPECT_FALSE(d.Enabled(kProps));
            EXPECT_EQ(d.Int(kProps), 3);
            EXPECT_EQ(solvers::PropIndex, 2);
        })
        .Click(2);
    Run(s);
}

// With one payload the list still has two items, the payload and "All", and opens greyed on the
// payload. Once Thrust has enabled it, "All" is item 2.
TEST_F(WorkingPointsChartsTest, SinglePayloadGreyedUntilThrust)
{
    solvers::CalcOptions.PayloadCount = 1;
    platform::DialogScript s;
    s.Step([](platform::Dialog& d) {
         ASSERT_EQ(d.Int(kPayloads, platform::DlgNumItems), 2);
         EXPECT_EQ(d.Int(kPayloads), 1);
         EXPECT_FALSE(d.Enabled(kPayloads));
     })
        .Click(kThrust)
        .Step([](platform::Dialog& d) { EXPECT_TRUE(d.Enabled(kPayloads)); })
        .Select(kPayloads, 2)
        .Step([](platform::Dialog& d) {
            EXPECT_EQ(d.Int(kPayloads), 2);
            EXPECT_EQ(charts::ChartKind, 5);
        })
        .Select(kPayloads, 1)
        .Click(kMap)
        .Step([](platform::Dialog& d) {
            // The map puts the list on "All" even though item 1 was chosen just before. This
            // differs from the opening state, where item 1 was selected.
            EXPECT_EQ(d.Int(kPayloads), 2);
            EXPECT_EQ(solvers::SolverState.PayloadIndex, 0);
        })
        .Click(2);
    Run(s);
}

// In a payload-series project the chosen payload names its sample test.
TEST_F(WorkingPointsChartsTest, PayloadSeriesNamesTheTestOfThePayload)
{
    // The index of 3 is a leftover that opening must clear: with "All" payloads no single test is
    // meant, so it becomes 0. Choosing payload 2 then sets both the test index and the curve
    // selector to 2.
    core::SeriesSampleLoaded = true;
    core::SelectedTestIndex = 3;
    platform::DialogScript s;
    s.Step([](platform::Dialog&) { EXPECT_EQ(core::SelectedTestIndex, 0); })
        .Click(kPower)
        .Select(kPayloads, 2)
        .Step([](platform::Dialog&) {
            EXPECT_EQ(core::SelectedTestIndex, 2);
            EXPECT_EQ(charts::ChartDescriptor.CurveSelector, 2);
            EXPECT_EQ(charts::ChartKind, 6);
        })
        .Click(2);
    Run(s);
}

TEST_F(WorkingPointsChartsTest, TextBoxRedrawsTheMapRightAfterOpening)
{
    // No function is clicked before the text box, so the redraw depends on the chart kind set at
    // opening. Clearing the window first makes the redraw visible.
    platform::DialogScript s;
    s.Step([](platform::Dialog&) {
         platform::SetActiveWindow(core::MainUnit);
         platform::ClearWindow();
         EXPECT_TRUE(Blank(Picture()));
     })
        .Click(kTextBox)
        .Step([](platform::Dialog&) {
            EXPECT_EQ(charts::ChartKind, 4);
            EXPECT_FALSE(Blank(Picture()));
        })
        .Click(2);
    Run(s);
}

// The options promise more payloads and props than the run's tables hold,
// and the selected prop is not in the project: the lists hold what the
// tables have and no control reads past them.
TEST_F(WorkingPointsChartsTest, BoundedByTheTables)
{
    // The run holds three payloads and three props, so each list stops at 3 + 1 for "All" = 4
    // items. Selected prop 5 lies past the tables and is treated as no selection, which leaves the
    // prop list enabled.
    solvers::CalcOptions.PayloadCount = 7;
    records::PropCount = 6;
    records::SelectedProp = 5;
    platform::DialogScript s;
    s.Step([](platform::Dialog& d) {
         EXPECT_EQ(d.Int(kPayloads, platform::DlgNumItems), 4);
         EXPECT_EQ(d.Int(kProps, platform::DlgNumItems), 4);
         EXPECT_TRUE(d.Enabled(kProps));
     })
        .Select(kProps, 4)
        .Click(kThrust)
        .Select(kProps, 3)
        .Select(kPayloads, 3)
        .Click(kPower)
        .Click(kAcceleration)
        .Click(kAcceleration)
        .Select(kPayloads, 4)
        .Click(kMap)
        .Select(kLabels, 7)
        .Click(2);
    // The clicks go through each function and the last items of the lists. The assertion turns an
    // exception from an index past the tables into a failure of this test.
    ASSERT_NO_THROW(Run(s));
}

// The real window in both languages: every control is there, a click
// redraws, Done closes.
TEST_F(WorkingPointsChartsTest, RealWindowClickAndDone)
{
    for (int language : {2, 1}) {
        SCOPED_TRACE(language);
        core::SetLanguage(language);
        bool shown = false;
        // Runs once the real window is up and captures the loop's locals by reference. It is
        // therefore removed after the command returns, before those locals go out of scope.
        platform::SetDialogShownHook([&](platform::Dialog& d) {
            shown = true;
            platform::ControlLayout layout;
            for (int id : {kThrust, kPower, kMap, kAcceleration, kSpeed, kRpm, kRpmLimits, kTests, kPoints, kSmooth,
                           1264, kTextBox, 1104, 1121, 2}) {
                ASSERT_TRUE(platform::InspectControl(d, id, layout)) << id;
                EXPECT_GT(layout.width, 0) << id;
            }
            EXPECT_TRUE(platform::SimulateClick(d, kPower));
            EXPECT_EQ(charts::ChartKind, 6);
            EXPECT_TRUE(platform::SimulateClick(d, 2));
            // If the click on Done did not close the window, this ends the dialog anyway, so the
            // test fails instead of waiting for a user.
            if (d.IsRunning())
                d.Exit(-99);
        });
        results::ShowWorkingPoints(false);
        platform::SetDialogShownHook(nullptr);
        EXPECT_TRUE(shown);
    }
}

// The test the project was made from, reloaded from a tests database whose
// records include a deleted one with the same key.
class ProjectTestReloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process number in the name keeps test processes running at the same time out of each
        // other's database.
        folder = std::filesystem::temp_directory_path() / ("boat_wpcharts_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        // Order matters: the deleted record with key 7 comes before the live one, and their speeds
        // of 11 and 33 tell which was taken. Key 8 exists only as a deleted record.
        records::TestRecord live5 = testsupport::MakeTest(5, 1);
        records::TestRecord deleted7 = testsupport::MakeTest(7, 1);
        deleted7.Del = true;
        deleted7.KMH = 11;
        records::TestRecord live7 = testsupport::MakeTest(7, 1);
        live7.KMH = 33;
        records::TestRecord deleted8 = testsupport::MakeTest(8, 1);
        deleted8.Del = true;
        const std::string path = (folder / "test.dat").string();
        std::ofstream out(path, std::ios::binary);
        for (const records::TestRecord& t : {live5, deleted7, live7, deleted8}) {
            // Records are packed and written back to back in binary mode, so no byte is changed on
            // the way and the file is four records long.
            const auto bytes = records::PackTest(t);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        // Closing flushes the stream; the database is connected only after all the bytes are in
        // the file.
        out.close();
        records::TestDbPath = path;
        ASSERT_TRUE(records::ConnectTestFile());
        // Must equal the number of records written above.
        records::TestRecordCount = 4;
        // A marker prop: the reload is expected to leave this buffer alone, and key 42 is checked
        // after each case.
        records::PropBuffer = testsupport::MakeProp(42, "Project prop");
    }
    void TearDown() override
    {
        // The file is closed before its folder is removed.
        records::CloseTestFile();
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path folder;
};

TEST_F(ProjectTestReloadTest, FirstLiveRecordWithTheKeyElseACleanBuffer)
{
    struct Case {
        std::int32_t key;
        std::int32_t loaded;
        float kmh;
    };
    // Key 7 must skip the deleted record and give 33. Key 5 is a plain hit with the speed MakeTest
    // gave it. Key 8 has only a deleted record and key 9 none, so both must give a cleared buffer.
    for (const Case& c : {Case{7, 7, 33}, Case{5, 5, 40}, Case{8, 0, 0}, Case{9, 0, 0}}) {
        SCOPED_TRACE(c.key);
        // The buffer is dirtied before each case with key 3 and speed 99. Zeros afterwards
        // therefore come from the reload, not from an earlier case.
        records::TestBuffer = testsupport::MakeTest(3, 1);
        records::TestBuffer.KMH = 99;
        core::SelectedTestKey = c.key;
        core::OkFlag = true;
        results::ReloadProjectTest();
        EXPECT_EQ(records::TestBuffer.I, c.loaded);
        EXPECT_EQ(records::TestBuffer.KMH, c.kmh);
        EXPECT_EQ(records::PropBuffer.Key, 42);
        // A key that is not found must not lower the flag, so the check holds for hits and misses
        // alike.
        EXPECT_TRUE(core::OkFlag);
    }
    // No database open: no test to take.
    records::CloseTestFile();
    // Key 5 was found while the database was open, so the empty buffer here is due to the closed
    // file and not to a missing key.
    core::SelectedTestKey = 5;
    records::TestBuffer = testsupport::MakeTest(3, 1);
    results::ReloadProjectTest();
    EXPECT_EQ(records::TestBuffer.I, 0);
}

}  // namespace
