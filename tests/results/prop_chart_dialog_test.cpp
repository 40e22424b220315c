// Results > Prop Chart on the demo runabout after its Working Points run with
// three props, the second of which (a tiny prop that over-revs the motor)
// has no working point: the opening, the prop list that leaves that prop
// out, the current field and its units, the choices that draw nothing, all
// through the scripted backend.
#include "results/prop_chart_dialog.h"

#include <gtest/gtest.h>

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
#include "records/state.h"
#include "solvers/run_fixture.h"
#include "support/message_boxes.h"
#include "support/sample_records.h"
#include "support/status_lines.h"

namespace {

// The function buttons carry ids 10 to 18 and the dialog stores the id less 10 as its series, so
// 13 is series 3, the one it opens on.
constexpr int kSpeedFunction = 13;
constexpr int kSpeed = 1456;
constexpr int kRpm = 1457;
constexpr int kUp = 1479;
constexpr int kDown = 1480;
constexpr int kCurrent = 1166;
constexpr int kCaption = 1477;
constexpr int kApply = 1476;
constexpr int kPoints = 1093;
constexpr int kSmooth = 1076;
constexpr int kPayloads = 1139;
constexpr int kProps = 1142;

// Blank means one uniform colour, whatever that colour is: every sampled pixel is compared with
// the corner. The step of 2 looks at 400 x 300 points of the 800 x 600 area, so a mark lying on
// odd coordinates alone would go unnoticed.
bool WindowBlank()
{
    const platform::Rgb corner = platform::CanvasPixel(core::MainUnit, 0, 0);
    for (int y = 0; y < 600; y += 2)
        for (int x = 0; x < 800; x += 2)
            if (platform::CanvasPixel(core::MainUnit, x, y) != corner)
                return false;
    return true;
}

// Run as a script step just before a control is used, so that a later WindowBlank tells whether
// that control drew. The parameter is there only to fit the step's signature.
void ClearChart(platform::Dialog&)
{
    platform::SetActiveWindow(core::MainUnit);
    platform::ClearWindow();
}

class PropChartDialogTest : public ::testing::Test {
protected:
    // Each test gets a real run, not hand-set tables: the project, then the chart window, then
    // Resistance and WorkingPoint. The dialog reads what these leave in the global state.
    void SetUp() override
    {
        platform::CloseFrame();
        // Three props, one per entry. The middle one is the prop that ends without a working
        // point, which the assertions below confirm before a test relies on it.
        runfixture::SetUpDemoProject({1, 99, 2}, runfixture::RunSize{3, 20, 10});
        chartstest::OpenChartWindow();
        platform::SetFocusWindow(core::MainUnit);
        solvers::Resistance(false);
        solvers::WorkingPoint(false);
        ASSERT_TRUE(core::WorkingPointsDone);
        core::RunFlag = false;
        // ProjectProps counts from 0, while solvers::PropIndex and SelectedProp count from 1. The
        // props listed by the dialog are therefore numbers 1 and 3.
        ASSERT_TRUE(records::ProjectProps[0].HasWorkingPoint);
        ASSERT_FALSE(records::ProjectProps[1].HasWorkingPoint);
        ASSERT_TRUE(records::ProjectProps[2].HasWorkingPoint);
        core::SetLanguage(2);
        // Counts the dialog's calls through this slot; the opening test expects one for each
        // dialog it runs.
        core::Slots.ShowSelection = [this] { ++summaries; };
    }
    void TearDown() override
    {
        // The slot's lambda holds this fixture's address, so it must be gone before the fixture is
        // destroyed.
        core::Slots = core::CoreSlots{};
        platform::ClearDialogScripts();
        platform::CloseFrame();
    }
    // The script has to be queued before the dialog opens, because PropChartDialog returns only
    // once the dialog has ended. The ran flag catches a dialog that never took the script, for
    // instance one opened under another id, whose step checks would otherwise be skipped silently.
    // Script errors are reported one by one as failures.
    void Run(const platform::DialogScript& s, int dialog = results::kPropChartDialogEn)
    {
        auto run = platform::PushDialogScript(dialog, s);
        results::PropChartDialog(false);
        ASSERT_TRUE(run->ran);
        for (const std::string& e : run->errors)
            ADD_FAILURE() << e;
    }
    int summaries = 0;
    testsupport::StatusRecorder status;   // the run's line on the prop without a working point
};

TEST_F(PropChartDialogTest, OpensOnSpeedAgainstRpmOfTheFirstPropWithAWorkingPoint)
{
    struct Case {
        int language, dialog;
        const char* all;
        const char* caption;
    };
    for (const Case& c : {Case{2, results::kPropChartDialogEn, "All", "Current,  KmPH"},
                          Case{1, results::kPropChartDialogRu, "Все", "Течение,  км/ч"}}) {
        SCOPED_TRACE(c.language);
        core::SetLanguage(c.language);
        // These four start at the opposite of what the first step expects, so the checks prove
        // that opening the dialog resets them.
        core::ShowMarkers = true;
        core::SmoothCurves = true;
        core::ShowStdDev = true;
        charts::ChartDescriptor.NoFurniture = true;
        platform::DialogScript s;
        s.Step([&c](platform::Dialog& d) {
             EXPECT_EQ(charts::ChartKind, 12);
             EXPECT_FALSE(core::ShowMarkers.load());
             EXPECT_FALSE(core::SmoothCurves.load());
             EXPECT_FALSE(core::ShowStdDev.load());
             EXPECT_FALSE(charts::ChartDescriptor.NoFurniture);
             EXPECT_FALSE(charts::ChartDescriptor.ArgumentIsSpeed);
             EXPECT_EQ(charts::ChartDescriptor.SeriesSelector, 3);
             EXPECT_EQ(charts::ChartDescriptor.CurveSelector, 0);
             EXPECT_EQ(solvers::PropIndex, 1);
             EXPECT_TRUE(d.Logical(kRpm));
             EXPECT_TRUE(d.Logical(kSpeedFunction));
             EXPECT_TRUE(d.Logical(kDown));
             EXPECT_FALSE(d.Logical(kPoints));
             EXPECT_FALSE(d.Logical(kSmooth));
             EXPECT_FALSE(d.Enabled(kSmooth));
             // The prop without a working point is not listed.
             ASSERT_EQ(d.Int(kProps, platform::DlgNumItems), 3);
             // Items 1 and 2 are props 1 and 3 of the project, and "All" follows the last listed
             // prop.
             EXPECT_EQ(d.Text(kProps, 1), "Alu 3x13x13");
             EXPECT_EQ(d.Text(kProps, 2), "Alu 3x13x15");
             EXPECT_EQ(d.Text(kProps, 3), c.all);
             EXPECT_EQ(d.Int(kProps), 1);
             ASSERT_EQ(d.Int(kPayloads, platform::DlgNumItems), 4);
             EXPECT_EQ(d.Text(kPayloads, 1), "100");
             // The three payloads take items 1 to 3. Item 4, after them, stands for every payload
             // and goes with the CurveSelector of 0 checked above.
             EXPECT_EQ(d.Int(kPayloads), 4);
             EXPECT_TRUE(d.Enabled(kPayloads));
             EXPECT_EQ(d.Text(kCurrent), "0.00");
             EXPECT_EQ(d.Text(kCaption), c.caption);
             EXPECT_FALSE(WindowBlank());
         })
            .Click(2);
        Run(s, c.dialog);
    }
    // One call for each of the two languages.
    EXPECT_EQ(summaries, 2);
}

TEST_F(PropChartDialogTest, ListItemIsTheKthPropWithAWorkingPoint)
{
    platform::DialogScript s;
    // Item 2 must give PropIndex 3, not 2: the prop without a working point takes no place in the
    // list, so an item number cannot be used as a prop number.
    s.Select(kProps, 2)
        .Step([](platform::Dialog&) { EXPECT_EQ(solvers::PropIndex, 3); })
        // Every prop at every payload: nothing drawn, the picture stays.
        .Step(ClearChart)
        .Select(kProps, 3)
        .Step([](platform::Dialog&) {
            // "All" is stored as PropIndex 0. The payload list still stands on its own last item
            // from the opening, so both choices are now "every" and the cleared window stays
            // blank.
            EXPECT_EQ(solvers::PropIndex, 0);
            EXPECT_TRUE(WindowBlank());
        })
        // A payload then: every prop at that payload.
        .Select(kPayloads, 2)
        .Step([](platform::Dialog&) {
            EXPECT_FALSE(WindowBlank());
            EXPECT_EQ(charts::ChartKind, 12);
        })
        .Click(2);
    Run(s);
}

TEST_F(PropChartDialogTest, FunctionsAndArgument)
{
    platform::DialogScript s;
    // Walks all nine functions, from id 10 giving series 0 to id 18 giving series 8. The id is
    // captured by value because the steps run later, inside Run, when the loop is over.
    for (int id = 10; id <= 18; ++id)
        s.Click(id).Step([id](platform::Dialog&) { EXPECT_EQ(charts::ChartDescriptor.SeriesSelector, id - 10); });
    s.Click(kSpeed)
        .Step([](platform::Dialog&) { EXPECT_TRUE(charts::ChartDescriptor.ArgumentIsSpeed); })
        .Click(kPoints)
        .Step([](platform::Dialog&) { EXPECT_TRUE(core::ShowMarkers.load()); })
        .Click(2);
    Run(s);
}

// The stored current is in km/h, negative for Up and positive for Down. A typed sign is dropped,
// so "-5" with Down gives +5 and the field then shows "5". The typed figure is divided by the
// factor of the chosen unit: 5 in units 3 with Down is 5 / 0.539957, about 9.26 km/h.
TEST_F(PropChartDialogTest, CurrentFieldTakesItsDirectionFromUpAndDown)
{
    struct Case {
        int direction;
        const char* typed;
        int units;
        const char* shown;
        float kmh;
    };
    const float knots = 0.539957f;
    for (const Case& c : {Case{kUp, "-5", 1, "5", -5.0f}, Case{kDown, "-5", 1, "5", 5.0f},
                          Case{kUp, "7.5", 1, "7.5", -7.5f}, Case{kUp, "0", 1, "0", 0.0f},
                          Case{kDown, "0", 1, "0", 0.0f}, Case{kDown, "5", 3, "5", 5.0f / knots},
                          Case{kUp, "-5", 2, "5", -5.0f / 0.621504f}}) {
        SCOPED_TRACE(std::string(c.typed) + " " + std::to_string(c.direction) + " " + std::to_string(c.units));
        core::SpeedUnits = c.units;
        // Differs from every expected result, so the zero cases cannot pass on a value left from
        // before.
        plotters::CurrentSpeed = 1.0f;
        platform::DialogScript s;
        // The direction is checked before Apply is clicked, since the value is stored from the
        // field and the direction together.
        s.Set(kCurrent, c.typed)
            .Check(c.direction)
            .Click(kApply)
            .Step([&c](platform::Dialog& d) {
                EXPECT_EQ(d.Text(kCurrent), c.shown);
                EXPECT_NEAR(plotters::CurrentSpeed, c.kmh, 1e-3);
            })
            .Click(2);
        Run(s);
    }
}

TEST_F(PropChartDialogTest, KnotsFieldAndCaption)
{
    core::SpeedUnits = 3;
    // -10 km/h is 5.39957 knots, shown as "5.40" with the sign carried by the Up button.
    plotters::CurrentSpeed = -10.0f;
    platform::DialogScript s;
    s.Step([](platform::Dialog& d) {
         EXPECT_TRUE(d.Logical(kUp));
         EXPECT_EQ(d.Text(kCurrent), "5.40");
         EXPECT_EQ(d.Text(kCaption), "Current,  Knots");
     })
        .Click(2);
    Run(s);
    // Opening and closing must not write the rounded field back: 5.40 knots would return as about
    // 10.0008 km/h, which this comparison would reject.
    EXPECT_FLOAT_EQ(plotters::CurrentSpeed, -10.0f);
}

TEST_F(PropChartDialogTest, CurrentThatIsNoNumberKeepsTheOldValueAndPicture)
{
    // Must exist before the dialog runs so that it catches the error box.
    testsupport::MessageBoxRecorder boxes;
    plotters::CurrentSpeed = -3.0f;
    platform::DialogScript s;
    // The chart is cleared between typing and Apply, so a blank window afterwards shows that the
    // refused input caused no redraw.
    s.Set(kCurrent, "abc")
        .Step(ClearChart)
        .Click(kApply)
        .Step([](platform::Dialog&) {
            EXPECT_FLOAT_EQ(plotters::CurrentSpeed, -3.0f);
            EXPECT_TRUE(WindowBlank());
        })
        .Click(2);
    Run(s);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "Input Error");
}

