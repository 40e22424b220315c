// Dialogs built from templates and driven by test scripts: the same
// callbacks run as with the real window.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/application.h"

#include "platform/dialog.h"
#include "platform/dialog_lines.h"
#include "platform/dialog_script.h"
#include "platform/dialog_template.h"
#include "platform/msgbox.h"
#include "support/message_boxes.h"

namespace {

using platform::Dialog;
using platform::DialogScript;
using platform::PushDialogScript;

// A dialog with one control of most kinds, for the index codes.
const char* kFixture = R"(
# test fixture
dialog 9001 200 150 "Fixture"
  edit        101 ""        5  5 40 12 digits
  edit        102 "start"   5 20 40 12
  edit        103 ""        5 35 40 12 readonly center
  static      104 "Label"   5 50 40  8 sunken
  check       105 "Box"     5 60 40 10 3state
  radio       106 "A"       5 72 30 10 group
  radio       107 "B"      40 72 30 10
  radio       108 "C"       5 84 30 10 group
  radio       109 "D"      40 84 30 10
  toggle      110 "T"      80  5 30 14
  list        111 ""       80 20 60 50 sort extended vscroll
  list        112 ""      145 20 50 50
  droplist    113 ""       80 75 60 60 sort
  simplecombo 114 ""       80 90 60 40
  dropcombo   115 ""      145 75 50 60
  static      116 ""        5 100 20 12
  spin        117 ""       26 100 10 12 buddy=116 range=1,50
  slider      118 ""        5 115 100 15 range=0,255 line=1 page=10 tick=10 ticks
  group       119 "Frame"  110 100 80 30
  button      1   "OK"      5 132 40 14 default
  button      2   "Cancel" 50 132 40 14
  button      120 "Open"   95 132 40 14
  static      -   "no id"  140 132 40 8
end
dialog 9002 100 50 "Inner"
  edit   201 ""    5  5 60 12
  button 1   "OK"  5 30 40 14
  button 2   "Cancel" 50 30 40 14
end
)";

// The fixture shared by the tests that need dialogs 9001 and 9002. SetUp adds both again before
// each test, so within one process the same ids must be accepted repeatedly. The parser tests
// further down use plain TEST and do without it.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
        // against a half-loaded fixture.
        ASSERT_TRUE(platform::AddDialogTemplates(kFixture, "fixture", error)) << error;
    }
    // A script is used up by the dialog it was pushed for. One left over means that the dialog
    // never ran, and it could otherwise be taken by a later test in the same process.
    void TearDown() override { EXPECT_EQ(platform::PendingDialogScripts(), 0); }
    // Lives as long as the test and keeps the message boxes raised meanwhile, so a test can count
    // them and read their text.
    testsupport::MessageBoxRecorder boxes;
};

// ---------------------------------------------------------------------------
// The drag model dialog, in both languages, with a callback of the program's
// kind: radio buttons enable the two options, OK stores, Cancel restores.

struct DragChoice {
    // 1 goes with radio button 1269, 2 with 1270.
    int model = 1;
    bool porpoising = false;
    bool buoyancy = false;
    // Written by the callbacks of OK and Cancel alone; neither opening the dialog nor changing the
    // model touches it.
    bool ok = false;
};

// Derives the state of both check boxes from radio button 1270 and the stored choice. With 1269
// chosen the boxes are greyed and unticked, but c keeps its values, so a stored porpoising = true
// is ticked again once 1270 is chosen. Ticks made since the dialog opened are not in c until OK,
// so choosing a radio button puts the stored ones back.
void ShowOptions(Dialog& d, const DragChoice& c)
{
    bool savitsky = d.Logical(1270);
    d.SetLogical(1367, savitsky, platform::DlgEnable);
    d.SetLogical(1368, savitsky, platform::DlgEnable);
    d.SetLogical(1367, savitsky && c.porpoising);
    d.SetLogical(1368, savitsky && c.buoyancy);
}

// Runs the dialog once from start to end: fills the controls from choice, waits in RunModal, and
// leaves the result in choice. callbacks counts the calls for the five ids registered below,
// including 1121, which is counted and does nothing else.
void RunDragModel(int resourceId, DragChoice& choice, int& callbacks)
{
    Dialog d;
    d.Init(resourceId);
    d.SetLogical(1269, choice.model == 1);
    d.SetLogical(1270, choice.model == 2);
    // Must follow the two radio writes, since ShowOptions reads 1270 back from the dialog rather
    // than looking at choice.model.
    ShowOptions(d, choice);
    // Captures choice and callbacks by reference, which holds because RunModal returns before
    // either goes out of scope.
    auto cb = [&](Dialog& dlg, int id, int) {
        ++callbacks;
        if (id == 2) {
            choice.ok = false;
            dlg.Exit(2);
        } else if (id == 1) {
            // Reads the controls afresh rather than trusting earlier clicks. An option counts only
            // with model 2, so model 1 stores both options as false.
            choice.model = dlg.Logical(1270) ? 2 : 1;
            choice.porpoising = choice.model == 2 && dlg.Logical(1367);
            choice.buoyancy = choice.model == 2 && dlg.Logical(1368);
            choice.ok = true;
            dlg.Exit(1);
        } else if (id == 1269 || id == 1270) {
            ShowOptions(dlg, choice);
        }
    };
    // The check boxes 1367 and 1368 are left out on purpose of the count: ticking one runs no
    // callback, and its state is picked up when OK is pressed.
    for (int id : {1, 2, 1121, 1269, 1270})
        d.SetCallback(id, cb);
    d.RunModal();
    // The script's run record must hold its own copy of the final values, because callers read
    // run->Logical and run->Title after this point.
    d.Release();
}

