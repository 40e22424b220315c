// Results > Prop Efficiency from the menu on the demo runabout after Calc >
// Working Points, in both languages: the slip chart of every prop with its
// dialog, then, with a prop selected, the performance-curves dialog; Done
// back to the selection summary.
#include <gtest/gtest.h>

#include <string>

#include "app/app_fixture.h"
#include "charts/state.h"
#include "core/state.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "records/state.h"
#include "results/efficiency_charts.h"
#include "solvers/state.h"
#include "support/status_lines.h"

namespace {

constexpr int kCalcMenu = 5;
constexpr int kWorkingPointsSlot = 4;
constexpr int kResultsMenu = 8;
constexpr int kPropEfficiencySlot = 10;

class PropEfficiencyMenuTest : public apptest::AppFixture {};

TEST_F(PropEfficiencyMenuTest, SlipChartThenCurvesAndDoneReturns)
{
    for (int language : {2, 1}) {
        SCOPED_TRACE(language);
        OpenDemoProjectInFrame(kRunaboutProject, language);
        ASSERT_TRUE(core::ProjectOpen);
        solvers::CalcOptions.SpeedCount = 20;
        core::UpdateMenus();
        // The dialogs of the run appear inside the menu choice, so their answers have to be queued
        // first.
        AcceptRunDialogs(language);
        ASSERT_TRUE(platform::ChooseMenuItem(kCalcMenu, kWorkingPointsSlot));
        ASSERT_TRUE(core::WorkingPointsDone);
        ASSERT_GE(records::PropCount, 1);
        ASSERT_FALSE(records::ProjectProps[0].SurfacePiercing);
        // The project decides whether a prop is selected, and the expectations below follow either
        // case. It is read before the charts open, so it holds the state they start from.
        const bool selected = records::SelectedProp > 0;

        testsupport::StatusRecorder status;
        // A reference, so the steps that run later inside the dialog see the descriptor as it is
        // then, not as it was here.
        const auto& d = charts::ChartDescriptor;
        const int props = records::PropCount;
        platform::DialogScript slip;
        // With no prop selected the list has one entry more than there are props: three props give
        // 4 entries and 3 curves. With a prop selected there is one entry and one curve. The next
        // step checks that picking entry 1 reaches the descriptor's CurveSelector.
        slip.Step([&](platform::Dialog& dialog) {
                EXPECT_EQ(charts::ChartKind, 13);
                EXPECT_EQ(dialog.Int(1142, platform::DlgNumItems), selected ? 1 : props + 1);
                EXPECT_EQ(d.CurveCount, selected ? 1 : props);
            })
            .Select(1142, 1)
            .Step([&](platform::Dialog&) { EXPECT_EQ(d.CurveSelector, 1); })
            .Click(1093)
            .Click(2);
        auto slipRun = platform::PushDialogScript(
            language == 2 ? results::kEfficiencyChartDialogEn : results::kEfficiencyChartDialogRu, slip);
        // Queued in either case, though the curves dialog is expected only when a prop is
        // selected.
        platform::DialogScript curves;
        curves.Check(results::PitchRatioBoxId(3), false).Click(2);
        auto curvesRun = platform::PushDialogScript(
            language == 2 ? results::kPropCurvesDialogEn : results::kPropCurvesDialogRu, curves);
        ASSERT_TRUE(platform::ChooseMenuItem(kResultsMenu, kPropEfficiencySlot));
        ASSERT_TRUE(slipRun->ran);
        EXPECT_TRUE(slipRun->errors.empty());
        // Equality checks both ways: the curves dialog must come with a selected prop and must
        // stay away without one.
        EXPECT_EQ(curvesRun->ran, selected);
        EXPECT_FALSE(status.lines.empty());   // the selection summary rewritten
        // Once Done has closed the charts, the curve arrays must have been released.
        EXPECT_FALSE(charts::ChartCurveArrays.CurveX.Allocated());
        EXPECT_TRUE(platform::UnansweredDialogs().empty());
        // A curves script that no dialog used would otherwise still be waiting in the next
        // language's round.
        platform::ClearDialogScripts();
    }
}

}  // namespace
