// Results > Screen Text: the View Results dialog through the scripted
// backend, its lists, the range of the cruising-speed spin and the page it
// writes however it closes.
#include "results/view_results_dialog.h"

#include <gtest/gtest.h>

#include <string>

#include "core/state.h"
#include "page_fixture.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "records/state.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"
#include "solvers/working_points.h"
#include "support/status_lines.h"

namespace {

using results::kViewResultsDialogEn;
using results::kViewResultsDialogRu;

class ViewResultsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pagefixture::OpenMainWindow();
        pagefixture::SetUpResults();
        core::SetLanguage(2);
        // The first payload's working point ends the range at 60 km/h.
        solvers::WorkingPointRecord(1, 1).SpeedKmh = 60;
    }
    void TearDown() override
    {
        platform::ClearDialogScripts();
        platform::CloseFrame();
    }
    // Adds a second prop to the project (the tables hold one prop only).
    static void AddSecondProp()
    {
        records::PropRecord prop;
        prop.Name.SetUtf8("Alu 3x13x17");
        records::ProjectProps.push_back(prop);
        records::PropCount = 2;
    }
    testsupport::StatusRecorder status;
};

TEST_F(ViewResultsTest, ListsAndLabelsInBothLanguages)
{
    struct Case {
        int language;
        int dialog;
        const char* title;
        const char* payload1;
        const char* speedLabel;
    };
    for (const Case& c : {Case{2, kViewResultsDialogEn, "View Results", "250.0 kG", "Speed, KmPH"},
                          Case{1, kViewResultsDialogRu, "Показать результат", "250.0 кГ", "Скорость, км/ч"}}) {
        SCOPED_TRACE(c.language);
        core::SetLanguage(c.language);
        AddSecondProp();
        platform::DialogScript s;
        s.Close();
        auto run = platform::PushDialogScript(c.dialog, s);
        results::ViewResultsDialog(false);
        ASSERT_TRUE(run->ran);
        EXPECT_EQ(run->Title(), c.title);
        EXPECT_EQ(run->Int(1143, platform::DlgNumItems), 2);
        EXPECT_EQ(run->Text(1143, 1), c.payload1);
        EXPECT_EQ(run->Int(1143), 1);
        EXPECT_EQ(run->Int(1142, platform::DlgNumItems), 2);
        EXPECT_EQ(run->Text(1142, 2), "Alu 3x13x17");
        EXPECT_EQ(run->Text(1163), c.speedLabel);
        EXPECT_EQ(run->Int(1544, platform::DlgRangeMin), 20);
        EXPECT_EQ(run->Int(1544, platform::DlgRangeMax), 60);
        EXPECT_EQ(run->Text(1546), "40");
        pagefixture::SetUpResults();
        solvers::WorkingPointRecord(1, 1).SpeedKmh = 60;
    }
}

TEST_F(ViewResultsTest, SelectedPropIsTheOnlyItemAndThePagesProp)
{
    AddSecondProp();
    records::SelectedProp = 2;
    solvers::PropIndex = 1;
    platform::DialogScript s;
    s.Step([](platform::Dialog& d) {
         EXPECT_EQ(d.Int(1142, platform::DlgNumItems), 1);
         EXPECT_EQ(d.Text(1142, 1), "Alu 3x13x17");
         EXPECT_EQ(d.Int(1142), 1);
     })
        .Click(1);
    auto run = platform::PushDialogScript(kViewResultsDialogEn, s);
    results::ViewResultsDialog(false);
    ASSERT_TRUE(run->ran);
    EXPECT_TRUE(run->errors.empty());
    EXPECT_EQ(solvers::PropIndex, 2);
    // The result tables hold no second prop: the page names it and reads no
    // figures, without leaving the program.
    ASSERT_FALSE(status.page.empty());
    EXPECT_EQ(status.page[2], " Prop:  Alu 3x13x17");
}

TEST_F(ViewResultsTest, MilesPerHourSpinAndOk)
{
    core::SpeedUnits = 2;
    solvers::CruiseSpeed = 40;
    platform::DialogScript s;
    s.Step([](platform::Dialog& d) {
         EXPECT_EQ(d.Int(1544, platform::DlgRangeMin), 12);   // 20 km/h x 0.621504 = 12.4
         EXPECT_EQ(d.Int(1544, platform::DlgRangeMax), 37);   // 60 km/h = 37.3
         EXPECT_EQ(d.Int(1544), 24);                          // 40 km/h = 24.9
         EXPECT_EQ(d.Text(1163), "Speed, MPH");
     })
        .Move(1544, 30)
        .Click(1);
    auto run = platform::PushDialogScript(kViewResultsDialogEn, s);
    core::OkFlag = false;
    results::ViewResultsDialog(false);
    ASSERT_TRUE(run->ran);
    EXPECT_TRUE(run->errors.empty());
    EXPECT_EQ(run->exitCode, 1);
    EXPECT_TRUE(core::OkFlag);
    EXPECT_FLOAT_EQ(solvers::CruiseSpeed, 30.0f / 0.621504f);
    // The page shows the cruising speed in mph again.
    ASSERT_EQ(status.page.size(), 60u);
    EXPECT_EQ(status.page[10], "Speed, MPH");
    EXPECT_EQ(status.page[44], "30");
}

