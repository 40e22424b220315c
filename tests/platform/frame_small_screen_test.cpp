// The frame's normal (not maximised) size and place lie within the free area
// of its screen: on an 800 x 480 screen a frame of 1024 x 768 would put its
// right part and its status line off the screen.
//
// The offscreen platform takes its screens when the application object is
// made, so the test on the small screen runs itself again in a process of
// its own, with the platform's configuration file naming that screen.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/application.h"
#include "platform/frame.h"
#include "support/shell.h"

namespace {

using testsupport::Quoted;
using testsupport::ShellStatus;

using platform::FrameBox;

constexpr const char* kScreenVariable = "BOAT_TEST_FRAME_SMALL_SCREEN";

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

}  // namespace