// No prop has a working point and none is selected: the list holds "All"
// alone, chosen, and nothing is drawn until a payload is.
TEST_F(PropChartDialogTest, NoPropWithAWorkingPointOpensOnAllAndDrawsNothing)
{
    // Done after SetUp has checked the flags, so the run's tables stay filled and only the list of
    // props becomes empty.
    for (records::PropRecord& p : records::ProjectProps)
        p.HasWorkingPoint = false;
    // Wipes whatever is in the window beforehand, so that the blank checks judge the dialog's own
    // drawing.
    platform::SetActiveWindow(core::MainUnit);
    platform::ClearWindow();
    platform::DialogScript s;
    s.Step([](platform::Dialog& d) {
         ASSERT_EQ(d.Int(kProps, platform::DlgNumItems), 1);
         EXPECT_EQ(d.Text(kProps, 1), "All");
         EXPECT_EQ(d.Int(kProps), 1);
         // With no prop listed, "All" moves up to item 1, yet it must still mean PropIndex 0 and
         // not prop 1.
         EXPECT_EQ(solvers::PropIndex, 0);
         EXPECT_TRUE(WindowBlank());
     })
        .Click(kApply)
        .Step([](platform::Dialog&) { EXPECT_TRUE(WindowBlank()); })
        .Select(kPayloads, 1)
        .Step([](platform::Dialog&) { EXPECT_EQ(solvers::PropIndex, 0); })
        .Click(2);
    Run(s);
}

