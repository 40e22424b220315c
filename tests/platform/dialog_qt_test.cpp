// Dialogs shown as real widgets (offscreen) and driven by simulated input:
// keystrokes, clicks, the close button and nested modal dialogs.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/dialog_lines.h"
#include "platform/dialog_script.h"
#include "platform/dialog_template.h"

namespace {

using platform::Dialog;

const char* kWidgets = R"(
dialog 9101 220 120 "Widgets"
  edit     301 ""       5  5 60 12 digits
  edit     302 ""       5 20 60 12
  static   305 "0"      5 35 20 12 sunken
  spin     304 ""      26 35 10 12 buddy=305 range=0,10
  list     306 ""      80  5 60 50
  check    307 "Box"    5 50 60 10
  radio    308 "A"      5 62 30 10 group
  radio    309 "B"     40 62 30 10
  droplist 310 ""     150  5 60 60
  list     311 ""     150 30 60 50 sort extended
  button   1   "OK"     5 100 40 14
  button   2   "Cancel" 50 100 40 14
  button   303 "More"   95 100 40 14
end
dialog 9103 200 70 "Layout"
  static   501 "Index"     5  7 30  8 right
  static   502 "Static"   40  5 60 15 sunken center
  static   503 "Material" 105 5 22 12 right
  edit     504 ""        130  4 65 12
  static   505 "Static"    5 25 60 15 border center
  static   506 "A paragraph of explanation that is wider than its box and wraps onto its next lines" 70 25 80 24
  droplist 507 ""         40 52 60 40
  static   508 "Kind"      5 54 30 10
  button   1   "OK"      150 52 40 14
end
dialog 9102 100 50 "Nested"
  edit   401 ""      5  5 60 12
  button 1   "OK"    5 30 40 14
  button 2   "Cancel" 50 30 40 14
end
)";

class DialogQtTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(platform::AddDialogTemplates(kWidgets, "widgets", error)) << error;
        platform::ClearDialogScripts();
    }
    void TearDown() override { platform::SetDialogShownHook(nullptr); }

    // Closes a dialog that a broken test left open, so that no test hangs.
    static void Watchdog(Dialog& d, std::shared_ptr<bool> alive)
    {
        platform::PostToUi(
            [&d, alive] {
                if (*alive && d.IsRunning())
                    d.Exit(-99);
            },
            20000);
    }

    std::map<int, int> calls;   // control id -> callbacks run
};

TEST_F(DialogQtTest, KeystrokesClicksAndTheCloseButtonReachTheCallbacks)
{
    Dialog d;
    ASSERT_TRUE(d.Init(9101));
    d.SetInt(306, 3, platform::DlgNumItems);
    for (int k = 1; k <= 3; ++k)
        d.SetText(306, "line " + std::to_string(k), k);
    d.SetInt(310, 2, platform::DlgNumItems);
    d.SetText(310, "one", 1);
    d.SetText(310, "two", 2);
    d.SetLogical(308, true);
    auto cb = [&](Dialog& dlg, int id, int) {
        ++calls[id];
        if (id == 302)
            dlg.SetText(301, "9");   // a program write: runs no callback
        if (id == 1 && dlg.Text(302) == "ok")
            dlg.Exit(1);
        if (id == 2)
            dlg.Exit(2);
    };
    for (int id : {1, 2, 301, 302, 304, 306, 307, 308, 309, 310})
        d.SetCallback(id, cb);

    bool hookRan = false;
    std::map<int, int> afterOk;
    platform::SetDialogShownHook([&](Dialog& dlg) {
        hookRan = true;
        EXPECT_EQ(&dlg, &d);
        EXPECT_TRUE(platform::SimulateKeys(dlg, 302, "ab"));
        EXPECT_EQ(calls[302], 2);   // one callback per keystroke
        EXPECT_EQ(calls[301], 0);
        EXPECT_EQ(dlg.Text(301), "9");
        EXPECT_TRUE(platform::SimulateKeys(dlg, 301, "1x2"));
        EXPECT_EQ(dlg.Text(301), "912");   // the letter is refused
        EXPECT_EQ(calls[301], 2);

        EXPECT_TRUE(platform::SimulateClick(dlg, 1));   // refused by the callback
        EXPECT_EQ(calls[1], 1);
        EXPECT_TRUE(dlg.IsRunning());

        EXPECT_TRUE(platform::SimulateClick(dlg, 307));
        EXPECT_TRUE(dlg.Logical(307));
        EXPECT_TRUE(platform::SimulateClick(dlg, 309));
        EXPECT_TRUE(dlg.Logical(309));
        EXPECT_FALSE(dlg.Logical(308));
        EXPECT_EQ(calls[309], 1);

        EXPECT_TRUE(platform::SimulateSpin(dlg, 304, 3));
        EXPECT_EQ(calls[304], 3);
        EXPECT_EQ(dlg.Int(304), 3);
        EXPECT_EQ(dlg.Text(305), "3");

        EXPECT_TRUE(platform::SimulateSelect(dlg, 306, 2));
        EXPECT_EQ(dlg.Int(306), 2);
        EXPECT_EQ(dlg.Text(306), "line 2");
        EXPECT_GE(calls[306], 1);
        EXPECT_TRUE(platform::SimulateSelect(dlg, 310, 2));
        EXPECT_EQ(dlg.Text(310), "two");
        EXPECT_EQ(calls[310], 1);

        // Program writes while the window is up reach the widgets silently.
        afterOk = calls;
        dlg.SetInt(304, 8);
        dlg.SetInt(306, 1);
        dlg.SetLogical(308, true);
        dlg.SetInt(310, 1);
        dlg.SetText(302, "changed");
        platform::DeliverPendingInput();
        EXPECT_EQ(calls, afterOk);
        EXPECT_EQ(dlg.Text(305), "8");

        EXPECT_TRUE(platform::SimulateCloseButton(dlg));   // acts as Cancel
        if (dlg.IsRunning())
            dlg.Exit(-99);
    });
    auto alive = std::make_shared<bool>(true);
    Watchdog(d, alive);
    EXPECT_EQ(d.RunModal(), 2);
    *alive = false;
    EXPECT_TRUE(hookRan);
    EXPECT_EQ(calls[2], 1);
    EXPECT_EQ(d.Text(302), "changed");
    EXPECT_TRUE(platform::UnansweredDialogs().empty());
}

