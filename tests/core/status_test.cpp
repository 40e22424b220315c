#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "core/fonts.h"
#include "core/state.h"
#include "core/status.h"
#include "platform/application.h"
#include "platform/clock.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "support/beside_ui_thread.h"

namespace {

class StatusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::CloseFrame();
        platform::OpenChildWindow(core::MainUnit, "...");
        core::DrawingExtent = {799, 599};
        core::SetStatusObserver([this](bool first, const std::string& text) { lines.emplace_back(first, text); });
    }
    void TearDown() override
    {
        platform::CloseFrame();
    }
    std::vector<std::pair<bool, std::string>> lines;
};

TEST_F(StatusTest, LinesFollowEachOtherAtTruncatedPitches)
{
    std::int16_t h = 0, w = 0;
    core::SetTextOutputFont(5, h, w);
    // Each step is trunc(y + 1.2 h): the fraction of 1.2 h is lost at every
    // line, so the lines drift above multiples of 1.2 h.
    const float exact = 1.2f * static_cast<float>(h);
    const int pitch = static_cast<int>(exact);
    ASSERT_NE(static_cast<float>(pitch), exact) << "a font height whose pitch has a fraction shows the truncation";
    core::ShowStatus(core::BiText{"Первая", "First"});
    EXPECT_EQ(core::StatusPosition.x, 5);
    EXPECT_EQ(core::StatusPosition.y, 5);
    std::vector<int> ys;
    for (int i = 0; i < 3; ++i) {
        core::AddStatusLine(0, core::BiText{"строка", "line"});
        ys.push_back(core::StatusPosition.y);
    }
    EXPECT_EQ(ys, (std::vector<int>{5 + pitch, 5 + 2 * pitch, 5 + 3 * pitch}));
    EXPECT_GT(core::StatusLineWidth, 0);
    // A skip leaves one empty line: two pitches down.
    core::AddStatusLine(1, "after a gap");
    EXPECT_EQ(core::StatusPosition.y, 5 + 5 * pitch);
    EXPECT_LT(core::StatusPosition.y, static_cast<int>(5 + 5 * exact));
    // An all-blank message draws nothing but moves a pitch and has no width.
    core::AddStatusLine(0, "     ");
    EXPECT_EQ(core::StatusPosition.y, 5 + 6 * pitch);
    EXPECT_EQ(core::StatusLineWidth, 0);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_TRUE(lines[0].first);
    EXPECT_EQ(lines[0].second, "Первая");
    core::Language = 2;
    core::ShowStatus(core::BiText{"Первая", "First  "});
    EXPECT_EQ(lines.back().second, "First");
    // White text on black at the top left of the drawing area.
    const platform::CanvasImage image = platform::CopyCanvas(core::MainUnit);
    int white = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x)
            white += image.At(x, y) == platform::PackRgb(255, 255, 255);
    EXPECT_GT(white, 10);
    EXPECT_EQ(image.At(700, 500), platform::PackRgb(0, 0, 0));
}

// A long run of lines without a clear (a check report of many thousand
// tests) goes past the largest row a short holds: the lines stay on that
// row, and every line still reaches the observer.
TEST_F(StatusTest, LinesPastTheLastRowStayOnIt)
{
    core::ShowStatus(core::BiText{"Первая", "First"});
    const int count = 2000;
    for (int i = 0; i < count; ++i)
        core::AddStatusLine(0, "line " + std::to_string(i));
    EXPECT_EQ(core::StatusPosition.y, 32767);
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(count + 1));
    EXPECT_EQ(lines.back().second, "line 1999");
}

TEST_F(StatusTest, RemainingTimeText)
{
    core::Language = 2;
    EXPECT_EQ(core::RemainingTimeText(3725.4), "Time remaining: 1h2m5s");
    EXPECT_EQ(core::RemainingTimeText(59.9), "Time remaining: 59s");
    EXPECT_EQ(core::RemainingTimeText(3600.0), "Time remaining: 1h");
    EXPECT_EQ(core::RemainingTimeText(61.0), "Time remaining: 1m1s");
    EXPECT_EQ(core::RemainingTimeText(0.9), "");
    EXPECT_EQ(core::RemainingTimeText(0.0), "");
    core::Language = 1;
    EXPECT_EQ(core::RemainingTimeText(3725.4), "Осталось времени: 1ч2м5с");
}

// Bounding box of the pixels of one exact colour in a canvas.
struct Area {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};
Area AreaOf(const platform::CanvasImage& image, platform::Rgb colour)
{
    Area area;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.At(x, y) == colour) {
                area.left = std::min(area.left, x);
                area.right = std::max(area.right, x);
                area.top = std::min(area.top, y);
                area.bottom = std::max(area.bottom, y);
            }
    return area;
}

