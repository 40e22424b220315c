// The frame's normal (not maximised) size and place lie within the free area
// of its screen: on an 800 x 480 screen a frame of 1024 x 768 would put its
// right part and its status line off the screen.
//
// The offscreen platform takes its screens when the application object is
// made, so the test on the small screen runs itself again in a process of
// its own, with the platform's configuration file naming that screen.  The
// frame a window manager puts around the window is larger than the
// offscreen platform's and is known only after the window is mapped: the
// tests under a window manager run themselves again on an X display of their
// own (Xvfb) with the tests' own manager (support/fake_window_manager.h).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/application.h"
#include "platform/frame.h"
#if defined(BOAT_FAKE_WINDOW_MANAGER)
#include "support/fake_window_manager.h"
#include "support/hang_watch.h"
#endif
#include "support/shell.h"

namespace {

using testsupport::Quoted;
using testsupport::ShellStatus;

using platform::FrameBox;

constexpr const char* kScreenVariable = "BOAT_TEST_FRAME_SMALL_SCREEN";
constexpr const char* kDesktopVariable = "BOAT_TEST_FRAME_DESKTOP";

std::string Text(const FrameBox& b)
{
    return std::to_string(b.width) + "x" + std::to_string(b.height) + " at " + std::to_string(b.left) + "," +
           std::to_string(b.top);
}

bool Within(const FrameBox& inner, const FrameBox& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top &&
           inner.left + inner.width <= outer.left + outer.width &&
           inner.top + inner.height <= outer.top + outer.height;
}

void Settle()
{
    for (int i = 0; i < 5; ++i)
        platform::ProcessPendingEvents();
}

TEST(FrameOnScreen, TheNormalBoxIsCutAndMovedIntoTheFreeArea)
{
    struct Case {
        const char* name;
        FrameBox outer;
        FrameBox free;
        FrameBox fitted;
    };
    const Case cases[] = {
        {"small screen", {0, 0, 1024, 768}, {0, 0, 800, 480}, {0, 0, 800, 480}},
        {"large screen", {0, 0, 1024, 768}, {0, 0, 1920, 1080}, {0, 0, 1024, 768}},
        {"panel at the top, past the right", {500, 300, 640, 480}, {0, 24, 800, 456}, {160, 24, 640, 456}},
        {"above and left of the area", {-50, -10, 300, 200}, {0, 24, 800, 456}, {0, 24, 300, 200}},
        {"second screen", {0, 0, 1024, 768}, {1920, 0, 800, 480}, {1920, 0, 800, 480}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FrameBox fitted = platform::FittedFrameBox(c.outer, c.free);
        EXPECT_EQ(Text(fitted), Text(c.fitted));
    }
}

TEST(FrameOnScreen, TheNormalFrameLiesOnAnEightHundredByFourHundredEightyScreen)
{
    const char* child = std::getenv(kScreenVariable);
    if (child == nullptr) {
        // The parent: this very test again, on the small screen.
        const std::filesystem::path config =
            std::filesystem::temp_directory_path() / ("frame_small_screen_" + std::to_string(::getpid()) + ".json");
        std::ofstream(config)
            << R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 800, "height": 480, "logicalDpi": 96}]})";
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string filter = std::string(test->test_suite_name()) + "." + test->name();
        const std::string command = std::string(kScreenVariable) + "=1 QT_QPA_PLATFORM=" +
                                    Quoted("offscreen:configfile=" + config.string()) + " " + Quoted(self) +
                                    " --gtest_filter=" + Quoted(filter);
        EXPECT_EQ(ShellStatus(command), 0) << "on the 800 x 480 screen (its output is above)";
        std::filesystem::remove(config);
        return;
    }

    platform::CloseFrame();
    platform::StartFrame("frame");
    platform::AppendMenuItem(1, platform::MenuEnabled, "&Project ", platform::WinNothing);
    platform::ShowFrame();
    Settle();
    FrameBox outer, free;
    ASSERT_TRUE(platform::InspectFrameOnScreen(outer, free));
    EXPECT_EQ(Text(free), Text({0, 0, 800, 480}));
    EXPECT_TRUE(Within(outer, free)) << Text(outer);
    EXPECT_GE(outer.width, 640);
    EXPECT_GE(outer.height, 400);

    // Full screen and back: the normal frame lies on the screen again.
    platform::WinFullScreen(false);
    Settle();
    platform::WinFullScreen(false);
    Settle();
    ASSERT_TRUE(platform::InspectFrameOnScreen(outer, free));
    EXPECT_FALSE(platform::IsFullScreen());
    EXPECT_TRUE(Within(outer, free)) << Text(outer);
    platform::CloseFrame();
    Settle();
}

#if defined(BOAT_FAKE_WINDOW_MANAGER)
// The window managers' frames: a thin border and a title bar, as most draw
// theirs, and a wide one with a title bar taller than any guess made before
// the frame is known; a manager that tells a restored window its state and
// gives its normal box only after the program has taken the state in, and
// one that gives the box first.
struct Desktop {
    const char* name;
    int width, height;                // the screen (pixels)
    int left, right, top, bottom;     // the frame's margins (pixels)
    bool stateFirst;
};
const Desktop kDesktops[] = {
    {"800 x 480, a title bar of 24, the state first", 800, 480, 1, 1, 24, 1, true},
    {"1024 x 768, a title bar of 48, the box first", 1024, 768, 4, 4, 48, 4, false},
};

std::string Text(const testsupport::OuterBox& b)
{
    return Text(FrameBox{b.left, b.top, b.width, b.height}) + (b.maximised ? " maximised" : "");
}