// An allocation refused in a callback of a window (a command's list grown
// past the memory left) does not cross the toolkit's event loop: the window
// closes and RunModal throws it to the command, which owns the rollback;
// the next dialog runs as usual.
TEST_F(DialogQtTest, ARefusedAllocationInACallbackClosesTheWindowAndReachesTheCaller)
{
    Dialog d;
    ASSERT_TRUE(d.Init(9101));
    d.SetCallback(1, [](Dialog&, int, int) { throw std::bad_alloc(); });
    bool clicked = false;
    platform::SetDialogShownHook([&](Dialog& dlg) {
        clicked = platform::SimulateClick(dlg, 1);
        EXPECT_FALSE(dlg.IsRunning());
    });
    auto alive = std::make_shared<bool>(true);
    Watchdog(d, alive);
    EXPECT_THROW(d.RunModal(), std::bad_alloc);
    *alive = false;
    EXPECT_TRUE(clicked);
    EXPECT_FALSE(d.IsRunning());

    Dialog next;
    ASSERT_TRUE(next.Init(9101));
    platform::SetDialogShownHook([](Dialog& dlg) { dlg.Exit(1); });
    auto nextAlive = std::make_shared<bool>(true);
    Watchdog(next, nextAlive);
    EXPECT_EQ(next.RunModal(), 1);
    *nextAlive = false;
}

// A spin used as an up/down detector must hear every press, even at the ends
// of its range, where the position stays.
TEST_F(DialogQtTest, SpinPressesAtTheEndsOfTheRangeStillReport)
{
    Dialog d;
    ASSERT_TRUE(d.Init(9101));
    std::vector<int> positions;
    d.SetCallback(304, [&](Dialog& dlg, int, int) { positions.push_back(dlg.Int(304)); });
    platform::SetDialogShownHook([&](Dialog& dlg) {
        EXPECT_TRUE(platform::SimulateSpin(dlg, 304, -2));   // at 0: down twice
        dlg.SetInt(304, 10);
        EXPECT_TRUE(platform::SimulateSpin(dlg, 304, 1));    // at 10: up
        EXPECT_TRUE(platform::SimulateSpin(dlg, 304, -1));   // leaves the end
        dlg.Exit(1);
    });
    auto alive = std::make_shared<bool>(true);
    Watchdog(d, alive);
    EXPECT_EQ(d.RunModal(), 1);
    *alive = false;
    EXPECT_EQ(positions, (std::vector<int>{0, 0, 10, 9}));
}

