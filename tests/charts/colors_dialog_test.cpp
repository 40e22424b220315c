// The Colors dialog driven by scripts: which elements it offers, typed
// values waiting for Apply, the spins, the luminance slider, Random, Cancel,
// and the preview it paints.
#include "charts/colors_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "charts/colors.h"
#include "charts/state.h"
#include "core/help.h"
#include "core/state.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "platform/help_viewer.h"
#include "support/dialog_runs.h"

namespace {

using platform::Dialog;
using platform::DialogScript;

struct Colour {
    int r, g, b;
    bool operator==(const Colour& o) const { return r == o.r && g == o.g && b == o.b; }
};
std::ostream& operator<<(std::ostream& os, const Colour& c)
{
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

Colour TableColour(int element, int scheme)
{
    int r = 0, g = 0, b = 0;
    const auto lock = charts::LockColorTable();
    charts::UnpackRgb(charts::ColorTable[element].SchemeRgb[scheme], r, g, b);
    return {r, g, b};
}

void SetTableColour(int element, int scheme, Colour c)
{
    const auto lock = charts::LockColorTable();
    charts::ColorTable[element].SchemeRgb[scheme] = charts::PackRgb(c.r, c.g, c.b);
}

// The colour the fields and spins of the dialog show.
Colour Fields(const Dialog& d)
{
    return {std::stoi(d.Text(1401)), std::stoi(d.Text(1404)), std::stoi(d.Text(1406))};
}
Colour Spins(const Dialog& d)
{
    return {d.Int(1403), d.Int(1408), d.Int(1409)};
}

class ColorsDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::CloseFrame();
        core::ResetCoreState();
        charts::ResetChartsState();
        charts::InitColorTable();
        core::Language = 2;
        core::Colorscheme = 1;
        platform::ClearDialogScripts();
        platform::OpenChildWindow(core::MainUnit, "chart");
        platform::SetHelpViewerHook([this](const std::string& address) { helpAddresses.push_back(address); });
    }
    void TearDown() override
    {
        platform::SetHelpViewerHook(nullptr);
        platform::ClearDialogScripts();
        platform::CloseFrame();
        core::ResetCoreState();
        charts::ResetChartsState();
    }
    // Runs the dialog with a script; OkFlag is set the other way first to
    // show that the dialog itself decides.
    std::shared_ptr<platform::DialogScriptRun> Run(const DialogScript& script, bool expectOk, int id = 221)
    {
        return testsupport::RunScriptedDialog(id, script, expectOk, [] { charts::ColorsDialog(); });
    }
    static bool AnyMark()
    {
        const auto lock = charts::LockColorTable();
        for (int e = 1; e <= charts::kColorElementCount; ++e)
            if (charts::ColorTable[e].DrawnMark)
                return true;
        return false;
    }
    std::vector<std::string> helpAddresses;
};

TEST_F(ColorsDialogTest, OffersTheElementsOfThePictureOnScreenOrAllForty)
{
    for (int e : {9, 3, 7})
        charts::ElementColour(e);
    DialogScript first;
    first.Step([](Dialog& d) {
        EXPECT_EQ(d.Title(), "Colors");
        EXPECT_EQ(d.Int(1400, platform::DlgNumItems), 3);
        EXPECT_EQ(d.Text(1400, 1), "Diagram backgroung");
        EXPECT_EQ(d.Text(1400, 2), "Grid");
        EXPECT_EQ(d.Text(1400, 3), "X Axis");
        EXPECT_EQ(d.Int(1400), 1);
        EXPECT_EQ(d.Int(1399, platform::DlgNumItems), 3);
        EXPECT_EQ(d.Text(1399, 3), "BW Printer");
        EXPECT_EQ(d.Int(1399), 1);
        // The element's number in the table, not its place in the list.
        EXPECT_EQ(d.Text(1413), "Graphic element #3");
        EXPECT_EQ(Fields(d), (Colour{200, 180, 180}));
        EXPECT_EQ(Spins(d), (Colour{200, 180, 180}));
        EXPECT_EQ(d.Text(1412), "Luminance 184");
        EXPECT_EQ(d.Int(1405), 184);
        EXPECT_EQ(d.Int(1405, platform::DlgRangeMax), 255);
        EXPECT_EQ(d.Int(1405, platform::DlgBigStep), 10);
        EXPECT_EQ(d.Int(1405, platform::DlgTickFreq), 10);
        EXPECT_NE(d.Text(1107).substr(0, 1), "?");
        EXPECT_FALSE(d.Enabled(1));
        EXPECT_FALSE(d.Enabled(1011));
    })
        .Select(1400, 2)
        .Step([](Dialog& d) {
            EXPECT_EQ(d.Text(1413), "Graphic element #7");
            EXPECT_EQ(Fields(d), (Colour{128, 128, 128}));
            EXPECT_EQ(d.Text(1412), "Luminance 128");
            EXPECT_FALSE(d.Enabled(1));   // choosing an element changes nothing
        })
        .Click(2);
    Run(first, false);
    EXPECT_FALSE(AnyMark());
    EXPECT_TRUE(charts::ViewRefresh);

    // Nothing drawn since: all 40, the unnamed ones as empty items.
    DialogScript second;
    second.Step([](Dialog& d) {
        EXPECT_EQ(d.Int(1400, platform::DlgNumItems), 40);
        EXPECT_EQ(d.Text(1400, 1), "Viewport background");
        EXPECT_EQ(d.Text(1400, 23), "");
        EXPECT_EQ(d.Text(1400, 35), "Facet back");
    })
        .Click(2);
    Run(second, false);
    EXPECT_FALSE(AnyMark());
}

