// The "Select Prop" picker over the project's props.
#include "dbcommands/select_project_prop_dialog.h"

#include "core/state.h"
#include "dbcommands/state.h"
#include "platform/dialog_script.h"
#include "records/state.h"
#include "support/dialog_runs.h"
#include "support/message_boxes.h"
#include "support/sample_records.h"

namespace {

// Drives the project-prop picker with scripted clicks and checks what it leaves in
// records::SelectedProp, a one-based position in ProjectProps with 0 for no prop. SetUp fills the
// shared globals with three props and hooks a recorder in as the prop editor; a test then builds a
// script and hands it to Run. Tests that expect Edit to succeed call LoadTests first.
class SelectProjectProp : public ::testing::Test {
protected:
    void SetUp() override
    {
        core::Language = 2;
        records::ProjectProps.clear();
        // The key is the size before the push plus one, so the props get keys 1, 2 and 3, equal to
        // their positions. PropCount is a separate global and has to be set to match.
        for (const char* name : {"Alpha", "Bravo", "Charlie"})
            records::ProjectProps.push_back(
                testsupport::MakeProp(static_cast<int>(records::ProjectProps.size()) + 1, name));
        records::PropCount = 3;
        dbcommands::PropEditor = [this] {
            ++editorRuns_;
            editorSawProp_ = records::SelectedProp;
            // A snapshot on the latest run is taken as the sign that the dialog has ended, so this
            // is true only if the picker closed before the editor was called.
            editorAfterClose_ = lastRun_ && lastRun_->snapshot != nullptr;
        };
    }
    // Blank records are enough to get Edit past its check for loaded tests.
    static void LoadTests() { records::TestSample.assign(2, records::TestRecord{}); }
    void Run(const platform::DialogScript& s, bool expectOk, int id = 175)
    {
        auto run = platform::PushDialogScript(id, s);
        // Stored before the dialog starts, because the PropEditor hook reads it from within the
        // SelectProjectPropDialog call.
        lastRun_ = run;
        // Starts at the opposite of the expected result, so the final check passes only if the
        // dialog itself writes the flag.
        core::OkFlag = !expectOk;
        dbcommands::SelectProjectPropDialog();
        EXPECT_TRUE(run->ran);
        EXPECT_TRUE(run->errors.empty()) << (run->errors.empty() ? "" : run->errors.front());
        EXPECT_EQ(core::OkFlag, expectOk);
    }