TEST_F(DialogQtTest, OkClosesWhenTheCallbackSaysSo)
{
    Dialog d;
    d.Init(9101);
    d.SetCallback(1, [&](Dialog& dlg, int, int) {
        ++calls[1];
        if (dlg.Text(302) == "ok")
            dlg.Exit(1);
    });
    platform::SetDialogShownHook([&](Dialog& dlg) {
        platform::SimulateClick(dlg, 1);
        EXPECT_TRUE(dlg.IsRunning());
        platform::SimulateKeys(dlg, 302, "ok");
        platform::SimulateClick(dlg, 1);
        if (dlg.IsRunning())
            dlg.Exit(-99);
    });
    auto alive = std::make_shared<bool>(true);
    Watchdog(d, alive);
    EXPECT_EQ(d.RunModal(), 1);
    *alive = false;
    EXPECT_EQ(calls[1], 2);
}

TEST_F(DialogQtTest, NestedModalDialogs)
{
    Dialog outer;
    outer.Init(9101);
    std::string innerText;
    int innerCode = 0;
    outer.SetCallback(303, [&](Dialog&, int, int) {
        Dialog inner;
        inner.Init(9102);
        inner.SetCallback(1, [&](Dialog& dlg, int, int) {
            innerText = dlg.Text(401);
            dlg.Exit(1);
        });
        innerCode = inner.RunModal();
    });
    outer.SetCallback(1, [](Dialog& dlg, int, int) { dlg.Exit(1); });
    std::vector<int> shown;
    platform::SetDialogShownHook([&](Dialog& dlg) {
        shown.push_back(dlg.ResourceId());
        if (dlg.ResourceId() == 9102) {
            platform::SimulateKeys(dlg, 401, "deep");
            platform::SimulateClick(dlg, 1);
        } else {
            platform::SimulateClick(dlg, 303);   // returns when the inner dialog has closed
            EXPECT_EQ(innerCode, 1);
            EXPECT_TRUE(dlg.IsRunning());
            platform::SimulateClick(dlg, 1);
        }
        if (dlg.IsRunning())
            dlg.Exit(-99);
    });
    auto alive = std::make_shared<bool>(true);
    Watchdog(outer, alive);
    EXPECT_EQ(outer.RunModal(), 1);
    *alive = false;
    EXPECT_EQ(shown, (std::vector<int>{9101, 9102}));
    EXPECT_EQ(innerText, "deep");
}

TEST_F(DialogQtTest, DragModelTemplatesAsRealWindows)
{
    for (int resource : {216, 217}) {
        SCOPED_TRACE(resource);
        Dialog d;
        d.Init(resource);
        d.SetLogical(1269, true);
        d.SetLogical(1367, false, platform::DlgEnable);
        std::map<int, int> seen;
        auto cb = [&](Dialog& dlg, int id, int) {
            ++seen[id];
            if (id == 1270)
                dlg.SetLogical(1367, true, platform::DlgEnable);
            if (id == 1)
                dlg.Exit(1);
        };
        for (int id : {1, 2, 1121, 1269, 1270, 1367})
            d.SetCallback(id, cb);
        platform::SetDialogShownHook([&](Dialog& dlg) {
            EXPECT_EQ(dlg.Title(), resource == 216 ? "Модель сопротивления" : "Drag Model");
            platform::SimulateClick(dlg, 1367);   // greyed: the click does not arrive
            EXPECT_EQ(seen[1367], 0);
            EXPECT_FALSE(dlg.Logical(1367));
            platform::SimulateClick(dlg, 1270);
            EXPECT_FALSE(dlg.Logical(1269));
            platform::SimulateClick(dlg, 1367);
            EXPECT_EQ(seen[1367], 1);
            EXPECT_TRUE(dlg.Logical(1367));
            platform::SimulateClick(dlg, 1);
            if (dlg.IsRunning())
                dlg.Exit(-99);
        });
        auto alive = std::make_shared<bool>(true);
        Watchdog(d, alive);
        EXPECT_EQ(d.RunModal(), 1);
        *alive = false;
        EXPECT_TRUE(d.Logical(1270));
    }
}

