// What Hull and Motor > Remove and Save As show on the way: the picker they
// open with its "Select" button, the tests database opened with its own
// dialog when no tests are known, and the refusal of Save As under a name in
// use, in both languages.
#include <string>
#include <vector>

#include "db_fixture.h"
#include "dbcommands/record_commands.h"
#include "platform/dialog_script.h"
#include "records/slots.h"
#include "support/sample_records.h"

namespace {

using platform::Dialog;
using platform::DialogScript;
using platform::MsgAnswer;
using testsupport::MakeHull;
using testsupport::MakeMotor;

class RecordRemovePicker : public dbtest::DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        core::ProjectOpen = true;
    }
};

// Remove picks its record with the picker of Select, whose button 1 reads
// "Select" / "Выбрать".
TEST_F(RecordRemovePicker, RemoveOpensThePickerWithItsSelectButton)
{
    WriteHulls({MakeHull(1, "Alpha")});
    WriteMotors({MakeMotor(1, "Outboard")});
    struct Case {
        int language;
        int dialog;
        void (*command)(bool);
        const char* button;
    };
    const Case cases[] = {
        {2, 159, dbcommands::HullRemove, "Select"},
        {1, 154, dbcommands::HullRemove, "Выбрать"},
        {2, 160, dbcommands::MotorRemove, "Select"},
        {1, 153, dbcommands::MotorRemove, "Выбрать"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        core::SetLanguage(c.language);
        std::string button;
        DialogScript s;
        s.Step([&](Dialog& d) { button = d.Text(1); }).Click(2);
        const auto run = platform::PushDialogScript(c.dialog, s);
        c.command(false);
        EXPECT_TRUE(run->ran);
        EXPECT_EQ(button, c.button);
        EXPECT_TRUE(boxes_.empty());   // Cancel: no question
    }
}

// No tests known yet: Remove runs Tests > Open Database with all its effects,
// the tests editor's dialog included, before it scans the tests; the
// record picked stays the one removed.
TEST_F(RecordRemovePicker, RemoveOpensTheTestsDatabaseWithItsDialogWhenNoTestsAreKnown)
{
    WriteHulls({MakeHull(1, "Alpha"), MakeHull(2, "Beta")});
    records::CurrentHull = MakeHull(1, "Alpha");
    WriteTests({testsupport::MakeTest(1, 0, 1), testsupport::MakeTest(2, 0, 1)});
    ASSERT_EQ(records::TestRecordCount, 0);
    int editorRuns = 0;
    records::Slots.EditTestBase = [&](bool) { ++editorRuns; };
    boxRecorder_.answers = {MsgAnswer::Yes};
    boxRecorder_.fallback = [](const platform::MessageBoxRequest&) { return MsgAnswer::No; };
    DialogScript s;
    s.Pick(1174, "Beta").Click(1);
    platform::PushDialogScript(159, s);
    dbcommands::HullRemove();
    EXPECT_EQ(editorRuns, 1);
    EXPECT_EQ(records::TestRecordCount, 2);
    EXPECT_TRUE(StoredHull(2).Deleted);
    EXPECT_FALSE(StoredHull(1).Deleted);
}

// Save As has no name field of its own: the name is the one typed in the
// Data dialog, and the project's own name is refused with M3.
TEST_F(RecordRemovePicker, SaveAsUnderTheProjectsOwnNameShowsM3)
{
    for (int language : {2, 1}) {
        SCOPED_TRACE(language);
        core::SetLanguage(language);
        WriteHulls({MakeHull(1, "Alpha")});
        records::CurrentHull = MakeHull(1, "Alpha");
        core::HullLoaded = true;
        core::EditedHullName = "Alpha";
        const auto before = FileBytes(Path("Hulls/AllHulls.hub"));
        boxes_.clear();
        boxRecorder_.answers = {MsgAnswer::Yes};
        dbcommands::HullSaveAs();
        ASSERT_EQ(boxes_.size(), 2u);
        EXPECT_EQ(boxes_[1].text, language == 2 ? "Please give unique name. " : "Это имя уже используется. ");
        EXPECT_EQ(boxes_[1].caption, "Alpha");
        EXPECT_EQ(FileBytes(Path("Hulls/AllHulls.hub")), before);
    }
}

}  // namespace
