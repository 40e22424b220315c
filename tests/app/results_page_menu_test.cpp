// The results text page from the menu on the demo runabout, in both
// languages: Calc > Working Points ends with the page, Results > Screen Text
// opens View Results and rewrites it for the payload chosen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/app_fixture.h"
#include "app/demo_projects.h"
#include "app/menus.h"
#include "app/project_commands.h"
#include "app/startup.h"
#include "core/state.h"
#include "core/trim_number.h"
#include "platform/dialog_script.h"
#include "platform/files.h"
#include "platform/fortran_format.h"
#include "platform/frame.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"
#include "solvers/working_points.h"
#include "support/status_lines.h"

namespace {

constexpr int kCalcMenu = 5;
constexpr int kWorkingPointsSlot = 4;
constexpr int kResultsMenu = 8;
constexpr int kScreenTextSlot = 12;

class ResultsPageMenuTest : public apptest::AppFixture {
protected:
    // The boxes are emptied last, so messages from opening the project do not mix with those of
    // the run.
    void OpenRunabout(int language)
    {
        OpenDemoProjectInFrame(kRunaboutProject, language);
        ASSERT_TRUE(core::ProjectOpen);
        solvers::CalcOptions.SpeedCount = 20;
        core::UpdateMenus();
        boxes.clear();
    }
    // Looks for an exact line, blanks included; part of a line is not enough.
    static bool Has(const std::vector<std::string>& lines, const std::string& text)
    {
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }
};

TEST_F(ResultsPageMenuTest, WorkingPointsEndWithThePageAndScreenTextRewritesIt)
{
    // The rows below fill these members by position, so a change of their order must be made in
    // both rows as well. The payload and kg texts carry the blanks that surround the number on the
    // page.
    struct Case {
        int language;
        int dialog;
        const char* hull;
        const char* titleWot;
        const char* titleCruise;
        const char* payload;
        const char* kg;
    };
    for (const Case& c :
         {Case{2, 267, " Hull:  Riveted aluminium runabout 4.5", "For WOT:", "For cruising speed:", " Payload:   ", " kG"},
          Case{1, 266, " Корпус:  Riveted aluminium runabout 4.5", "Для полного газа:", "Для крейсерской скорости:",
               " Загрузка:  ", " кГ"}}) {
        SCOPED_TRACE(c.language);
        OpenRunabout(c.language);
        testsupport::StatusRecorder status;
        // Must stand before the menu choice, since the dialogs of the run are answered while
        // ChooseMenuItem is still working.
        AcceptRunDialogs(c.language);
        ASSERT_TRUE(platform::ChooseMenuItem(kCalcMenu, kWorkingPointsSlot));
        ASSERT_TRUE(core::WorkingPointsDone);
        EXPECT_TRUE(Has(status.page, c.hull));
        EXPECT_TRUE(Has(status.page, c.titleWot));
        EXPECT_TRUE(Has(status.page, c.titleCruise));
        // Screen Text is asked for the second payload below, so a run with only one would make the
        // rest meaningless.
        ASSERT_GE(solvers::PayloadList.size(), 2u);
        // Builds the expected line from the computed payload, not from a fixed figure. The number
        // i counts from 1, so payloadLine(2) reads element 1. FormatF right-aligns the value in
        // nine characters without decimals, and trimming removes that padding before the unit is
        // added.
        const auto payloadLine = [&](int i) {
            return c.payload +
                   core::TrimmedNumber(platform::FormatF(solvers::PayloadList[static_cast<std::size_t>(i - 1)].Payload, 9, 0)) +
                   c.kg;
        };
        // The run itself leaves the page on the first payload, which makes the later change to the
        // second one visible.
        EXPECT_TRUE(Has(status.page, payloadLine(1)));

        // Results > Screen Text: the second payload, OK.
        ASSERT_TRUE(core::WorkingPointsDone);
        platform::DialogScript view;
        // Entry 2 of the list is the second payload; it must arrive as PayloadIndex 2, so both
        // count from 1.
        view.Select(1143, 2).Click(1);
        auto run = platform::PushDialogScript(c.dialog, view);
        ASSERT_TRUE(platform::ChooseMenuItem(kResultsMenu, kScreenTextSlot));
        ASSERT_TRUE(run->ran);
        EXPECT_TRUE(run->errors.empty());
        EXPECT_EQ(solvers::SolverState.PayloadIndex, 2);
        // Exactly 60 lines with the hull line first: the new text takes the place of the old page
        // and is not added below it.
        EXPECT_EQ(status.page.size(), 60u);
        EXPECT_EQ(status.page.front(), c.hull);
        EXPECT_TRUE(Has(status.page, payloadLine(2)));
        EXPECT_TRUE(platform::UnansweredDialogs().empty());
        // The English and Russian rounds use different dialog numbers, so nothing queued for one
        // may remain for the other.
        platform::ClearDialogScripts();
    }
}

}  // namespace
