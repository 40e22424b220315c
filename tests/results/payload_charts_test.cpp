// Results > Payload Chart and Results > Slip: the builders as numbers on a
// three-payload, two-prop run with one payload lacking its working point, a
// payload series' test points and tags, the bounds of every index, the
// single-payload warning, and the option dialogs through the scripted
// backend.
#include "results/payload_charts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "charts/chart_window.h"
#include "charts/state.h"
#include "core/state.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "solvers/environment.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"
#include "support/message_boxes.h"
#include "support/sample_records.h"
#include "support/status_lines.h"

namespace {

// The chart builders and dialog commands take no data arguments: they read global run, prop, test
// and language state, and leave their results in these two global records. A test therefore sets
// the state first, calls the builder or plays a dialog script, and only then reads D and A. Both
// are references, so they show the latest build, and a second build in the same test replaces what
// the first one left.
const charts::ChartDescriptorRecord& D = charts::ChartDescriptor;
const charts::ChartCurveArraysRecord& A = charts::ChartCurveArrays;

// Knots in one km/h, 1 / 1.852. Prop A's 32 km/h at 700 kg should be plotted as about 17.28.
constexpr float kKnots = 0.539957f;

// Payloads 300, 500, 700 kg; prop A (pitch 0.3 m, P 1.0) reaches 40, 36,
// 32 km/h at 5000, 4800, 4600 rpm; prop B (pitch 0.35 m, P 1.1) has no
// working point at 500 kg.
void SetUpPayloadRun()
{
    records::CurrentHull.Name.SetUtf8("Hull1");
    records::CurrentMotor.Name.SetUtf8("Motor1");
    // The gear ratio enters the expected slip below as the last argument of PropSlip, so a change
    // here must be made there too.
    records::CurrentMotor.GearRatio = 0.5f;
    records::ProjectProps = {testsupport::MakeProp(1, "Prop A", 0.25f, 0.3f),
                             testsupport::MakeProp(2, "Prop B", 0.25f, 0.35f)};
    records::ProjectProps[0].P = 1.0f;
    records::ProjectProps[1].P = 1.1f;
    records::PropCount = 2;
    // 0 means no single prop is chosen, and the builders give one curve per project prop. A number
    // from 1 up picks that prop's column alone.
    records::SelectedProp = 0;
    solvers::CalcOptions.PayloadCount = 3;
    solvers::CalcOptions.DriveCount = 2;
    solvers::PayloadList = {{300, 1000}, {500, 1200}, {700, 1400}};
    // Rows are payloads and columns are props, both counted from 1. Entries start as blank
    // records, which the charts show as -1.
    solvers::WorkingPointRecord.Allocate(3, 2, solvers::NewWorkingPointRecord());
    for (int i = 1; i <= 3; ++i) {
        solvers::WorkingPointRecord(i, 1).SpeedKmh = 44.0f - 4.0f * i;
        solvers::WorkingPointRecord(i, 1).Rpm = 5200.0f - 200.0f * i;
        // Prop B gets 41, 37 and 33 km/h at 4900, 4700 and 4500 rpm, all different from prop A, so
        // a mixed-up column shows in the figures.
        solvers::WorkingPointRecord(i, 2).SpeedKmh = 45.0f - 4.0f * i;
        solvers::WorkingPointRecord(i, 2).Rpm = 5100.0f - 200.0f * i;
    }
    // This must follow the loop, which fills the record like the others. It goes back to a blank
    // one to stand for a payload without a working point.
    solvers::WorkingPointRecord(2, 2) = solvers::NewWorkingPointRecord();
}

// A payload series of three tests (keys 12, 7, 31) on prop A's column.
void SetUpPayloadSeries()
{
    core::PayloadSeriesMode = true;
    records::SelectedProp = 1;
    records::TestSample.clear();
    const int keys[3] = {12, 7, 31};
    // A slip of 1.0 marks the second test as having no usable slip: the slip chart leaves it out,
    // while the payload chart still plots its rpm and speed.
    const float slips[3] = {0.12f, 1.0f, 0.2f};
    for (int k = 0; k < 3; ++k) {
        records::TestRecord t = testsupport::MakeTest(keys[k], 1);
        // The tests come out as 300, 500 and 700 kg at 5000, 4900 and 4800 rpm and 40, 37 and 34
        // km/h.
        t.PL = 300.0f + 200.0f * k;
        t.RPM = 5000.0f - 100.0f * k;
        t.KMH = 40.0f - 3.0f * k;
        t.Slip = slips[k];
        records::TestSample.push_back(t);
    }
    records::TestSampleCount = 3;
    // Fractions, in the order speed, rpm, slip. The payload chart tags its rpm axis with the
    // second and its speed axis with the first; the slip chart uses the third. Three different
    // values show a swap.
    records::TestSigma = {0.05f, 0.0234f, 0.1f};
}

// Gives every test a fresh chart window, English texts and the three-payload run. The state is
// global, so a test that needs something else changes it after SetUp, and TearDown drops the
// scripts, the window and the result tables before the next test.
class PayloadChartsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::CloseFrame();
        chartstest::OpenChartWindow();
        core::SetLanguage(2);
        SetUpPayloadRun();
    }
    void TearDown() override
    {
        // A script left unplayed by a failed test would otherwise answer a dialog of a later one.
        platform::ClearDialogScripts();
        platform::CloseFrame();
        solvers::ResetResultTables();
    }
    testsupport::StatusRecorder status;
};