TEST_F(DialogQtTest, EscapeActsAsCancelAndEnterWithoutADefaultButtonAsOk)
{
    for (const char* key : {"\x1b", "\r"}) {
        SCOPED_TRACE(key[0] == '\r' ? "Enter" : "Escape");
        Dialog d;
        d.Init(217);   // no default button
        std::vector<int> ids;
        auto cb = [&](Dialog& dlg, int id, int) {
            ids.push_back(id);
            dlg.Exit(id);
        };
        d.SetCallback(1, cb);
        d.SetCallback(2, cb);
        platform::SetDialogShownHook([&](Dialog& dlg) {
            platform::SimulateKeys(dlg, 1269, key);
            if (dlg.IsRunning())
                dlg.Exit(-99);
        });
        auto alive = std::make_shared<bool>(true);
        Watchdog(d, alive);
        int code = d.RunModal();
        *alive = false;
        int expected = key[0] == '\r' ? 1 : 2;
        EXPECT_EQ(code, expected);
        EXPECT_EQ(ids, std::vector<int>{expected});
    }
}

TEST_F(DialogQtTest, ExtendedListReportsItsSelectedLinesOneByOne)
{
    Dialog d;
    d.Init(9101);
    for (const char* name : {"pear", "apple", "fig"})
        d.SetText(311, name, platform::DlgAddString);
    std::vector<int> chosen;
    d.SetCallback(311, [&](Dialog&, int id, int) { ++calls[id]; });
    d.SetCallback(1, [&](Dialog& dlg, int, int) {
        for (int k = 1; dlg.Int(311, k) != 0; ++k)
            chosen.push_back(dlg.Int(311, k));
        dlg.Exit(1);
    });
    platform::SetDialogShownHook([&](Dialog& dlg) {
        EXPECT_EQ(dlg.Text(311, 1), "apple");   // shown sorted
        platform::SimulateSelect(dlg, 311, 3);
        platform::SimulateSelectMore(dlg, 311, 1);
        EXPECT_EQ(calls[311], 2);
        platform::SimulateClick(dlg, 1);
        if (dlg.IsRunning())
            dlg.Exit(-99);
    });
    auto alive = std::make_shared<bool>(true);
    Watchdog(d, alive);
    EXPECT_EQ(d.RunModal(), 1);
    *alive = false;
    EXPECT_EQ(chosen, (std::vector<int>{1, 3}));
    EXPECT_EQ(d.Text(311, 3), "pear");
}

// A callback that refills a sorted list: the window shows the new lines in
// the order the item numbers count, so a click on a line reads that line.
TEST_F(DialogQtTest, AListRefilledByACallbackShowsTheNewLines)
{
    Dialog d;
    d.Init(9101);
    d.SetText(311, "old", platform::DlgAddString);
    d.SetCallback(303, [](Dialog& dlg, int, int) {
        dlg.SetInt(311, 500, platform::DlgNumItems);
        for (int k = 1; k <= 500; ++k)
            dlg.SetText(311, "line " + std::to_string(1000 - k), k);
    });
    platform::SetDialogShownHook([&](Dialog& dlg) {
        platform::SimulateClick(dlg, 303);
        EXPECT_EQ(dlg.Int(311, platform::DlgNumItems), 500);
        EXPECT_TRUE(platform::SimulateSelect(dlg, 311, 2));
        EXPECT_EQ(dlg.Int(311), 2);
        EXPECT_EQ(dlg.Text(311), "line 501");   // 500, 501, ... shown sorted
        EXPECT_TRUE(platform::SimulateSelect(dlg, 311, 500));
        EXPECT_EQ(dlg.Text(311), "line 999");
        platform::SimulateCloseButton(dlg);
        if (dlg.IsRunning())
            dlg.Exit(-99);
    });
    auto alive = std::make_shared<bool>(true);
    Watchdog(d, alive);
    EXPECT_EQ(d.RunModal(), 2);
    *alive = false;
}

