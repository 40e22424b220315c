// Calc > Optimum Mounting on the demo runabout: the "Optimization
// parameters" dialog, the plate check, a cancel at each dialog, and the start
// of the run, which sets RunFlag and greys the menus before its thread
// starts.  Every dialog is answered by a script.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/slots.h"
#include "core/state.h"
#include "optimisation/mounting_run.h"
#include "optimisation/optimum_mounting.h"
#include "optimisation/pattern_search.h"
#include "optimisation/progress_charts.h"
#include "optimisation/state.h"
#include "platform/dialog.h"
#include "platform/dialog_script.h"
#include "platform/run.h"
#include "records/state.h"
#include "solvers/demo_fixture.h"
#include "solvers/state.h"
#include "support/message_boxes.h"

namespace {

using optimisation::kMountingOptionsDialogEn;
using optimisation::kMountingOptionsDialogRu;

// Ids of the same dialog in the two languages, the first for language 2 and the second for
// language 1. A script is pushed under one id, so the id has to match the language set in core, or
// the script is left pending.
constexpr int kDrivesEn = 223, kDrivesRu = 224;
constexpr int kOptionsEn = 167, kOptionsRu = 111;
constexpr int kAdditionalEn = 206, kAdditionalRu = 205;

// Starts from a project that passes the plate check and listens at two hooks of core::Slots, so
// that a test sees what OptimumMounting refreshes and in which state of the run. Each test then
// changes the one condition it is about.
class OptimumMountingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        demofixture::SetUpDemoProject(0, 10);
        core::RunFlag = false;
        solvers::CalcOptions.SpeedCount = 20;
        // Not zero, so the plate check lets the calculation through; the test of that check sets 0
        // itself.
        solvers::ProjectLeg.PlateArea = 0.05f;
        optimisation::MountingProgressPauseMs = 0;
        // A flat criterion: the run is quick whatever the search does.
        optimisation::TargetOverride.Mounting = [] { return 1.0f; };
        core::Slots.ShowSelection = [this] { ++selectionShown; };
        // Both values are taken at the moment of the refresh. They change soon afterwards, so
        // reading them at the end of a test would lose the order of flag and thread.
        core::Slots.UpdateMenus = [this] {
            menuUpdates.push_back({core::RunFlag.load(), platform::RunInProgress()});
        };
    }
    // A run still going has to end here: the hooks capture this, and the members they write to are
    // destroyed right after TearDown.
    void TearDown() override { platform::JoinRun(); }

    // Presses the buttons in the order given. In these dialogs 1011 is Apply, 1 is OK and 2 is
    // Cancel, so {1011, 1} applies and then accepts.
    static platform::DialogScript Clicks(std::vector<int> ids)
    {
        platform::DialogScript s;
        for (int id : ids)
            s.Click(id);
        return s;
    }
    // The drive layout (Apply, OK), the options (Apply, OK) and the additional
    // parameters accepted, in the language.
    static std::shared_ptr<platform::DialogScriptRun> AcceptCalcDialogs(int language)
    {
        platform::PushDialogScript(language == 2 ? kDrivesEn : kDrivesRu, Clicks({1011, 1}));
        // Only this script is handed back, for its list of errors; the other two are covered by
        // the count of pending scripts.
        auto options = platform::PushDialogScript(language == 2 ? kOptionsEn : kOptionsRu, Clicks({1011, 1}));
        platform::PushDialogScript(language == 2 ? kAdditionalEn : kAdditionalRu, Clicks({1}));
        return options;
    }

    struct MenuUpdate {
        bool run;
        bool threadStarted;
    };
    std::vector<MenuUpdate> menuUpdates;
    int selectionShown = 0;
    testsupport::MessageBoxRecorder boxes;
};