    testsupport::MessageBoxRecorder boxes_;
    std::shared_ptr<platform::DialogScriptRun> lastRun_;
    int editorRuns_ = 0;
    int editorSawProp_ = -1;
    bool editorAfterClose_ = false;
};

TEST_F(SelectProjectProp, WithNoPropSelectedTheFieldSaysVseInBothLanguagesAndOkKeepsAll)
{
    for (int language : {2, 1}) {
        SCOPED_TRACE(language);
        core::Language = language;
        records::SelectedProp = 0;
        platform::DialogScript s;
        s.Step([](platform::Dialog& d) {
             EXPECT_EQ(d.Text(1485), "Все");
             EXPECT_EQ(d.Int(1485, platform::DlgNumItems), 3);
             EXPECT_EQ(d.Text(1485, 3), "Charlie");
         }).Click(1);
        Run(s, true, language == 2 ? 175 : 112);
        EXPECT_EQ(records::SelectedProp, 0);
    }
}

TEST_F(SelectProjectProp, OkTakesTheNamedPropOnlyWhenTheNameMatchesExactly)
{
    struct Case {
        const char* typed;
        int selected;
    };
    const Case cases[] = {{"Charlie", 3}, {"CHARLIE", 0}, {"All", 0}, {"", 0}, {" Bravo", 0}, {"Bravo", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Starting from 1 tells a cleared selection from an untouched one: "CHARLIE" has to end at
        // 0, not stay at 1.
        records::SelectedProp = 1;
        platform::DialogScript s;
        s.Step([](platform::Dialog& d) { EXPECT_EQ(d.Text(1485), "Alpha"); }).Set(1485, c.typed).Click(1);
        Run(s, true);
        EXPECT_EQ(records::SelectedProp, c.selected);
    }
    platform::DialogScript highlighted;
    highlighted.Select(1485, 3).Click(1);
    Run(highlighted, true);
    EXPECT_EQ(records::SelectedProp, 3);
    EXPECT_EQ(editorRuns_, 0);
}

TEST_F(SelectProjectProp, AllClosesWithNoPropWhateverIsHighlightedAndCancelChangesNothing)
{
    records::SelectedProp = 2;
    platform::DialogScript all;
    // Charlie is highlighted in both scripts to show that it counts for nothing: button 1486 ends
    // at 0, and Cancel keeps 2 rather than taking 3.
    all.Select(1485, 3).Click(1486);
    Run(all, true);
    EXPECT_EQ(records::SelectedProp, 0);

    records::SelectedProp = 2;
    platform::DialogScript cancel;
    cancel.Select(1485, 3).Click(2);
    Run(cancel, false);
    EXPECT_EQ(records::SelectedProp, 2);
}

TEST_F(SelectProjectProp, EditOpensTheEditorOnThePropAfterThePickerHasClosed)
{
    LoadTests();
    platform::DialogScript s;
    s.Select(1485, 2).Click(1500);
    Run(s, true);
    EXPECT_EQ(records::SelectedProp, 2);
    EXPECT_TRUE(dbcommands::PropEditRequested);
    EXPECT_EQ(editorRuns_, 1);
    EXPECT_EQ(editorSawProp_, 2);
    EXPECT_TRUE(editorAfterClose_);

    // A later opening closed by OK or All opens no editor.
    platform::DialogScript ok;
    // PropEditRequested is still true from the Edit above, so these openings also show that it
    // gets cleared.
    ok.Click(1);
    Run(ok, true);
    platform::DialogScript all;
    all.Click(1486);
    Run(all, true);
    EXPECT_EQ(editorRuns_, 1);
    EXPECT_FALSE(dbcommands::PropEditRequested);
}

TEST_F(SelectProjectProp, EditWithoutTestsShowsTheErrorAndTheDialogStays)
{
    for (int language : {2, 1}) {
        SCOPED_TRACE(language);
        core::Language = language;
        boxes_.boxes.clear();
        records::SelectedProp = 1;
        platform::DialogScript s;
        s.Select(1485, 2).Click(1500).Step([](platform::Dialog& d) { EXPECT_TRUE(d.IsRunning()); }).Click(1);
        Run(s, true, language == 2 ? 175 : 112);
        ASSERT_EQ(boxes_.boxes.size(), 1u);
        EXPECT_EQ(boxes_.boxes[0].text,
                  language == 2 ? "The test database must be open" : "Необходимо подключить базу замеров");
        EXPECT_EQ(boxes_.boxes[0].caption, language == 2 ? "Error" : "Ошибка");
        EXPECT_EQ(boxes_.boxes[0].icon, platform::MsgIcon::Stop);
        EXPECT_EQ(records::SelectedProp, 2);   // the OK that followed
        EXPECT_EQ(editorRuns_, 0);
    }
}

TEST_F(SelectProjectProp, AMistypedEditStaysOpenAndACancelAfterItLeavesNoPropSelected)
{
    LoadTests();
    records::SelectedProp = 2;
    platform::DialogScript s;
    s.Set(1485, "Bravoo").Click(1500).Step([](platform::Dialog& d) { EXPECT_TRUE(d.IsRunning()); }).Click(2);
    Run(s, false);
    // The failed match on "Bravoo" has already set SelectedProp to 0, and Cancel does not put the
    // 2 back, unlike a Cancel with no failed Edit before it.
    EXPECT_EQ(records::SelectedProp, 0);
    EXPECT_FALSE(dbcommands::PropEditRequested);
    EXPECT_EQ(editorRuns_, 0);
    EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(SelectProjectProp, TwoPropsOfOneNameGiveTheFirst)
{
    LoadTests();
    records::ProjectProps[2].Name.SetUtf8("Bravo");
    platform::DialogScript ok;
    ok.Set(1485, "Bravo").Click(1);
    Run(ok, true);
    EXPECT_EQ(records::SelectedProp, 2);
    platform::DialogScript edit;
    // Highlights the second Bravo, yet the result is 2: the prop is looked up by its name and the
    // first match wins, whatever the list position.
    edit.Select(1485, 3).Click(1500);
    Run(edit, true);
    EXPECT_EQ(records::SelectedProp, 2);
    EXPECT_EQ(editorSawProp_, 2);
}

}  // namespace