// A list of fifty thousand lines filled and selected by a callback: the
// window shows every line in its place and the program's selection, runs and
// single lines alike, so that a further click adds to exactly that.
TEST_F(DialogQtTest, ALongListShowsEveryLineAndTheProgramsSelection)
{
    const int lines = 50000;
    auto name = [](int k) {
        std::string digits = std::to_string(k);
        return "test " + std::string(5 - digits.size(), '0') + digits;
    };
    Dialog d;
    d.Init(9101);
    d.SetCallback(303, [&](Dialog& dlg, int, int) {
        dlg.SetInt(311, lines, platform::DlgNumItems);
        for (int k = 1; k <= lines; ++k)
            dlg.SetText(311, name(k), k);
        for (int k : {1, 2, 3, 7, lines - 1, lines})
            dlg.SetLogical(311, true, k);
    });
    std::vector<int> chosen;
    platform::SetDialogShownHook([&](Dialog& dlg) {
        platform::SimulateClick(dlg, 303);
        EXPECT_EQ(dlg.Int(311, platform::DlgNumItems), lines);
        EXPECT_TRUE(platform::SimulateSelectMore(dlg, 311, 10));
        for (int k = 1; dlg.Int(311, k) != 0; ++k)
            chosen.push_back(dlg.Int(311, k));
        EXPECT_TRUE(platform::SimulateSelect(dlg, 311, lines));
        EXPECT_EQ(dlg.Text(311), name(lines));
        platform::SimulateCloseButton(dlg);
        if (dlg.IsRunning())
            dlg.Exit(-99);
    });
    auto alive = std::make_shared<bool>(true);
    Watchdog(d, alive);
    EXPECT_EQ(d.RunModal(), 2);
    *alive = false;
    EXPECT_EQ(chosen, (std::vector<int>{1, 2, 3, 7, 10, lines - 1, lines}));
}

// A list of fifty thousand lines made when shown: the window asks for the
// lines in sight only, a click on a line far down reads that line, and a
// callback that sets a new source (another count) is followed by the view.
TEST_F(DialogQtTest, AListOfMadeLinesShowsTheLinesInSightAndFollowsANewSource)
{
    const int lines = 50000;
    std::set<int> made;
    auto source = [&made](int k) {
        made.insert(k);
        return "test " + std::to_string(k);
    };
    Dialog d;
    d.Init(9101);
    ASSERT_TRUE(platform::SetListLines(d, 306, lines, source));
    std::vector<std::string> heard;
    d.SetCallback(306, [&](Dialog& dlg, int id, int) {
        ++calls[id];
        heard.push_back(dlg.Text(306));
    });
    d.SetCallback(303, [&](Dialog& dlg, int, int) {
        platform::SetListLines(dlg, 306, 3, [](int k) { return "new " + std::to_string(k); });
    });
    platform::SetDialogShownHook([&](Dialog& dlg) {
        platform::GrabDialogWindow(dlg);   // painted once
        EXPECT_TRUE(made.count(1));
        EXPECT_LT(made.size(), 200u) << "the view made lines it does not show";
        made.clear();
        EXPECT_TRUE(platform::SimulateSelect(dlg, 306, 40000));
        EXPECT_EQ(dlg.Int(306), 40000);
        platform::GrabDialogWindow(dlg);
        EXPECT_TRUE(made.count(40000));   // shown where it was scrolled to
        EXPECT_LT(made.size(), 200u);
        EXPECT_FALSE(platform::SimulateSelect(dlg, 306, lines + 1));
        // The program's selection reaches the view: a click beside it moves it.
        dlg.SetInt(306, 12);
        EXPECT_TRUE(platform::SimulateSelect(dlg, 306, 13));
        EXPECT_EQ(dlg.Int(306), 13);

        platform::SimulateClick(dlg, 303);
        EXPECT_EQ(dlg.Int(306, platform::DlgNumItems), 3);
        EXPECT_EQ(dlg.Int(306), 0);
        EXPECT_FALSE(platform::SimulateSelect(dlg, 306, 4));
        EXPECT_TRUE(platform::SimulateSelect(dlg, 306, 3));
        platform::SimulateCloseButton(dlg);
        if (dlg.IsRunning())
            dlg.Exit(-99);
    });
    auto alive = std::make_shared<bool>(true);
    Watchdog(d, alive);
    EXPECT_EQ(d.RunModal(), 2);
    *alive = false;
    EXPECT_EQ(heard, (std::vector<std::string>{"test 40000", "test 13", "new 3"}));
}

// Every template built into the program can be shown as a window and closed
// by its close button.
TEST_F(DialogQtTest, EveryBuiltInTemplateOpensAsAWindow)
{
    for (int id : platform::DialogTemplateIds()) {
        const platform::DialogTemplate* t = platform::FindDialogTemplate(id);
        if (!t || t->source.size() < 4 || t->source.substr(t->source.size() - 4) != ".dlg")
            continue;
        SCOPED_TRACE(id);
        Dialog d;
        ASSERT_TRUE(d.Init(id));
        bool shown = false;
        platform::SetDialogShownHook([&](Dialog& dlg) {
            shown = true;
            EXPECT_EQ(dlg.Title(), t->title);
            platform::SimulateCloseButton(dlg);
            if (dlg.IsRunning())
                dlg.Exit(-99);
        });
        auto alive = std::make_shared<bool>(true);
        Watchdog(d, alive);
        EXPECT_EQ(d.RunModal(), 2);   // no callbacks: the close button closes with Cancel's id
        *alive = false;
        EXPECT_TRUE(shown);
    }
}