TEST_F(DialogTest, BuiltInTemplatesLoadAndTheDragModelPairAreTwins)
{
    // The message after << is evaluated only when the expectation fails, so front() is never
    // called on an empty list.
    EXPECT_TRUE(platform::DialogTemplateErrors().empty())
        << platform::DialogTemplateErrors().front();
    std::string why;
    EXPECT_TRUE(platform::DialogTemplatesAreTwins(216, 217, &why)) << why;
    const platform::DialogTemplate* ru = platform::FindDialogTemplate(216);
    const platform::DialogTemplate* en = platform::FindDialogTemplate(217);
    ASSERT_TRUE(ru && en);
    EXPECT_EQ(ru->title, "Модель сопротивления");
    EXPECT_EQ(en->title, "Drag Model");
    struct Row { int id; platform::ControlKind kind; const char* ru; const char* en; };
    const Row rows[] = {
        {1269, platform::ControlKind::Radio, "RUR", "RUZ"},
        {1270, platform::ControlKind::Radio, "Savitsky", "Savitsky"},
        {1367, platform::ControlKind::Check, "Учитывать дельфинирование", "Consider porpoising"},
        {1368, platform::ControlKind::Check, "Учитывать выталкивающую силу", "Consider buoyant force"},
        {1, platform::ControlKind::Button, "Принять", "OK"},
        {2, platform::ControlKind::Button, "Отменить", "Cancel"},
        {1121, platform::ControlKind::Button, "?", "?"},
    };
    for (const Row& r : rows) {
        // Ends the test at the first missing control, because the lines below dereference both
        // results of Find.
        ASSERT_TRUE(ru->Find(r.id) && en->Find(r.id)) << r.id;
        EXPECT_EQ(ru->Find(r.id)->kind, r.kind) << r.id;
        EXPECT_EQ(ru->Find(r.id)->text, r.ru);
        EXPECT_EQ(en->Find(r.id)->text, r.en);
    }
    // The two radio buttons form one group.
    Dialog d;
    // Init alone is enough to read and write controls; the dialog is never shown here. Setting
    // 1269 and then 1270 must leave just the second one on.
    ASSERT_TRUE(d.Init(217));
    d.SetLogical(1269, true);
    d.SetLogical(1270, true);
    EXPECT_FALSE(d.Logical(1269));
    EXPECT_TRUE(d.Logical(1270));
}

// Every template built into the program: declared twins match, and every
// control lies inside its dialog.
TEST_F(DialogTest, EveryBuiltInTemplateIsSound)
{
    int builtIn = 0;
    for (int id : platform::DialogTemplateIds()) {
        const platform::DialogTemplate* t = platform::FindDialogTemplate(id);
        ASSERT_NE(t, nullptr);
        // The length is tested first because size() - 4 would wrap round for a shorter name and
        // make substr throw. The fixture's dialogs carry the source name "fixture" and are skipped
        // here.
        if (t->source.size() < 4 || t->source.substr(t->source.size() - 4) != ".dlg")
            continue;   // added by a test
        ++builtIn;
        SCOPED_TRACE(t->source + ", dialog " + std::to_string(id));
        if (t->twin != 0) {
            const platform::DialogTemplate* other = platform::FindDialogTemplate(t->twin);
            ASSERT_NE(other, nullptr) << "missing twin " << t->twin;
            // The link must be declared in both templates: a twin that names some third dialog
            // fails here even if its controls match.
            EXPECT_EQ(other->twin, id);
            std::string why;
            EXPECT_TRUE(platform::DialogTemplatesAreTwins(id, t->twin, &why)) << why;
        }
        for (const platform::ControlTemplate& c : t->controls) {
            bool dropDown = c.kind == platform::ControlKind::DropList ||
                            c.kind == platform::ControlKind::DropCombo;
            // The stated height of a drop-down control includes its opened list, which may hang
            // over the dialog's edge. Only the closed part has to fit, taken as 12 units at most:
            // a height of 60 counts as 12, one of 10 stays 10.
            int height = dropDown ? std::min(c.height, 12) : c.height;
            EXPECT_TRUE(c.x >= 0 && c.y >= 0 && c.x + c.width <= t->width && c.y + height <= t->height)
                << "control " << c.id << " (line " << c.line << ") lies outside the dialog";
        }
    }
    // Guards against the loop passing because it found nothing to check; dialogs 216 and 217 alone
    // make two.
    EXPECT_GE(builtIn, 2);
}

TEST_F(DialogTest, DragModelDialogInBothLanguagesRunsTheProgramsCallbacks)
{
    for (int resource : {216, 217}) {
        SCOPED_TRACE(resource);
        DragChoice choice;   // RUZ, both options off
        int callbacks = 0;
        DialogScript s;
        s.Step([](Dialog& d) {
             EXPECT_TRUE(d.Logical(1269));
             EXPECT_FALSE(d.Enabled(1367));   // greyed with the first model
         })
            .Click(1270)
            .Step([](Dialog& d) {
                EXPECT_FALSE(d.Logical(1269));   // the group's other button cleared
                EXPECT_TRUE(d.Enabled(1367));
                EXPECT_TRUE(d.Enabled(1368));
            })
            .Check(1368)
            .Click(1);
        // The script has to be queued before the dialog runs. It is matched by resource id, and
        // the returned record is filled in while RunDragModel is inside RunModal.
        auto run = PushDialogScript(resource, s);
        RunDragModel(resource, choice, callbacks);
        EXPECT_TRUE(run->ran);
        EXPECT_TRUE(run->errors.empty()) << run->errors.front();
        EXPECT_EQ(run->exitCode, 1);
        EXPECT_EQ(callbacks, 2);   // the radio button and OK; the check box has no callback
        EXPECT_TRUE(choice.ok);
        EXPECT_EQ(choice.model, 2);
        // Its box was enabled by the click on 1270 but not ticked, so being available is not
        // mistaken for being chosen.
        EXPECT_FALSE(choice.porpoising);
        EXPECT_TRUE(choice.buoyancy);
        EXPECT_EQ(run->Title(), resource == 216 ? "Модель сопротивления" : "Drag Model");
        EXPECT_TRUE(run->Logical(1368));
    }
}