TEST_F(PropChartDialogTest, SelectedPropAloneAndGreyed)
{
    // Counted from 1, so this is the third prop. Its item number in the list is 1, but PropIndex
    // has to stay 3, also after a payload is chosen.
    records::SelectedProp = 3;
    platform::DialogScript s;
    s.Step([](platform::Dialog& d) {
         ASSERT_EQ(d.Int(kProps, platform::DlgNumItems), 1);
         EXPECT_EQ(d.Text(kProps, 1), "Alu 3x13x15");
         EXPECT_FALSE(d.Enabled(kProps));
         EXPECT_EQ(solvers::PropIndex, 3);
     })
        .Select(kPayloads, 1)
        .Step([](platform::Dialog&) { EXPECT_EQ(solvers::PropIndex, 3); })
        .Click(2);
    Run(s);
}

TEST_F(PropChartDialogTest, SinglePayloadOpensOnItAndGreyed)
{
    // The list holds that payload and the item for every payload. It opens on the first, so
    // CurveSelector is 1 instead of the usual 0, and Apply must leave it so.
    solvers::CalcOptions.PayloadCount = 1;
    platform::DialogScript s;
    s.Step([](platform::Dialog& d) {
         ASSERT_EQ(d.Int(kPayloads, platform::DlgNumItems), 2);
         EXPECT_EQ(d.Int(kPayloads), 1);
         EXPECT_FALSE(d.Enabled(kPayloads));
         EXPECT_EQ(charts::ChartDescriptor.CurveSelector, 1);
     })
        .Click(kApply)
        .Step([](platform::Dialog&) { EXPECT_EQ(charts::ChartDescriptor.CurveSelector, 1); })
        .Click(2);
    Run(s);
}

