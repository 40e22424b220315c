/*
 * Draws the texts of a chart page into an offscreen window and reads the pixels back to see where
 * they landed. One group of tests uses a fixed page of 800 by 600 pixels and looks at pane choice,
 * empty slots and colours. The other repeats the drawing over many window sizes and font
 * corrections and requires the ink to stay inside its pane. The texts reach the drawing routines
 * through global chart state, so a test fills the lines, names and curve count first, then draws,
 * then measures.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "charts/chart_window.h"
#include "charts/colors.h"
#include "charts/page.h"
#include "charts/panes.h"
#include "charts/state.h"
#include "core/state.h"
#include "platform/frame.h"
#include "platform/graphics.h"

namespace {

// Sets up one small white page with its panes laid out. The helpers measure by comparing pixels of
// a canvas copy, so they see only what was drawn before they are called.
class ChartPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::CloseFrame();
        charts::InitColorTable();
        platform::OpenChildWindow(core::MainUnit, "chart");
        // The extent holds the last pixel indexes, so 799 and 599 mean 800 by 600. It has to be
        // set before the panes are laid out from it.
        core::DrawingExtent = {799, 599};
        charts::LayoutChartPanes();
        // The background colour has to be set before the clear that uses it. Ink treats each pixel
        // that is not white as drawn, so another page colour would count as text.
        platform::SetBackgroundColour(platform::PackRgb(255, 255, 255));
        platform::ClearWindow();
    }
    void TearDown() override
    {
        platform::CloseFrame();
    }
    // Pixels of a colour inside a box of window pixels.
    static int Count(platform::Rgb colour, int left, int top, int right, int bottom)
    {
        // The box edges are inclusive, and only exact matches count: a pixel blended with the page
        // at the edge of a letter is not included.
        const platform::CanvasImage image = platform::CopyCanvas(core::MainUnit);
        int n = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                n += image.At(x, y) == colour;
        return n;
    }
    static int CountInPane(platform::Rgb colour, int pane)
    {
        const auto& p = charts::ChartPane[pane];
        return Count(colour, p.PixelLeft, p.PixelTop, p.PixelRight, p.PixelBottom);
    }
    // Pixels drawn on the white page inside a box: text with its smoothed
    // edges.
    static int Ink(int left, int top, int right, int bottom)
    {
        const platform::CanvasImage image = platform::CopyCanvas(core::MainUnit);
        int n = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                n += image.At(x, y) != platform::PackRgb(255, 255, 255);
        return n;
    }
    static int InkInPane(int pane)
    {
        const auto& p = charts::ChartPane[pane];
        return Ink(p.PixelLeft, p.PixelTop, p.PixelRight, p.PixelBottom);
    }
};

TEST_F(ChartPageTest, StampTexts)
{
    // Day, month, hour and minute are padded to two places with a blank, not a zero. The date
    // therefore has ten characters for 7 March as well as for 17 December.
    EXPECT_EQ(charts::StampDateText(7, 3, 2025), " 7. 3.2025");
    EXPECT_EQ(charts::StampTimeText(9, 5), " 9: 5");
    EXPECT_EQ(charts::StampDateText(17, 12, 2025) + "  " + charts::StampTimeText(19, 45), "17.12.2025  19:45");
}

TEST_F(ChartPageTest, TitleAndHeaderGoToTheirPanes)
{
    charts::ChartDescriptor.TitleLines[1] = "Thrustline drag";
    charts::DrawChartTitle();
    EXPECT_EQ(charts::CurrentPane, 1);
    // Across the pane, positions are given in percent of its width, so the scale is 100 divided by
    // that width: a pane 400 wide gives 0.25 units per pixel.
    EXPECT_FLOAT_EQ(charts::PaneUnitScale.x, 100.0f / (charts::ChartPane[1].Right - charts::ChartPane[1].Left));
    EXPECT_GT(InkInPane(1), 20);
    // Pane 2 has to be empty at this point, since the ink found in it later is taken as the
    // header's.
    EXPECT_EQ(InkInPane(2), 0);
    EXPECT_TRUE(charts::ColorTable[2].DrawnMark);

    // Only header line 3: nothing in the top two slots of pane 2.
    charts::ChartDescriptor.HeaderLines[3] = "Payload 300 kG";
    charts::DrawChartHeader();
    EXPECT_EQ(charts::CurrentPane, 2);
    const auto& p2 = charts::ChartPane[2];
    // The line keeps the place of slot 3 and does not move up, so the first 21 pixel rows stay
    // white.
    EXPECT_EQ(Ink(p2.PixelLeft, p2.PixelTop, p2.PixelRight, p2.PixelTop + 20), 0);
    EXPECT_GT(InkInPane(2), 20);
}

TEST_F(ChartPageTest, LegendSkipsBlankNamesAndCaptionEndsAtTheRight)
{
    charts::ChartDescriptor.CurveCount = 3;
    // Names are counted from 1 and the entry at index 0 is a filler, while the colours are counted
    // from 0. "Prop A" therefore takes red, the blank second name green and "Prop C" blue.
    // Skipping the blank name must not shift the colours that follow.
    charts::ChartCurveArrays.CurveNames = {"", "Prop A", "   ", "Prop C"};
    const std::vector<std::int32_t> colours = {charts::PackRgb(255, 0, 0), charts::PackRgb(0, 255, 0),
                                               charts::PackRgb(0, 0, 255)};
    platform::SetLineWeight(1);
    charts::DrawChartStamp(colours, true);
    EXPECT_EQ(charts::CurrentPane, 4);
    EXPECT_GT(CountInPane(platform::PackRgb(255, 0, 0), 4), 5);
    EXPECT_EQ(CountInPane(platform::PackRgb(0, 255, 0), 4), 0);
    EXPECT_GT(CountInPane(platform::PackRgb(0, 0, 255), 4), 5);

    core::CaptionLines[1] = "Notice";
    core::CaptionLines[2] = "Zavrion Ver. 2.7";
    charts::DrawChartCaption();
    EXPECT_EQ(charts::CurrentPane, 5);
    const auto& p5 = charts::ChartPane[5];
    // The caption is aligned to 97 % of the pane width: a pane starting at x 300 and 400 wide ends
    // its text at 688. Ink is searched from two pixels further right, which leaves room for a
    // smoothed edge.
    const int right = static_cast<int>(p5.PixelLeft + 0.97f * (p5.Right - p5.Left));
    EXPECT_GT(InkInPane(5), 20);
    EXPECT_EQ(Ink(right + 2, p5.PixelTop, p5.PixelRight, p5.PixelBottom), 0);
}

}  // namespace

namespace {

struct WindowSize {
    int width, height;
};
// Maximised main windows of usual screens, and a tall one.
const WindowSize kWindowSizes[] = {{1280, 881}, {1024, 727}, {1920, 1017}, {1366, 657}, {1152, 800}, {1280, 1400}};

// Closes the frame around each test. The tests open their own windows, one per combination of size
// and correction, and close each before the next.
class PageFitTest : public ::testing::Test {
protected:
    void SetUp() override { platform::CloseFrame(); }
    void TearDown() override { platform::CloseFrame(); }
};

// Both title lines, and the second one alone (it keeps its place below the
// first), in both languages, at the font corrections of the Display Options.
TEST_F(PageFitTest, TitleLinesLieWholeInsideTheirPane)
{
    struct Title {
        const char* line1;
        const char* line2;
    };
    const Title titles[] = {
        {"THRUSTLINE DRAG", "Deep-V cruiser 7.0 + 2xYamaha F150 XB"},
        {"БУКСИРОВОЧНОЕ СОПРОТИВЛЕНИЕ", "Глиссирующий катер Дельфин 7.0 + 2xYamaha F150 XB"},
        {"", "Deep-V cruiser 7.0 + 2xYamaha F150 XB"},
        {"ХАРАКТЕРИСТИКИ ГРЕБНОГО ВИНТА SS 3x15 1/2x25, P/D 1.61", "Корпус: Глиссирующий катер 7.0 + 2xYamaha F150 XB"},
    };
    for (const WindowSize size : kWindowSizes)
        for (const std::int8_t correction : {0, 3, -3})
            for (const Title& title : titles) {
                chartstest::OpenChartWindow(size.width, size.height);
                core::ScrFontCorr = correction;
                // Both lines are written each time, empty ones too, so a title from the previous
                // round cannot remain in the second-line-only case.
                charts::ChartDescriptor.TitleLines[1] = title.line1;
                charts::ChartDescriptor.TitleLines[2] = title.line2;
                charts::DrawChartTitle();
                chartstest::ExpectInside(chartstest::InkInPane(1, chartstest::NotWhite), 1,
                             std::to_string(size.width) + "x" + std::to_string(size.height) + " corr " +
                                 std::to_string(correction) + " " + title.line2);
                platform::CloseFrame();
            }
}

// The four header lines the charts write, and the fourth alone in its place.
TEST_F(PageFitTest, HeaderLinesLieWholeInsideTheirPane)
{
    // Index 0 is a filler and the fifth line stays blank, so the four real texts sit at 1 to 4, as
    // the header expects them.
    const std::array<std::string, 6> full = {"", "Payload 300 kG, CG 52 %", "Прогон: скорость 20..90 км/ч, 30 точек",
                                             "Prop: SS 3x15 1/2x25, P/D 1.61", "Deep-V cruiser 7.0 + 2xYamaha F150 XB", ""};
    std::array<std::string, 6> fourthOnly{};
    fourthOnly[4] = full[4];
    for (const WindowSize size : kWindowSizes)
        for (const std::int8_t correction : {0, 3, -3})
            for (const auto& lines : {full, fourthOnly}) {
                chartstest::OpenChartWindow(size.width, size.height);
                core::ScrFontCorr = correction;
                for (int k = 1; k <= 5; ++k)
                    charts::ChartDescriptor.HeaderLines[static_cast<std::size_t>(k)] = lines[static_cast<std::size_t>(k)];
                charts::DrawChartHeader();
                const chartstest::InkBox box = chartstest::InkInPane(2, chartstest::NotWhite);
                const std::string what = std::to_string(size.width) + "x" + std::to_string(size.height) + " corr " +
                                         std::to_string(correction) + (lines[1].empty() ? " fourth only" : " four");
                chartstest::ExpectInside(box, 2, what);
                // The fourth line keeps its place: below the middle of the pane.
                const auto& p = charts::ChartPane[2];
                // A fourth line that moved up into the first slot would end in the upper half.
                // With pane rows 10 to 110 its lowest ink has to lie below row 60.
                EXPECT_GT(box.bottom, (p.PixelTop + p.PixelBottom) / 2) << what;
                platform::CloseFrame();
            }
}

// Where the panes have room, the title, header and legend keep the fonts of
// their size steps.
TEST_F(PageFitTest, FontsOfTheirStepsWhereThePanesHaveRoom)
{
    chartstest::OpenChartWindow(1920, 1400);
    // The height comes back through the first reference argument, and the width is not needed
    // here.
    const auto stepHeight = [](std::int8_t step) {
        std::int16_t h = 0, w = 0;
        charts::SetTextOutputFont(step, h, w);
        return h;
    };
    charts::ChartDescriptor.TitleLines[1] = "THRUSTLINE DRAG";
    charts::ChartDescriptor.TitleLines[2] = "Deep-V cruiser 7.0 + 2xYamaha F150 XB";
    charts::DrawChartTitle();
    EXPECT_EQ(platform::GetFontInfo().height, stepHeight(8));
    charts::ChartDescriptor.HeaderLines[4] = "Deep-V cruiser 7.0 + 2xYamaha F150 XB";
    charts::DrawChartHeader();
    EXPECT_EQ(platform::GetFontInfo().height, stepHeight(6));
    charts::ChartDescriptor.CurveCount = 5;
    // Five curves need six entries, because the names are counted from 1.
    charts::ChartCurveArrays.CurveNames = {"", "300kG", "450kG", "600kG", "750kG", "900kG"};
    charts::DrawChartStamp(charts::CurveColours(5), true);
    EXPECT_EQ(platform::GetFontInfo().height, stepHeight(5));
}

// The notice and the program title end at 97 % of pane 5, whole inside it,
// also where the pane is narrow.
TEST_F(PageFitTest, CaptionLinesLieWholeInsideTheirPane)
{
    for (const WindowSize size : {WindowSize{801, 601}, WindowSize{1024, 727}, WindowSize{1152, 800}})
        for (const std::int8_t correction : {0, 3}) {
            chartstest::OpenChartWindow(size.width, size.height);
            core::ScrFontCorr = correction;
            core::CaptionLines[1] = "Planing boat performance simulator";
            core::CaptionLines[2] = "Zavrion Ver. 2.7";
            charts::DrawChartCaption();
            chartstest::ExpectInside(chartstest::InkInPane(5, chartstest::NotWhite), 5,
                                     std::to_string(size.width) + "x" + std::to_string(size.height) + " corr " +
                                         std::to_string(correction));
            platform::CloseFrame();
        }
}

// One entry per named curve, each in its curve's colour and whole inside
// pane 4, right of the date and project name (drawn in blue): payload and pitch-ratio
// series of the results charts, and long prop names.
TEST_F(PageFitTest, EveryNamedCurveHasAWholeLegendEntry)
{
    struct Legend {
        WindowSize size;
        std::vector<std::string> names;
    };
    // Builds names from evenly spaced values, each computed from its index so that rounding errors
    // do not add up: 300 with step 150 and count 5 gives 300kG to 900kG, and 0.7 with step 0.05
    // and count 14 ends at P/D=1.35.
    const auto series = [](const char* format, double first, double step, int count) {
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            char text[32];
            std::snprintf(text, sizeof text, format, first + step * i);
            names.emplace_back(text);
        }
        return names;
    };
    const Legend legends[] = {
        {{1280, 881}, series("%.0fkG", 300, 150, 5)},
        {{1280, 954}, series("%.0fkG", 300, 150, 5)},
        {{1024, 727}, series("%.0fkG", 300, 40, 15)},
        {{1024, 727}, series("P/D=%.2f", 0.7, 0.05, 14)},
        {{801, 601}, series("P/D=%.2f", 0.7, 0.05, 14)},
        {{1920, 1017}, {"Alu 3x13x13", "Alu 3x13x15", "Alu 3x13 1/4x17", "Alu 3x14x19", "SS 3x15 1/2x25"}},
        {{801, 601}, {"Полная нагрузка 900 кг, центровка 52 %", "Friction Drag + Pressure Drag", "Total Drag, D=900kG"}},
    };
    for (const Legend& legend : legends)
        for (const std::int8_t correction : {0, 3}) {
            chartstest::OpenChartWindow(legend.size.width, legend.size.height);
            core::ScrFontCorr = correction;
            core::ProjectName = "Deep-V cruiser 7.0";
            const int count = static_cast<int>(legend.names.size());
            charts::ChartDescriptor.CurveCount = count;
            // Starts the list again with just the filler at index 0, so the names pushed below
            // begin at 1 and none is left from the previous legend.
            charts::ChartCurveArrays.CurveNames = {""};
            std::vector<std::int32_t> colours;
            for (int j = 1; j <= count; ++j) {
                charts::ChartCurveArrays.CurveNames.push_back(legend.names[static_cast<std::size_t>(j - 1)]);
                // Pure greens: no smoothed text edge of another entry on
                // the white page has red 0.
                colours.push_back(charts::PackRgb(0, 10 * j, 0));
            }
            // The date and project name take the current drawing colour, so it is set just before
            // the stamp is drawn. Blue lets the search below separate them from the entries.
            platform::SetDrawingColour(platform::PackRgb(0, 0, 255));
            charts::DrawChartStamp(colours, true);
            const std::string what = std::to_string(legend.size.width) + "x" + std::to_string(legend.size.height) +
                                     " corr " + std::to_string(correction) + " " + legend.names.back();
            // Finds the stamp as pixels with more blue than red. White has equal parts and the
            // greens have 0 in both, so neither counts, while a blue letter edge half blended with
            // white, about (128, 128, 255), does.
            const chartstest::InkBox stamp = chartstest::InkInPane(4, [](platform::Rgb c) {
                return platform::RgbBlue(c) > platform::RgbRed(c);
            });
            for (int j = 1; j <= count; ++j) {
                const auto colour = static_cast<platform::Rgb>(colours[static_cast<std::size_t>(j - 1)]);
                // Matches the full colour only, so the box spans the solid pixels of this entry
                // and no other.
                const chartstest::InkBox entry = chartstest::InkInPane(4, [colour](platform::Rgb c) { return c == colour; });
                chartstest::ExpectInside(entry, 4, what + " entry " + std::to_string(j));
                // With larger fonts a narrow pane may have no room right of
                // the stamp.
                if (correction == 0) {
                    EXPECT_GT(entry.left, stamp.right) << what << " entry " << j;
                }
            }
            platform::CloseFrame();
        }
}

}  // namespace
