// Calc > Optimum Mounting from the menu on the demo runabout, in both
// languages: the item runs the command (the drive layout, the options, the
// additional parameters, then the "Optimization parameters" dialog, each
// answered by a script); a cancel of the last one starts no run.  The item
// is greyed with the RUZ model.
#include <gtest/gtest.h>

#include "app/app_fixture.h"
#include "core/state.h"
#include "optimisation/optimum_mounting.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "platform/run.h"
#include "solvers/state.h"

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

}  // namespace
