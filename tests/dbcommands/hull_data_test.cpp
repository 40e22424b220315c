// Hull > Data: what an accepted edit does to the project's state flags and
// the hull model, and that a cancelled one leaves them as they were.
#include "dbcommands/hull_data.h"

#include <gtest/gtest.h>

#include "charts/colors.h"
#include "charts/panes.h"
#include "charts/state.h"
#include "core/slots.h"
#include "core/state.h"
#include "editors/hull_data_dialog.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "solvers/run_fixture.h"
#include "support/dialog_runs.h"

namespace {

// Runs the command on a demo project with a scripted dialog in place of a user. SetUp gives the
// flags values that an accepted edit has to change and hangs counters on the menu and summary
// slots, so that a test can see both a change and its absence.
class HullDataCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::CloseFrame();
        runfixture::SetUpDemoProject({1, 2});
        records::CurrentHullSpecs.SpecHullCount = 1;
        charts::ResetChartsState();
        charts::InitColorTable();
        platform::OpenChildWindow(core::MainUnit, "main");
        platform::SetActiveWindow(core::MainUnit);
        core::DrawingExtent = {799, 599};
        charts::LayoutChartPanes();
        platform::ClearDialogScripts();
        core::SetLanguage(2);
        // The slots are global and the lambdas hold this fixture's address, so TearDown has to
        // empty them before the fixture is destroyed.
        core::Slots.UpdateMenus = [this] { ++menuUpdates; };
        core::Slots.ShowSelection = [this] { ++summaries; };
        core::HullLoaded = true;
        core::HullSaved = true;
        core::DragDone = true;
        core::PayloadSeriesMode = true;
        // Not zero, so that the reset to 0 after an accepted edit can be seen.
        core::UsedTest = 12;
    }
    void TearDown() override
    {
        core::Slots.UpdateMenus = nullptr;
        core::Slots.ShowSelection = nullptr;
        platform::ClearDialogScripts();
        platform::CloseFrame();
        runfixture::ResetAll();
        charts::ResetChartsState();
        core::SetLanguage(1);
    }
    int menuUpdates = 0;
    int summaries = 0;
};

TEST_F(HullDataCommandTest, AcceptedEditMarksTheHullUnsaved)
{
    platform::DialogScript s;
    // Button 1 accepts and 2 cancels; the cancel test makes the same entries first, so only the
    // closing button differs.
    s.Set(1002, "4.2").Click(1011).Click(1);
    testsupport::RunScriptedDialog(editors::kHullDataDialogEn, s, true, [] { dbcommands::HullData(); });
    EXPECT_TRUE(core::HullLoaded);
    EXPECT_FALSE(core::HullSaved);
    EXPECT_FALSE(core::DragDone);
    EXPECT_FALSE(core::PayloadSeriesMode);
    EXPECT_EQ(core::UsedTest, 0);
    EXPECT_TRUE(records::CurrentHull.Edited);
    // The vertex lies at 1.2 times the chine length: the new 4.2 gives 5.04, where the old 3.85
    // gave 4.62, so the model has to follow the edit.
    EXPECT_FLOAT_EQ(solvers::HullModel.at(0).Vertex(2, 1).Frame.x, 1.2f * 4.2f);
    EXPECT_EQ(menuUpdates, 1);
    // The menus must be updated exactly once, while the summary may be shown more than once.
    EXPECT_GE(summaries, 1);
}

TEST_F(HullDataCommandTest, CancelChangesNothing)
{
    platform::DialogScript s;
    s.Set(1002, "4.2").Click(1011).Click(2);
    testsupport::RunScriptedDialog(editors::kHullDataDialogEn, s, false, [] { dbcommands::HullData(); });
    EXPECT_TRUE(core::HullSaved);
    EXPECT_TRUE(core::PayloadSeriesMode);
    EXPECT_EQ(core::UsedTest, 12);
    EXPECT_FALSE(records::CurrentHull.Edited);
    // The typed 4.2 must reach neither the record nor the model built from it.
    EXPECT_FLOAT_EQ(records::CurrentHull.ChineLength, 3.85f);
    EXPECT_FLOAT_EQ(solvers::HullModel.at(0).Vertex(2, 1).Frame.x, 1.2f * 3.85f);
    EXPECT_EQ(menuUpdates, 0);
}

}  // namespace
