// Results > Working Points and Results > Prop Chart from the menu on the demo
// runabout after Calc > Working Points, in both languages: each opens its
// chart and dialog, the controls redraw, Done returns to the selection
// summary.
#include <gtest/gtest.h>

#include <vector>

#include "app/app_fixture.h"
#include "charts/state.h"
#include "core/state.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "results/prop_chart_dialog.h"
#include "results/state.h"
#include "results/working_points_charts.h"
#include "solvers/state.h"
#include "support/status_lines.h"

namespace {

// The two Working Points items, the calculation and its chart, both have number 4 but sit in
// different menus, so they are told apart by the menu number.
constexpr int kCalcMenu = 5;
constexpr int kWorkingPointsSlot = 4;
constexpr int kResultsMenu = 8;
constexpr int kWorkingPointsChartSlot = 4;
constexpr int kPropChartSlot = 7;

class ResultsChartsMenuTest : public apptest::AppFixture {};

TEST_F(ResultsChartsMenuTest, WorkingPointsAndPropChartOpenRedrawAndReturn)
{
    for (int language : {2, 1}) {
        SCOPED_TRACE(language);
        OpenDemoProjectInFrame(kRunaboutProject, language);
        ASSERT_TRUE(core::ProjectOpen);
        solvers::CalcOptions.SpeedCount = 20;
        core::UpdateMenus();
        AcceptRunDialogs(language);
        ASSERT_TRUE(platform::ChooseMenuItem(kCalcMenu, kWorkingPointsSlot));
        // Both charts below are opened on the results of this run, so the test stops here without
        // them.
        ASSERT_TRUE(core::WorkingPointsDone);

        {
            // The recorder lives only in this block. The second chart gets a new one, so lines
            // written after the first cannot pass for its own.
            testsupport::StatusRecorder status;
            std::vector<int> kinds;
            // Called before the first click and after each later one, so the vector holds the
            // sequence of views the buttons led to.
            auto kind = [&kinds](platform::Dialog&) { kinds.push_back(charts::ChartKind); };
            platform::DialogScript s;
            s.Step(kind).Click(10).Step(kind).Click(11).Step(kind).Click(13).Step(kind).Click(12).Step(kind).Click(2);
            auto run = platform::PushDialogScript(
                language == 2 ? results::kWorkingPointsDialogEn : results::kWorkingPointsDialogRu, s);
            ASSERT_TRUE(platform::ChooseMenuItem(kResultsMenu, kWorkingPointsChartSlot));
            ASSERT_TRUE(run->ran);
            EXPECT_TRUE(run->errors.empty());
            // The acceleration view goes on from the last one of the run.
            const int accelerationKinds[5] = {0, 7, 8, 9, 15};
            // Opening gives 4, then buttons 10, 11, 13 and 12 give 5, 6, the acceleration view and
            // 4 again. AccelerationView counts from 1, so element 0 is only a filler: view 1
            // expects 7 in the English round, view 2 expects 8 in the Russian one.
            EXPECT_EQ(kinds, (std::vector<int>{4, 5, 6, accelerationKinds[results::AccelerationView], 4}));
            // The view is kept from one round to the next although the project is opened again.
            // The expected numbers therefore depend on English running first; swapping the
            // languages in the loop would swap them.
            EXPECT_EQ(results::AccelerationView, language == 2 ? 1 : 2);
            EXPECT_FALSE(status.lines.empty());   // the selection summary rewritten
        }
        {
            testsupport::StatusRecorder status;
            platform::DialogScript s;
            // The kind is checked as the dialog opens, before a control is touched. The last step
            // comes after the controls were worked and before Done, while the dialog is still up,
            // and requires that a series is then selected.
            s.Step([](platform::Dialog&) { EXPECT_EQ(charts::ChartKind, 12); })
                .Click(18)
                .Click(1456)
                .Set(1166, "3")
                .Click(1476)
                .Step([](platform::Dialog&) { EXPECT_GT(charts::ChartDescriptor.SeriesSelector, 0); })
                .Click(2);
            auto run = platform::PushDialogScript(language == 2 ? results::kPropChartDialogEn
                                                                : results::kPropChartDialogRu,
                                                  s);
            ASSERT_TRUE(platform::ChooseMenuItem(kResultsMenu, kPropChartSlot));
            ASSERT_TRUE(run->ran);
            EXPECT_TRUE(run->errors.empty());
            EXPECT_FALSE(status.lines.empty());
        }
        // A dialog that came up with no script waiting for it would be listed here.
        EXPECT_TRUE(platform::UnansweredDialogs().empty());
        platform::ClearDialogScripts();
    }
}

}  // namespace
