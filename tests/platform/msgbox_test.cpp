#include "platform/msgbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/application.h"
#include "platform/frame.h"
#include "platform/msgbox_qt.h"

namespace {

using namespace platform;

// Presses `answer` on the screen box as soon as one is open; runs on its own
// thread and reaches the box through the user-interface thread, which is
// inside the box's own event loop meanwhile.
class BoxAnswerer {
public:
    explicit BoxAnswerer(MsgAnswer answer)
        : thread_([this, answer] {
              while (!stop_) {
                  bool pressed = false;
                  RunOnUiThread([&] {
                      std::string text, caption;
                      if (OpenScreenMessageBox(text, caption)) {
                          text_ = text;
                          caption_ = caption;
                          MsgAnswer byDefault;
                          if (ScreenMessageBoxDefault(byDefault))
                              default_ = byDefault;
                          pressed = PressScreenMessageBoxButton(answer);
                      }
                  });
                  if (pressed)
                      break;
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
              exited_ = true;
          })
    {
    }
    ~BoxAnswerer()
    {
        stop_ = true;
        // The thread may be waiting for the user-interface thread (this one).
        while (!exited_)
            ProcessPendingEvents();
        thread_.join();
    }
    std::string text_, caption_;
    MsgAnswer default_ = MsgAnswer::Ok;

private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> exited_{false};
    std::thread thread_;
};

class ScreenBoxes : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMessageBoxHook(nullptr);
        InstallScreenMessageBoxes();
    }
    void TearDown() override { SetMessageBoxBackend(nullptr); }
};

TEST(MessageBoxHook, AnswersABoxFromAWorkerThread)
{
    MessageBoxRequest seen;
    std::atomic<bool> openDuringHook{false};
    SetMessageBoxHook([&](const MessageBoxRequest& request) {
        seen = request;
        openDuringHook = MessageBoxOpen.load();
        return MsgAnswer::No;
    });
    MsgAnswer answer = MsgAnswer::Ok;
    std::thread worker([&] {
        answer = ShowMessageBox("File exists.\rReplace?", "picture ", MsgButtons::YesNo, MsgIcon::Exclamation, 2);
    });
    worker.join();
    SetMessageBoxHook(nullptr);
    EXPECT_EQ(answer, MsgAnswer::No);
    EXPECT_EQ(seen.text, "File exists.\rReplace?");
    EXPECT_EQ(seen.caption, "picture ");
    EXPECT_EQ(seen.buttons, MsgButtons::YesNo);
    EXPECT_EQ(seen.icon, MsgIcon::Exclamation);
    EXPECT_EQ(seen.defaultButton, 2);
    EXPECT_TRUE(openDuringHook);
    EXPECT_FALSE(MessageBoxOpen);
}

// A box shown while another is still open (a worker's box over the user
// interface's own, or a box from inside a box) must not clear the guard
// when it closes first: the outer box is still open.
TEST(MessageBoxHook, GuardStaysSetUntilTheLastOpenBoxCloses)
{
    bool openAfterInner = false;
    int depth = 0;
    SetMessageBoxHook([&](const MessageBoxRequest&) {
        if (++depth == 1) {
            ShowMessageBox("inner", "Error");
            openAfterInner = MessageBoxOpen.load();
        }
        return MsgAnswer::Ok;
    });
    ShowMessageBox("outer", "Warning", MsgButtons::OkCancel);
    SetMessageBoxHook(nullptr);
    EXPECT_TRUE(openAfterInner);
    EXPECT_FALSE(MessageBoxOpen);
}