TEST_F(DialogTest, ClickingACheckBoxWhileItIsGreyedIsRefusedAndRecorded)
{
    DragChoice choice;
    int callbacks = 0;
    DialogScript s;
    // The default model is 1, so 1367 is greyed when the script reaches it. A refused step is
    // recorded and the script goes on: Click(2) still closes the dialog, which gives exit code 2
    // and a single error.
    s.Check(1367).Click(2);
    auto run = PushDialogScript(217, s);
    RunDragModel(217, choice, callbacks);
    ASSERT_EQ(run->errors.size(), 1u);
    EXPECT_NE(run->errors[0].find("disabled"), std::string::npos);
    EXPECT_FALSE(run->Logical(1367));
    EXPECT_FALSE(choice.ok);
    EXPECT_EQ(run->exitCode, 2);
}

TEST_F(DialogTest, CloseButtonActsAsCancel)
{
    DragChoice choice;
    // Starts as true so that the false found afterwards proves that Cancel's callback ran; the
    // default would be false either way.
    choice.ok = true;
    int callbacks = 0;
    DialogScript s;
    s.Close();
    auto run = PushDialogScript(216, s);
    RunDragModel(216, choice, callbacks);
    EXPECT_TRUE(run->errors.empty());
    EXPECT_EQ(callbacks, 1);
    EXPECT_FALSE(choice.ok);
    EXPECT_EQ(run->exitCode, 2);
}

// ---------------------------------------------------------------------------

TEST_F(DialogTest, OkClosesOnlyWhenTheCallbackSaysSo)
{
    Dialog d;
    ASSERT_TRUE(d.Init(9001));
    int okPresses = 0;
    // With a callback on OK, the press itself does not close the dialog; Exit does, and its
    // argument becomes the result of RunModal. The first press finds 101 empty and is refused, the
    // second finds "42" and ends the run with 7, hence two presses.
    d.SetCallback(1, [&](Dialog& dlg, int, int) {
        ++okPresses;
        if (dlg.Text(101).empty())
            return;   // refused input: the dialog stays open
        dlg.Exit(7);
    });
    DialogScript s;
    s.Click(1).Step([&](Dialog& dlg) { EXPECT_TRUE(dlg.IsRunning()); }).Set(101, "42").Click(1);
    auto run = PushDialogScript(9001, s);
    EXPECT_EQ(d.RunModal(), 7);
    EXPECT_EQ(okPresses, 2);
    EXPECT_TRUE(run->errors.empty());
    EXPECT_EQ(d.Text(101), "42");   // values stay readable until Release
    d.Release();
    EXPECT_FALSE(d.HasControl(101));
}

TEST_F(DialogTest, OkAndCancelWithoutCallbacksCloseWithTheirIds)
{
    for (int id : {1, 2}) {
        Dialog d;
        d.Init(9002);
        DialogScript s;
        s.Click(id);
        PushDialogScript(9002, s);
        // With no callback on the button, its own id is the result: 1 for OK and 2 for Cancel. The
        // close button further down gives 2 as well.
        EXPECT_EQ(d.RunModal(), id);
    }
    Dialog d;
    d.Init(9002);
    DialogScript s;
    s.Close();
    PushDialogScript(9002, s);
    EXPECT_EQ(d.RunModal(), 2);
}

TEST_F(DialogTest, ProgramWritesRunNoCallbackButEveryUserChangeDoes)
{
    Dialog d;
    ASSERT_TRUE(d.Init(9001));
    std::vector<std::pair<int, int>> calls;
    auto cb = [&](Dialog& dlg, int id, int reason) {
        calls.emplace_back(id, reason);
        if (id == 102)
            dlg.SetText(103, dlg.Text(102));   // a write from inside a callback
        if (id == 1)
            dlg.Exit(1);
    };
    for (int id : {101, 102, 103, 105, 106, 107, 110, 111, 112, 113, 114, 115, 116, 117, 118, 1})
        d.SetCallback(id, cb);
    // Writes before the run.
    d.SetText(102, "x");
    // Gives the drop-down list three blank lines, so that the script's Select(113, 2) has a line
    // to choose.
    d.SetInt(113, 3, platform::DlgNumItems);
    d.SetInt(117, 5);
    DialogScript s;
    // None of these writes may appear in calls, although callbacks are set on the controls written
    // to. The actions chained after the step stand for the user, and those do appear.
    s.Step([](Dialog& dlg) {
         // Writes during the run.
         dlg.SetText(101, "1");
         dlg.SetLogical(105, true);
         dlg.SetLogical(107, true);
         dlg.SetText(111, "a", platform::DlgAddString);
         dlg.SetInt(111, 1);
         dlg.SetInt(118, 50);
         dlg.SetText(114, "typed");
     })
        .Type(102, "ab")
        .Click(105)
        .Select(113, 2)
        .Move(117, 9)
        .Move(118, 200)
        .Click(1);
    auto run = PushDialogScript(9001, s);
    d.RunModal();
    EXPECT_TRUE(run->errors.empty()) << run->errors.front();
    // Typing "ab" gives two changes, one for each key. The copy into 103 made by the callback of
    // 102 gives none, and moving spin 117 rewrites its buddy 116 without a call for 116, though
    // both have callbacks.
    const std::vector<std::pair<int, int>> expected = {
        {102, platform::DlgChange}, {102, platform::DlgChange}, {105, platform::DlgClicked},
        {113, platform::DlgSelChange}, {117, platform::DlgScroll}, {118, platform::DlgScroll},
        {1, platform::DlgClicked}};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(d.Text(102), "xab");
    EXPECT_EQ(d.Text(103), "xab");
    EXPECT_EQ(d.Text(116), "9");   // the spin's buddy shows its position
}

