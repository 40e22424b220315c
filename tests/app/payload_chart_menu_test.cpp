// Results > Payload Chart and Results > Slip from the menu on the demo
// runabout after Calc > Working Points, in both languages: one point per
// payload on every curve, a control of each dialog, Done back to the
// selection summary.
#include <gtest/gtest.h>

#include "app/app_fixture.h"
#include "charts/state.h"
#include "core/state.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "results/payload_charts.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"
#include "support/status_lines.h"

namespace {

constexpr int kCalcMenu = 5;
constexpr int kWorkingPointsSlot = 4;
constexpr int kResultsMenu = 8;
constexpr int kPayloadChartSlot = 5;
constexpr int kSlipSlot = 6;

class PayloadChartMenuTest : public apptest::AppFixture {};

TEST_F(PayloadChartMenuTest, BothChartsOpenAndDoneReturns)
{
    for (int language : {2, 1}) {
        SCOPED_TRACE(language);
        OpenDemoProjectInFrame(kRunaboutProject, language);
        ASSERT_TRUE(core::ProjectOpen);
        solvers::CalcOptions.SpeedCount = 20;
        core::UpdateMenus();
        AcceptRunDialogs(language);
        ASSERT_TRUE(platform::ChooseMenuItem(kCalcMenu, kWorkingPointsSlot));
        ASSERT_TRUE(core::WorkingPointsDone);
        const int payloads = static_cast<int>(solvers::PayloadList.size());
        ASSERT_GE(payloads, 2);

        struct Case {
            int slot;
            int dialog;
            int kind;
            int control;
        };
        const bool english = language == 2;
        for (const Case& c :
             {Case{kPayloadChartSlot, english ? results::kPayloadChartDialogEn : results::kPayloadChartDialogRu, 10, 12},
              Case{kSlipSlot, english ? results::kSlipChartDialogEn : results::kSlipChartDialogRu, 11, 1093}}) {
            SCOPED_TRACE(c.slot);
            testsupport::StatusRecorder status;
            const auto& d = charts::ChartDescriptor;
            const auto& a = charts::ChartCurveArrays;
            platform::DialogScript s;
            s.Step([&](platform::Dialog&) {
                 EXPECT_EQ(charts::ChartKind, c.kind);
                 EXPECT_EQ(d.SeriesPointCount, payloads);
                 ASSERT_GE(d.CurveCount, 1);
                 // The demo prop reaches a working point at the first payload.
                 EXPECT_GT(a.SeriesY(1, 1, 1), 0.0f);
             })
                .Click(c.control)
                .Click(2);
            auto run = platform::PushDialogScript(c.dialog, s);
            ASSERT_TRUE(platform::ChooseMenuItem(kResultsMenu, c.slot));
            ASSERT_TRUE(run->ran);
            EXPECT_TRUE(run->errors.empty());
            EXPECT_FALSE(status.lines.empty());   // the selection summary rewritten
            EXPECT_FALSE(a.SeriesX.Allocated());
            EXPECT_TRUE(platform::UnansweredDialogs().empty());
            platform::ClearDialogScripts();
        }
    }
}

}  // namespace
