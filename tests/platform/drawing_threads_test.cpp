// Drawing from two threads at once: each thread keeps its own active window,
// colour, viewport and font, so a worker drawing its chart never moves the
// pen of the user-interface thread writing status lines.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/application.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "support/beside_ui_thread.h"

namespace {

using namespace platform;

constexpr Rgb Black = PackRgb(0, 0, 0);
constexpr Rgb Red = PackRgb(255, 0, 0);
constexpr Rgb Green = PackRgb(0, 255, 0);
constexpr int Width = 200;
constexpr int Height = 150;

class DrawingThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        CloseFrame();
        for (int unit : {10, 11}) {
            ASSERT_TRUE(OpenChildWindow(unit, "window"));
            WindowConfig config;
            config.pixelWidth = Width;
            config.pixelHeight = Height;
            ASSERT_TRUE(SetWindowConfig(unit, config));
            SetBackgroundColour(Black);
            ClearWindow();
        }
    }
    void TearDown() override { CloseFrame(); }
};

int CountPixels(const CanvasImage& image, bool (*test)(Rgb))
{
    int n = 0;
    for (Rgb p : image.pixels)
        n += test(p) ? 1 : 0;
    return n;
}
bool HasRed(Rgb p) { return RgbRed(p) > 0; }
bool HasGreen(Rgb p) { return RgbGreen(p) > 0; }
bool HasBlue(Rgb p) { return RgbBlue(p) > 0; }

// The user-interface thread writes red lines and texts into window 10 while
// a worker writes green ones into window 11, each choosing its window, colour
// and font over and over (the worker's texts drawn for it by the
// user-interface thread, which handles events between its own): not one
// pixel lands in the other's window, and each thread's font stays its own.
TEST_F(DrawingThreads, TwoThreadsTwoWindowsNotOnePixelAstray)
{
    SetActiveWindow(10);
    ASSERT_TRUE(SelectFont("t'Arial'h15w6"));
    const FontInfo uiFont = GetFontInfo();
    std::atomic<bool> workerFontKept{true};

    testsupport::BesideUiThread worker([&] {
        ASSERT_TRUE(SelectFont("t'Courier New'h30w14"));
        const FontInfo own = GetFontInfo();
        for (int i = 0; i < 300; ++i) {
            SetActiveWindow(11);
            SetDrawingColour(Green);
            MoveTo(0, i % Height);
            LineTo(Width - 1, (i * 7) % Height);
            MoveTo(i % 100, (i * 3) % 120);
            OutText("Ход W");
            if (GetFontInfo().height != own.height)
                workerFontKept = false;
        }
    });
    bool uiFontKept = true;
    for (int i = 0; i < 300; ++i) {
        SetActiveWindow(10);
        SetDrawingColour(Red);
        MoveTo(Width - 1, i % Height);
        LineTo(0, (i * 5) % Height);
        MoveTo((i * 2) % 120, (i * 11) % 130);
        OutText("Скорость 1");
        if (GetFontInfo().height != uiFont.height)
            uiFontKept = false;
        ProcessPendingEvents();
    }
    worker.Join();

    const CanvasImage ui = CopyCanvas(10);
    const CanvasImage other = CopyCanvas(11);
    EXPECT_GT(CountPixels(ui, HasRed), 1000);
    EXPECT_EQ(CountPixels(ui, HasGreen), 0);
    EXPECT_EQ(CountPixels(ui, HasBlue), 0);
    EXPECT_GT(CountPixels(other, HasGreen), 1000);
    EXPECT_EQ(CountPixels(other, HasRed), 0);
    EXPECT_EQ(CountPixels(other, HasBlue), 0);
    EXPECT_TRUE(uiFontKept);
    EXPECT_TRUE(workerFontKept);
    EXPECT_EQ(GetActiveWindow(), 10);
}

// Both threads in the same window: the worker's viewport and colour are its
// own, so the user-interface thread's full-width red rows stay whole and red,
// and the worker's green rows stop at its viewport's right edge.
TEST_F(DrawingThreads, OneWindowTwoPens)
{
    SetActiveWindow(10);
    std::thread worker([] {
        SetActiveWindow(10);
        SetViewport(0, 0, 49, 49);
        for (int i = 0; i < 500; ++i) {
            SetDrawingColour(Green);
            const int y = 10 + i % 30;
            MoveTo(0, y);
            LineTo(Width - 1, y);
        }
    });
    for (int i = 0; i < 500; ++i) {
        SetDrawingColour(Red);
        const int y = 100 + i % 20;
        MoveTo(0, y);
        LineTo(Width - 1, y);
    }
    worker.join();

    const CanvasImage image = CopyCanvas(10);
    for (int y = 100; y < 120; ++y)
        for (int x = 0; x < Width; ++x)
            ASSERT_EQ(image.At(x, y), Red) << x << ", " << y;
    for (int y = 10; y < 40; ++y) {
        EXPECT_EQ(image.At(0, y), Green) << y;
        EXPECT_EQ(image.At(49, y), Green) << y;
        EXPECT_EQ(image.At(50, y), Black) << y;
    }
    EXPECT_EQ(GetViewport().right, Width - 1);
}

// A thread that never chose a window draws into the user-interface thread's
// active window.
TEST_F(DrawingThreads, AThreadThatChoseNoWindowDrawsIntoTheActiveOne)
{
    SetActiveWindow(11);
    std::thread worker([] {
        SetDrawingColour(Green);
        MoveTo(0, 5);
        LineTo(Width - 1, 5);
    });
    worker.join();
    EXPECT_EQ(CanvasPixel(11, 100, 5), Green);
    EXPECT_EQ(CanvasPixel(10, 100, 5), Black);
}

}  // namespace