// The test of the chosen payload (payload series) or of the selected test
// is copied only when the sample has it.
TEST_F(PropChartDialogTest, TestRecordOnlyFromTheSample)
{
    records::TestSample = {testsupport::MakeTest(21, 1), testsupport::MakeTest(22, 1), testsupport::MakeTest(23, 1)};
    // Two of the three stored tests count. The third is in the vector but beyond the count, so it
    // must not be copied.
    records::TestSampleCount = 2;
    core::SeriesSampleLoaded = true;
    platform::DialogScript s;
    // With a series sample loaded the payload number picks the test: payload 2 copies test 22, and
    // payload 3 is past the count, so the buffer keeps 22.
    s.Select(kPayloads, 2)
        .Step([](platform::Dialog&) { EXPECT_EQ(records::TestBuffer.I, 22); })
        .Select(kPayloads, 3)
        .Step([](platform::Dialog&) { EXPECT_EQ(records::TestBuffer.I, 22); })
        .Step([](platform::Dialog&) {
            // Changed while the dialog is open, so the next control works with it. Without a
            // series the selected test counts: index 3 is past the count and leaves 22 in place,
            // index 1 then copies 21.
            core::SeriesSampleLoaded = false;
            core::SelectedTestIndex = 3;
        })
        .Select(kPayloads, 1)
        .Step([](platform::Dialog&) { EXPECT_EQ(records::TestBuffer.I, 22); })
        .Step([](platform::Dialog&) { core::SelectedTestIndex = 1; })
        .Click(kApply)
        .Step([](platform::Dialog&) { EXPECT_EQ(records::TestBuffer.I, 21); })
        .Click(2);
    Run(s);
}