TEST_F(PayloadChartsTest, PayloadChartCopiesTheWorkingPoints)
{
    // Unit 3 is knots. It must be set before the build, because the factor is applied as the
    // values are copied.
    core::SpeedUnits = 3;
    records::CurrentMotor.Edited = true;
    results::PayloadChartData();
    ASSERT_EQ(D.CurveCount, 2);
    ASSERT_EQ(D.SeriesPointCount, 3);
    EXPECT_EQ(A.CurveNames[1], "Prop A");
    EXPECT_EQ(A.CurveNames[2], "Prop B");
    for (int i = 1; i <= 3; ++i)
        for (int c = 1; c <= 2; ++c)
            EXPECT_EQ(A.SeriesX(i, c), 100.0f + 200.0f * i);
    // The last index picks the quantity: 1 is rpm, 2 is speed.
    EXPECT_EQ(A.SeriesY(3, 1, 1), 4600.0f);
    EXPECT_NEAR(A.SeriesY(3, 1, 2), 32.0 * kKnots, 1e-4);
    // No working point: -1 rpm and -1 x the unit factor.
    EXPECT_EQ(A.SeriesY(2, 2, 1), -1.0f);
    EXPECT_NEAR(A.SeriesY(2, 2, 2), -kKnots, 1e-6);
    EXPECT_EQ(D.TestCount, 0);
    EXPECT_EQ(D.TitleLines[1], "PAYLOAD CHART");
    EXPECT_TRUE(D.TitleLines[2].empty());
    EXPECT_EQ(D.XAxisTitle, "Payload, KG");
    EXPECT_EQ(D.YAxisTitles[1], "Max. RPM");
    EXPECT_EQ(D.YAxisTitles[2], "Max. speed, Knots");
    EXPECT_EQ(D.HeaderLines[3], "Hull1 ");
    // The drive count of 2 gives the "2x" prefix and the unsaved edit the asterisk; the unedited
    // hull above carries a blank in that place.
    EXPECT_EQ(D.HeaderLines[4], "2xMotor1*");
    EXPECT_TRUE(D.CurveTags[1].empty());

    core::SetLanguage(1);
    // The texts follow the language at build time, so the new language shows only after another
    // build.
    results::SlipChartData();
    EXPECT_EQ(D.TitleLines[1], "ОТНОСИТЕЛЬНОЕ СКОЛЬЖЕНИЕ");
    EXPECT_EQ(D.XAxisTitle, "Полезная загрузка, кг");
    EXPECT_EQ(D.YAxisTitles[1], "Скольжение, %");
    // The slip chart has one axis. The payload chart built just before left a second title, which
    // has to be emptied here.
    EXPECT_TRUE(D.YAxisTitles[2].empty());
}

