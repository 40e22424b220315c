#include "platform/run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/application.h"
#include "platform/graphics.h"
#include "platform/msgbox.h"

namespace {

using namespace platform;

class RunTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        StopAndJoinRun();
        SetMessageBoxHook(nullptr);
    }
};

// A run that draws and asks questions until it is told to stop, stopped and
// joined from the user-interface thread as the program's exit does: the
// questions go through the user-interface thread, which keeps handling them
// while it waits, and the finishing step runs there once.
TEST_F(RunTest, StopAndJoinEndsARunThatDrawsAndAsksQuestions)
{
    std::atomic<bool> go{true};
    std::atomic<int> questions{0};
    std::atomic<int> finishedOnUi{0};
    std::atomic<bool> workEnded{false};
    SetMessageBoxHook([&](const MessageBoxRequest&) {
        ++questions;
        return MsgAnswer::Yes;
    });
    RunSteps steps;
    steps.work = [&] {
        while (go) {
            Rectangle(true, 1, 1, 20, 20);
            // As a screen box is: shown by the user-interface thread.
            RunOnUiThread([] { ShowMessageBox("Go on?", "Caution!", MsgButtons::YesNo, MsgIcon::Question); });
        }
        workEnded = true;
    };
    steps.finished = [&] {
        if (IsUiThread())
            ++finishedOnUi;
    };
    steps.requestStop = [&] { go = false; };
    ASSERT_TRUE(StartRun(std::move(steps)));
    EXPECT_TRUE(RunInProgress());
    while (questions < 3)
        ProcessPendingEvents();

    StopAndJoinRun();
    EXPECT_TRUE(workEnded);
    EXPECT_FALSE(RunInProgress());
    EXPECT_EQ(finishedOnUi, 1);
}

TEST_F(RunTest, OneRunAtATime)
{
    std::atomic<bool> go{true};
    RunSteps first;
    first.work = [&] {
        while (go)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    first.requestStop = [&] { go = false; };
    ASSERT_TRUE(StartRun(std::move(first)));

    bool secondRan = false;
    RunSteps second;
    second.work = [&] { secondRan = true; };
    EXPECT_FALSE(StartRun(std::move(second)));

    StopAndJoinRun();
    EXPECT_FALSE(secondRan);
    RunSteps third;
    std::atomic<bool> thirdRan{false};
    third.work = [&] { thirdRan = true; };
    EXPECT_TRUE(StartRun(std::move(third)));
    JoinRun();
    EXPECT_TRUE(thirdRan);
}

// A run that ends by itself: JoinRun waits without a stop request, and a
// value the work wrote is seen by the finishing step.
TEST_F(RunTest, JoinWaitsForARunThatEndsByItself)
{
    int result = 0;
    int seenByFinish = -1;
    RunSteps steps;
    steps.work = [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        result = 42;
    };
    steps.finished = [&] { seenByFinish = result; };
    bool stopAsked = false;
    steps.requestStop = [&] { stopAsked = true; };
    ASSERT_TRUE(StartRun(std::move(steps)));
    JoinRun();
    EXPECT_FALSE(stopAsked);
    EXPECT_EQ(seenByFinish, 42);
    EXPECT_FALSE(RunInProgress());
}

TEST_F(RunTest, StopWithoutARunDoesNothing)
{
    StopAndJoinRun();
    JoinRun();
    EXPECT_FALSE(RunInProgress());
}

}  // namespace