TEST_F(StatusTest, ProgressBoxFillsAndNeverDividesByZero)
{
    core::ShowProgress("Run", 1000, 0, 0);
    // Nothing done yet: a box with an empty bar and no time estimate.
    core::ShowProgress("Run", 1000, 0, 1);
    // W = 399: the box runs from x 200 to 599 (its height follows the font,
    // see below); the empty bar is white from x 240 to 559.
    const platform::CanvasImage empty = platform::CopyCanvas(core::MainUnit);
    const Area box = AreaOf(empty, platform::PackRgb(180, 180, 180));
    EXPECT_EQ(box.left, 200);
    EXPECT_EQ(box.right, 599);
    const Area bar = AreaOf(empty, platform::PackRgb(255, 255, 255));
    EXPECT_EQ(bar.left, 240);
    EXPECT_EQ(bar.right, 559);
    ASSERT_GT(bar.bottom, bar.top);
    const int y = (bar.top + bar.bottom) / 2;
    core::ShowProgress("Run", 1000, 1000, 1);
    const platform::CanvasImage full = platform::CopyCanvas(core::MainUnit);
    int green = 0;
    for (int x = 200; x < 600; ++x)
        green += full.At(x, y) == platform::PackRgb(0, 128, 0);
    EXPECT_GT(green, 300);
    core::ShowProgress("Run", 1000, 500, 1);
    const platform::CanvasImage half = platform::CopyCanvas(core::MainUnit);
    EXPECT_EQ(half.At(250, y), platform::PackRgb(0, 128, 0));
    EXPECT_EQ(half.At(550, y), platform::PackRgb(255, 255, 255));
}

// A progress step is drawn unless the screen would not show it: a step
// within 50 ms of its row's last drawing, on the screen, that is neither the
// row's first nor its last.
TEST(ProgressSteps, OnlyStepsTheScreenWouldNotShowAreSkipped)
{
    struct Case {
        double last, now;
        bool lastStep, onScreen, drawn;
    };
    const Case cases[] = {
        {-1.0, 0.0, false, true, true},    // the row's first step
        {1.00, 1.01, false, true, false},  // 10 ms after the last drawing
        {1.00, 1.049, false, true, false},
        {1.00, 1.05, false, true, true},   // the screen would show it
        {1.00, 1.01, true, true, true},    // the last step
        {1.00, 1.01, false, false, true},  // no frame: every step
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::ProgressStepDrawn(c.last, c.now, c.lastStep, c.onScreen), c.drawn)
            << c.last << " " << c.now << " " << c.lastStep << " " << c.onScreen;
}

TEST_F(StatusTest, ProgressBoxHoldsTheWholeTimeLine)
{
    const platform::Rgb grey = platform::PackRgb(180, 180, 180);
    const platform::Rgb white = platform::PackRgb(255, 255, 255);
    struct Case {
        core::Extent extent;
        int language;
        bool fifthOfWidth;  // the box keeps H = W div 5
    };
    // A 1024 x 727 window is too low for the time line in a box a fifth as
    // high as wide; a 2000 x 1400 one is not.
    const Case cases[] = {
        {{1023, 726}, 2, false},
        {{1023, 726}, 1, false},
        {{1999, 1399}, 2, true},
        {{1999, 1399}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.extent.x) + " language " + std::to_string(c.language));
        platform::CloseFrame();
        platform::OpenChildWindow(core::MainUnit, "...");
        platform::WindowConfig config;
        config.pixelWidth = c.extent.x + 1;
        config.pixelHeight = c.extent.y + 1;
        platform::SetWindowConfig(core::MainUnit, config);
        core::DrawingExtent = c.extent;
        core::Language = c.language;
        core::ShowProgress("Drag", 100000000, 0, 0);
        platform::SleepMs(2);
        // One step of a hundred million: hours remain, so the time line shows.
        core::ShowProgress("Drag", 100000000, 1, 1);
        std::int16_t fh = 0, fw = 0;
        core::SetTextOutputFont(4, fh, fw);

        const platform::CanvasImage image = platform::CopyCanvas(core::MainUnit);
        const Area box = AreaOf(image, grey);
        const Area bar = AreaOf(image, white);   // the bar is all white so early
        ASSERT_GE(box.bottom, 0);
        ASSERT_GE(bar.bottom, 0);
        const int W = c.extent.x / 2;
        EXPECT_EQ(box.right - box.left, W);
        if (c.fifthOfWidth)
            EXPECT_EQ(box.bottom - box.top, W / 5);
        else
            EXPECT_GT(box.bottom - box.top, W / 5);
        // The time line's text cell: one line below the percentage, which
        // sits half a line below the bar.
        const int lineTop = bar.bottom + fh / 2 + fh;
        const int lineBottom = lineTop + fh - 1;
        EXPECT_LE(lineBottom, box.bottom);
        // And it was drawn there: something other than grey in its rows.
        int drawn = 0;
        for (int y = lineTop; y <= lineBottom; ++y)
            for (int x = box.left; x <= box.right; ++x)
                drawn += image.At(x, y) != grey;
        EXPECT_GT(drawn, 20);
    }
}

// Pixels of a box of the main window, row by row.
std::vector<platform::Rgb> BoxPixels(const platform::CanvasImage& image, int left, int top, int width, int height)
{
    std::vector<platform::Rgb> pixels;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            pixels.push_back(image.At(x, y));
    return pixels;
}

