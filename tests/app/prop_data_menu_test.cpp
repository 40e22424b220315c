// Prop > Data from the menu on both demo projects, in both languages: greyed
// while no prop is selected, refused while no tests are loaded, and with the
// tests loaded a coaxial composition accepted in the editor marks the prop
// with "*" in the selection summary; Cancel changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/app_fixture.h"
#include "app/demo_projects.h"
#include "app/menus.h"
#include "app/project_commands.h"
#include "app/startup.h"
#include "core/state.h"
#include "platform/dialog_script.h"
#include "platform/files.h"
#include "platform/frame.h"
#include "records/testdb_commands.h"
#include "support/status_lines.h"

namespace {

// ChooseMenuItem takes the menu and the item by number, so these two must follow the menu bar
// whenever an item is moved.
constexpr int kPropMenu = 4;
constexpr int kDataSlot = 5;

class PropDataMenuTest : public apptest::AppFixture {
protected:
    // The test edits the second prop and uses the first as the front one, hence at least two. A
    // failed ASSERT here leaves only this helper, not the test that called it.
    void OpenDemo(const std::string& project, int language)
    {
        OpenDemoProjectInFrame(project + ".vad", language);
        ASSERT_TRUE(core::ProjectOpen);
        ASSERT_GE(records::PropCount, 2);
    }
};

TEST_F(PropDataMenuTest, CompositionOnTheDemoProjects)
{
    const std::string projects[] = {"Riveted aluminium runabout 4,5_Norvik 40 2T", "Deep-V cruiser 7,0_2xYamaha F150 XB"};
    for (const std::string& project : projects) {
        for (int language : {2, 1}) {
            SCOPED_TRACE(project + " " + std::to_string(language));
            OpenDemo(project, language);
            EXPECT_FALSE(platform::ChooseMenuItem(kPropMenu, kDataSlot));   // no prop selected

            // SelectedProp counts from 1, so 2 means ProjectProps[1]. Writing it directly does not
            // touch the menu; UpdateMenus must follow before Prop > Data can be chosen.
            records::SelectedProp = 2;   // as Prop > Select leaves it
            core::UpdateMenus();
            // True means only that the item was enabled and its command ran. The refusal shows in
            // the message box.
            ASSERT_TRUE(platform::ChooseMenuItem(kPropMenu, kDataSlot));
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, language == 2 ? "The test database must be open" : "Необходимо подключить базу замеров");

            records::OpenTestDatabase(false);
            ASSERT_TRUE(core::OkFlag);
            ASSERT_FALSE(records::TestSample.empty());
            // A copy, not a reference: the Cancel check below compares the live record with these
            // earlier values.
            const records::PropRecord before = records::ProjectProps[1];
            const std::string front = records::ProjectProps[0].Name.Utf8();
            const std::string rear = before.Name.Utf8();

            // The script changes a field and presses a button before Cancel (2), so there is
            // something to discard. It is pushed before the menu choice because the dialog runs
            // inside ChooseMenuItem.
            platform::DialogScript cancelled;
            cancelled.Set(21, "123").Click(1430).Click(2);
            auto cancelRun = platform::PushDialogScript(language == 2 ? 168 : 108, cancelled);
            ASSERT_TRUE(platform::ChooseMenuItem(kPropMenu, kDataSlot));
            EXPECT_TRUE(cancelRun->ran);
            EXPECT_TRUE(cancelRun->errors.empty());
            EXPECT_EQ(records::ProjectProps[1].Diameter, before.Diameter);
            EXPECT_FALSE(records::ProjectProps[1].Coaxial);
            EXPECT_TRUE(core::PropSaved);

            platform::DialogScript compose;
            // The selected prop becomes the rear one and the first prop of the project the front
            // one.
            compose.Pick(1514, front).Pick(1515, rear).Click(1);
            // The editor and the composition dialog both come up within one menu choice, so both
            // scripts must be waiting before it. Each is tied to its dialog by number, which
            // differs by language.
            auto composeRun = platform::PushDialogScript(language == 2 ? 259 : 260, compose);
            platform::DialogScript edit;
            edit.Click(1430).Click(1513).Click(1);
            auto editRun = platform::PushDialogScript(language == 2 ? 168 : 108, edit);
            testsupport::StatusRecorder status;
            // The refusal box from the start of this round is still recorded; without this the
            // check for no boxes would fail.
            boxes.clear();
            ASSERT_TRUE(platform::ChooseMenuItem(kPropMenu, kDataSlot));
            EXPECT_TRUE(composeRun->ran);
            EXPECT_TRUE(composeRun->errors.empty());
            EXPECT_TRUE(editRun->ran);
            EXPECT_TRUE(editRun->errors.empty());
            EXPECT_TRUE(boxes.empty());
            const records::PropRecord& composed = records::ProjectProps[1];
            EXPECT_TRUE(composed.Coaxial);
            EXPECT_TRUE(composed.Edited);
            EXPECT_FALSE(core::PropSaved);
            const std::string name = composed.Name.Utf8();
            // Compares the front name and the plus sign after it: for a front name of 10
            // characters, the first 11 of the composed name. What follows the plus is not checked.
            EXPECT_EQ(name.substr(0, front.size() + 1), front + "+");
            EXPECT_EQ(core::EditedPropName, name);
            EXPECT_NE(std::find(status.lines.begin(), status.lines.end(), " " + name + "*"), status.lines.end());
            // Each round opens its project anew, so no unit of this one may stay open.
            platform::CloseAllUnits();
        }
    }
}

}  // namespace