TEST_F(PayloadChartsTest, SlipOfEachWorkingPoint)
{
    results::SlipChartData();
    ASSERT_EQ(D.CurveCount, 2);
    for (int i = 1; i <= 3; ++i) {
        // For i = 1 the arguments are 0.3 m, 40 km/h, 5000 rpm and ratio 0.5. The pitch is
        // multiplied by the prop's P, and the result by 100 because the chart shows percent.
        const double a = solvers::PropSlip(0.3 * 1.0, 44.0 - 4.0 * i, 5200.0 - 200.0 * i, 0.5) * 100.0;
        EXPECT_NEAR(A.SeriesY(i, 1, 1), a, 1e-3) << i;
    }
    // Prop B at 700 kg: 45 - 12 = 33 km/h and 5100 - 600 = 4500 rpm. Its P of 1.1 proves that the
    // factor is applied, which prop A's 1.0 cannot.
    const double b = solvers::PropSlip(0.35f * 1.1f, 33.0, 4500.0, 0.5) * 100.0;
    EXPECT_NEAR(A.SeriesY(3, 2, 1), b, 1e-3);
    EXPECT_GT(A.SeriesY(3, 2, 1), 0.0f);
    // The mark for a missing point stays -1 and is not turned into percent.
    EXPECT_EQ(A.SeriesY(2, 2, 1), -1.0f);
    EXPECT_EQ(D.TagIndex, 1);
    EXPECT_EQ(D.TitleLines[1], "SLIP");
}

TEST_F(PayloadChartsTest, SelectedPropGivesItsOwnColumn)
{
    records::SelectedProp = 2;
    // Both builders take no arguments and return nothing, so one loop can check what they share.
    for (auto build : {results::PayloadChartData, results::SlipChartData}) {
        build();
        ASSERT_EQ(D.CurveCount, 1);
        EXPECT_EQ(A.CurveNames[1], "Prop B");
        // Curve 1 now holds column 2 of the table, so the gap at 500 kg appears in the first
        // curve.
        EXPECT_EQ(A.SeriesY(2, 1, 1), -1.0f);
        EXPECT_EQ(A.SeriesX(3, 1), 700.0f);
    }
    results::PayloadChartData();
    // The loop ended with the slip chart, so the payload data are built again before an rpm is
    // read: 5100 - 200 = 4900.
    EXPECT_EQ(A.SeriesY(1, 1, 1), 4900.0f);
}

// Counts and selections larger than the tables: the builders read only what
// the tables hold (they throw on an index outside them).
TEST_F(PayloadChartsTest, EveryIndexBoundedByTheTables)
{
    // Six payloads and four props are claimed while the lists hold three and two, and the table
    // below has a single column.
    solvers::CalcOptions.PayloadCount = 6;
    records::PropCount = 4;
    solvers::WorkingPointRecord.Allocate(3, 1, solvers::NewWorkingPointRecord());
    for (auto build : {results::PayloadChartData, results::SlipChartData}) {
        ASSERT_NO_THROW(build());
        EXPECT_EQ(D.SeriesPointCount, 3);
        EXPECT_EQ(D.CurveCount, 2);
        EXPECT_EQ(A.SeriesY(1, 2, 1), -1.0f);   // no column of prop 2
    }
    // Prop 5 exists neither in the project nor in the table. The chart still gets one curve,
    // without a name and with -1 as its value.
    records::SelectedProp = 5;
    ASSERT_NO_THROW(results::SlipChartData());
    EXPECT_TRUE(A.CurveNames[1].empty());
    EXPECT_EQ(A.SeriesY(1, 1, 1), -1.0f);
    // This call sets the selected prop and the test count itself, so the oversized values below
    // have to come after it.
    SetUpPayloadSeries();
    core::SelectedTestIndex = 9;
    records::TestSampleCount = 5;   // more than the sample holds
    ASSERT_NO_THROW(results::SlipChartData());
    // The picked test 9 is outside the sample of three, so the slip chart plots no test and writes
    // no subtitle.
    EXPECT_EQ(D.TestCount, 0);
    EXPECT_TRUE(D.TitleLines[2].empty());
    ASSERT_NO_THROW(results::PayloadChartData());
    // The payload chart ignores the pick and plots the three tests held, not the five claimed.
    EXPECT_EQ(D.TestCount, 3);
}