TEST_F(OptimumMountingTest, TheDialogNeedsOneBoxAndRemembersTheChoice)
{
    for (int language : {2, 1}) {
        SCOPED_TRACE(language == 2 ? "English" : "Russian");
        core::SetLanguage(language);
        const int id = language == 2 ? kMountingOptionsDialogEn : kMountingOptionsDialogRu;
        optimisation::MountingOptions = {};

        // OK with no box ticked leaves the dialog open; then "hinge Z".
        platform::DialogScript first;
        // The boxes are clear because MountingOptions was reset above. The first Click(1) must not
        // close the dialog, or the Check after it would have nothing to act on; the second one
        // closes it with exit code 1.
        first.Step([](platform::Dialog& d) {
                 EXPECT_FALSE(d.Logical(1093) || d.Logical(1094) || d.Logical(1095));
             })
            .Click(1)
            .Check(1094)
            .Click(1);
        auto run = platform::PushDialogScript(id, first);
        optimisation::MountingOptionsDialog();
        EXPECT_TRUE(run->ran);
        EXPECT_TRUE(run->errors.empty()) << (run->errors.empty() ? "" : run->errors.front());
        EXPECT_EQ(run->exitCode, 1);
        EXPECT_TRUE(core::OkFlag);
        EXPECT_FALSE(optimisation::MountingOptions.ShaftAngle);
        // Box 1094 sets HingeZ; 1093 belongs to ShaftAngle and 1095 to PayloadCg.
        EXPECT_TRUE(optimisation::MountingOptions.HingeZ);
        EXPECT_FALSE(optimisation::MountingOptions.PayloadCg);

        // The next time the box is ticked again; Cancel keeps the choice.
        platform::DialogScript second;
        // Both boxes are turned round before the Cancel. Had the dialog stored each tick at once,
        // ShaftAngle would end true and HingeZ false.
        second.Step([](platform::Dialog& d) { EXPECT_TRUE(d.Logical(1094)); }).Check(1093).Check(1094, false).Click(2);
        run = platform::PushDialogScript(id, second);
        optimisation::MountingOptionsDialog();
        EXPECT_TRUE(run->errors.empty());
        EXPECT_FALSE(core::OkFlag);
        EXPECT_FALSE(optimisation::MountingOptions.ShaftAngle);
        EXPECT_TRUE(optimisation::MountingOptions.HingeZ);
    }
}

TEST_F(OptimumMountingTest, AZeroPlateStopsOnlySubmergedPropsWithoutOptimumCg)
{
    core::SetLanguage(2);
    // A zero area is refused only when both flags are false; either one alone lets the call go on
    // to the options dialog.
    struct Case {
        const char* what;
        bool surfacePiercing, optimumCg;
        bool refused;
    } cases[] = {
        {"submerged prop", false, false, true},
        {"surface-piercing prop", true, false, false},
        {"optimum CG option", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one fixture, so what the previous case recorded has to go first.
        boxes.boxes.clear();
        selectionShown = 0;
        solvers::ProjectLeg.PlateArea = 0;
        records::ProjectProps.front().SurfacePiercing = c.surfacePiercing;
        solvers::CalcOptions.OptimumCgOn = c.optimumCg;
        platform::PushDialogScript(kDrivesEn, Clicks({1011, 1}));
        // Past the check the options dialog comes, and is cancelled.
        auto options = platform::PushDialogScript(kOptionsEn, Clicks({2}));
        optimisation::OptimumMounting(false);
        EXPECT_FALSE(core::RunFlag);
        EXPECT_FALSE(platform::RunInProgress());
        EXPECT_EQ(options->ran, !c.refused);
        if (c.refused) {
            // ASSERT, since the next lines index the first box and an empty list would be read out
            // of bounds.
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].text, "Zero anti-ventilation plate area");
            EXPECT_EQ(boxes.boxes[0].caption, "Error");
            // A refusal returns without showing the selection, whereas a cancelled dialog shows it
            // once.
            EXPECT_EQ(selectionShown, 0);
        } else {
            EXPECT_TRUE(boxes.boxes.empty());
            EXPECT_EQ(selectionShown, 1);
        }
        // After a refusal the options script is still pending and could answer a dialog of the
        // next case.
        platform::ClearDialogScripts();
    }
}

