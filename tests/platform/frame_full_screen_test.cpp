// A child window larger than its picture: the frame switched to full screen
// (or the window enlarged) after start-up read the drawing size.  The picture
// keeps its size; the window shows the page's colour beyond it.
#include <gtest/gtest.h>

#include "platform/application.h"
#include "platform/frame.h"
#include "platform/graphics.h"

namespace {

using namespace platform;

void Settle()
{
    for (int i = 0; i < 5; ++i)
        ProcessPendingEvents();
}

int CountColour(const CanvasImage& image, Rgb colour)
{
    int n = 0;
    for (Rgb c : image.pixels)
        n += c == colour;
    return n;
}

TEST(FrameFullScreen, AWindowLargerThanItsPictureShowsThePageColourBeyondIt)
{
    CloseFrame();
    StartFrame("frame");
    AppendMenuItem(1, MenuEnabled, "&Project ", WinNothing);
    MaximiseFrame();
    ShowFrame();
    ASSERT_TRUE(OpenChildWindow(10, "..."));
    MaximiseWindow(10);
    Settle();
    // The picture as start-up sized it, smaller than the window now shows.
    WindowConfig config;
    config.pixelWidth = 300;
    config.pixelHeight = 200;
    SetWindowConfig(10, config);
    WinFullScreen(false);
    Settle();
    int width = 0, height = 0;
    ASSERT_TRUE(GetWindowClientSize(10, width, height));
    ASSERT_GT(width * height, 2 * 300 * 200);

    const Rgb page = PackRgb(200, 180, 180);
    SetActiveWindow(10);
    SetBackgroundColour(page);
    ClearWindow();
    SetDrawingColour(PackRgb(0, 0, 128));
    MoveTo(10, 10);
    LineTo(100, 10);
    Settle();

    const CanvasImage picture = CopyCanvas(10);
    EXPECT_EQ(picture.width, 300);
    EXPECT_EQ(picture.height, 200);
    const CanvasImage shot = GrabFrameWindow();
    // The whole client area in the page colour but the line: no black band.
    EXPECT_GT(CountColour(shot, page), width * height - 500);
    CloseFrame();
    Settle();
}

}  // namespace