// Twice the vertical centre of a control, in pixels (exact in halves).
int Centre2(const platform::ControlLayout& c)
{
    return 2 * c.top + c.height;
}

// One-line text boxes and edit fields are one line of the dialog font high and
// show their whole text; a label sits on the middle line of the field beside
// it, whatever the template's boxes; a paragraph box still wraps.
TEST_F(DialogQtTest, OneLineControlsFitTheirTextAndLabelsSitOnTheirFields)
{
    Dialog d;
    ASSERT_TRUE(d.Init(9103));
    d.SetText(502, "stainless steel monoplane");
    d.SetText(504, "brass (bronze)");
    d.SetText(505, "нерж. сталь моноплан");
    d.SetInt(507, 1, platform::DlgNumItems);
    d.SetText(507, "one", 1);
    std::map<int, platform::ControlLayout> seen;
    platform::SetDialogShownHook([&](Dialog& dlg) {
        for (int id : {501, 502, 503, 504, 505, 506, 507, 508})
            EXPECT_TRUE(platform::InspectControl(dlg, id, seen[id])) << id;
        // A text set while the window is open is fitted again.
        dlg.SetText(505, "brass (bronze) monoplane");
        platform::DeliverPendingInput();
        platform::ControlLayout later;
        EXPECT_TRUE(platform::InspectControl(dlg, 505, later));
        EXPECT_TRUE(later.wholeText);
        dlg.Exit(1);
    });
    auto alive = std::make_shared<bool>(true);
    Watchdog(d, alive);
    EXPECT_EQ(d.RunModal(), 1);
    *alive = false;

    for (int id : {502, 504, 505}) {
        SCOPED_TRACE(id);
        const platform::ControlLayout& c = seen[id];
        EXPECT_GE(c.height, c.lineHeight);
        EXPECT_LT(c.height, 2 * c.lineHeight);
        EXPECT_FALSE(c.wraps);
        EXPECT_TRUE(c.wholeText);
    }
    // Labels on their fields' middle lines (the label 501 is placed lower and
    // shorter than its field, 503 and 508 beside fields of other heights).
    EXPECT_NEAR(Centre2(seen[501]), Centre2(seen[502]), 1);
    EXPECT_NEAR(Centre2(seen[503]), Centre2(seen[504]), 1);
    EXPECT_NEAR(Centre2(seen[508]), Centre2(seen[507]), 1);
    EXPECT_TRUE(seen[501].wholeText);
    EXPECT_TRUE(seen[506].wraps);
}

// Select Prop shows the longest material kinds whole, in one line, in both
// languages.
TEST_F(DialogQtTest, SelectPropShowsTheMaterialKindWhole)
{
    for (int resource : {173, 158}) {
        SCOPED_TRACE(resource);
        Dialog d;
        ASSERT_TRUE(d.Init(resource));
        d.SetText(1185, resource == 173 ? "stainless steel monoplane" : "нерж. сталь моноплан");
        d.SetText(1187, resource == 173 ? "brass (bronze) monoplane" : "латунь моноплан");
        std::map<int, platform::ControlLayout> seen;
        platform::SetDialogShownHook([&](Dialog& dlg) {
            for (int id : {1181, 1185, 1186, 1187})
                EXPECT_TRUE(platform::InspectControl(dlg, id, seen[id])) << id;
            dlg.Exit(2);
        });
        auto alive = std::make_shared<bool>(true);
        Watchdog(d, alive);
        EXPECT_EQ(d.RunModal(), 2);
        *alive = false;
        for (int id : {1185, 1187}) {
            SCOPED_TRACE(id);
            EXPECT_TRUE(seen[id].wholeText);
            EXPECT_LT(seen[id].height, 2 * seen[id].lineHeight);
        }
        // The fields of one row share their middle line.
        EXPECT_EQ(Centre2(seen[1185]), Centre2(seen[1186]));
        EXPECT_EQ(Centre2(seen[1185]), Centre2(seen[1187]));
    }
}

}  // namespace