TEST_F(DialogTest, IndexCodesOfListsSpinsSlidersAndButtons)
{
    // The codes share one argument with item numbers, which count from 1, so negative values
    // cannot clash with a line. The numbers themselves are pinned here.
    EXPECT_EQ(platform::DlgNumItems, -13);
    EXPECT_EQ(platform::DlgEnable, -3);
    Dialog d;
    ASSERT_TRUE(d.Init(9001));

    // A sorted list shows its lines alphabetically; item numbers count in
    // the shown order.
    d.SetInt(111, 3, platform::DlgNumItems);
    // Filling by number must not lose a line to the sorting: "pear" is written at 1 and read at 3,
    // yet the later write at 3 does not replace it.
    d.SetText(111, "pear", 1);
    d.SetText(111, "Apple", 2);
    d.SetText(111, "fig", 3);
    EXPECT_EQ(d.Int(111, platform::DlgNumItems), 3);
    EXPECT_EQ(d.Text(111, 1), "Apple");
    EXPECT_EQ(d.Text(111, 2), "fig");
    EXPECT_EQ(d.Text(111, 3), "pear");
    std::string none;
    EXPECT_FALSE(d.GetText(111, none, 4));
    // Selected items of a multiple-selection list, one by one, then 0.
    d.SetLogical(111, true, 3);
    d.SetLogical(111, true, 1);
    EXPECT_EQ(d.Int(111, 1), 1);
    EXPECT_EQ(d.Int(111, 2), 3);
    EXPECT_EQ(d.Int(111, 3), 0);
    EXPECT_EQ(d.Text(111), "Apple");
    // Fewer items drop the rest and clear the selection.
    d.SetInt(111, 2, platform::DlgNumItems);
    EXPECT_EQ(d.Int(111, platform::DlgNumItems), 2);
    EXPECT_EQ(d.Int(111, 1), 0);

    // An unsorted single-selection list keeps the given order.
    d.SetText(112, "zeta", platform::DlgAddString);
    d.SetText(112, "alpha", platform::DlgAddString);
    EXPECT_EQ(d.Text(112, 1), "zeta");
    // In a single-selection list, text without an index chooses a line and changes none. The
    // number of the chosen line comes back both with no index and with index 1; index 2 gives 0.
    d.SetText(112, "alpha");   // highlights the line that reads so
    EXPECT_EQ(d.Int(112), 2);
    EXPECT_EQ(d.Int(112, 1), 2);
    EXPECT_EQ(d.Int(112, 2), 0);

    // Combo boxes: the edit field of a simple combo; the drop-down list's
    // text is its chosen line.
    d.SetText(114, "one", 1);
    d.SetText(114, "two", 2);
    d.SetText(114, "typed name");
    EXPECT_EQ(d.Text(114), "typed name");
    d.SetInt(114, 2);
    EXPECT_EQ(d.Text(114), "two");
    d.SetText(113, "b", platform::DlgAddString);
    d.SetText(113, "a", platform::DlgAddString);
    // Adding lines chooses none, so the text stays empty. The list is sorted, so "b", added first,
    // ends up as item 2.
    EXPECT_EQ(d.Text(113), "");
    d.SetInt(113, 2);
    EXPECT_EQ(d.Text(113), "b");

    // Spin: range, position shown by the buddy, and a number typed into the
    // buddy read back as the position (kept inside the range).
    d.SetInt(117, 1, platform::DlgRangeMin);
    d.SetInt(117, 50, platform::DlgRangeMax);
    d.SetInt(117, 7, platform::DlgPosition);
    EXPECT_EQ(d.Text(116), "7");
    // The buddy accepts the number as text; the limit is applied when the position is read, so
    // "99" in a range of 1 to 50 reads as 50.
    d.SetText(116, "99");
    EXPECT_EQ(d.Int(117), 50);
    EXPECT_EQ(d.Int(117, platform::DlgRangeMax), 50);

    // Slider: range, steps and tick frequency from the template; position
    // kept inside the range.
    EXPECT_EQ(d.Int(118, platform::DlgRangeMax), 255);
    EXPECT_EQ(d.Int(118, platform::DlgBigStep), 10);
    EXPECT_EQ(d.Int(118, platform::DlgTickFreq), 10);
    d.SetInt(118, 300);
    EXPECT_EQ(d.Int(118), 255);

    // Check box states, enabled state, captions.
    d.SetInt(105, 2);
    EXPECT_EQ(d.Int(105), 2);
    EXPECT_FALSE(d.Logical(105));
    EXPECT_TRUE(d.Logical(1, platform::DlgEnable));
    d.SetLogical(1, false, platform::DlgEnable);
    EXPECT_FALSE(d.Enabled(1));
    d.SetText(119, "New caption");
    EXPECT_EQ(d.Text(119), "New caption");
    d.SetInt(104, 12);
    EXPECT_EQ(d.Text(104), "12");
    EXPECT_EQ(d.Int(102, platform::DlgTextLength), 5);

    // Two radio groups do not affect each other.
    d.SetLogical(106, true);
    d.SetLogical(109, true);
    EXPECT_TRUE(d.Logical(106));
    EXPECT_TRUE(d.Logical(109));
    d.SetLogical(108, true);
    EXPECT_TRUE(d.Logical(106));
    EXPECT_FALSE(d.Logical(109));

    // Missing controls and indexes that do not apply are refused.
    EXPECT_FALSE(d.SetInt(4242, 1));
    EXPECT_FALSE(d.SetInt(101, 1, platform::DlgNumItems));
    EXPECT_FALSE(d.SetLogical(1, true));   // a push button has no state
}