TEST_F(ColorsDialogTest, TypedValuesAreStoredAtOnceAndTakenByApply)
{
    DialogScript s;
    s.Set(1401, "300")
        .Step([](Dialog& d) {
            // In the table already, limited to 255; the field keeps what was typed.
            EXPECT_EQ(TableColour(1, 1), (Colour{255, 180, 180}));
            EXPECT_EQ(d.Text(1401), "300");
            EXPECT_EQ(d.Text(1107).substr(0, 1), "?");
            EXPECT_FALSE(d.Enabled(1));
            EXPECT_TRUE(d.Enabled(1011));
            EXPECT_EQ(d.Int(1405), 196);   // 0.2126 x 255 + 0.7152 x 180 + 0.0722 x 180
        })
        // With "?" pending the lists go back to their choice.
        .Select(1400, 2)
        .Select(1399, 2)
        .Step([](Dialog& d) {
            EXPECT_EQ(d.Int(1400), 1);
            EXPECT_EQ(d.Int(1399), 1);
            EXPECT_EQ(d.Text(1413), "Graphic element #1");
            EXPECT_EQ(core::Colorscheme, 1);
        })
        .Set(1404, "")
        .Step([](Dialog&) { EXPECT_EQ(TableColour(1, 1), (Colour{255, 0, 180})); })
        .Click(1011)
        .Step([](Dialog& d) {
            EXPECT_EQ(d.Text(1401), "255");
            EXPECT_EQ(d.Text(1404), "0");
            EXPECT_EQ(Spins(d), (Colour{255, 0, 180}));
            EXPECT_NE(d.Text(1107).substr(0, 1), "?");
            EXPECT_TRUE(d.Enabled(1));
            EXPECT_FALSE(d.Enabled(1011));
        })
        // Only the first three characters count.
        .Set(1406, "12345")
        .Click(1011)
        .Step([](Dialog& d) { EXPECT_EQ(d.Text(1406), "123"); })
        .Click(1);
    Run(s, true);
    EXPECT_EQ(TableColour(1, 1), (Colour{255, 0, 123}));
}

TEST_F(ColorsDialogTest, SpinsMoveOneChannelAndKeepTheBlackAndWhiteSchemeGrey)
{
    DialogScript colour;
    colour.Move(1403, 10).Step([](Dialog& d) {
        EXPECT_EQ(Fields(d), (Colour{10, 180, 180}));
        EXPECT_TRUE(d.Enabled(1));
    });
    colour.Click(1);
    Run(colour, true);
    EXPECT_EQ(TableColour(1, 1), (Colour{10, 180, 180}));

    core::Colorscheme = 3;
    DialogScript grey;
    grey.Step([](Dialog& d) { EXPECT_EQ(d.Int(1399), 3); })
        .Move(1408, 100)
        .Step([](Dialog& d) {
            EXPECT_EQ(Spins(d), (Colour{100, 100, 100}));
            EXPECT_EQ(Fields(d), (Colour{100, 100, 100}));
            EXPECT_EQ(d.Text(1412), "Luminance 100");
        })
        .Click(1);
    Run(grey, true);
    EXPECT_EQ(TableColour(1, 3), (Colour{100, 100, 100}));
    EXPECT_EQ(TableColour(1, 1), (Colour{10, 180, 180}));
}

