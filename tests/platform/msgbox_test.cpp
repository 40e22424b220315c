/*
 * Drives ShowMessageBox along two paths: the hook tests answer requests in a lambda, while the
 * ScreenBoxes tests open real boxes that a BoxAnswerer or a polling thread presses. Several tests
 * ask from a worker thread while the main thread joins it, pumps events or waits for the mouse,
 * which shows where a box needs the UI thread to be free. The hook, backend, language and
 * MessageBoxOpen guard outlive a single call, so the tests and the fixture put back what they set.
 */
#include "platform/msgbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/application.h"
#include "platform/frame.h"
#include "platform/msgbox_qt.h"
#include "support/screen_box_answerer.h"

namespace {

using namespace platform;

using testsupport::BoxAnswerer;

class ScreenBoxes : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMessageBoxHook(nullptr);
        InstallScreenMessageBoxes();
    }
    void TearDown() override
    {
        // The language goes back to 1 because the caption test ends on a row with language 2,
        // which would otherwise carry over into later tests.
        SetMessageBoxBackend(nullptr);
        SetMessageBoxLanguage(1);
    }
};

TEST(MessageBoxHook, AnswersABoxFromAWorkerThread)
{
    MessageBoxRequest seen;
    std::atomic<bool> openDuringHook{false};
    SetMessageBoxHook([&](const MessageBoxRequest& request) {
        // Copied, since the fields are checked after the call that owns the request has returned.
        seen = request;
        openDuringHook = MessageBoxOpen.load();
        return MsgAnswer::No;
    });
    // Starts with a value other than the expected No, so a result that never arrives fails the
    // check.
    MsgAnswer answer = MsgAnswer::Ok;
    std::thread worker([&] {
        answer = ShowMessageBox("File exists.\rReplace?", "picture ", MsgButtons::YesNo, MsgIcon::Exclamation, 2);
    });
    // The main thread blocks here without pumping events, so a hooked box that needed the UI
    // thread would hang the test. The join also makes the plain variables seen and answer ready to
    // read.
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
    // The hook re-enters itself once. The outer box makes depth 1 and shows the inner one, which
    // makes depth 2 and returns Ok at once; the guard is then read with only the outer box open.
    // Without the depth test the recursion would never end.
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
    // Starts true so that the final EXPECT_FALSE can pass only if the worker stored its own
    // result.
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
        // Events must be pumped until the worker is done: joining first would deadlock, with the
        // worker waiting for its box and the box waiting for this thread.
        while (!finished)
            ProcessPendingEvents();
        // The carriage return in the request reaches the screen as a newline. Button 2 of YesNo
        // makes No the default, so the Yes returned comes from the press and not from the default.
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
        // Posted only after the box has returned, so WaitForMouse cannot end before the question
        // is answered.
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
        // Counts from 1: button 3 of YesNoCancel is Cancel. Except in the first and last rows, the
        // pressed button differs from the default, so the two cannot be confused.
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
        // Must exist before the call below, which blocks this thread until the box is answered.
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
            // The box may not be open yet; then done stays false and the loop tries again after 10
            // ms. Reading done right afterwards relies on RunOnUiThread returning only once the
            // lambda has run.
            RunOnUiThread([&] {
                std::string text, caption;
                if (!OpenScreenMessageBox(text, caption))
                    return;
                // Yes is tried first, while the box is still open; after Ok closes it, a refusal
                // would prove nothing about the missing button.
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

// The standard buttons speak the program's language, which the program gives
// the platform; the answers stay those of the buttons.
TEST_F(ScreenBoxes, ButtonsAreCaptionedInTheProgramsLanguage)
{
    struct Case {
        int language;
        MsgButtons buttons;
        std::vector<std::string> captions;  // in any order: the platform orders them
        MsgAnswer press;
    };
    // The OK captions look alike but differ: language 1 spells it in Cyrillic letters, language 2
    // in Latin ones, and the comparison is exact.
    const Case cases[] = {
        {1, MsgButtons::YesNo, {"Да", "Нет"}, MsgAnswer::No},
        {1, MsgButtons::RetryCancel, {"Повтор", "Отмена"}, MsgAnswer::Retry},
        {1, MsgButtons::OkCancel, {"ОК", "Отмена"}, MsgAnswer::Cancel},
        {1, MsgButtons::Ok, {"ОК"}, MsgAnswer::Ok},
        {2, MsgButtons::YesNo, {"Yes", "No"}, MsgAnswer::Yes},
        {2, MsgButtons::RetryCancel, {"Retry", "Cancel"}, MsgAnswer::Cancel},
        {2, MsgButtons::OkCancel, {"OK", "Cancel"}, MsgAnswer::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.captions.front());
        SetMessageBoxLanguage(c.language);
        EXPECT_EQ(GetMessageBoxLanguage(), c.language);
        BoxAnswerer answerer(c.press);
        EXPECT_EQ(ShowMessageBox("text", "Error", c.buttons, MsgIcon::Question), c.press);
        std::vector<std::string> shown = answerer.buttons_;
        std::vector<std::string> wanted = c.captions;
        // Both lists are sorted because the button order depends on the platform.
        std::sort(shown.begin(), shown.end());
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(shown, wanted);
    }
}

// A box is as wide as its caption of up to 80 characters needs, even when its
// text and buttons are short.
TEST_F(ScreenBoxes, BoxIsWideEnoughForAnEightyCharacterCaption)
{
    const std::string caption = "Zavrion: the picture file already exists in the Pictures folder; replace it now?";
    ASSERT_EQ(caption.size(), 80u);
    // Checks the measuring function itself: if it gave much the same width for 40 and 80
    // characters, the comparison with the box below would mean little.
    EXPECT_GT(MessageBoxCaptionWidth(caption), MessageBoxCaptionWidth(caption.substr(0, 40)) + 100);
    int wide = 0;
    {
        BoxAnswerer answerer(MsgAnswer::Yes);
        ShowMessageBox("File exists.\rReplace?", caption, MsgButtons::YesNo, MsgIcon::Exclamation);
        wide = answerer.width_;
        EXPECT_EQ(answerer.caption_, caption);
    }
    EXPECT_GE(wide, MessageBoxCaptionWidth(caption));
    // The counterpart with a short caption: it must come out narrower, so a box of one fixed large
    // width would fail.
    int narrow = 0;
    {
        BoxAnswerer answerer(MsgAnswer::Ok);
        ShowMessageBox("File exists.\rReplace?", "Error", MsgButtons::Ok, MsgIcon::Exclamation);
        narrow = answerer.width_;
    }
    EXPECT_GT(narrow, 0);
    EXPECT_LT(narrow, wide);
}

}  // namespace
