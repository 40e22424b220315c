// The Prop menu's Select, Protection and Find In Tests chosen from the menu
// bar on the demo runabout (props 13, 14 and 15; motor 1, whose demo tests
// were made with props 1 and 2), in both languages.
#include <filesystem>

#include "app/demo_projects.h"
#include "app/project_commands.h"
#include "app/startup.h"
#include "app/app_fixture.h"
#include "core/status.h"
#include "records/testdb_base.h"
#include "support/status_lines.h"

namespace {

constexpr int kPropMenu = 4;
constexpr int kFindInTests = 1;
constexpr int kSelect = 2;
constexpr int kProtection = 8;

class PropMenuTest : public apptest::AppFixture {
protected:
    // Exactly three props are needed: the tests below use props 2 and 3 by number and expect a
    // found prop to become the fourth.
    void OpenRunabout(int language)
    {
        OpenDemoProjectInFrame(kRunaboutProject, language);
        ASSERT_TRUE(core::ProjectOpen);
        ASSERT_EQ(records::PropCount, 3);
    }
    // Takes the number as SelectedProp counts it, from 1, so PropName(3) reads element 2. at()
    // throws on a number out of range instead of reading past the end.
    static std::string PropName(int i) { return records::ProjectProps.at(static_cast<std::size_t>(i - 1)).Name.Utf8(); }
    // Compares whole lines, so the leading blank of a summary line belongs in the text sought.
    bool AnyLine(const std::string& text) const
    {
        for (const std::string& line : status.lines)
            if (line == text) return true;
        return false;
    }
    // As a member it records through both language rounds and is not emptied between them. The
    // texts sought differ by language, so a line from the first round cannot satisfy the second.
    testsupport::StatusRecorder status;
};

TEST_F(PropMenuTest, SelectChoosesTheSecondPropAndTheSummaryNamesIt)
{
    for (int language : {2, 1}) {
        SCOPED_TRACE(language);
        OpenRunabout(language);
        // Clears any selection the project came with, so that the menu check below has a known
        // start.
        records::SelectedProp = 0;
        core::UpdateMenus();
        EXPECT_TRUE(platform::GetMenuItemState(kPropMenu, kSelect).checked);   // no prop selected
        platform::DialogScript s;
        // Entry 2 must give SelectedProp 2: the list numbers the props in the order of
        // ProjectProps.
        s.Step([](platform::Dialog& d) { EXPECT_EQ(d.Text(1485), "Все"); }).Select(1485, 2).Click(1);
        auto run = platform::PushDialogScript(language == 2 ? 175 : 112, s);
        ASSERT_TRUE(platform::ChooseMenuItem(kPropMenu, kSelect));
        EXPECT_TRUE(run->ran);
        EXPECT_TRUE(run->errors.empty());
        EXPECT_EQ(records::SelectedProp, 2);
        EXPECT_EQ(core::EditedPropName, PropName(2));
        // The check mark on Select stands for no selection, so choosing a prop removes it.
        EXPECT_FALSE(platform::GetMenuItemState(kPropMenu, kSelect).checked);
        EXPECT_TRUE(platform::GetMenuItemState(kPropMenu, kProtection).enabled);
        EXPECT_TRUE(AnyLine((language == 2 ? " Selected prop: " : " Выбран винт: ") + PropName(2)))
            << status.lines.back();
        EXPECT_TRUE(boxes.empty());
        EXPECT_TRUE(platform::UnansweredDialogs().empty());
    }
}

TEST_F(PropMenuTest, ProtectionTogglesTheSelectedPropAndItsMenuCheck)
{
    for (int language : {2, 1}) {
        SCOPED_TRACE(language);
        OpenRunabout(language);
        records::SelectedProp = 3;
        // The starting state is read, not assumed, because the command toggles: the test then
        // holds for a prop that begins protected or unprotected.
        const bool before = records::ProjectProps[2].Protected;
        core::UpdateMenus();
        EXPECT_EQ(platform::GetMenuItemState(kPropMenu, kProtection).checked, before);
        platform::DialogScript s;
        s.Step([](platform::Dialog& d) { EXPECT_EQ(d.Text(1273), PropName(3)); }).Click(1);
        // This dialog has the same number in both languages, unlike the other two used here.
        auto run = platform::PushDialogScript(155, s);
        ASSERT_TRUE(platform::ChooseMenuItem(kPropMenu, kProtection));
        EXPECT_TRUE(run->ran);
        EXPECT_EQ(records::ProjectProps[2].Protected, !before);
        EXPECT_EQ(platform::GetMenuItemState(kPropMenu, kProtection).checked, !before);
    }
}

TEST_F(PropMenuTest, FindInTestsAddsAPropOfTheMotorsTests)
{
    for (int language : {2, 1}) {
        SCOPED_TRACE(language);
        OpenRunabout(language);
        // Name and path of the test database are set by hand, in place of opening it through a
        // command. UpdateMenus comes after them so that the menu reflects the change.
        records::TestDbName = records::kTestDbFile;
        records::TestDbPath = core::FolderPaths.Test + records::kTestDbFile;
        core::UpdateMenus();
        std::string chosen;
        platform::DialogScript s;
        // Each entry starts with the number of tests made with that prop. The prop sought has
        // three, so its entry begins "3x " and substr(3) drops those three characters to leave the
        // bare name. The name is taken from the list, not written here, and is filled in only when
        // the dialog runs.
        s.Step([&chosen](platform::Dialog& d) {
             ASSERT_EQ(d.Int(1174, platform::DlgNumItems), 2);
             for (int k = 1; k <= 2; ++k)
                 if (d.Text(1174, k).rfind("3x ", 0) == 0) {
                     chosen = d.Text(1174, k).substr(3);
                     d.SetLogical(1174, true, k);
                 }
         }).Click(1);
        auto run = platform::PushDialogScript(language == 2 ? 161 : 107, s);
        ASSERT_TRUE(platform::ChooseMenuItem(kPropMenu, kFindInTests));
        EXPECT_TRUE(run->ran);
        EXPECT_TRUE(run->errors.empty());
        // Three props were there and one of the two found was marked, so there are four, the new
        // one last at index 3.
        ASSERT_EQ(records::PropCount, 4);
        EXPECT_EQ(records::ProjectProps[3].Key, 2);   // the demo tests 2, 3 and 16
        EXPECT_EQ(PropName(4), chosen);
        EXPECT_FALSE(core::ProjectSaved);
        // The line counts the props found in the tests, 2, not the single one added.
        EXPECT_TRUE(AnyLine(language == 2 ? " Props found: 2" : " Найдено винтов: 2"));
        EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    }
}

}  // namespace
