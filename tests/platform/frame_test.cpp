#include "platform/frame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/application.h"
#include "platform/graphics.h"
#include "platform/msgbox.h"

namespace {

using namespace platform;

// Lets the posted updates of the frame run.
void Settle()
{
    for (int i = 0; i < 5; ++i)
        ProcessPendingEvents();
}

class Frame : public ::testing::Test {
protected:
    void SetUp() override { CloseFrame(); }
    void TearDown() override
    {
        SetMessageBoxHook(nullptr);
        CloseFrame();
        Settle();
    }
};

TEST_F(Frame, FirstAppendCreatesTheMenuAndLaterOnesFillSlots)
{
    std::vector<bool> calls;
    auto record = [&](bool checked) { calls.push_back(checked); };
    EXPECT_TRUE(AppendMenuItem(1, MenuEnabled, "&Project ", WinNothing));
    EXPECT_TRUE(AppendMenuItem(1, MenuEnabled, "&New ", record));
    EXPECT_TRUE(AppendMenuItem(1, MenuSeparator, "", WinNothing));
    EXPECT_TRUE(AppendMenuItem(1, MenuEnabled, "E&xit ", record));
    EXPECT_FALSE(AppendMenuItem(0, MenuEnabled, "nothing", record));

    EXPECT_EQ(MenuSlotCount(1), 4);
    EXPECT_EQ(GetMenuItemState(1, 0).caption, "&Project ");
    EXPECT_TRUE(GetMenuItemState(1, 2).separator);
    EXPECT_EQ(GetMenuItemState(1, 3).caption, "E&xit ");
    EXPECT_FALSE(GetMenuItemState(1, 4).exists);

    // Grey, check, enable, uncheck; a slot without an item is no error.
    EXPECT_TRUE(ModifyMenuItem(1, 1, MenuGreyed));
    EXPECT_FALSE(GetMenuItemState(1, 1).enabled);
    EXPECT_FALSE(ChooseMenuItem(1, 1));
    EXPECT_TRUE(ModifyMenuItem(1, 1, MenuEnabled | MenuChecked));
    EXPECT_TRUE(GetMenuItemState(1, 1).enabled);
    EXPECT_TRUE(GetMenuItemState(1, 1).checked);
    EXPECT_TRUE(ChooseMenuItem(1, 1));
    EXPECT_TRUE(ModifyMenuItem(1, 1, MenuUnchecked));
    EXPECT_TRUE(ChooseMenuItem(1, 1));
    EXPECT_FALSE(ModifyMenuItem(1, 9, MenuGreyed));
    EXPECT_FALSE(ModifyMenuItem(5, 1, MenuGreyed));
    EXPECT_FALSE(ChooseMenuItem(1, 2));  // separator

    // A greyed title makes its items unreachable.
    ModifyMenuItem(1, 0, MenuGreyed);
    EXPECT_FALSE(ChooseMenuItem(1, 3));
    ModifyMenuItem(1, 0, MenuEnabled);
    EXPECT_TRUE(ChooseMenuItem(1, 3));

    ASSERT_EQ(calls.size(), 3u);
    EXPECT_TRUE(calls[0]);   // the routine gets the item's check state
    EXPECT_FALSE(calls[1]);
    EXPECT_FALSE(calls[2]);
}

TEST_F(Frame, MenusAppendedFromAWorkerReachTheFrame)
{
    StartFrame("frame");
    std::thread worker([] {
        AppendMenuItem(2, MenuEnabled, "&Hull ", WinNothing);
        AppendMenuItem(2, MenuGreyed, "&Data ", WinNothing);
        ModifyMenuItem(2, 1, MenuEnabled | MenuChecked);
    });
    worker.join();
    Settle();
    EXPECT_TRUE(GetMenuItemState(2, 1).enabled);
    EXPECT_TRUE(GetMenuItemState(2, 1).checked);
    int chosen = 0;
    AppendMenuItem(2, MenuEnabled, "&Save ", [&](bool) { ++chosen; });
    Settle();
    EXPECT_TRUE(ChooseMenuItem(2, 2));
    EXPECT_EQ(chosen, 1);
}

TEST_F(Frame, ChildWindowsAreKnownByNumber)
{
    StartFrame("frame");
    ShowFrame();
    EXPECT_EQ(GetActiveWindow(), -1);
    EXPECT_FALSE(OpenChildWindow(0, "none"));
    ASSERT_TRUE(OpenChildWindow(10, "..."));
    ASSERT_TRUE(OpenChildWindow(12, "Chart"));
    Settle();
    EXPECT_EQ(ChildWindowUnits(), (std::vector<int>{10, 12}));
    EXPECT_EQ(GetActiveWindow(), 12);
    EXPECT_EQ(GetFocusWindow(), 12);
    EXPECT_FALSE(ChildWindowExists(11));

    EXPECT_TRUE(SetFocusWindow(10));
    Settle();
    EXPECT_EQ(GetFocusWindow(), 10);
    EXPECT_FALSE(SetFocusWindow(11));
    EXPECT_EQ(GetFocusWindow(), 10);
    EXPECT_EQ(GetActiveWindow(), 12);  // focus does not move the drawing

    SetWindowTitle(12, std::string(100, 'x'));
    EXPECT_EQ(GetWindowTitle(12).size(), 80u);

    CloseChildWindow(12);
    Settle();
    EXPECT_FALSE(ChildWindowExists(12));
    EXPECT_EQ(GetActiveWindow(), 10);
}

TEST_F(Frame, WindowConfigurationTakesTheLargestAndAdjustsWhatItCannotMeet)
{
    ASSERT_TRUE(OpenChildWindow(10, "main"));
    WindowConfig request;
    request.title = "...";
    EXPECT_TRUE(SetWindowConfig(10, request));
    WindowConfig read;
    ASSERT_TRUE(GetWindowConfig(10, read));
    EXPECT_EQ(read.pixelWidth, DefaultWindowWidth);
    EXPECT_EQ(read.pixelHeight, DefaultWindowHeight);
    EXPECT_EQ(read.title, "...");

    WindowConfig tooBig;
    tooBig.pixelWidth = 100000;
    tooBig.pixelHeight = 300;
    EXPECT_FALSE(SetWindowConfig(10, tooBig));
    EXPECT_LT(tooBig.pixelWidth, 100000);
    EXPECT_TRUE(SetWindowConfig(10, tooBig));  // the adjusted request is met
    ASSERT_TRUE(GetWindowConfig(10, read));
    EXPECT_EQ(read.pixelWidth, tooBig.pixelWidth);
    EXPECT_EQ(read.pixelHeight, 300);

    EXPECT_FALSE(GetWindowConfig(11, read));
    EXPECT_FALSE(SetWindowConfig(11, request));
}

TEST_F(Frame, MainWindowShowsMenuBarAndCanvasText)
{
    StartFrame("frame");
    AppendMenuItem(1, MenuEnabled, "&Project ", WinNothing);
    AppendMenuItem(1, MenuEnabled, "&New ", WinNothing);
    AppendMenuItem(2, MenuEnabled, "&Reference ", WinNothing);
    MaximiseFrame();
    ShowFrame();
    ASSERT_TRUE(OpenChildWindow(10, "..."));
    MaximiseWindow(10);
    Settle();
    WindowConfig config;
    config.title = "...";
    SetWindowConfig(10, config);
    Settle();

    const Rgb yellow = PackRgb(255, 255, 0);
    SetActiveWindow(10);
    SetBackgroundColour(PackRgb(0, 0, 0));
    ClearWindow();
    SetDrawingColour(yellow);
    ASSERT_TRUE(SelectFont("t'Arial CYR'h42w15b"));
    MoveTo(5, 5);
    OutText("Добро пожаловать в Zavrion!");
    Settle();

    const CanvasImage shot = GrabFrameWindow();
    ASSERT_GT(shot.width, 200);
    int yellowPixels = 0;
    int firstYellowRow = shot.height;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (shot.At(x, y) == yellow) {
                ++yellowPixels;
                firstYellowRow = std::min(firstYellowRow, y);
            }
    EXPECT_GT(yellowPixels, 200);
    // The menu bar sits above the child window, so the text starts lower.
    EXPECT_GT(firstYellowRow, 15);
    // The menu bar carries its captions: more than one colour in its rows.
    std::vector<Rgb> colours;
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < std::min(shot.width, 200); ++x)
            if (std::find(colours.begin(), colours.end(), shot.At(x, y)) == colours.end())
                colours.push_back(shot.At(x, y));
    EXPECT_GT(colours.size(), 2u);
}

