// Results > Flow Model and Results > Trim from the menu on the demo
// runabout, in both languages: the 3-D scheme before any run, then after
// Calc > Working Points the draft view and the attitude chart with their
// dialogs, Done back to the selection summary.
#include <gtest/gtest.h>

#include "app/app_fixture.h"
#include "charts/state.h"
#include "core/state.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "results/attitude_charts.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"
#include "support/status_lines.h"

namespace {

constexpr int kCalcMenu = 5;
constexpr int kWorkingPointsSlot = 4;
constexpr int kResultsMenu = 8;
constexpr int kFlowModelSlot = 1;
constexpr int kTrimSlot = 3;
// The same dialog has one template per language. A script is tied to a template number, so the
// number pushed must match the language of the pass.
constexpr int kViewDialogEn = 202;
constexpr int kViewDialogRu = 209;

class AttitudeMenuTest : public apptest::AppFixture {};

TEST_F(AttitudeMenuTest, SchemeThenDraftViewAndTrim)
{
    for (int language : {2, 1}) {
        SCOPED_TRACE(language);
        OpenDemoProjectInFrame(kRunaboutProject, language);
        ASSERT_TRUE(core::ProjectOpen);
        // Flow Model shows the scheme while this flag is false and the draft view once a run has
        // set it, so a flag left over from the first language would break the second pass.
        ASSERT_FALSE(core::DragDone);
        // List 1332 must later offer exactly these 20 speeds, and the draft script picks 10 from
        // it.
        solvers::CalcOptions.SpeedCount = 20;
        core::UpdateMenus();

        // Before any run: the scheme and the View dialog; its Escape ends it.
        testsupport::StatusRecorder status;
        platform::DialogScript view;
        view.Step([](platform::Dialog&) {
                EXPECT_EQ(charts::ChartKind, 1);
                EXPECT_TRUE(charts::ChartDescriptor.NoFurniture);
            })
            .Close();
        // Scripts are queued before the menu choice because the dialog opens, is answered and
        // closes inside ChooseMenuItem; the run's result is checked right after it returns.
        auto viewRun = platform::PushDialogScript(language == 2 ? kViewDialogEn : kViewDialogRu, view);
        ASSERT_TRUE(platform::ChooseMenuItem(kResultsMenu, kFlowModelSlot));
        ASSERT_TRUE(viewRun->ran);
        EXPECT_TRUE(viewRun->errors.empty());
        EXPECT_FALSE(status.lines.empty());

        AcceptRunDialogs(language);
        ASSERT_TRUE(platform::ChooseMenuItem(kCalcMenu, kWorkingPointsSlot));
        ASSERT_TRUE(core::DragDone);
        // Taken after the run, so that the list lengths below are compared with the payloads of
        // the computed results.
        const int payloads = static_cast<int>(solvers::PayloadList.size());

        platform::DialogScript draft;
        draft.Step([&](platform::Dialog& d) {
                 EXPECT_EQ(d.Int(1139, platform::DlgNumItems), payloads);
                 EXPECT_EQ(d.Int(1332, platform::DlgNumItems), 20);
                 EXPECT_EQ(charts::ChartDescriptor.TitleLines[1], language == 2 ? "DRAFT" : "ПОСАДКА КОРПУСА");
             })
            .Select(1332, 10)
            .Select(1139, 2)
            .Click(2);
        auto draftRun = platform::PushDialogScript(
            language == 2 ? results::kDraftViewDialogEn : results::kDraftViewDialogRu, draft);
        // Drops the lines of the earlier commands, so that the check after this one counts only
        // what this command wrote.
        status.lines.clear();
        ASSERT_TRUE(platform::ChooseMenuItem(kResultsMenu, kFlowModelSlot));
        ASSERT_TRUE(draftRun->ran);
        EXPECT_TRUE(draftRun->errors.empty());
        // The speed picked in the dialog outlives it: choosing 10 in list 1332 leaves SpeedIndex
        // at 10, with no offset between the two.
        EXPECT_EQ(solvers::SolverState.SpeedIndex, 10);
        EXPECT_FALSE(status.lines.empty());

        platform::DialogScript trim;
        trim.Step([&](platform::Dialog& d) {
                // The same control holds one entry more here than in the draft view: with 5
                // payloads it offers 6.
                EXPECT_EQ(d.Int(1139, platform::DlgNumItems), payloads + 1);
                EXPECT_EQ(charts::ChartKind, 3);
            })
            .Click(1452)
            .Select(1139, 1)
            .Step([](platform::Dialog&) { EXPECT_EQ(charts::ChartDescriptor.CurveSelector, 1); })
            .Click(1453)
            .Click(1093)
            .Click(2);
        auto trimRun = platform::PushDialogScript(
            language == 2 ? results::kAttitudeChartDialogEn : results::kAttitudeChartDialogRu, trim);
        status.lines.clear();
        ASSERT_TRUE(platform::ChooseMenuItem(kResultsMenu, kTrimSlot));
        ASSERT_TRUE(trimRun->ran);
        EXPECT_TRUE(trimRun->errors.empty());
        EXPECT_FALSE(status.lines.empty());
        // Leaving the chart must free its curve arrays, otherwise they would still be allocated
        // when the next pass starts.
        EXPECT_FALSE(charts::ChartCurveArrays.SeriesY.Allocated());
        // Must come before the scripts are cleared; it catches a dialog that opened with no script
        // to answer it.
        EXPECT_TRUE(platform::UnansweredDialogs().empty());
        platform::ClearDialogScripts();
    }
}

}  // namespace