// The options promise more payloads and props than the run's tables hold:
// the lists hold what the tables have and no control reads past them.
TEST_F(PropChartDialogTest, BoundedByTheTables)
{
    // Raised after the run, whose tables hold three payloads and three props. The lists must still
    // have 3 + 1 payload items and 2 + 1 prop items.
    solvers::CalcOptions.PayloadCount = 7;
    records::PropCount = 6;
    platform::DialogScript s;
    s.Step([](platform::Dialog& d) {
         EXPECT_EQ(d.Int(kPayloads, platform::DlgNumItems), 4);
         EXPECT_EQ(d.Int(kProps, platform::DlgNumItems), 3);
     })
        .Select(kProps, 2)
        .Select(kPayloads, 3)
        .Click(17)
        .Select(kProps, 3)
        .Click(kSpeed)
        .Click(2);
    // Each list and button redraws from the tables, so an exception from any of these choices
    // fails here.
    ASSERT_NO_THROW(Run(s));
}

// The real window in both languages: every control is there, a click
// redraws, Done closes.
TEST_F(PropChartDialogTest, RealWindowClickAndDone)
{
    for (int language : {2, 1}) {
        SCOPED_TRACE(language);
        core::SetLanguage(language);
        // The checks sit inside the hook, so without this flag a dialog that never appeared would
        // pass.
        bool shown = false;
        platform::SetDialogShownHook([&](platform::Dialog& d) {
            shown = true;
            platform::ControlLayout layout;
            for (int id : {10, 11, 12, 13, 14, 15, 16, 17, 18, kSpeed, kRpm, kUp, kDown, kCaption, kApply, kPoints,
                           kSmooth, 1264, 1104, 1121, 2}) {
                ASSERT_TRUE(platform::InspectControl(d, id, layout)) << id;
                EXPECT_GT(layout.width, 0) << id;
            }
            // The current shows whole in its field.
            ASSERT_TRUE(platform::InspectControl(d, kCurrent, layout));
            EXPECT_TRUE(layout.wholeText);
            EXPECT_TRUE(platform::SimulateClick(d, 18));
            EXPECT_EQ(charts::ChartDescriptor.SeriesSelector, 8);
            EXPECT_TRUE(platform::SimulateClick(d, 2));
            // Ends the dialog if Done did not, so that the call below returns and the test can go
            // on to report.
            if (d.IsRunning())
                d.Exit(-99);
        });
        results::PropChartDialog(false);
        // The hook refers to locals of this loop pass and must be removed before they go out of
        // scope.
        platform::SetDialogShownHook(nullptr);
        EXPECT_TRUE(shown);
    }
}

}  // namespace
