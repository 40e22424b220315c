// Prop > Data: refused without loaded tests, the editor opened on the
// selected prop (the only prop of a project counts as selected), and the
// flags and refreshes after OK and Cancel.
#include "dbcommands/prop_data.h"

#include <gtest/gtest.h>

#include "core/slots.h"
#include "core/state.h"
#include "platform/dialog_script.h"
#include "records/state.h"
#include "solvers/result_tables.h"
#include "support/message_boxes.h"
#include "support/sample_records.h"

namespace {

// Works on records in memory, without database files: two props with the second selected, and one
// loaded test, which is enough to get past the refusal. The two slots count the refreshes that the
// command asks for.
class PropDataCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        core::SetLanguage(2);
        records::ProjectProps = {testsupport::MakeProp(1, "A1", 0.3f, 0.35f),
                                 testsupport::MakeProp(2, "A2", 0.3f, 0.4f)};
        records::PropCount = 2;
        records::SelectedProp = 2;
        records::TestSample = {testsupport::MakeTest(1, 1)};
        records::TestSampleCount = 1;
        core::PropSaved = true;
        core::UsedTest = 5;
        core::Slots.UpdateMenus = [this] { ++menuUpdates; };
        core::Slots.ShowSelection = [this] { ++selectionShown; };
    }
    void TearDown() override
    {
        // The slots hold functions that point to this fixture, so they must be emptied before it
        // is destroyed.
        core::Slots = core::CoreSlots{};
        platform::ClearDialogScripts();
    }
    testsupport::MessageBoxRecorder boxRecorder;
    int menuUpdates = 0;
    int selectionShown = 0;
};

TEST_F(PropDataCommand, RefusedWithoutLoadedTests)
{
    for (int language : {2, 1}) {
        core::SetLanguage(language);
        boxRecorder.boxes.clear();
        records::TestSample.clear();
        records::TestSampleCount = 0;
        dbcommands::PropData();
        ASSERT_EQ(boxRecorder.boxes.size(), 1u);
        EXPECT_EQ(boxRecorder.boxes[0].text,
                  language == 2 ? "The test database must be open" : "Необходимо подключить базу замеров");
        EXPECT_EQ(boxRecorder.boxes[0].caption, language == 2 ? "Error" : "Ошибка");
        EXPECT_TRUE(platform::UnansweredDialogs().empty());
        // Neither count can be negative, so a sum of 0 means that neither refresh ran.
        EXPECT_EQ(menuUpdates + selectionShown, 0);
        EXPECT_TRUE(core::PropSaved);
    }
}

TEST_F(PropDataCommand, EditsTheSelectedProp)
{
    platform::DialogScript s;
    // The name in the dialog shows that the second prop was opened. The diameter field takes a
    // thousand times the stored value: 310 becomes 0.31.
    s.Step([](platform::Dialog& d) { EXPECT_EQ(d.Text(1010), "A2"); }).Set(21, "310").Click(1);
    auto run = platform::PushDialogScript(168, s);
    dbcommands::PropData();
    EXPECT_TRUE(run->ran);
    EXPECT_TRUE(core::OkFlag);
    // The index counts from 1, so 2 stands for ProjectProps[1].
    EXPECT_EQ(solvers::PropIndex, 2);
    EXPECT_FLOAT_EQ(records::ProjectProps[1].Diameter, 0.31f);
    EXPECT_TRUE(records::ProjectProps[1].Edited);
    EXPECT_FALSE(core::PropSaved);
    EXPECT_EQ(core::UsedTest, 0);
    EXPECT_EQ(core::EditedPropName, "A2");
    EXPECT_EQ(menuUpdates, 1);
    EXPECT_EQ(selectionShown, 1);
}

TEST_F(PropDataCommand, CancelOnTheOnlyProp)
{
    records::ProjectProps.resize(1);
    records::PropCount = 1;
    // Nothing is selected, but the project has one prop. The command selects it by itself, and the
    // selection remains even after Cancel.
    records::SelectedProp = 0;
    platform::DialogScript s;
    s.Set(21, "310").Click(2);
    auto run = platform::PushDialogScript(168, s);
    dbcommands::PropData();
    EXPECT_TRUE(run->ran);
    EXPECT_FALSE(core::OkFlag);
    EXPECT_EQ(records::SelectedProp, 1);
    EXPECT_FLOAT_EQ(records::ProjectProps[0].Diameter, 0.3f);
    EXPECT_TRUE(core::PropSaved);
    EXPECT_EQ(core::UsedTest, 5);
    // Cancel leaves the menus alone, but the selection is still shown once.
    EXPECT_EQ(menuUpdates, 0);
    EXPECT_EQ(selectionShown, 1);
}

}  // namespace
