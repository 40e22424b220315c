// Prop > Add and Prop > Remove from the menu on the demo runabout, in both
// languages: a prop that demo tests use is added from the database, then
// removed from the project and the database, its tests moved to a
// replacement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_fixture.h"
#include "app/demo_projects.h"
#include "app/menus.h"
#include "app/project_commands.h"
#include "app/startup.h"
#include "core/state.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "records/record_io.h"
#include "records/state.h"

namespace {

constexpr int kPropMenu = 4;
constexpr int kAddSlot = 3;
constexpr int kRemoveSlot = 4;

class PropAddRemoveMenuTest : public apptest::AppFixture {
protected:
    // The demo runabout (props 13, 14 and 15) opened from its project file,
    // the menus and slots as at start-up.
    void OpenRunabout(int language)
    {
        OpenDemoProjectInFrame(kRunaboutProject, language);
        ASSERT_TRUE(core::ProjectOpen);
    }
    std::vector<std::int32_t> ProjectKeys() const
    {
        std::vector<std::int32_t> keys;
        for (int i = 0; i < records::PropCount; ++i)
            keys.push_back(records::ProjectProps[static_cast<std::size_t>(i)].Key);
        return keys;
    }
    // The demo tests as stored, by their keys.
    std::vector<records::TestRecord> StoredTests() const
    {
        const std::string bytes = apptest::ReadFileBytes(Folder() / "Test" / "test.dat");
        std::vector<records::TestRecord> tests;
        for (std::size_t at = 0; at + records::kTestRecordLength <= bytes.size(); at += records::kTestRecordLength) {
            records::TestBytes b;
            std::copy(bytes.begin() + static_cast<long>(at),
                      bytes.begin() + static_cast<long>(at + records::kTestRecordLength), b.begin());
            records::TestRecord t;
            records::UnpackTest(b, t);
            tests.push_back(t);
        }
        return tests;
    }
};

TEST_F(PropAddRemoveMenuTest, AddThenRemoveWithTheDatabaseMovesTheDemoTestsToTheReplacement)
{
    for (int language : {2, 1}) {
        SCOPED_TRACE(language);
        OpenRunabout(language);
        ASSERT_EQ(ProjectKeys(), (std::vector<std::int32_t>{13, 14, 15}));
        int testsOfProp2 = 0;
        for (const auto& t : StoredTests())
            if (!t.Del && t.PropKey == 2) ++testsOfProp2;
        ASSERT_EQ(testsOfProp2, 3);

        // Prop > Add: "Alu 3x13x15" (key 2), then Cancel.
        platform::DialogScript add;
        add.Pick(1174, "Alu 3x13x15").Click(1);
        platform::DialogScript cancel;
        cancel.Click(2);
        platform::PushDialogScript(language == 2 ? 256 : 255, add);
        platform::PushDialogScript(language == 2 ? 256 : 255, cancel);
        ASSERT_TRUE(platform::ChooseMenuItem(kPropMenu, kAddSlot));
        EXPECT_EQ(ProjectKeys(), (std::vector<std::int32_t>{13, 14, 15, 2}));
        EXPECT_EQ(records::SelectedProp, 4);
        EXPECT_FALSE(core::ProjectSaved);

        // Prop > Remove of that prop with the database: yes, then the
        // replacement "Alu 3x13x13" (key 1).
        platform::DialogScript remove;
        remove.SelectMany(1060, {4}).Check(1093).Click(1);
        platform::PushDialogScript(language == 2 ? 249 : 250, remove);
        platform::DialogScript pick;
        pick.Pick(1174, "Alu 3x13x13").Click(1);
        platform::PushDialogScript(language == 2 ? 173 : 158, pick);
        answers = {platform::MsgAnswer::Yes, platform::MsgAnswer::Ok};
        ASSERT_TRUE(platform::ChooseMenuItem(kPropMenu, kRemoveSlot));
        EXPECT_EQ(platform::PendingDialogScripts(), 0);

        EXPECT_EQ(ProjectKeys(), (std::vector<std::int32_t>{13, 14, 15}));
        EXPECT_EQ(records::PropList.Find(2), 0);
        EXPECT_NE(records::PropList.Find(1), 0);
        int moved = 0;
        for (const auto& t : StoredTests()) {
            EXPECT_FALSE(!t.Del && t.PropKey == 2) << "test " << t.I;
            if (t.PropKey == 1 && (t.I == 2 || t.I == 3 || t.I == 16)) {
                ++moved;
                EXPECT_EQ(t.Prop.Utf8(), "Alu 3x13x13");
                EXPECT_NEAR(t.H, 0.33, 0.005);
            }
        }
        EXPECT_EQ(moved, 3);
        bool asked = false;
        for (const auto& b : boxes)
            if (b.text == (language == 2 ? "The prop is used in 3 tests. Please select the replacement."
                                         : "Винт использован в 3 замерax. Выберите замену."))
                asked = true;
        EXPECT_TRUE(asked);
        EXPECT_EQ(boxes.size(), 2u);   // the two questions, nothing else
        platform::CloseAllUnits();
    }
}

}  // namespace
