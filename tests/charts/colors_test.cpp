/*
 * Checks the chart colour table, the colours handed out to curves and the luminance arithmetic.
 * Colours travel as packed integers, and the tests compare them either packed or split back into
 * red, green and blue. The fixture resets nothing, while the scheme number, the table and the
 * luminance base are globals, so a test first sets those its expectations depend on.
 */
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "charts/colors.h"
#include "charts/state.h"
#include "core/state.h"

namespace {

using charts::PackRgb;

class ColorTableTest : public ::testing::Test {};

TEST_F(ColorTableTest, InitFillsNamesAndDefaultsOfAllSchemesAndClearsMarks)
{
    core::Colorscheme = 2;
    // One colour and one mark are spoiled beforehand, so the later checks show that InitColorTable
    // writes them and does not merely find them right.
    charts::ColorTable[3].SchemeRgb[1] = 12345;
    charts::ColorTable[7].DrawnMark = true;
    charts::InitColorTable();
    EXPECT_EQ(core::Colorscheme, 2);
    EXPECT_EQ(charts::ColorTable[3].SchemeRgb[1], PackRgb(200, 180, 180));
    EXPECT_EQ(charts::ColorTable[3].SchemeRgb[2], PackRgb(255, 255, 207));
    EXPECT_EQ(charts::ColorTable[3].EnglishName.Trimmed(), "Diagram backgroung");
    EXPECT_EQ(charts::ColorTable[39].RussianName.Utf8(), "Центр давления");
    EXPECT_EQ(charts::ColorTable[8].SchemeRgb[2], PackRgb(143, 0, 0));
    for (int e = 1; e <= 40; ++e)
        EXPECT_FALSE(charts::ColorTable[e].DrawnMark);
    // The unnamed elements keep zero bytes in their names.
    for (int e : {23, 30, 34, 40})
        for (char c : charts::ColorTable[e].EnglishName.View())
            EXPECT_EQ(c, '\0');
    // The lookup has a side effect: it returns the colour of the current scheme, here 2, and marks
    // the element as drawn. The loop over the marks therefore has to run before it.
    EXPECT_EQ(charts::ElementColour(3), PackRgb(255, 255, 207));
    EXPECT_TRUE(charts::ColorTable[3].DrawnMark);
}

TEST_F(ColorTableTest, CurveColoursFollowTheSchemeRules)
{
    using Rgb = std::tuple<int, int, int>;
    const auto unpack = [](const std::vector<std::int32_t>& colours) {
        std::vector<Rgb> out;
        for (auto c : colours) {
            int r, g, b;
            charts::UnpackRgb(c, r, g, b);
            out.emplace_back(r, g, b);
        }
        return out;
    };
    core::Colorscheme = 3;
    // Four greys rise in steps of 63, which is 255 / 4 without the fraction, so the last one is
    // 189 and stays short of white.
    EXPECT_EQ(unpack(charts::CurveColours(4)),
              (std::vector<Rgb>{{0, 0, 0}, {63, 63, 63}, {126, 126, 126}, {189, 189, 189}}));
    EXPECT_EQ(unpack(charts::CurveColours(1)), (std::vector<Rgb>{{0, 0, 0}}));
    core::Colorscheme = 1;
    EXPECT_EQ(unpack(charts::CurveColours(3)), (std::vector<Rgb>{{0, 0, 0}, {128, 0, 0}, {0, 0, 255}}));
    const auto seven = unpack(charts::CurveColours(7));
    EXPECT_EQ(seven[1], Rgb(0, 128, 0));
    EXPECT_EQ(seven[6], Rgb(255, 0, 255));
    const auto fourteen = unpack(charts::CurveColours(14));
    EXPECT_EQ(fourteen[13], Rgb(255, 255, 0));
    core::Colorscheme = 2;
    const auto rainbow = unpack(charts::CurveColours(16));
    const std::vector<Rgb> knots = {{190, 0, 0}, {190, 96, 0}, {190, 190, 0}, {0, 190, 0},
                                    {0, 190, 190}, {0, 0, 190}, {190, 0, 190}};
    // With sixteen colours the knots sit at every second index: k = 0 reads index 2 and k = 6
    // reads index 14.
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(rainbow[static_cast<std::size_t>(2 + 2 * k)], knots[static_cast<std::size_t>(k)]) << k;
    for (const auto& [r, g, b] : rainbow) {
        EXPECT_LE(r, 190);
        EXPECT_LE(g, 190);
        EXPECT_LE(b, 190);
        EXPECT_GE(std::min({r, g, b}), 0);
    }
    EXPECT_TRUE(charts::CurveColours(0).empty());
}

TEST_F(ColorTableTest, LuminanceAndSetLuminance)
{
    EXPECT_EQ(charts::Luminance(255, 0, 0), 54);
    EXPECT_EQ(charts::Luminance(0, 255, 0), 182);
    EXPECT_EQ(charts::Luminance(0, 0, 255), 18);
    EXPECT_EQ(charts::Luminance(200, 180, 180), 184);
    EXPECT_EQ(charts::Luminance(128, 128, 128), 128);
    std::int32_t r, g, b;
    charts::LuminanceBase = {255, 0, 0};
    charts::SetLuminance(100, r, g, b);
    // Pure red has luminance 54, so a target of 100 needs white mixed in: green and blue rise to
    // 58 while red stays at 255. The target 30 below is darker than 54, so there red itself drops
    // to 143.
    EXPECT_EQ(std::make_tuple(r, g, b), std::make_tuple(255, 58, 58));
    charts::SetLuminance(30, r, g, b);
    EXPECT_EQ(std::make_tuple(r, g, b), std::make_tuple(143, 0, 0));
    charts::SetLuminance(0, r, g, b);
    EXPECT_EQ(std::make_tuple(r, g, b), std::make_tuple(0, 0, 0));
    charts::SetLuminance(255, r, g, b);
    EXPECT_EQ(std::make_tuple(r, g, b), std::make_tuple(255, 255, 255));
    charts::LuminanceBase = {0, 0, 128};
    charts::SetLuminance(9, r, g, b);
    EXPECT_EQ(std::make_tuple(r, g, b), std::make_tuple(0, 0, 127));
    charts::LuminanceBase = {100, 100, 100};
    charts::SetLuminance(128, r, g, b);
    EXPECT_EQ(std::make_tuple(r, g, b), std::make_tuple(128, 128, 128));
}

}  // namespace
