// The Hull and Motor menus on the demo data, chosen from the menu bar in both
// languages: Select another hull, store it under a new name with Save As,
// and Remove, which a live test blocks and which takes a record no test uses.
#include <gtest/gtest.h>

#include <string>

#include "app/app_fixture.h"
#include "app/demo_projects.h"
#include "app/menus.h"
#include "app/project_commands.h"
#include "app/startup.h"
#include "core/state.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "records/state.h"

namespace {

constexpr int kHullMenu = 2;
constexpr int kMotorMenu = 3;

class DbCommandsMenuTest : public apptest::AppFixture {
protected:
    // The demo runabout opened from its project file, with the menus and
    // slots as at start-up.
    void OpenRunabout(int language)
    {
        OpenDemoProjectInFrame(kRunaboutProject, language);
        ASSERT_TRUE(core::ProjectOpen);
        ASSERT_EQ(records::CurrentHull.Key, 1);
    }
    // Picks a name in the hull picker of the language, then the menu item.
    void ChooseWithHull(int slot, const std::string& name, int language)
    {
        platform::DialogScript s;
        s.Pick(1174, name).Click(1);
        auto run = platform::PushDialogScript(language == 2 ? 159 : 154, s);
        ASSERT_TRUE(platform::ChooseMenuItem(kHullMenu, slot));
        EXPECT_TRUE(run->ran);
        EXPECT_TRUE(run->errors.empty());
    }
    bool Enabled(int menu, int slot) { return platform::GetMenuItemState(menu, slot).enabled; }
};

TEST_F(DbCommandsMenuTest, SelectSaveAsAndRemoveAHullOnTheDemoData)
{
    for (int language : {2, 1}) {
        SCOPED_TRACE(language == 2 ? "English" : "Russian");
        OpenRunabout(language);
        const std::string project = core::ProjectName;
        ASSERT_FALSE(project.empty());

        // Select the bowrider: the project's hull, unsaved nothing, the
        // project name blank since the hull changed.
        ChooseWithHull(1, "Fibreglass bowrider 5.3", language);
        EXPECT_EQ(records::CurrentHull.Key, 2);
        EXPECT_FLOAT_EQ(records::CurrentHullSpecs.SpecLength, 5.3f);
        EXPECT_TRUE(core::ProjectName.empty());
        EXPECT_FALSE(Enabled(kHullMenu, 3));   // Save: nothing to save
        EXPECT_FALSE(Enabled(kHullMenu, 4));   // Save As: no name typed

        // Save As under a new name.
        core::EditedHullName = "Bowrider copy";
        core::UpdateMenus();
        ASSERT_TRUE(Enabled(kHullMenu, 4));
        answers = {platform::MsgAnswer::Yes};
        ASSERT_TRUE(platform::ChooseMenuItem(kHullMenu, 4));
        EXPECT_EQ(records::CurrentHull.Key, 5);
        EXPECT_EQ(records::HullList.Count(), 5);
        EXPECT_TRUE(core::EditedHullName.empty());
        EXPECT_FALSE(Enabled(kHullMenu, 4));

        // Remove a hull that demo test 8 uses: refused.  The check opens
        // the tests database, which ends in the tests editor.
        boxes.clear();
        answers = {platform::MsgAnswer::Yes};
        platform::DialogScript leaveEditor;
        leaveEditor.Click(2);
        auto editorRun = platform::PushDialogScript(language == 2 ? 174 : 157, leaveEditor);
        ChooseWithHull(5, "Welded aluminium cuddy 6.0", language);
        EXPECT_TRUE(editorRun->ran);
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back().caption, "Welded aluminium cuddy 6.0");
        EXPECT_EQ(boxes.back().text, language == 2 ? "Cannot remove. Hull is used in test 8 "
                                                   : "Невозможно удалить. Корпус используется в замере 8 ");
        EXPECT_GT(records::HullList.Find(3), 0);
        EXPECT_GT(records::TestRecordCount, 0);   // the tests were opened for the check

        // The project's own hull: refused after the question.
        boxes.clear();
        answers = {platform::MsgAnswer::Yes};
        ChooseWithHull(5, "Bowrider copy", language);
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(records::HullList.Find(5) > 0, true);

        // Back to the runabout; the copy, used by no test, goes.
        ChooseWithHull(1, "Riveted aluminium runabout 4.5", language);
        EXPECT_EQ(records::CurrentHull.Key, 1);
        boxes.clear();
        answers = {platform::MsgAnswer::Yes};
        ChooseWithHull(5, "Bowrider copy", language);
        EXPECT_EQ(boxes.size(), 1u);
        EXPECT_EQ(records::HullList.Find(5), 0);
        EXPECT_EQ(records::HullList.Count(), 4);
        EXPECT_TRUE(platform::UnansweredDialogs().empty());
        platform::ClearDialogScripts();
    }
}

TEST_F(DbCommandsMenuTest, MotorSelectFromTheMenuKeepsThePropsWhenAskedTo)
{
    OpenRunabout(2);
    const int props = records::PropCount;
    ASSERT_GT(props, 0);
    platform::DialogScript s;
    s.Pick(1174, records::MotorList.Names[1].Utf8()).Click(1);
    auto run = platform::PushDialogScript(160, s);
    answers = {platform::MsgAnswer::Yes};
    ASSERT_TRUE(platform::ChooseMenuItem(kMotorMenu, 1));
    EXPECT_TRUE(run->ran);
    EXPECT_EQ(records::CurrentMotor.Key, records::MotorList.Keys[1]);
    EXPECT_EQ(records::PropCount, props);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Keep props? ");
    EXPECT_TRUE(Enabled(kMotorMenu, 6));
}

}  // namespace