TEST_F(Frame, MaximisedFrameGivesTheWholeAreaToTheMainWindowOnce)
{
    StartFrame("frame");
    AppendMenuItem(1, MenuEnabled, "&Project ", WinNothing);
    ShowFrame();
    ASSERT_TRUE(OpenChildWindow(10, "..."));
    MaximiseFrame();
    MaximiseWindow(10);
    WaitForWindowLayout();
    WindowConfig request;
    request.title = "...";
    EXPECT_TRUE(SetWindowConfig(10, request));
    WindowConfig config;
    ASSERT_TRUE(GetWindowConfig(10, config));
    int width = 0, height = 0;
    ASSERT_TRUE(GetWindowClientSize(10, width, height));
    // The frame starts at 1024 x 768; maximised on the screen it has another
    // size, and the canvas is that of the window as shown.
    const CanvasImage frameShot = GrabFrameWindow();
    EXPECT_NE(frameShot.width, 1024);
    EXPECT_EQ(config.pixelWidth, width);
    EXPECT_EQ(config.pixelHeight, height);

    // Later changes of the window's size leave the canvas alone.
    WinCascade(false);
    Settle();
    WinFullScreen(false);
    Settle();
    const CanvasImage after = CopyCanvas(10);
    EXPECT_EQ(after.width, config.pixelWidth);
    EXPECT_EQ(after.height, config.pixelHeight);
}