TEST_F(PayloadChartsTest, PayloadSeriesTestsAndTags)
{
    SetUpPayloadSeries();
    core::SelectedTestIndex = 2;
    results::PayloadChartData();
    EXPECT_EQ(core::SelectedTestIndex, 0);   // the picked test is forgotten
    ASSERT_EQ(D.CurveCount, 1);
    EXPECT_EQ(A.CurveNames[1], "Prop A");
    ASSERT_EQ(D.TestCount, 3);
    EXPECT_EQ(A.TestX(3), 700.0f);
    EXPECT_EQ(A.TestY(2, 1), 4900.0f);
    EXPECT_EQ(A.TestY(2, 2), 37.0f);
    // Test numbers right-aligned in four.
    EXPECT_EQ(A.TestLabels[1], "  12");
    EXPECT_EQ(A.TestLabels[2], "   7");
    // The fraction is shown as percent without trailing zeros: 0.0234 gives 2.34% and 0.05 gives
    // 5%.
    EXPECT_EQ(D.CurveTags[1], "St.Dev.: 2.34%");
    EXPECT_EQ(D.CurveTags[2], "St.Dev.: 5%");

    // Deviations too large or not numbers give no tag; one test none at all.
    struct Case {
        float sigma;
        int tests;
        bool tagged;
        bool slipTagged;
    };
    // The two charts differ at the limit: exactly 100.0 still gives a tag on the payload chart but
    // none on the slip chart.
    for (const Case& c :
         {Case{99.5f, 3, true, true}, Case{100.0f, 3, true, false}, Case{100.5f, 3, false, false},
          Case{records::kNoTestSigma, 3, false, false}, Case{std::numeric_limits<float>::quiet_NaN(), 3, false, false},
          Case{0.02f, 1, false, false}}) {
        // The same value goes into all three places, so a case does not depend on which deviation
        // a chart reads.
        records::TestSigma = {c.sigma, c.sigma, c.sigma};
        records::TestSampleCount = c.tests;
        results::PayloadChartData();
        EXPECT_EQ(!D.CurveTags[1].empty(), c.tagged) << c.sigma;
        EXPECT_EQ(!D.CurveTags[2].empty(), c.tagged) << c.sigma;
        // The payload build above has cleared the picked test, so the slip chart works on the
        // whole series here and a missing tag comes from the deviation or the count.
        results::SlipChartData();
        EXPECT_EQ(!D.CurveTags[1].empty(), c.slipTagged) << c.sigma;
    }
}

