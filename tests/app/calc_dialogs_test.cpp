// Calc > Drag and Calc > Working Points from the menu on the demo runabout,
// in both languages: the drive layout, then the options, then the additional
// parameters, each answered by a script; Cancel at any of them stops the run
// with nothing computed (options accepted before a later Cancel stay), OK at
// all three runs to the end.  The slots are filled as at start-up.
#include <gtest/gtest.h>

#include <string>

#include "app/app_fixture.h"
#include "app/demo_projects.h"
#include "app/menus.h"
#include "app/project_commands.h"
#include "app/startup.h"
#include "core/state.h"
#include "platform/dialog.h"
#include "platform/dialog_script.h"
#include "platform/files.h"
#include "platform/frame.h"
#include "solvers/state.h"

namespace {

constexpr int kCalcMenu = 5;
constexpr int kDragSlot = 3;
constexpr int kWorkingPointsSlot = 4;

// English and Russian templates of the three dialogs.
struct Templates {
    int drives, options, additional;
};
Templates TemplatesOf(int language)
{
    return language == 2 ? Templates{223, 167, 206} : Templates{224, 111, 205};
}

// The drive layout and options dialogs are stand-ins until their templates
// exist: they accept at once and show nothing that a script could answer.
bool LayoutAndOptionsDialogsShown()
{
    return platform::DialogTemplateExists(223) && platform::DialogTemplateExists(224) &&
           platform::DialogTemplateExists(167) && platform::DialogTemplateExists(111);
}
constexpr const char* kStandIns = "the drive layout and options dialogs are not built in this tree";

class CalcDialogsTest : public apptest::AppFixture {
protected:
    // The demo runabout opened from its project file, the menus and slots as
    // at start-up, and a small speed grid so that the runs are quick.
    void OpenRunabout(int language)
    {
        OpenDemoProjectInFrame(kRunaboutProject, language);
        ASSERT_TRUE(core::ProjectOpen);
        ASSERT_TRUE(core::MotorLoaded && core::HullLoaded);
        solvers::CalcOptions.SpeedCount = 20;
        core::UpdateMenus();
    }
    // Chooses Calc > Drag or Calc > Working Points.
    void Choose(int slot)
    {
        core::DragDone = false;
        core::WorkingPointsDone = false;
        ASSERT_TRUE(platform::ChooseMenuItem(kCalcMenu, slot));
    }
    static std::shared_ptr<platform::DialogScriptRun> Push(int id, const platform::DialogScript& s)
    {
        return platform::PushDialogScript(id, s);
    }
    static platform::DialogScript Accept()   // Apply, then OK
    {
        platform::DialogScript s;
        s.Click(1011).Click(1);
        return s;
    }
    static platform::DialogScript Cancel()
    {
        platform::DialogScript s;
        s.Click(2);
        return s;
    }
};

struct Command {
    const char* name;
    int slot;
};
const Command kCommands[] = {{"Drag", kDragSlot}, {"Working Points", kWorkingPointsSlot}};

TEST_F(CalcDialogsTest, OkAtEveryDialogRunsToTheEnd)
{
    for (int language : {2, 1}) {
        for (const Command& c : kCommands) {
            SCOPED_TRACE(std::string(c.name) + (language == 2 ? " English" : " Russian"));
            OpenRunabout(language);
            const Templates t = TemplatesOf(language);
            platform::DialogScript additional;
            additional.Click(1);
            auto drives = Push(t.drives, Accept());
            auto options = Push(t.options, Accept());
            auto more = Push(t.additional, additional);
            Choose(c.slot);
            EXPECT_TRUE(core::OkFlag);
            EXPECT_TRUE(core::DragDone);
            EXPECT_EQ(core::WorkingPointsDone, c.slot == kWorkingPointsSlot);
            if (LayoutAndOptionsDialogsShown()) {
                for (const auto& run : {drives, options, more}) {
                    EXPECT_TRUE(run->ran) << run->resourceId;
                    EXPECT_TRUE(run->errors.empty()) << (run->errors.empty() ? "" : run->errors.front());
                    EXPECT_EQ(run->exitCode, 1);
                }
                EXPECT_EQ(platform::PendingDialogScripts(), 0);
            }
            EXPECT_TRUE(platform::UnansweredDialogs().empty());
            platform::ClearDialogScripts();
        }
    }
    if (!LayoutAndOptionsDialogsShown())
        GTEST_SKIP() << "the runs went to the end; which dialogs they showed is not checked: " << kStandIns;
}

// Cancel at the drive layout, at the options or at the additional
// parameters: no dialog after it, nothing computed.
TEST_F(CalcDialogsTest, CancelAtAnyDialogStopsTheRun)
{
    if (!LayoutAndOptionsDialogsShown())
        GTEST_SKIP() << kStandIns;
    for (int language : {2, 1}) {
        for (const Command& c : kCommands) {
            for (int cancelled = 0; cancelled < 3; ++cancelled) {
                SCOPED_TRACE(std::string(c.name) + (language == 2 ? " English, " : " Russian, ") +
                             std::to_string(cancelled));
                OpenRunabout(language);
                const Templates t = TemplatesOf(language);
                const int ids[3] = {t.drives, t.options, t.additional};
                // The options raise the top payload before a later Cancel.
                const float payloadMax = solvers::CalcOptions.PayloadMax;
                const float raised = static_cast<float>(static_cast<int>(payloadMax) + 50);
                platform::DialogScript options;
                options.Set(1059, std::to_string(static_cast<int>(raised))).Click(1011).Click(1);
                platform::DialogScript additional;
                additional.Click(1);
                const platform::DialogScript accept[3] = {Accept(), options, additional};
                std::shared_ptr<platform::DialogScriptRun> runs[3];
                for (int k = 0; k < 3; ++k)
                    runs[k] = Push(ids[k], k == cancelled ? Cancel() : accept[k]);
                Choose(c.slot);
                EXPECT_FALSE(core::OkFlag);
                EXPECT_FALSE(core::DragDone);
                EXPECT_FALSE(core::WorkingPointsDone);
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ(runs[k]->ran, k <= cancelled) << ids[k];
                EXPECT_EQ(runs[cancelled]->exitCode, 2);
                // Options accepted before the Cancel of the additional
                // parameters stay.
                EXPECT_EQ(solvers::CalcOptions.PayloadMax, cancelled == 2 ? raised : payloadMax);
                EXPECT_TRUE(platform::UnansweredDialogs().empty());
                platform::ClearDialogScripts();
            }
        }
    }
}

}  // namespace