TEST_F(Frame, AWindowThatMayNotBeClosedRefusesTheUsersClose)
{
    StartFrame("frame");
    ShowFrame();
    ASSERT_TRUE(OpenChildWindow(10, "..."));
    ASSERT_TRUE(OpenChildWindow(12, "Chart"));
    SetWindowClosable(10, false);
    MaximiseWindow(10);
    Settle();
    EXPECT_FALSE(RequestChildWindowClose(10));
    Settle();
    EXPECT_TRUE(ChildWindowExists(10));
    int width = 0, height = 0;
    EXPECT_TRUE(GetWindowClientSize(10, width, height));
    EXPECT_GT(width, 100);   // still on the screen

    EXPECT_TRUE(RequestChildWindowClose(12));
    Settle();
    EXPECT_FALSE(ChildWindowExists(12));
    EXPECT_EQ(ChildWindowUnits(), (std::vector<int>{10}));
    // The code that draws into it opens it again.
    EXPECT_TRUE(OpenChildWindow(12, "Chart"));
    Settle();
    EXPECT_TRUE(ChildWindowExists(12));

    // Closed by the program itself, the main window is opened again as it
    // was: still not to be closed by the user.
    CloseChildWindow(10);
    Settle();
    ASSERT_TRUE(OpenChildWindow(10, "..."));
    Settle();
    EXPECT_FALSE(RequestChildWindowClose(10));
    EXPECT_TRUE(ChildWindowExists(10));
}

TEST_F(Frame, TheFramesCloseButtonRunsTheCloseRequestHandler)
{
    StartFrame("frame");
    ShowFrame();
    Settle();
    int asked = 0;
    SetCloseRequestHandler([&] { ++asked; });
    EXPECT_FALSE(RequestFrameClose());   // the handler decides
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(FrameExists());
}

TEST_F(Frame, FullScreenCanBeSwitchedFromCode)
{
    StartFrame("frame");
    ShowFrame();
    Settle();
    EXPECT_FALSE(IsFullScreen());
    WinFullScreen(true);
    Settle();
    EXPECT_TRUE(IsFullScreen());
    WinFullScreen(true);
    Settle();
    EXPECT_FALSE(IsFullScreen());
}

TEST_F(Frame, AboutBoxShowsTheAboutText)
{
    StartFrame("Zavrion");
    SetAboutText("Zavrion\rVersion 2.7");
    MessageBoxRequest shown;
    int boxes = 0;
    SetMessageBoxHook([&](const MessageBoxRequest& request) {
        shown = request;
        ++boxes;
        return MsgAnswer::Ok;
    });
    WinAbout(false);
    Settle();
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(shown.text, "Zavrion\rVersion 2.7");
    EXPECT_EQ(shown.buttons, MsgButtons::Ok);
}

