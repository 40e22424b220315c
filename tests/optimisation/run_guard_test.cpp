// What the long runs share when the system refuses them memory: the box that
// ends a run an allocation was refused, which never ends the program itself;
// and the menus, which a worker sets through the user-interface thread and,
// when that call finds no memory, owes to its run's end step.  The runs here
// are real long runs on the worker; the menus' routine is the test's, which
// counts its calls and refuses the ones it is told to.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/run.h"
#include "core/slots.h"
#include "core/state.h"
#include "optimisation/run_guard.h"
#include "platform/run.h"
#include "support/message_boxes.h"

namespace {

using optimisation::ShowShortOfMemoryBox;
using optimisation::UpdateMenusAtRunEnd;
using optimisation::UpdateMenusFromWorker;
using optimisation::UpdateMenusIfOwed;

// The menus' routine: counts its calls (from 1) and refuses the numbered ones
// as a system short of memory does.
struct Menus {
    std::set<int> refused;
    int calls = 0;
    int set = 0;  // calls that set the menus
    Menus()
    {
        core::Slots.UpdateMenus = [this] {
            if (refused.count(++calls) != 0) throw std::bad_alloc();
            ++set;
        };
    }
    ~Menus() { core::Slots.UpdateMenus = nullptr; }
};

// A long run whose worker sets the menus as the runs' workers do, with the
// end step given; the user-interface thread handles events until its end.
void RunSettingMenus(const std::function<void()>& endStep)
{
    ASSERT_TRUE(core::StartLongRun(UpdateMenusFromWorker, endStep));
    platform::JoinRun();
    EXPECT_FALSE(platform::RunInProgress());
}

class RunGuard : public ::testing::Test {
protected:
    void SetUp() override { core::SetLanguage(2); }
    void TearDown() override { platform::StopAndJoinRun(); }
    testsupport::MessageBoxRecorder boxes_;
};

// The box of a run cut short: its text, as an error; a text or a box that
// finds no memory itself ends the run without a box, never the program.
TEST_F(RunGuard, TheShortOfMemoryBoxIsShownOrElseNothingButNeverThrows)
{
    ShowShortOfMemoryBox([] { return std::string("The run was stopped."); });
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text, "The run was stopped.");
    EXPECT_EQ(boxes_.boxes[0].caption, "Error");
    EXPECT_EQ(boxes_.boxes[0].buttons, platform::MsgButtons::Ok);
    EXPECT_EQ(boxes_.boxes[0].icon, platform::MsgIcon::Stop);

    boxes_.boxes.clear();
    // The text finds no memory: asked once, no box, and the call returns.
    int texts = 0;
    ShowShortOfMemoryBox([&]() -> std::string {
        ++texts;
        throw std::bad_alloc();
    });
    EXPECT_EQ(texts, 1);
    EXPECT_TRUE(boxes_.boxes.empty());

    // The box finds no memory: it was asked for once, and the call returns.
    std::vector<std::string> asked;
    platform::SetMessageBoxHook([&](const platform::MessageBoxRequest& box) -> platform::MsgAnswer {
        asked.push_back(box.text);
        throw std::bad_alloc();
    });
    ShowShortOfMemoryBox([] { return std::string("The run was stopped."); });
    EXPECT_EQ(asked, std::vector<std::string>{"The run was stopped."});
}

// The worker's call to set the menus, refused or not, and the run's end step
// that sets them only when they are owed (the mounting and prop-size runs).
TEST_F(RunGuard, MenusTheWorkerCouldNotSetAreSetByTheRunsEndOnce)
{
    struct Case {
        const char* what;
        std::set<int> refused;  // the calls of the menus' routine refused
        int calls;              // its calls in the run
        int set;                // those that set the menus
    };
    const Case cases[] = {
        {"the worker sets them", {}, 1, 1},
        {"the worker's call refused: the end sets them", {1}, 2, 1},
        {"the end's call refused too: nothing thrown", {1, 2}, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Menus menus;
        menus.refused = c.refused;
        RunSettingMenus(UpdateMenusIfOwed);
        EXPECT_EQ(menus.calls, c.calls);
        EXPECT_EQ(menus.set, c.set);
        // Owed once, set once: the end step of a later run owes nothing.
        RunSettingMenus(UpdateMenusIfOwed);
        EXPECT_EQ(menus.calls, c.calls + 1);
        UpdateMenusIfOwed();
        EXPECT_EQ(menus.calls, c.calls + 1);
    }
}

// The correction's end step sets the menus whether the worker's call found
// memory or not, and pays what was owed: nothing is left for a later end
// step; refused there too, nothing is thrown and nothing stays owed.
TEST_F(RunGuard, TheEndStepThatAlwaysSetsTheMenusLeavesNoneOwed)
{
    struct Case {
        const char* what;
        std::set<int> refused;
        int set;
    };
    const Case cases[] = {
        {"the worker sets them", {}, 2},
        {"the worker's call refused", {1}, 1},
        {"the end's call refused", {2}, 1},
        {"both refused", {1, 2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Menus menus;
        menus.refused = c.refused;
        RunSettingMenus(UpdateMenusAtRunEnd);
        EXPECT_EQ(menus.calls, 2);
        EXPECT_EQ(menus.set, c.set);
        UpdateMenusIfOwed();
        EXPECT_EQ(menus.calls, 2);
    }
}

}  // namespace