// The slider works from the colour shown before it was first moved: from
// (200, 180, 180), luminance 184, every channel loses one per step, so
// luminance 100 is (116, 96, 96) also after a trip to black and white.
TEST_F(ColorsDialogTest, TheSliderAlwaysStartsFromTheSameColour)
{
    DialogScript s;
    s.Move(1405, 0)
        .Step([](Dialog& d) {
            EXPECT_EQ(TableColour(1, 1), (Colour{0, 0, 0}));
            EXPECT_EQ(Fields(d), (Colour{0, 0, 0}));
            EXPECT_EQ(d.Text(1412), "Luminance 0");
            EXPECT_TRUE(d.Enabled(1));
        })
        .Move(1405, 255)
        .Step([](Dialog& d) { EXPECT_EQ(Spins(d), (Colour{255, 255, 255})); })
        .Move(1405, 100)
        .Step([](Dialog& d) {
            EXPECT_EQ(Fields(d), (Colour{116, 96, 96}));
            EXPECT_EQ(d.Int(1405), 100);
        })
        // A typed value ends the pending state when the slider moves.
        .Set(1401, "7")
        .Move(1405, 100)
        .Step([](Dialog& d) {
            EXPECT_NE(d.Text(1107).substr(0, 1), "?");
            EXPECT_FALSE(d.Enabled(1011));
            EXPECT_TRUE(d.Enabled(1));
        })
        .Click(1);
    Run(s, true);
    // The typed value made (7, 96, 96) the base: luminance 100 of it is
    // reached by lightening all three together.
    EXPECT_EQ(charts::Luminance(TableColour(1, 1).r, TableColour(1, 1).g, TableColour(1, 1).b), 100);
    EXPECT_EQ(TableColour(1, 1).r - TableColour(1, 1).g, 7 - 96);
}

TEST_F(ColorsDialogTest, RandomPutsBackAllSchemesAndCancelThenOnlyTheOpeningOne)
{
    SetTableColour(1, 1, {1, 2, 3});
    SetTableColour(5, 1, {4, 5, 6});
    SetTableColour(5, 2, {7, 8, 9});
    DialogScript s;
    s.Step([](Dialog& d) { EXPECT_EQ(Fields(d), (Colour{1, 2, 3})); })
        .Click(1410)
        .Step([](Dialog& d) {
            EXPECT_EQ(Fields(d), (Colour{200, 180, 180}));
            EXPECT_EQ(d.Text(1412), "Luminance 184");
            EXPECT_TRUE(d.Enabled(1));
            EXPECT_EQ(TableColour(5, 2), (Colour{0, 0, 0}));
            EXPECT_EQ(TableColour(5, 1), (Colour{0, 0, 0}));
        })
        .Click(2);
    Run(s, false);
    // Scheme 1 as at opening, scheme 2 keeps its defaults.
    EXPECT_EQ(TableColour(1, 1), (Colour{1, 2, 3}));
    EXPECT_EQ(TableColour(5, 1), (Colour{4, 5, 6}));
    EXPECT_EQ(TableColour(5, 2), (Colour{0, 0, 0}));
    EXPECT_EQ(charts::ColorTable[3].EnglishName.Trimmed(), "Diagram backgroung");
}

TEST_F(ColorsDialogTest, CancelBringsBackTheOpeningSchemeWithItsColours)
{
    DialogScript s;
    s.Move(1403, 50)   // scheme 1, reverted by Cancel
        .Select(1399, 2)
        .Step([](Dialog& d) {
            EXPECT_EQ(core::Colorscheme, 2);
            EXPECT_EQ(Fields(d), (Colour{255, 255, 255}));
            EXPECT_EQ(d.Text(1412), "Luminance 255");
        })
        .Move(1408, 20)   // scheme 2, kept
        .Click(2);
    Run(s, false);
    EXPECT_EQ(core::Colorscheme, 1);
    EXPECT_EQ(TableColour(1, 1), (Colour{200, 180, 180}));
    EXPECT_EQ(TableColour(1, 2), (Colour{255, 20, 255}));

    // OK keeps the scheme chosen and every stored colour.
    DialogScript ok;
    ok.Select(1399, 3).Move(1409, 30).Click(1);
    Run(ok, true);
    EXPECT_EQ(core::Colorscheme, 3);
    EXPECT_EQ(TableColour(1, 3), (Colour{30, 30, 30}));
}