TEST_F(DialogTest, ScriptedListActionsSelectByShownLines)
{
    Dialog d;
    d.Init(9001);
    d.SetText(111, "b", platform::DlgAddString);
    d.SetText(111, "c", platform::DlgAddString);
    d.SetText(111, "a", platform::DlgAddString);
    std::vector<int> chosen;
    int doubleClicks = 0;
    // Other reasons may reach this callback as well, so only double clicks are added to the count.
    d.SetCallback(111, [&](Dialog&, int, int reason) { doubleClicks += reason == platform::DlgDblClick; });
    d.SetCallback(1, [&](Dialog& dlg, int, int) {
        // The usual way to collect a multiple selection: ask for k = 1, 2, 3 and so on until 0
        // comes back. Line numbers start at 1, so 0 cannot be a line.
        for (int k = 1;; ++k) {
            int item = dlg.Int(111, k);
            if (item == 0)
                break;
            chosen.push_back(item);
        }
        dlg.Exit(1);
    });
    DialogScript s;
    s.DoubleClick(111, 1).SelectMany(111, {3, 2}).Pick(115, "nothing").Click(1);
    auto run = PushDialogScript(9001, s);
    d.RunModal();
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(chosen, (std::vector<int>{2, 3}));   // in list order
    ASSERT_EQ(run->errors.size(), 1u);           // the combo has no such line
    EXPECT_NE(run->errors[0].find("Pick(115)"), std::string::npos);
}

// A list whose lines are made when read: every read of the program and of a
// script asks the source for the one line it needs, the count and the
// selection behave as with lines given one by one, and lines given
// afterwards replace the source.
TEST_F(DialogTest, ListLinesFromASourceAnswerEveryReadOfALine)
{
    Dialog d;
    d.Init(9001);
    // Logs each line number the source is asked for, so the test can tell which reads really made
    // a line.
    std::vector<int> made;
    auto source = [&made](int k) {
        made.push_back(k);
        return "line " + std::to_string(k);
    };
    // Only an unsorted list takes a source.
    EXPECT_FALSE(platform::SetListLines(d, 111, 3, source));   // sorted
    EXPECT_FALSE(platform::SetListLines(d, 113, 3, source));   // a combo box
    EXPECT_FALSE(platform::SetListLines(d, 102, 3, source));   // an edit
    EXPECT_FALSE(platform::SetListLines(d, 112, -1, source));
    EXPECT_FALSE(platform::SetListLines(d, 112, 3, nullptr));
    // The refused calls on 112 must leave it as it was, with no lines.
    EXPECT_EQ(d.Int(112, platform::DlgNumItems), 0);

    // Gives the list a line and a selection first, so that their replacement by the source can be
    // seen.
    d.SetInt(112, 2, platform::DlgNumItems);
    d.SetText(112, "given", 1);
    d.SetInt(112, 1);
    ASSERT_TRUE(platform::SetListLines(d, 112, 50000, source));
    EXPECT_TRUE(made.empty());                  // nothing made until read
    EXPECT_EQ(d.Int(112), 0);                   // the selection is cleared
    EXPECT_EQ(d.Int(112, platform::DlgNumItems), 50000);
    EXPECT_EQ(d.Text(112, 40000), "line 40000");
    EXPECT_EQ(d.Text(112, 50001), "");
    EXPECT_FALSE(d.Logical(112, 50001));
    EXPECT_TRUE(d.SetInt(112, 7));
    EXPECT_TRUE(d.Logical(112, 7));
    EXPECT_EQ(d.Text(112), "line 7");
    EXPECT_FALSE(d.SetInt(112, 50001));
    // Two lines were made in all: 40000, read by number, and 7, read as the selected line.
    // Counting, selecting, testing a selection and asking beyond the end make none.
    EXPECT_EQ(made, (std::vector<int>{40000, 7}));

    std::vector<std::string> heard;
    d.SetCallback(112, [&](Dialog& dlg, int, int) { heard.push_back(dlg.Text(112)); });
    d.SetCallback(1, [](Dialog& dlg, int, int) { dlg.Exit(1); });
    DialogScript s;
    s.Select(112, 49999).Pick(112, "line 3").Select(112, 50001).Click(1);
    auto run = PushDialogScript(9001, s);
    d.RunModal();
    // Two entries for three selecting steps: the refused Select(112, 50001) runs no callback.
    EXPECT_EQ(heard, (std::vector<std::string>{"line 49999", "line 3"}));
    ASSERT_EQ(run->errors.size(), 1u);
    EXPECT_NE(run->errors[0].find("has no line 50001"), std::string::npos) << run->errors[0];

    // A line given otherwise replaces the source whole.
    d.SetText(112, "only", platform::DlgAddString);
    EXPECT_EQ(d.Int(112, platform::DlgNumItems), 1);
    EXPECT_EQ(d.Text(112, 1), "only");
    ASSERT_TRUE(platform::SetListLines(d, 112, 2, source));
    d.SetInt(112, 3, platform::DlgNumItems);
    EXPECT_EQ(d.Int(112, platform::DlgNumItems), 3);
    EXPECT_EQ(d.Text(112, 1), "");
}

