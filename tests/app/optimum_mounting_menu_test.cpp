// Calc > Optimum Mounting from the menu on the demo runabout, in both
// languages: the item runs the command (the drive layout, the options, the
// additional parameters, then the "Optimization parameters" dialog, each
// answered by a script); a cancel of the last one starts no run.  The item
// is greyed with the RUZ model.  A run whose thread the system refuses says
// so in its box, and the program goes on.
#include <gtest/gtest.h>

#include <string>

#include "app/app_fixture.h"
#include "core/state.h"
#include "optimisation/optimum_mounting.h"
#include "optimisation/state.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "platform/run.h"
#include "solvers/state.h"
#include "support/child_process.h"

namespace {

constexpr int kCalcMenu = 5;
constexpr int kOptimumMountingSlot = 2;

class OptimumMountingMenuTest : public apptest::AppFixture {};

TEST_F(OptimumMountingMenuTest, TheItemRunsTheCommandUpToItsDialog)
{
    for (int language : {2, 1}) {
        SCOPED_TRACE(language == 2 ? "English" : "Russian");
        OpenDemoProjectInFrame(kRunaboutProject, language);
        solvers::CalcOptions.SpeedCount = 20;
        solvers::CalcOptions.DragModel = solvers::DragModelSavitsky;
        core::UpdateMenus();
        ASSERT_TRUE(platform::GetMenuItemState(kCalcMenu, kOptimumMountingSlot).enabled);

        AcceptRunDialogs(language);
        platform::DialogScript cancel;
        cancel.Click(2);
        auto options = platform::PushDialogScript(
            language == 2 ? optimisation::kMountingOptionsDialogEn : optimisation::kMountingOptionsDialogRu, cancel);
        ASSERT_TRUE(platform::ChooseMenuItem(kCalcMenu, kOptimumMountingSlot));
        EXPECT_TRUE(options->ran);
        EXPECT_EQ(options->Title(), language == 2 ? "Optimization parameters" : "Параметры оптимизации");
        EXPECT_FALSE(core::RunFlag);
        EXPECT_FALSE(platform::RunInProgress());
        EXPECT_TRUE(platform::UnansweredDialogs().empty());
        platform::ClearDialogScripts();

        solvers::CalcOptions.DragModel = solvers::DragModelRuz;
        core::UpdateMenus();
        EXPECT_FALSE(platform::GetMenuItemState(kCalcMenu, kOptimumMountingSlot).enabled);
    }
}

// The system refuses the run its thread (every new thread is refused its
// stack, as where the address space has no room left for one): the run's
// box gives the system's reason, no run is in progress, the menus are back,
// the data files are as before, and the command runs again up to its
// dialog.  In a process of its own, whose threads stay refused.
TEST_F(OptimumMountingMenuTest, ARunWhoseThreadTheSystemRefusesSaysSoAndTheProgramGoesOn)
{
    OpenDemoProjectInFrame(kRunaboutProject, 2);
    solvers::CalcOptions.SpeedCount = 20;
    solvers::CalcOptions.DragModel = solvers::DragModelSavitsky;
    core::UpdateMenus();
    const Files before = DataFiles();
    const std::string end = testsupport::EndInChild([this] {
        testsupport::RefuseThreadStacks();
        AcceptRunDialogs(2);
        optimisation::MountingOptions = {true, false, false};
        platform::DialogScript ok;
        ok.Click(1);
        platform::PushDialogScript(optimisation::kMountingOptionsDialogEn, ok);
        boxes.clear();
        platform::ChooseMenuItem(kCalcMenu, kOptimumMountingSlot);
        // What Exit waits for: the end of a run in progress.
        platform::StopAndJoinRun();
        const std::string said = "The system gave no thread for the optimum mounting. The optimisation was not "
                                 "started.\r";
        if (core::RunFlag || platform::RunInProgress() || boxes.size() != 1 ||
            boxes[0].text.compare(0, said.size(), said) != 0 || boxes[0].text.size() == said.size() ||
            !platform::GetMenuItemState(kCalcMenu, kOptimumMountingSlot).enabled)
            return false;
        // The program goes on: the command again, up to its last dialog.
        AcceptRunDialogs(2);
        platform::DialogScript cancel;
        cancel.Click(2);
        auto options = platform::PushDialogScript(optimisation::kMountingOptionsDialogEn, cancel);
        platform::ChooseMenuItem(kCalcMenu, kOptimumMountingSlot);
        return options->ran && !core::RunFlag && !platform::RunInProgress();
    });
    EXPECT_EQ(end, "");
    EXPECT_EQ(DataFiles(), before);
}

}  // namespace