TEST_F(ColorsDialogTest, RussianTextsAndHelp)
{
    core::Language = 1;
    DialogScript s;
    s.Step([](Dialog& d) {
        EXPECT_EQ(d.Title(), "Цвета");
        EXPECT_EQ(d.Text(1399, 1), "Цветной дисплей");
        EXPECT_EQ(d.Text(1400, 3), "Фон диаграммы");
        EXPECT_EQ(d.Text(1413), "Графический элемент №1");
        EXPECT_EQ(d.Text(1412), "Светлость 184");
    })
        .Click(1121)
        .Click(2);
    Run(s, false, 222);
    ASSERT_EQ(helpAddresses.size(), 1u);
    EXPECT_NE(helpAddresses[0].find("::/HTML_ru/Dialog/graph.htm#03"), std::string::npos);
    EXPECT_EQ(core::HelpTopic, "/Dialog/graph.htm#03");
}

// The preview: the whole window in the element's colour, and below the two
// text samples a bar from x 5 to 205 in the drawing colour, LineWeight
// truncated to whole pixels between its upper and lower edge.
TEST_F(ColorsDialogTest, FontSamplePaintsTheWindowAndABarAsThickAsTheChartLines)
{
    const platform::Rgb white = platform::PackRgb(255, 255, 255);
    const platform::Rgb background = platform::PackRgb(10, 60, 110);
    struct Case {
        float weight;
        int rows;
    };
    for (const Case c : {Case{2.5f, 3}, Case{0.0f, 1}, Case{4.0f, 5}}) {
        SCOPED_TRACE(c.weight);
        core::LineWeight = c.weight;
        platform::SetDrawingColour(white);
        charts::FontSample(static_cast<std::int32_t>(background));
        const platform::CanvasImage image = platform::CopyCanvas(core::MainUnit);
        EXPECT_EQ(image.At(image.width - 1, image.height - 1), background);
        // The bar is the lowest white at its right end.
        int bottom = -1;
        for (int y = 0; y < 300; ++y)
            if (image.At(205, y) == white)
                bottom = y;
        ASSERT_GT(bottom, 20);
        int top = bottom;
        while (image.At(205, top - 1) == white)
            --top;
        EXPECT_EQ(bottom - top + 1, c.rows);
        for (int y = top; y <= bottom; ++y) {
            EXPECT_EQ(image.At(5, y), white);
            EXPECT_EQ(image.At(4, y), background);
            EXPECT_EQ(image.At(206, y), background);
        }
    }
}

// The preview follows each accepted change in the element's new colour.
TEST_F(ColorsDialogTest, EveryAcceptedChangeIsPreviewedInTheElementsColour)
{
    platform::SetBackgroundColour(platform::PackRgb(0, 0, 0));
    platform::ClearWindow();
    auto corner = [] {
        const platform::CanvasImage image = platform::CopyCanvas(core::MainUnit);
        return image.At(image.width - 1, image.height - 1);
    };
    DialogScript s;
    s.Step([&](Dialog&) { EXPECT_EQ(corner(), platform::PackRgb(0, 0, 0)); })   // nothing at opening
        .Set(1401, "9")
        .Step([&](Dialog&) { EXPECT_EQ(corner(), platform::PackRgb(0, 0, 0)); })   // typing: no preview
        .Click(1011)
        .Step([&](Dialog&) { EXPECT_EQ(corner(), platform::PackRgb(9, 180, 180)); })
        .Select(1400, 7)
        .Step([&](Dialog&) { EXPECT_EQ(corner(), platform::PackRgb(128, 128, 128)); })
        .Click(2);
    Run(s, false);
}

// "Random" puts back the defaults: the preview shows the element's default
// colour after a change, and the same picture again when the colours were
// the defaults already.
TEST_F(ColorsDialogTest, RandomPreviewsTheDefaultColour)
{
    SetTableColour(1, 1, {1, 2, 3});
    platform::SetBackgroundColour(platform::PackRgb(0, 0, 0));
    platform::ClearWindow();
    const auto corner = [] {
        const platform::CanvasImage image = platform::CopyCanvas(core::MainUnit);
        return image.At(image.width - 1, image.height - 1);
    };
    DialogScript s;
    s.Click(1410)
        .Step([&](Dialog&) { EXPECT_EQ(corner(), platform::PackRgb(200, 180, 180)); })
        .Click(1410)
        .Step([&](Dialog&) { EXPECT_EQ(corner(), platform::PackRgb(200, 180, 180)); })
        .Click(1);
    Run(s, true);
    EXPECT_EQ(TableColour(1, 1), (Colour{200, 180, 180}));
}

}  // namespace