TEST_F(ScreenBoxes, RealBoxFromAWorkerRunsOnTheUiThreadAndBlocks)
{
    std::atomic<bool> finished{false};
    std::atomic<bool> onUiThread{true};
    MsgAnswer answer = MsgAnswer::Ok;
    std::thread worker([&] {
        onUiThread = IsUiThread();
        answer = ShowMessageBox("Файл с этим именем существует.\rЗаменить?", "picture ", MsgButtons::YesNo,
                                MsgIcon::Exclamation, 2);
        finished = true;
    });
    {
        BoxAnswerer answerer(MsgAnswer::Yes);
        while (!finished)
            ProcessPendingEvents();
        EXPECT_EQ(answerer.text_, "Файл с этим именем существует.\nЗаменить?");
        EXPECT_EQ(answerer.caption_, "picture ");
        EXPECT_EQ(answerer.default_, MsgAnswer::No);
    }
    worker.join();
    EXPECT_FALSE(onUiThread);
    EXPECT_EQ(answer, MsgAnswer::Yes);
}

// The user-interface thread sits in a nested event loop of its own (a mouse
// wait) while a worker asks a question: the box still opens, is answered,
// and the wait then ends normally.
TEST_F(ScreenBoxes, WorkerBoxOpensWhileTheUiThreadWaitsInANestedLoop)
{
    std::atomic<bool> finished{false};
    MsgAnswer answer = MsgAnswer::Ok;
    BoxAnswerer answerer(MsgAnswer::Retry);
    std::thread worker([&] {
        answer = ShowMessageBox("Error in renaming database file: ", "Error", MsgButtons::RetryCancel,
                                MsgIcon::Stop, 2);
        finished = true;
        PostMouseEvent(1, MouseRightDown, 3, 4);
    });
    const MouseEvent event = WaitForMouse(MouseRightDown);
    worker.join();
    EXPECT_TRUE(finished);
    EXPECT_EQ(answer, MsgAnswer::Retry);
    EXPECT_EQ(event.event, MouseRightDown);
    EXPECT_EQ(answerer.default_, MsgAnswer::Cancel);
}

TEST_F(ScreenBoxes, EveryButtonSetGivesThePressedAnswer)
{
    struct Case {
        MsgButtons buttons;
        int defaultButton;
        MsgAnswer expectedDefault;
        MsgAnswer press;
    };
    const Case cases[] = {
        {MsgButtons::Ok, 1, MsgAnswer::Ok, MsgAnswer::Ok},
        {MsgButtons::OkCancel, 2, MsgAnswer::Cancel, MsgAnswer::Ok},
        {MsgButtons::YesNo, 1, MsgAnswer::Yes, MsgAnswer::No},
        {MsgButtons::YesNoCancel, 3, MsgAnswer::Cancel, MsgAnswer::No},
        {MsgButtons::RetryCancel, 1, MsgAnswer::Retry, MsgAnswer::Cancel},
        {MsgButtons::AbortRetryIgnore, 2, MsgAnswer::Retry, MsgAnswer::Ignore},
        {MsgButtons::YesNo, 7, MsgAnswer::Yes, MsgAnswer::Yes},  // out of range: first button
    };
    for (const Case& c : cases) {
        BoxAnswerer answerer(c.press);
        const MsgAnswer answer = ShowMessageBox("text", "Error", c.buttons, MsgIcon::Stop, c.defaultButton);
        EXPECT_EQ(answer, c.press) << static_cast<int>(c.buttons);
        EXPECT_EQ(answerer.default_, c.expectedDefault) << static_cast<int>(c.buttons);
    }
}

TEST_F(ScreenBoxes, PressingAButtonTheBoxLacksFails)
{
    std::atomic<int> attempts{0};
    std::atomic<bool> refusedYes{false};
    std::thread presser([&] {
        for (;;) {
            bool done = false;
            RunOnUiThread([&] {
                std::string text, caption;
                if (!OpenScreenMessageBox(text, caption))
                    return;
                refusedYes = !PressScreenMessageBoxButton(MsgAnswer::Yes);
                done = PressScreenMessageBoxButton(MsgAnswer::Ok);
            });
            ++attempts;
            if (done)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    EXPECT_EQ(ShowMessageBox("Pitch groups not defined", "Error", MsgButtons::Ok, MsgIcon::Stop), MsgAnswer::Ok);
    presser.join();
    EXPECT_TRUE(refusedYes);
    std::string text, caption;
    EXPECT_FALSE(OpenScreenMessageBox(text, caption));
}

}  // namespace
