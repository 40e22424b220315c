// Results > Thrustline Drag from the menu on the demo runabout after Calc >
// Working Points, in both languages: the chart of every payload, the option
// dialog's controls, Done back to the selection summary.
#include <gtest/gtest.h>

#include <string>

#include "app/app_fixture.h"
#include "charts/state.h"
#include "core/state.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "results/drag_charts.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"
#include "solvers/working_points.h"
#include "support/status_lines.h"

namespace {

// Runs the calculation and then the chart command as a user would, through menu choices, with the
// modal dialog answered by a script queued beforehand. The script's steps run while the dialog is
// open and read the global chart descriptor after the clicks, so each redraw is judged by curve
// count and title. The checks after the command cover what closing the dialog leaves behind.
constexpr int kCalcMenu = 5;
constexpr int kWorkingPointsSlot = 4;
constexpr int kResultsMenu = 8;
constexpr int kThrustlineDragSlot = 2;

class DragChartMenuTest : public apptest::AppFixture {};

TEST_F(DragChartMenuTest, EveryControlRedrawsAndDoneReturns)
{
    for (int language : {2, 1}) {
        SCOPED_TRACE(language);
        OpenDemoProjectInFrame(kRunaboutProject, language);
        ASSERT_TRUE(core::ProjectOpen);
        solvers::CalcOptions.SpeedCount = 20;
        core::UpdateMenus();
        AcceptRunDialogs(language);
        ASSERT_TRUE(platform::ChooseMenuItem(kCalcMenu, kWorkingPointsSlot));
        ASSERT_TRUE(core::DragDone);
        const int payloads = static_cast<int>(solvers::PayloadList.size());
        // With a single payload, the full chart and the chart of one selected payload would both
        // hold one curve, and the selection step would prove nothing.
        ASSERT_GE(payloads, 2);

        // Created after the calculation, so the lines it holds come from the chart command.
        testsupport::StatusRecorder status;
        const auto& d = charts::ChartDescriptor;
        platform::DialogScript s;
        s.Step([&](platform::Dialog& dialog) {
             // One entry more than there are payloads: two payloads give three entries.
             EXPECT_EQ(dialog.Int(1139, platform::DlgNumItems), payloads + 1);
             EXPECT_EQ(d.CurveCount, payloads);
             EXPECT_EQ(charts::ChartKind, 2);
         })
            .Click(1217)
            .Step([&](platform::Dialog&) {
                EXPECT_EQ(d.TitleLines[1], language == 2 ? "DRAG POWER" : "БУКСИРОВОЧНАЯ МОЩНОСТЬ");
            })
            .Select(1139, 2)
            .Step([&](platform::Dialog&) { EXPECT_EQ(d.CurveCount, 1); })
            .Click(1301)
            .Step([&](platform::Dialog&) { EXPECT_EQ(d.CurveCount, 3); })
            .Click(1218)
            .Click(1093)
            .Click(2);
        // Queued before the menu choice, which opens the dialog; the steps capture this pass's
        // locals by reference, so they must run within it.
        auto run = platform::PushDialogScript(language == 2 ? results::kDragChartDialogEn
                                                            : results::kDragChartDialogRu,
                                              s);
        ASSERT_TRUE(platform::ChooseMenuItem(kResultsMenu, kThrustlineDragSlot));
        ASSERT_TRUE(run->ran);
        EXPECT_TRUE(run->errors.empty());
        EXPECT_FALSE(status.lines.empty());   // the selection summary rewritten
        EXPECT_FALSE(charts::ChartCurveArrays.SeriesX.Allocated());
        EXPECT_TRUE(platform::UnansweredDialogs().empty());
        // Scripts left queued would otherwise carry over into the other language's pass.
        platform::ClearDialogScripts();
    }
}

}  // namespace
