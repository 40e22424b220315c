// Drawing never waits for a thread that could not start.  The toolkit's
// painter hands large fills and image conversions to a pool of threads and
// waits for them; a thread the system refuses (an address-space limit that
// leaves no room for its stack) never comes, and the drawing would wait for
// good.  In a process whose pool can start no thread, every kind of drawing
// the program does ends, and draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/application.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "support/child_process.h"

namespace {

using namespace platform;

constexpr int kUnit = 10;
constexpr Rgb Black = PackRgb(0, 0, 0);
constexpr Rgb Red = PackRgb(255, 0, 0);
constexpr Rgb Yellow = PackRgb(255, 255, 0);

bool Resized(int width, int height)
{
    WindowConfig config;
    config.pixelWidth = width;
    config.pixelHeight = height;
    return SetWindowConfig(kUnit, config);
}

int Count(const CanvasImage& image, Rgb colour)
{
    return static_cast<int>(std::count(image.pixels.begin(), image.pixels.end(), colour));
}

TEST(ToolkitThreads, NoDrawingWaitsForAThreadThatCannotStart)
{
    CloseFrame();
    const std::string picture =
        (std::filesystem::temp_directory_path() / ("toolkit_threads_" + std::to_string(::getpid()))).string();
    const std::string end = testsupport::EndInChild([&picture] {
        RefuseToolkitThreads();
        // A page as large as the program's in the frame, and resized: its
        // picture is drawn into the new canvas.
        StartFrame("frame");
        MaximiseFrame();
        ShowFrame();
        if (!OpenChildWindow(kUnit, "page") || !Resized(800, 600) || !Resized(1024, 727)) return false;
        SetBackgroundColour(Black);
        ClearWindow();
        // Fills of many rows: a polygon, an ellipse; text large and turned.
        SetDrawingColour(Red);
        Polygon(true, {{10, 10}, {1000, 40}, {500, 700}});
        Ellipse(true, 600, 300, 1010, 720);
        SetDrawingColour(Yellow);
        if (!SelectFont("t'Arial CYR'h42w15b")) return false;
        MoveTo(20, 650);
        OutText("Working Points");
        SetTextRotation(900);
        MoveTo(60, 600);
        OutText("Рабочие точки");
        SetTextRotation(0);
        if (!Resized(1000, 700)) return false;
        // What the program copies and saves of a page, and the frame's
        // painting of it on the screen.
        const CanvasImage page = CopyCanvas(kUnit);
        if (Count(page, Red) < 100000 || Count(page, Yellow) < 500) return false;
        if (!SaveImage(picture + ".bmp", 0, 0, 999, 699) || !SaveCanvasPng(kUnit, picture + ".png")) return false;
        for (int i = 0; i < 5; ++i) ProcessPendingEvents();
        return Count(GrabFrameWindow(), Red) > 10000;
    });
    std::filesystem::remove(picture + ".bmp");
    std::filesystem::remove(picture + ".png");
    EXPECT_EQ(end, "");
}

}  // namespace