// The slip chart's test points: the tests with a measured slip, counted as
// filled; a picked test alone, named in the subtitle.
TEST_F(PayloadChartsTest, SlipTestPointsAreThoseFilled)
{
    SetUpPayloadSeries();
    core::SelectedTestIndex = 0;
    results::SlipChartData();
    ASSERT_EQ(D.TestCount, 2);   // the test with slip 1.0 stays out
    EXPECT_EQ(A.TestX(1), 300.0f);
    // The points are packed: the third test becomes point 2, with its label and slip moved along.
    EXPECT_EQ(A.TestX(2), 700.0f);
    EXPECT_NEAR(A.TestY(2, 1), 20.0, 1e-4);
    EXPECT_EQ(A.TestLabels[2], "  31");
    EXPECT_EQ(D.CurveTags[1], "St.Dev.: 10%");
    EXPECT_TRUE(D.TitleLines[2].empty());

    // The pick is a position in the sample, not a test number: the third test has key 31, which
    // the subtitle shows.
    core::SelectedTestIndex = 3;
    results::SlipChartData();
    EXPECT_EQ(core::SelectedTestIndex, 3);
    ASSERT_EQ(D.TestCount, 1);
    EXPECT_EQ(A.TestX(1), 700.0f);
    EXPECT_NEAR(A.TestY(1, 1), 20.0, 1e-4);
    EXPECT_TRUE(A.TestLabels[1].empty());
    EXPECT_TRUE(D.CurveTags[1].empty());
    EXPECT_EQ(D.TitleLines[2], "Test # 31");
}

TEST_F(PayloadChartsTest, SinglePayloadGivesTheWarning)
{
    struct Case {
        void (*command)(bool);
        int kind;
        int language;
        const char* text;
        const char* caption;
    };
    // Only the count is lowered; the payload list and the table still hold three rows, so the
    // warning goes by the count.
    solvers::CalcOptions.PayloadCount = 1;
    for (const Case& c :
         {Case{results::ShowPayloadChart, 10, 2, "Cannot plot for single payload. ", "Warning "},
          Case{results::ShowSlipChart, 11, 2, "Cannot plot for single payload. ", "Warning "},
          Case{results::ShowSlipChart, 11, 1, "Невозможно построить график для одной загрузки. ", "Предупреждение "}}) {
        core::SetLanguage(c.language);
        // Reset for each case, so that the kind checked below was set by this command. It is set
        // even though no chart is drawn.
        charts::ChartKind = 0;
        testsupport::MessageBoxRecorder boxes;
        c.command(false);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, c.text);
        EXPECT_EQ(boxes.boxes[0].caption, c.caption);
        EXPECT_EQ(boxes.boxes[0].icon, platform::MsgIcon::Stop);
        EXPECT_EQ(charts::ChartKind, c.kind);
        EXPECT_TRUE(platform::UnansweredDialogs().empty());
        EXPECT_FALSE(A.SeriesX.Allocated());
    }
}

// Whether the chart window holds a drawing: some sampled pixel differs from
// the top-left one (a cleared window is one colour).
bool WindowDrawn()
{
    // Makes pixel (0, 0) the corner of the window, whichever pane was drawn last.
    platform::SetViewport(0, 0, 799, 599);
    const platform::Rgb corner = platform::GetPixel(0, 0);
    // Looking at every third pixel each way keeps this to 267 by 200 reads at most.
    for (int y = 0; y < 600; y += 3)
        for (int x = 0; x < 800; x += 3)
            if (platform::GetPixel(x, y) != corner)
                return true;
    return false;
}