TEST_F(OptimumMountingTest, ACancelAtAnyDialogStartsNothing)
{
    core::SetLanguage(2);
    // Scripts are pushed only as far as the dialog that cancels. With 1 that is the drive layout
    // and with 2 the options; with 3 the first three dialogs are accepted and the cancel falls in
    // the mounting options dialog.
    for (int cancelled = 1; cancelled <= 3; ++cancelled) {
        SCOPED_TRACE("cancel at dialog " + std::to_string(cancelled));
        selectionShown = 0;
        // Set beforehand, so that finding it false shows the call clears it even when no run
        // starts.
        core::DragDone = true;
        platform::PushDialogScript(kDrivesEn, cancelled == 1 ? Clicks({2}) : Clicks({1011, 1}));
        if (cancelled >= 2)
            platform::PushDialogScript(kOptionsEn, Clicks(cancelled == 2 ? std::vector<int>{2}
                                                                         : std::vector<int>{1011, 1}));
        if (cancelled >= 3) {
            platform::PushDialogScript(kAdditionalEn, Clicks({1}));
            platform::PushDialogScript(kMountingOptionsDialogEn, Clicks({2}));
        }
        optimisation::OptimumMounting(false);
        EXPECT_EQ(platform::PendingDialogScripts(), 0);
        EXPECT_EQ(selectionShown, 1);
        EXPECT_FALSE(core::DragDone);
        EXPECT_FALSE(core::RunFlag);
        EXPECT_FALSE(platform::RunInProgress());
        platform::ClearDialogScripts();
    }
}

TEST_F(OptimumMountingTest, TheRunFlagAndGreyMenusComeBeforeTheThread)
{
    for (int language : {2, 1}) {
        SCOPED_TRACE(language == 2 ? "English" : "Russian");
        core::SetLanguage(language);
        menuUpdates.clear();
        // Both flags start true, so finding them false later shows that the call or its run
        // cleared them.
        core::ProjectSaved = true;
        core::WorkingPointsDone = true;
        optimisation::MountingOptions = {};
        auto options = AcceptCalcDialogs(language);
        platform::DialogScript choose;
        choose.Check(1095).Click(1);
        auto dialog = platform::PushDialogScript(language == 2 ? kMountingOptionsDialogEn : kMountingOptionsDialogRu,
                                                 choose);
        optimisation::OptimumMounting(false);
        EXPECT_TRUE(options->errors.empty()) << (options->errors.empty() ? "" : options->errors.front())
                                             << (boxes.boxes.empty() ? "" : boxes.boxes.front().text);
        EXPECT_TRUE(dialog->ran);
        EXPECT_EQ(platform::PendingDialogScripts(), 0);
        EXPECT_FALSE(core::ProjectSaved);
        EXPECT_TRUE(optimisation::MountingOptions.PayloadCg);
        // OptimumMounting can return while its thread still works, so menuUpdates is read only
        // after the join.
        platform::JoinRun();

        // The first refresh after the dialogs greys the menus with the flag
        // set while no thread runs yet; the last one frees them again.
        ASSERT_FALSE(menuUpdates.empty());
        std::size_t first = 0;
        // Refreshes made with the flag still clear are skipped: for run values false, true, false
        // the loop stops at index 1. If the flag was never set, first reaches the size and the
        // ASSERT below prevents the indexing.
        while (first < menuUpdates.size() && !menuUpdates[first].run)
            ++first;
        ASSERT_LT(first, menuUpdates.size());
        EXPECT_FALSE(menuUpdates[first].threadStarted);
        EXPECT_FALSE(menuUpdates.back().run);
        EXPECT_FALSE(core::RunFlag);
        EXPECT_FALSE(core::WorkingPointsDone);
        EXPECT_FALSE(core::DragDone);
        platform::ClearDialogScripts();
    }
}

}  // namespace