TEST_F(ViewResultsTest, CruiseSpeedAtTheEndsIsKeptAndOutsideBecomesTheMiddle)
{
    struct Case {
        float cruise;
        float expected;
    };
    for (const Case& c : {Case{20, 20}, Case{60, 60}, Case{19.99f, 40}, Case{60.01f, 40}, Case{0, 40}}) {
        SCOPED_TRACE(c.cruise);
        solvers::CruiseSpeed = c.cruise;
        platform::DialogScript s;
        s.Close();
        auto run = platform::PushDialogScript(kViewResultsDialogEn, s);
        results::ViewResultsDialog(false);
        ASSERT_TRUE(run->ran);
        EXPECT_EQ(solvers::CruiseSpeed, c.expected);
    }
}

TEST_F(ViewResultsTest, CancelStillWritesThePageOfTheListsChoice)
{
    solvers::CruiseSpeed = 45;
    platform::DialogScript s;
    s.Select(1143, 2).Close();
    auto run = platform::PushDialogScript(kViewResultsDialogEn, s);
    results::ViewResultsDialog(false);
    ASSERT_TRUE(run->ran);
    EXPECT_EQ(run->exitCode, 2);
    EXPECT_EQ(solvers::SolverState.PayloadIndex, 2);
    EXPECT_EQ(solvers::CruiseSpeed, 45.0f);
    ASSERT_EQ(status.page.size(), 60u);
    EXPECT_EQ(status.page[0], " Hull:  Runabout 450*");
    EXPECT_EQ(status.page[3], " Payload:   400 kG");
    EXPECT_EQ(status.page[44], "45");
}

// Payload 2 has no working point: its range ends at the top of its grid
// instead of turning over at -1 km/h, at the set-up (payload 1 made the same)
// and after a list change.
TEST_F(ViewResultsTest, NoWorkingPointGivesTheWholeGrid)
{
    solvers::WorkingPointRecord(1, 1) = solvers::WorkingPointRecord(2, 1);
    solvers::CruiseSpeed = 0;
    platform::DialogScript s;
    s.Step([](platform::Dialog& d) {
         EXPECT_EQ(d.Int(1544, platform::DlgRangeMin), 20);
         EXPECT_EQ(d.Int(1544, platform::DlgRangeMax), 60);
         EXPECT_EQ(d.Int(1544), 40);
     })
        .Select(1143, 2)
        .Step([](platform::Dialog& d) {
            EXPECT_EQ(d.Int(1544, platform::DlgRangeMin), 20);
            EXPECT_EQ(d.Int(1544, platform::DlgRangeMax), 60);
        })
        .Click(1);
    auto run = platform::PushDialogScript(kViewResultsDialogEn, s);
    results::ViewResultsDialog(false);
    ASSERT_TRUE(run->ran);
    EXPECT_TRUE(run->errors.empty());
    EXPECT_EQ(solvers::CruiseSpeed, 40.0f);
    const results::CruiseRange range = results::CruiseSpeedRange(2, 1);
    EXPECT_TRUE(range.exists);
    EXPECT_EQ(range.low, 20.0f);
    EXPECT_EQ(range.high, 60.0f);
}

TEST_F(ViewResultsTest, IndexesOutsideTheListsStartAtOne)
{
    solvers::SolverState.PayloadIndex = 7;
    solvers::PropIndex = 0;
    platform::DialogScript s;
    s.Close();
    auto run = platform::PushDialogScript(kViewResultsDialogEn, s);
    results::ViewResultsDialog(false);
    ASSERT_TRUE(run->ran);
    EXPECT_EQ(run->Int(1143), 1);
    EXPECT_EQ(run->Int(1142), 1);
    EXPECT_EQ(solvers::SolverState.PayloadIndex, 1);
    EXPECT_EQ(solvers::PropIndex, 1);
    // A pair the tables do not hold has no range, and reads nothing.
    EXPECT_FALSE(results::CruiseSpeedRange(3, 1).exists);
    EXPECT_FALSE(results::CruiseSpeedRange(1, 2).exists);
}

// The real window in each language with the longest unit name: the speed
// label and the number show whole, an arrow of the spin moves the number beside it by one unit,
// and OK stores it.
TEST_F(ViewResultsTest, RealWidgets)
{
    core::SpeedUnits = 2;
    for (int language : {2, 1}) {
        SCOPED_TRACE(language);
        core::SetLanguage(language);
        solvers::CruiseSpeed = 40;   // 24 mph
        bool shown = false;
        platform::SetDialogShownHook([&](platform::Dialog& d) {
            shown = true;
            for (int id : {1163, 1546}) {
                platform::ControlLayout layout;
                ASSERT_TRUE(platform::InspectControl(d, id, layout)) << id;
                EXPECT_TRUE(layout.wholeText) << id;
            }
            EXPECT_TRUE(platform::SimulateSpin(d, 1544, 1));
            EXPECT_EQ(d.Text(1546), "25");
            EXPECT_TRUE(platform::SimulateClick(d, 1));
            if (d.IsRunning())
                d.Exit(-99);
        });
        results::ViewResultsDialog(false);
        platform::SetDialogShownHook(nullptr);
        EXPECT_TRUE(shown);
        EXPECT_FLOAT_EQ(solvers::CruiseSpeed, 25.0f / 0.621504f);
    }
}

}  // namespace