TEST_F(PayloadChartsTest, PayloadDialogControls)
{
    // Wiping the window before an action and looking for a drawing after it proves that the action
    // itself redrew the chart.
    auto clear = [](platform::Dialog&) { platform::ClearWindow(); };
    auto drawn = [](platform::Dialog&) { EXPECT_TRUE(WindowDrawn()); };
    // Set on purpose: the dialog has to open with the marker switch off, and one click on 1093
    // then turns it on.
    core::ShowMarkers = true;
    platform::DialogScript s;
    // The steps only run inside ShowPayloadChart below. The prop list has the two props and "All"
    // as entry 3, which becomes curve selector 0, while entry 2 becomes selector 2.
    s.Step([](platform::Dialog& d) {
         EXPECT_EQ(d.Int(1142, platform::DlgNumItems), 3);
         EXPECT_EQ(d.Text(1142, 2), "Prop B");
         EXPECT_EQ(d.Text(1142, 3), "All");
         EXPECT_EQ(d.Int(1142), 3);
         EXPECT_TRUE(d.Enabled(1142));
         EXPECT_EQ(d.Int(11), 1);
         EXPECT_EQ(d.Int(1093), 0);
         for (int id : {1143, 1144, 1094, 1095})
             EXPECT_FALSE(d.Enabled(id)) << id;
         EXPECT_EQ(charts::ChartKind, 10);
         EXPECT_TRUE(WindowDrawn());
     })
        .Step(clear)
        .Click(12)
        .Step(drawn)
        .Step([](platform::Dialog&) { EXPECT_EQ(D.SeriesSelector, 2); })
        .Select(1142, 2)
        .Step([](platform::Dialog&) { EXPECT_EQ(D.CurveSelector, 2); })
        .Select(1142, 3)
        .Step([](platform::Dialog&) { EXPECT_EQ(D.CurveSelector, 0); })
        .Click(11)
        .Click(1093)
        .Click(1076)
        .Step([](platform::Dialog&) {
            EXPECT_EQ(D.SeriesSelector, 1);
            EXPECT_TRUE(core::ShowMarkers);
            EXPECT_TRUE(core::SmoothCurves);
        })
        .Step(clear)
        .Click(1121)
        .Step(drawn)
        .Click(2);
    // The script has to be pushed before the command, which returns only once the closing click on
    // 2 has ended the dialog.
    auto run = platform::PushDialogScript(results::kPayloadChartDialogEn, s);
    results::ShowPayloadChart(false);
    ASSERT_TRUE(run->ran);
    EXPECT_TRUE(run->errors.empty());
    EXPECT_FALSE(A.SeriesX.Allocated());
    EXPECT_FALSE(A.TestX.Allocated());
}

// "St. Dev." switched on steps the tag's placing 0 -> 1 -> -1 -> 0; the
// dialogs keep the placing they find.
TEST_F(PayloadChartsTest, StdDevStepsTheTagAlignment)
{
    SetUpPayloadSeries();
    for (int language : {2, 1}) {
        SCOPED_TRACE(language);
        core::SetLanguage(language);
        charts::ChartDescriptor.TagAlignment = 0;
        // Returns a step that holds its own copy of the expected placing, since it runs long after
        // this call has returned.
        auto alignment = [](int expected) {
            return [expected](platform::Dialog&) { EXPECT_EQ(D.TagAlignment, expected); };
        };
        platform::DialogScript s;
        // Only switching on moves the tag: on gives 1, off keeps 1, on gives -1, off, on gives 0.
        // The odd number of clicks leaves the switch on. The test list has three tests and an
        // entry 4 for all, which becomes selector 0.
        s.Step([](platform::Dialog& d) {
             EXPECT_EQ(d.Int(1142, platform::DlgNumItems), 1);
             EXPECT_EQ(d.Text(1142, 1), "Prop A");
             EXPECT_EQ(d.Int(1143, platform::DlgNumItems), 4);
             EXPECT_EQ(d.Text(1143, 1), "12");
             EXPECT_EQ(d.Int(1143), 4);
             EXPECT_EQ(d.Int(1095), 0);
         })
            .Click(1095)
            .Step(alignment(1))
            .Click(1095)
            .Step(alignment(1))
            .Click(1095)
            .Step(alignment(-1))
            .Click(1095)
            .Click(1095)
            .Step(alignment(0))
            .Step([](platform::Dialog&) { EXPECT_TRUE(core::ShowStdDev); })
            .Select(1143, 2)
            .Step([](platform::Dialog&) { EXPECT_EQ(D.TestSelector, 2); })
            .Select(1143, 4)
            .Step([](platform::Dialog&) { EXPECT_EQ(D.TestSelector, 0); })
            .Click(2);
        auto run = platform::PushDialogScript(
            language == 2 ? results::kPayloadChartDialogEn : results::kPayloadChartDialogRu, s);
        results::ShowPayloadChart(false);
        ASSERT_TRUE(run->ran);
        EXPECT_TRUE(run->errors.empty());

        // Starting from -1, one switch-on must give 0. Had the dialog reset the placing to 0 on
        // opening, the result would be 1.
        charts::ChartDescriptor.TagAlignment = -1;
        platform::DialogScript slip;
        slip.Click(1095).Step(alignment(0)).Click(2);
        auto slipRun = platform::PushDialogScript(
            language == 2 ? results::kSlipChartDialogEn : results::kSlipChartDialogRu, slip);
        results::ShowSlipChart(false);
        ASSERT_TRUE(slipRun->ran);
        EXPECT_TRUE(slipRun->errors.empty());
    }
}