// The k-th selected line of a multiple-selection list, asked for in turn as
// a caller collects every chosen line, is what counting the selected lines
// from the first gives, through every change of the selection between asks.
TEST_F(DialogTest, TheKthSelectedLineFollowsEveryChangeOfTheSelection)
{
    Dialog d;
    ASSERT_TRUE(d.Init(9001));
    const int lines = 12;
    for (int k = 1; k <= lines; ++k)
        d.SetText(111, "line " + std::string(k < 10 ? "0" : "") + std::to_string(k), platform::DlgAddString);
    // The yardstick: walks the list from the first line and counts the selected ones, keeping
    // nothing between calls. It gives 0 when fewer than k are selected, as Int does.
    auto counted = [&](int k) {
        int seen = 0;
        for (int line = 1; line <= lines; ++line)
            if (d.Logical(111, line) && ++seen == k)
                return line;
        return 0;
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<int> asks;
    };
    // The returned function outlives this call, so it holds copies of the line numbers and the
    // value, and only the dialog by reference.
    auto select = [&](std::vector<int> on, bool value) {
        return [&d, on, value] {
            for (int line : on)
                d.SetLogical(111, value, line);
        };
    };
    // The steps build on each other: the selection goes from 2, 5, 6, 11 to 2, 6, 11, then 1, 2,
    // 6, 11, then 1, 2, 6, 11, 12, so their order matters. The second step starts asking at k = 2,
    // where the answer moves from 5 to 6; a position remembered from the earlier asks would show
    // there. Several steps also ask one past the count and expect 0.
    const std::vector<Step> steps = {
        {"four lines", select({2, 5, 6, 11}, true), {1, 2, 3, 4, 5}},
        {"a line before the last found goes", select({5}, false), {2, 3, 4}},
        {"the first line comes", select({1}, true), {1, 2, 3, 4}},
        {"the last line comes", select({12}, true), {4, 5, 6}},
        {"asked out of order and twice", [] {}, {5, 1, 4, 4, 2, 3, 6}},
        {"one line set as the selection", [&d] { d.SetInt(111, 7); }, {1, 2}},
        {"a line chosen by its text", [&d] { d.SetText(111, "line 09"); }, {1, 2}},
        {"the lines cut to eight", [&d] { d.SetInt(111, 8, platform::DlgNumItems); }, {1}},
        {"none", select({2, 6, 11, 1, 12, 7, 9}, false), {1, 2}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        for (int k : step.asks)
            EXPECT_EQ(d.Int(111, k), counted(k)) << "k " << k;
    }
}

TEST_F(DialogTest, DigitsOnlyFieldsTakeNoOtherKeys)
{
    Dialog d;
    d.Init(9001);
    int changes = 0;
    d.SetCallback(101, [&](Dialog&, int, int) { ++changes; });
    DialogScript s;
    // Typing drops the "a" silently, leaving "12" after two changes. Set with text the field
    // cannot take is refused whole and recorded, as is any Set on a read-only field, which
    // accounts for the two errors.
    s.Type(101, "1a2").Set(101, "-5").Set(103, "x").Click(1);
    auto run = PushDialogScript(9001, s);
    d.RunModal();
    EXPECT_EQ(d.Text(101), "12");
    EXPECT_EQ(changes, 2);
    ASSERT_EQ(run->errors.size(), 2u);
    EXPECT_NE(run->errors[0].find("digits only"), std::string::npos);
    EXPECT_NE(run->errors[1].find("read-only"), std::string::npos);
}

TEST_F(DialogTest, NestedDialogsTakeTheirOwnScripts)
{
    Dialog outer;
    outer.Init(9001);
    std::string innerText;
    int innerCode = 0;
    // The inner dialog runs to its end inside the outer one's callback, so the outer script waits
    // at Click(120) until RunModal below returns.
    outer.SetCallback(120, [&](Dialog&, int, int) {
        Dialog inner;
        inner.Init(9002);
        inner.SetCallback(1, [&](Dialog& dlg, int, int) {
            innerText = dlg.Text(201);
            dlg.Exit(1);
        });
        innerCode = inner.RunModal();
        inner.Release();
    });
    outer.SetCallback(1, [](Dialog& dlg, int, int) { dlg.Exit(1); });
    DialogScript in;
    in.Set(201, "inner value").Click(1);
    DialogScript out;
    out.Click(120).Step([](Dialog& dlg) { EXPECT_TRUE(dlg.IsRunning()); }).Click(1);
    // Both scripts are queued before either dialog runs, and each dialog takes the one pushed for
    // its id. The step after Click(120) checks that the inner Exit ended the inner run alone.
    auto outRun = PushDialogScript(9001, out);
    auto inRun = PushDialogScript(9002, in);
    EXPECT_EQ(outer.RunModal(), 1);
    EXPECT_EQ(innerCode, 1);
    EXPECT_EQ(innerText, "inner value");
    EXPECT_TRUE(outRun->errors.empty());
    EXPECT_TRUE(inRun->errors.empty());
    // Read after the inner dialog was released and destroyed, so the record cannot depend on it.
    EXPECT_EQ(inRun->Text(201), "inner value");
}

TEST_F(DialogTest, ScriptProblemsAreRecordedAndTheDialogStillCloses)
{
    // Steps left after the dialog closed.
    {
        Dialog d;
        d.Init(9002);
        DialogScript s;
        // Click(2) ends the run, so Set(201) is never carried out: it is reported by name and the
        // field stays empty.
        s.Click(2).Set(201, "late");
        auto run = PushDialogScript(9002, s);
        EXPECT_EQ(d.RunModal(), 2);
        ASSERT_EQ(run->errors.size(), 1u);
        EXPECT_NE(run->errors[0].find("Set(201)"), std::string::npos);
        EXPECT_EQ(d.Text(201), "");
    }
    // A script that runs out with the dialog open: closed as by the close
    // button, even when Cancel's callback keeps it open.
    {
        Dialog d;
        d.Init(9002);
        int cancels = 0;
        // Never calls Exit, so the run can end only by being forced: the callback is heard once,
        // and RunModal then returns 2 all the same.
        d.SetCallback(2, [&](Dialog&, int, int) { ++cancels; });
        DialogScript s;
        s.Set(201, "x");
        auto run = PushDialogScript(9002, s);
        EXPECT_EQ(d.RunModal(), 2);
        EXPECT_EQ(cancels, 1);
        ASSERT_EQ(run->errors.size(), 1u);
        EXPECT_NE(run->errors[0].find("ended with the dialog open"), std::string::npos);
    }
}

TEST_F(DialogTest, ADialogWithNoScriptAndNoOneToAnswerActsAsCancelled)
{
    Dialog d;
    d.Init(9002);
    bool cancelled = false;
    // With neither a script nor a user, the run must go through Cancel's callback rather than
    // merely return 2, so that the program's own cleaning up on Cancel takes place.
    d.SetCallback(2, [&](Dialog& dlg, int, int) {
        cancelled = true;
        dlg.Exit(2);
    });
    EXPECT_EQ(d.RunModal(), 2);
    EXPECT_TRUE(cancelled);
    // Compares the whole list, so an unanswered dialog noted there from elsewhere fails the test
    // too.
    EXPECT_EQ(platform::UnansweredDialogs(), std::vector<int>{9002});
}

TEST_F(DialogTest, AMissingTemplateIsReportedAndTheRunFails)
{
    Dialog d;
    // A failed Init still remembers the id it was given. Writes to controls are then refused, and
    // RunModal returns kDialogFailed after one message box that names 31337.
    EXPECT_FALSE(d.Init(31337));
    EXPECT_FALSE(d.SetText(1, "x"));
    int failed = 0;
    platform::SetDialogFailedHook([&](int id) { failed = id; });
    EXPECT_EQ(d.RunModal(), platform::kDialogFailed);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find("31337"), std::string::npos);
    EXPECT_EQ(failed, 31337);
}