// The frame once the window manager and the program have both handled all
// that the other asked: the manager's frame as the program knows it and as
// the manager placed it, the same over a few rounds of the program's
// events and the manager's answers.  `settled` false when it never was.
// More of this process's CPU time than a frame takes to settle under the
// sanitizers (s).
constexpr double kSettleCpuSeconds = 20.0;

testsupport::OuterBox Settled(testsupport::FakeWmClient& manager, bool& settled)
{
    testsupport::OuterBox placed;
    int steady = 0;
    settled = false;
    // Bounded by this process's own CPU time, not by rounds or the clock: on
    // a busy computer the toolkit's reader of the display may wait long for
    // its turn, and a frame that never settles still spends time on events.
    const double budget = testsupport::CpuSeconds(::getpid()) + kSettleCpuSeconds;
    while (!settled && testsupport::CpuSeconds(::getpid()) < budget) {
        Settle();
        if (!manager.Ask(testsupport::FakeWmCommand::Ping)) return placed;
        const testsupport::OuterBox now = manager.Frame();
        FrameBox known, free;
        if (!platform::InspectFrameOnScreen(known, free)) return placed;
        const bool same = known.left == now.left && known.top == now.top && known.width == now.width &&
                          known.height == now.height;
        steady = same && now == placed ? steady + 1 : 0;
        placed = now;
        settled = steady >= 3;
        // The toolkit's reader of the display is yet to hand the manager's
        // last events in.
        if (!same) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return placed;
}

// The user's click on the manager's restore button, the program's events
// handled in between where the manager tells the state first.
void Restore(testsupport::FakeWmClient& manager, const Desktop& d)
{
    if (!d.stateFirst) {
        EXPECT_TRUE(manager.Ask(testsupport::FakeWmCommand::Restore));
        return;
    }
    EXPECT_TRUE(manager.Ask(testsupport::FakeWmCommand::RestoreState));
    bool settled = false;
    const testsupport::OuterBox frame = Settled(manager, settled);
    EXPECT_TRUE(settled && !frame.maximised) << Text(frame);
    EXPECT_TRUE(manager.Ask(testsupport::FakeWmCommand::RestoreBox));
}

// The frame under a window manager whose frame is known only once the
// window is mapped: started normal, and started maximised, then maximised
// and restored by the user (the manager's own buttons) twice, the normal
// frame (borders and title bar) lies on the screen each time.
TEST(FrameOnScreen, TheNormalFrameWithAWindowManagersBordersLiesOnTheScreen)
{
    const char* child = std::getenv(kDesktopVariable);
    if (child == nullptr) {
#if defined(__SANITIZE_THREAD__)
        // The toolkit's X platform plugin and the X client library hand
        // their events and locks between threads in code not built for the
        // thread checker, which it then takes for races; the frame's size is
        // no matter of threads, and the other builds run this test.
        GTEST_SKIP() << "the toolkit's X platform is not built for ThreadSanitizer";
#endif
        if (testsupport::XvfbPath().empty()) GTEST_SKIP() << "no Xvfb (Debian's package xvfb)";
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string filter = std::string(test->test_suite_name()) + "." + test->name();
        for (int k = 0; k < static_cast<int>(std::size(kDesktops)); ++k) {
            const Desktop& d = kDesktops[k];
            SCOPED_TRACE(d.name);
            testsupport::FakeDesktop desktop(d.width, d.height, BOAT_FAKE_WINDOW_MANAGER, d.left, d.right, d.top,
                                             d.bottom, d.stateFirst);
            ASSERT_NE(desktop.Display(), "") << desktop.Failure();
            const std::string command = std::string(kDesktopVariable) + "=" + std::to_string(k) +
                                        " QT_QPA_PLATFORM=xcb DISPLAY=" + desktop.Display() + " " + Quoted(self) +
                                        " --gtest_filter=" + Quoted(filter);
            EXPECT_EQ(ShellStatus(command), 0) << "on " << d.name << " (its output is above)";
        }
        return;
    }

    const Desktop& d = kDesktops[std::atoi(child)];
    testsupport::FakeWmClient manager;
    ASSERT_TRUE(manager.Connected());
    const FrameBox screen{0, 0, d.width, d.height};
    for (const bool maximised : {false, true}) {
        SCOPED_TRACE(maximised ? "started maximised" : "started normal");
        platform::CloseFrame();
        Settle();
        platform::StartFrame("frame");
        platform::AppendMenuItem(1, platform::MenuEnabled, "&Project ", platform::WinNothing);
        if (maximised) platform::MaximiseFrame();
        platform::ShowFrame();
        bool settled = false;
        testsupport::OuterBox frame = Settled(manager, settled);
        ASSERT_TRUE(settled) << Text(frame);
        ASSERT_EQ(frame.maximised, maximised) << Text(frame);
        if (!maximised) {
            EXPECT_TRUE(Within({frame.left, frame.top, frame.width, frame.height}, screen)) << "shown: " << Text(frame);
        }
        for (int toggle = 1; toggle <= 2; ++toggle) {
            SCOPED_TRACE("toggle " + std::to_string(toggle));
            if (!frame.maximised) {
                ASSERT_TRUE(manager.Ask(testsupport::FakeWmCommand::Maximise));
                frame = Settled(manager, settled);
                ASSERT_TRUE(settled && frame.maximised) << Text(frame);
            }
            Restore(manager, d);
            frame = Settled(manager, settled);
            ASSERT_TRUE(settled) << Text(frame);
            EXPECT_FALSE(frame.maximised);
            EXPECT_TRUE(Within({frame.left, frame.top, frame.width, frame.height}, screen))
                << "restored: " << Text(frame);
            EXPECT_GE(frame.width, d.width * 3 / 4) << Text(frame);
            EXPECT_GE(frame.height, d.height * 3 / 4) << Text(frame);
        }
    }
    platform::CloseFrame();
    Settle();
}
#endif

}  // namespace