TEST_F(PayloadChartsTest, SlipDialogControls)
{
    records::SelectedProp = 2;
    auto clear = [](platform::Dialog&) { platform::ClearWindow(); };
    platform::DialogScript s;
    s.Step([](platform::Dialog& d) {
         // The selected prop's name and "All", enabled.
         EXPECT_EQ(d.Int(1142, platform::DlgNumItems), 2);
         EXPECT_EQ(d.Text(1142, 1), "Prop B");
         EXPECT_TRUE(d.Enabled(1142));
         EXPECT_EQ(d.Int(1096), 1);
         EXPECT_TRUE(d.Enabled(1093));
         EXPECT_EQ(charts::ChartKind, 11);
         EXPECT_TRUE(WindowDrawn());
     })
        .Select(1142, 1)
        .Step([](platform::Dialog&) { EXPECT_EQ(D.CurveSelector, 1); })
        .Click(1093)
        .Step([](platform::Dialog&) { EXPECT_TRUE(core::ShowMarkers); })
        .Step(clear)
        .Click(1096)   // curves off: the markers go with them
        .Step([](platform::Dialog& d) {
            // The window was wiped before the click, so the drawing seen here comes from the
            // switch.
            EXPECT_TRUE(WindowDrawn());
            EXPECT_FALSE(D.ShowCurves);
            EXPECT_FALSE(core::ShowMarkers);
            EXPECT_EQ(d.Int(1093), 0);
            EXPECT_FALSE(d.Enabled(1093));
        })
        .Click(1096)
        .Step([](platform::Dialog& d) { EXPECT_TRUE(d.Enabled(1093)); })
        .Step(clear)
        .Click(1121)   // help does not redraw
        .Step([](platform::Dialog&) { EXPECT_FALSE(WindowDrawn()); })
        .Click(2);
    auto run = platform::PushDialogScript(results::kSlipChartDialogEn, s);
    results::ShowSlipChart(false);
    ASSERT_TRUE(run->ran);
    EXPECT_TRUE(run->errors.empty());
    EXPECT_FALSE(A.SeriesX.Allocated());

    // A payload series with a test picked: one point, no test choice.
    SetUpPayloadSeries();
    core::SelectedTestIndex = 1;
    platform::DialogScript picked;
    picked
        .Step([](platform::Dialog& d) {
            EXPECT_FALSE(d.Enabled(1143));
            EXPECT_FALSE(d.Enabled(1094));
            EXPECT_TRUE(d.Enabled(1095));
            EXPECT_EQ(D.TestCount, 1);
            EXPECT_EQ(D.TitleLines[2], "Test # 12");
        })
        .Select(1142, 1)
        .Click(2);
    auto pickedRun = platform::PushDialogScript(results::kSlipChartDialogEn, picked);
    // A stale value the dialog must clear on opening. As the list choice in the script would set
    // 1, a final 0 proves both the reset and that the choice had no effect.
    charts::ChartDescriptor.CurveSelector = 5;
    results::ShowSlipChart(false);
    ASSERT_TRUE(pickedRun->ran);
    EXPECT_TRUE(pickedRun->errors.empty());
    // The prop list does nothing in a payload series.
    EXPECT_EQ(D.CurveSelector, 0);
}

}  // namespace