TEST_F(DialogTest, ADialogRunFromAWorkerThreadRunsItsCallbacksOnTheUserInterfaceThread)
{
    DialogScript s;
    s.Set(201, "from worker").Click(1);
    auto run = PushDialogScript(9002, s);
    // Polled here while the worker sets it, so it has to be atomic. code and text are plain
    // because they are read only after join.
    std::atomic<bool> done{false};
    std::thread::id callbackThread;
    int code = 0;
    std::string text;
    std::thread worker([&] {
        Dialog d;
        d.Init(9002);
        d.SetCallback(1, [&](Dialog& dlg, int, int) {
            callbackThread = std::this_thread::get_id();
            dlg.Exit(5);
        });
        code = d.RunModal();
        text = d.Text(201);
        // Set last, once the result and the text are stored, so that the loop keeps serving the
        // worker until it needs nothing more.
        done = true;
    });
    // The worker's RunModal needs this thread to run the dialog, so events must be processed until
    // it has finished. Calling join straight away would leave each thread waiting for the other.
    while (!done) {
        platform::ProcessPendingEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.join();
    EXPECT_TRUE(platform::IsUiThread());
    EXPECT_EQ(callbackThread, std::this_thread::get_id());
    EXPECT_EQ(code, 5);
    EXPECT_EQ(text, "from worker");
    EXPECT_TRUE(run->errors.empty());
}

// ---------------------------------------------------------------------------
// The template reader.

TEST(DialogTemplateParser, ReadsAValidFile)
{
    // Packs the awkward cases into one file: a byte order mark, one line ending in CR LF among
    // plain ones, both escapes, a negative range, and a spin whose buddy 6 is declared only on the
    // next line, so a buddy cannot be looked up as soon as it is read.
    const char* text =
        "\xEF\xBB\xBF# comment\n"
        "dialog 7 120 60 \"Say \\\"hi\\\"\"\r\n"
        "  font 10 \"Arial\"\n"
        "  static - \"a\\\\b\" 1 2 3 4 center\n"
        "  spin 5 \"\" 1 2 3 4 buddy=6 horz range=-5,5\n"
        "  edit 6 \"\" 1 2 3 4\n"
        "end\n";
    std::vector<platform::DialogTemplate> out;
    std::string error;
    ASSERT_TRUE(platform::ParseDialogTemplates(text, "t.dlg", out, error)) << error;
    ASSERT_EQ(out.size(), 1u);
    const platform::DialogTemplate& t = out[0];
    EXPECT_EQ(t.id, 7);
    EXPECT_EQ(t.title, "Say \"hi\"");
    EXPECT_EQ(t.fontPoints, 10);
    ASSERT_EQ(t.controls.size(), 3u);
    // A dash in place of the id is stored as -1.
    EXPECT_EQ(t.controls[0].id, -1);
    EXPECT_EQ(t.controls[0].text, "a\\b");
    int lo = 0, hi = 0;
    EXPECT_TRUE(t.controls[1].PairFlag("range", lo, hi));
    EXPECT_EQ(lo, -5);
    EXPECT_EQ(hi, 5);
    EXPECT_EQ(t.controls[1].IntFlag("buddy", 0), 6);
}

TEST(DialogTemplateParser, MalformedFilesGiveAClearErrorWithTheLine)
{
    struct Case { const char* text; const char* where; const char* reason; };
    // The line named is where the mistake can be mended: the opening line for a dialog still open
    // at the end of the file, the spin's own line for a buddy that does not exist, and the second
    // use for a repeated id.
    const Case cases[] = {
        {"dialog 1 10 10 \"a\"\n button 1 \"OK\" 1 2 3 4\n", "f.dlg:1:", "no \"end\""},
        {"dialog 1 10 10 \"a\"\ndialog 2 10 10 \"b\"\nend\n", "f.dlg:2:", "no \"end\" before"},
        {"end\n", "f.dlg:1:", "without a dialog"},
        {"button 1 \"OK\" 1 2 3 4\n", "f.dlg:1:", "outside a dialog"},
        {"dialog 1 10 10 \"a\"\n knob 1 \"\" 1 2 3 4\nend\n", "f.dlg:2:", "unknown control kind"},
        {"dialog 1 10 10 \"a\"\n button 1 \"OK 1 2 3 4\nend\n", "f.dlg:2:", "no closing quote"},
        {"dialog 1 10 10 \"a\"\n button x \"OK\" 1 2 3 4\nend\n", "f.dlg:2:", "control id"},
        {"dialog 1 10 10 \"a\"\n button 1 \"OK\" 1 2 three 4\nend\n", "f.dlg:2:", "four whole numbers"},
        {"dialog 1 10 10 \"a\"\n button 1 \"OK\" 1 2 3\nend\n", "f.dlg:2:", "expected: button"},
        {"dialog 1 10 10 \"a\"\n button 1 \"A\" 1 2 3 4\n button 1 \"B\" 1 2 3 4\nend\n", "f.dlg:3:",
         "appears twice"},
        {"dialog 1 10 10 \"a\"\n button 1 \"A\" 1 2 3 4 sorted\nend\n", "f.dlg:2:", "unknown flag"},
        {"dialog 1 10 10 \"a\"\n spin 1 \"\" 1 2 3 4 buddy=9\nend\n", "f.dlg:2:", "buddy 9"},
        {"dialog 1 10 10 \"a\"\n slider 1 \"\" 1 2 3 4 range=5\nend\n", "f.dlg:2:", "two whole numbers"},
        {"dialog 1 10 10 \"a\"\nend\ndialog 1 10 10 \"b\"\nend\n", "f.dlg:3:", "appears twice"},
        {"dialog 0 10 10 \"a\"\nend\n", "f.dlg:1:", "positive"},
        {"dialog 1 10 \"a\"\nend\n", "f.dlg:1:", "expected: dialog"},
        {"dialog 1 10 10 \"a\\q\"\nend\n", "f.dlg:1:", "unknown escape"},
        {"dialog 1 10 10 \"a\"\n picture 1 \"\" 1 2 3 4\nend\n", "f.dlg:2:", "image file"},
        {"dialog 1 10 10 \"a\"\n twin 1\nend\n", "f.dlg:2:", "expected: twin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts with one entry, so a failed parse that cleared the list or added to it would show
        // in the size below.
        std::vector<platform::DialogTemplate> out(1);
        std::string error;
        EXPECT_FALSE(platform::ParseDialogTemplates(c.text, "f.dlg", out, error));
        EXPECT_EQ(out.size(), 1u);   // unchanged
        // rfind with position 0 looks at the start alone, so the error must begin with the file
        // name and line number.
        EXPECT_EQ(error.rfind(c.where, 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(DialogTemplateParser, EveryCutOfAValidFileIsReadOrRefusedWithoutHarm)
{
    const std::string text = kFixture;
    // Runs from the empty text up to and including the whole file. The cut is a view with the rest
    // of the text still behind it in memory, so the reader has to stop at the given length and not
    // look for a terminating zero.
    for (std::size_t n = 0; n <= text.size(); ++n) {
        std::vector<platform::DialogTemplate> out;
        std::string error;
        bool ok = platform::ParseDialogTemplates(std::string_view(text).substr(0, n), "cut", out, error);
        EXPECT_TRUE(ok || !error.empty());
    }
}

TEST(DialogTemplateParser, AMalformedRuntimeAdditionLeavesTheTemplatesAlone)
{
    std::string error;
    // The text reuses the id of a built-in dialog and lacks its "end". The title checked below
    // shows that nothing is taken over from a text that does not parse as a whole.
    EXPECT_FALSE(platform::AddDialogTemplates("dialog 216 1 1 \"broken\"\n", "bad", error));
    EXPECT_NE(error.find("bad:1:"), std::string::npos);
    ASSERT_NE(platform::FindDialogTemplate(216), nullptr);
    EXPECT_EQ(platform::FindDialogTemplate(216)->title, "Модель сопротивления");
}

}  // namespace
