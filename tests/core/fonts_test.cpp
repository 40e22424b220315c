#include <gtest/gtest.h>

#include "core/fonts.h"
#include "core/state.h"
#include "platform/frame.h"
#include "platform/graphics.h"

namespace {

class FontsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::CloseFrame();
        platform::OpenChildWindow(core::MainUnit, "...");
        platform::SetBackgroundColour(platform::PackRgb(0, 0, 0));
        platform::ClearWindow();
        platform::SetDrawingColour(platform::PackRgb(255, 255, 255));
    }
    void TearDown() override
    {
        platform::CloseFrame();
    }
};

TEST_F(FontsTest, StepsAndCorrectionPickTheTableEntry)
{
    EXPECT_EQ(core::FontOptionString(1), "t'Arial CYR'h15w6b");
    EXPECT_EQ(core::FontOptionString(10), "t'Arial CYR'h42w15b");
    EXPECT_EQ(core::EffectiveFontStep(4, -3), 1);
    EXPECT_EQ(core::EffectiveFontStep(5, 9), 10);
    EXPECT_EQ(core::EffectiveFontStep(4, -100), 1);
    EXPECT_EQ(core::EffectiveFontStep(120, 120), 1);  // the 8-bit sum wraps below zero
}

// The status-line pitch, the results page columns and the report's text
// positions are computed from these two numbers: they must be the cell and
// average width of the glyphs actually drawn, not the sizes asked for.
TEST_F(FontsTest, ReportsTheCellOfTheDrawnFont)
{
    for (const std::int8_t correction : {std::int8_t{-3}, std::int8_t{0}, std::int8_t{5}}) {
        SCOPED_TRACE(correction);
        core::ScrFontCorr = correction;
        std::int16_t h = 0, w = 0;
        core::SetTextOutputFont(5, h, w);
        const int k = core::EffectiveFontStep(5, correction);
        const platform::FontInfo drawn = platform::GetFontInfo();
        EXPECT_EQ(h, drawn.height);
        EXPECT_EQ(w, drawn.averageWidth);
        EXPECT_LE(h, 12 + 3 * k);
        EXPECT_LE(w, 5 + k);

        // A line of lower-case text is about as many average widths long as
        // it has characters.
        const std::string text = "status lines read cleanly";
        EXPECT_NEAR(platform::TextExtent(text), static_cast<int>(text.size()) * w, 0.12 * text.size() * w);

        // Glyphs with accents and descenders fill the reported cell.
        platform::ClearWindow();
        platform::MoveTo(5, 5);
        platform::OutText("Йgjy|É");
        const platform::CanvasImage image = platform::CopyCanvas(core::MainUnit);
        int top = image.height, bottom = -1;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                if (image.At(x, y) != platform::PackRgb(0, 0, 0)) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        EXPECT_GE(top, 5 - 1);           // a smoothed fringe at most
        EXPECT_LE(bottom, 5 + h);
        EXPECT_GE(bottom - top + 1, (4 * h) / 5);
    }
}

}  // namespace