TEST_F(Frame, MouseWaitOnTheUiThreadReturnsOnTheWantedEvent)
{
    SetStatusBarMessage(StatusBarKind::MouseWait, " ");
    ShowStatusBarText("ready");
    std::atomic<bool> waiting{true};
    std::atomic<bool> sawWaitMessage{false};
    // The user clicks once the wait says so (or after two minutes, a bound
    // for a fault, so that a wait that never says so fails instead of
    // hanging): a click queued before the wait began would end it before
    // this thread could see its message.
    std::thread user([&] {
        const auto start = std::chrono::steady_clock::now();
        while (waiting) {
            const bool shown = StatusBarText() == " ";
            if (shown)
                sawWaitMessage = true;
            if (shown || std::chrono::steady_clock::now() - start > std::chrono::minutes(2)) {
                PostMouseEvent(10, MouseLeftDown, 1, 1);   // not waited for
                PostMouseEvent(10, MouseRightDown, 7, 9);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const MouseEvent event = WaitForMouse(MouseRightDown);
    waiting = false;
    user.join();
    EXPECT_EQ(event.unit, 10);
    EXPECT_EQ(event.event, static_cast<unsigned>(MouseRightDown));
    EXPECT_EQ(event.x, 7);
    EXPECT_EQ(event.y, 9);
    EXPECT_TRUE(sawWaitMessage);
    EXPECT_EQ(StatusBarText(), "ready");
}

TEST_F(Frame, WaitsOnAProgramThreadEndWithKeyOrCancel)
{
    std::atomic<int> key{0};
    std::thread program([&] { key = WaitForKey(); });
    while (key == 0) {
        PostKey('q');
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    program.join();
    EXPECT_EQ(key, 'q');

    std::atomic<bool> ended{false};
    MouseEvent event;
    event.unit = 5;
    std::thread waiter([&] {
        event = WaitForMouse(MouseRightDown);
        ended = true;
    });
    while (!ended) {
        CancelWaits();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    waiter.join();
    EXPECT_EQ(event.unit, -1);
    EXPECT_EQ(event.event, 0u);
}

TEST_F(Frame, KeysTypedWhileNoWaitRunsAreTakenFirstInOrder)
{
    CancelWaits();
    EXPECT_FALSE(KeyWaiting());
    PostKey('a');
    PostKey(27);
    EXPECT_TRUE(KeyWaiting());
    EXPECT_EQ(WaitForKey(), 'a');
    EXPECT_EQ(WaitForKey(), 27);
    EXPECT_FALSE(KeyWaiting());

    // The queue is small: keys beyond it are dropped, and a cancel drops
    // what it holds.
    for (int k = 0; k < 40; ++k)
        PostKey('0' + k % 10);
    int kept = 0;
    while (KeyWaiting()) {
        EXPECT_EQ(WaitForKey(), '0' + kept % 10);
        ++kept;
    }
    EXPECT_EQ(kept, 32);
    PostKey('x');
    CancelWaits();
    EXPECT_FALSE(KeyWaiting());
}

// The key-wait hook plays the user at a wait as it begins, on the waiting
// thread: its key ends that wait, on the user-interface thread and on a
// program thread alike, and so does its cancel; a wait that finds a key
// typed ahead takes it without calling the hook.
TEST_F(Frame, TheKeyWaitHookAnswersEachWaitAsItBegins)
{
    int calls = 0;
    SetKeyWaitHook([&] {
        ++calls;
        PostKey('z');
    });
    EXPECT_EQ(WaitForKey(), 'z');
    EXPECT_EQ(calls, 1);
    int onProgramThread = 0;
    std::thread program([&] { onProgramThread = WaitForKey(); });
    program.join();
    EXPECT_EQ(onProgramThread, 'z');
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(KeyWaiting());

    PostKey('a');
    EXPECT_EQ(WaitForKey(), 'a');
    EXPECT_EQ(calls, 2);

    SetKeyWaitHook([&] {
        ++calls;
        CancelWaits();
    });
    EXPECT_EQ(WaitForKey(), -1);
    std::thread cancelled([&] { onProgramThread = WaitForKey(); });
    cancelled.join();
    EXPECT_EQ(onProgramThread, -1);
    EXPECT_EQ(calls, 4);
    SetKeyWaitHook({});
}

TEST_F(Frame, AKeyWithoutACharacterGivesTwoCodesAModifierNone)
{
    EXPECT_EQ(TypedKeyCodes(0x41, 'a'), std::vector<int>{'a'});
    EXPECT_EQ(TypedKeyCodes(0x01000000, 27), std::vector<int>{27});      // Esc
    EXPECT_EQ(TypedKeyCodes(0x01000012, 0), (std::vector<int>{0, 0x12}));   // left arrow
    EXPECT_EQ(TypedKeyCodes(0x0100001B, 0), (std::vector<int>{0, 0}));      // never read as Esc
    EXPECT_TRUE(TypedKeyCodes(0x01000020, 0).empty());                    // Shift alone
}

// The start-up wait's end, from what it has seen: under a bare X server
// (no window manager) a maximise never comes, so a shown frame whose size has
// settled ends the wait; with a window manager a late maximise is waited for
// up to the 3 s limit.
TEST(WindowLayoutWait, EndsWhenTheLayoutCanChangeNoMore)
{
    struct Case {
        const char* what;
        WindowLayoutSeen seen;
        bool settled;
    };
    // elapsed, steady, shown, maximise asked, fills screen, window manager
    const Case cases[] = {
        {"bare X: shown and settled", {250, 200, true, true, false, false}, true},
        {"bare X: size still changing", {250, 150, true, true, false, false}, false},
        {"bare X: not yet shown", {1000, 500, false, true, false, false}, false},
        {"manager: maximise not yet done", {2999, 2000, true, true, false, true}, false},
        {"manager: maximised and settled", {280, 200, true, true, true, true}, true},
        {"manager: maximised, size still changing", {280, 100, true, true, true, true}, false},
        {"no maximise asked, settled", {200, 200, true, false, false, true}, true},
        {"the 3 s limit", {3000, 0, false, true, false, true}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowLayoutSettled(c.seen), c.settled) << c.what;
}

}  // namespace