// A progress row draws its title and marks at its first step and copies them
// at the later ones; a status line's width is measured once per font and
// text.  After a change of font size or text direction both must show the
// new font: each box of row 1, drawn before in another font or direction,
// equals the same box drawn afresh in row 2 (a new title there, then the
// old), and the status line is as wide as its ink.
TEST_F(StatusTest, ProgressBoxAndStatusLineFollowAFontChange)
{
    platform::SetActiveWindow(core::MainUnit);
    platform::SetTextRotation(0);
    core::Language = 2;
    const std::int8_t savedCorrection = core::ScrFontCorr;
    struct Case {
        std::int8_t correction;
        int rotation;  // tenths of a degree
    };
    const Case cases[] = {{0, 0}, {3, 0}, {3, 900}, {0, 0}};
    core::ShowProgress("Working Points", 100, 0, 0);
    std::vector<std::vector<platform::Rgb>> boxes;
    std::vector<int> lineWidths;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.correction) + " " + std::to_string(c.rotation));
        core::ScrFontCorr = c.correction;
        core::ClearGraphicsWindow();   // the last case's status line goes
        platform::SetTextRotation(c.rotation);
        // Nothing done: no time line, and the same bar in both rows.
        core::ShowProgress("Working Points", 100, 0, 1);
        core::ShowProgress("Drag", 100, 0, 2);
        core::ShowProgress("Working Points", 100, 0, 2);
        const platform::CanvasImage image = platform::CopyCanvas(core::MainUnit);
        const Area box = AreaOf(image, platform::PackRgb(180, 180, 180));
        ASSERT_GE(box.bottom, 0);
        const int width = box.right - box.left + 1;
        // Rows 1 and 2 lie a box height apart and share one pixel row.
        const int height = (box.bottom - box.top + 1) / 2;
        const std::vector<platform::Rgb> first = BoxPixels(image, box.left, box.top, width, height);
        EXPECT_EQ(first, BoxPixels(image, box.left, box.top + height, width, height));
        boxes.push_back(first);

        platform::SetTextRotation(0);
        core::ShowStatus("");
        core::AddStatusLine(0, "Working Points");
        const platform::CanvasImage lines = platform::CopyCanvas(core::MainUnit);
        std::int16_t h = 0, w = 0;
        core::SetTextOutputFont(5, h, w);
        // The line's ink: right of the drawing area's x = 5 (window x 6),
        // in the text cell of the second line.
        const int lineTop = 1 + core::StatusPosition.y;
        int inkRight = -1;
        for (int y = lineTop; y < lineTop + h; ++y)
            for (int x = 0; x < lines.width; ++x)
                if (lines.At(x, y) != platform::PackRgb(0, 0, 0))
                    inkRight = std::max(inkRight, x);
        EXPECT_NEAR(inkRight, 6 + core::StatusLineWidth, 3);
        lineWidths.push_back(core::StatusLineWidth);
    }
    core::ScrFontCorr = savedCorrection;
    // Each change of font or direction changed the picture; the first font
    // again gives the first picture.
    EXPECT_NE(boxes[1], boxes[0]);
    EXPECT_NE(boxes[2], boxes[1]);
    EXPECT_EQ(boxes[3], boxes[0]);
    EXPECT_GT(lineWidths[1], lineWidths[0]);
    EXPECT_EQ(lineWidths[3], lineWidths[0]);
}

TEST_F(StatusTest, ClearingAnotherWindowLeavesTheStatusPosition)
{
    core::ShowStatus("one");
    core::AddStatusLine(0, "two");
    platform::OpenChildWindow(11, "chart");
    core::ClearGraphicsWindow();
    std::int16_t h = 0, w = 0;
    core::SetTextOutputFont(5, h, w);
    EXPECT_EQ(core::StatusPosition.y, 5 + static_cast<int>(1.2f * static_cast<float>(h)));
    platform::SetActiveWindow(core::MainUnit);
    core::ClearGraphicsWindow();
    EXPECT_EQ(core::StatusPosition.y, 5);
    EXPECT_EQ(platform::CanvasPixel(core::MainUnit, 20, 10), platform::PackRgb(0, 0, 0));
}

// A run's worker and the user-interface thread write status lines at the
// same time: every line is written and seen once, and the lines follow each
// other as if written one after another (no step of the position is lost).
TEST_F(StatusTest, TwoThreadsWritingLinesLoseNone)
{
    core::ShowStatus(core::BiText{"Первая", "First"});
    for (int i = 0; i < 80; ++i)
        core::AddStatusLine(0, "line");
    const int sequentialY = core::StatusPosition.y;

    core::ShowStatus(core::BiText{"Первая", "First"});
    lines.clear();
    testsupport::BesideUiThread worker([] {
        for (int i = 0; i < 40; ++i)
            core::AddStatusLine(0, "worker");
    });
    for (int i = 0; i < 40; ++i) {
        core::AddStatusLine(0, "interface");
        platform::ProcessPendingEvents();
    }
    worker.Join();
    EXPECT_EQ(core::StatusPosition.y, sequentialY);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const auto& l) { return l.second == "worker"; }), 40);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const auto& l) { return l.second == "interface"; }), 40);
}

}  // namespace
