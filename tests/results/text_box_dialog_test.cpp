// The chart text box dialog through the scripted backend (spin range and
// steps, typed positions, OK and Cancel), the redraw by chart kind, and the
// box over the draft view of the demo runabout, compared at the pixels.
#include "results/text_box_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "charts/boat_view.h"
#include "charts/chart_window.h"
#include "charts/state.h"
#include "core/state.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "results/attitude_charts.h"
#include "solvers/context.h"
#include "solvers/drag_run.h"
#include "solvers/result_tables.h"
#include "solvers/run_fixture.h"
#include "solvers/state.h"
#include "support/status_lines.h"

namespace {

constexpr int kEnglish = 262;
constexpr int kRussian = 263;

charts::TextBoxSettingsRecord& Box = charts::TextBoxSettings;

class TextBoxDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::CloseFrame();
        chartstest::OpenChartWindow();
        core::SetLanguage(2);
        charts::ChartKind = 0;
    }
    void TearDown() override
    {
        platform::ClearDialogScripts();
        platform::CloseFrame();
        charts::ResetChartsState();
    }
};

TEST_F(TextBoxDialogTest, OpensOnTheSettings)
{
    for (int language : {1, 2}) {
        core::SetLanguage(language);
        Box = {true, false, 70, 255};
        platform::DialogScript s;
        s.Step([](platform::Dialog& d) {
             EXPECT_EQ(d.Int(1093), 1);
             EXPECT_EQ(d.Int(1532), 0);
             // 800 x (double)0.095f = 75.99999905: 75 steps, not 76.
             EXPECT_EQ(d.Int(1530, platform::DlgRangeMin), 1);
             EXPECT_EQ(d.Int(1530, platform::DlgRangeMax), 75);
             EXPECT_EQ(d.Int(1531, platform::DlgRangeMax), 56);   // 600 pixels
             EXPECT_EQ(d.Int(1530, platform::DlgPosition), 7);
             EXPECT_EQ(d.Int(1531, platform::DlgPosition), 25);
             EXPECT_EQ(d.Text(1312), "70");
             EXPECT_EQ(d.Text(1313), "255");
         })
            .Click(1);
        auto run = platform::PushDialogScript(language == 2 ? kEnglish : kRussian, s);
        results::TextBoxDialog();
        ASSERT_TRUE(run->ran);
        EXPECT_TRUE(run->errors.empty());
        EXPECT_TRUE(core::OkFlag);
    }
}

TEST_F(TextBoxDialogTest, SpinsStepTenPixels)
{
    Box = {true, true, 100, 100};
    platform::DialogScript s;
    s.Move(1530, 7)
        .Step([](platform::Dialog& d) {
            EXPECT_EQ(Box.TextBoxX, 70);
            EXPECT_EQ(d.Text(1312), "70");
        })
        .Move(1531, 90)   // kept inside 1..56
        .Step([](platform::Dialog& d) {
            EXPECT_EQ(Box.TextBoxY, 560);
            EXPECT_EQ(d.Text(1313), "560");
        })
        .Click(1);
    auto run = platform::PushDialogScript(kEnglish, s);
    results::TextBoxDialog();
    EXPECT_TRUE(run->errors.empty());
    EXPECT_EQ(Box.TextBoxX, 70);
    EXPECT_EQ(Box.TextBoxY, 560);
}

// OK reads the first five characters of each field as a whole number: a
// typed pixel is taken as it stands, anything that is not a whole number
// keeps the value the box had, a value beyond 16 bits is clamped.
TEST_F(TextBoxDialogTest, OkReadsTheTypedFields)
{
    struct Case {
        const char* typed;
        std::int16_t x;
    };
    const Case cases[] = {
        {"250", 250},  {" 250 ", 250}, {"-40", -40},    {"abc", 130},  {"", 130},
        {"12.5", 130}, {"99999", 32767}, {"-99999", -9999}, {"1234567", 12345}, {"3x", 130},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Box = {true, true, 100, 100};
        platform::DialogScript s;
        s.Move(1530, 13).Set(1312, c.typed).Click(1);
        auto run = platform::PushDialogScript(kEnglish, s);
        results::TextBoxDialog();
        EXPECT_TRUE(run->errors.empty());
        EXPECT_TRUE(core::OkFlag);
        EXPECT_EQ(Box.TextBoxX, c.x);
        EXPECT_EQ(Box.TextBoxY, 100);
    }
}

TEST_F(TextBoxDialogTest, CancelRestoresAllFour)
{
    Box = {true, false, 120, 80};
    platform::DialogScript s;
    s.Move(1530, 30)
        .Move(1531, 40)
        .Click(1093)
        .Click(1532)
        .Step([](platform::Dialog&) {
            EXPECT_FALSE(Box.TextBoxShown);
            EXPECT_TRUE(Box.TextBoxLargeFont);
            EXPECT_EQ(Box.TextBoxX, 300);
            EXPECT_EQ(Box.TextBoxY, 400);
        })
        .Click(2);
    auto run = platform::PushDialogScript(kEnglish, s);
    results::TextBoxDialog();
    EXPECT_TRUE(run->errors.empty());
    EXPECT_FALSE(core::OkFlag);
    EXPECT_TRUE(Box.TextBoxShown);
    EXPECT_FALSE(Box.TextBoxLargeFont);
    EXPECT_EQ(Box.TextBoxX, 120);
    EXPECT_EQ(Box.TextBoxY, 80);
}

// Kinds without a drawer here (2 the thrustline drag, 12 a prop chart, 0
// nothing yet) leave the window as it is.
TEST_F(TextBoxDialogTest, RedrawOfKindsWithoutADrawerDrawsNothing)
{
    for (int kind : {0, 2, 10, 12, 13, 14}) {
        SCOPED_TRACE(kind);
        charts::ChartKind = kind;
        platform::SetBackgroundColour(platform::PackRgb(1, 2, 3));
        platform::ClearWindow();
        results::RedrawChart();
        platform::SetViewport(0, 0, 799, 599);
        for (int y = 0; y < 600; y += 7)
            for (int x = 0; x < 800; x += 7)
                ASSERT_EQ(platform::GetPixel(x, y), platform::PackRgb(1, 2, 3));
    }
}

// ---- The box over the draft view ------------------------------------------

class TextBoxOverDraftTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::CloseFrame();
        runfixture::SetUpDemoProject({1});
        chartstest::OpenChartWindow("view");
        core::SetLanguage(2);
        core::SpeedUnits = 1;
        solvers::PropIndex = 1;
        solvers::RunControl run;
        ASSERT_TRUE(solvers::DragRunCore(solvers::ProgramContext(), run));
        core::DragDone = true;
    }
    void TearDown() override
    {
        platform::ClearDialogScripts();
        platform::CloseFrame();
        runfixture::ResetAll();
        charts::ResetChartsState();
    }
    testsupport::StatusRecorder status;
};

std::vector<platform::Rgb> Canvas()
{
    std::vector<platform::Rgb> pixels;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            pixels.push_back(platform::CanvasPixel(core::MainUnit, x, y));
    return pixels;
}

// The box of the pixels where two canvases differ.
struct Differences {
    int count = 0;
    int left = 800, top = 600, right = -1, bottom = -1;
};

Differences Compare(const std::vector<platform::Rgb>& a, const std::vector<platform::Rgb>& b)
{
    Differences d;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * 800 + static_cast<std::size_t>(x);
            if (a[i] == b[i])
                continue;
            ++d.count;
            d.left = std::min(d.left, x);
            d.right = std::max(d.right, x);
            d.top = std::min(d.top, y);
            d.bottom = std::max(d.bottom, y);
        }
    return d;
}

// Switching the box off and on through the dialog changes the draft view
// only inside the box's rectangle (a quarter of the width, half of the
// height from its corner); with X at 300 the difference moves with it.
TEST_F(TextBoxOverDraftTest, ShownAndHiddenDifferOnlyInsideTheBox)
{
    struct Case {
        std::int16_t x;
    };
    for (const Case& c : {Case{100}, Case{300}}) {
        SCOPED_TRACE(c.x);
        Box = {true, true, c.x, 100};
        std::vector<platform::Rgb> shown, hidden;
        Differences diff;
        platform::DialogScript box;
        box.Step([&](platform::Dialog&) { shown = Canvas(); })
            .Click(1093)
            .Step([&](platform::Dialog&) {
                EXPECT_FALSE(Box.TextBoxShown);
                hidden = Canvas();
                diff = Compare(shown, hidden);
            })
            .Click(1093)
            .Click(1);
        platform::DialogScript draft;
        draft.Click(1528).Click(2);
        auto draftRun = platform::PushDialogScript(results::kDraftViewDialogEn, draft);
        auto boxRun = platform::PushDialogScript(kEnglish, box);
        results::ShowFlowModel(false);
        ASSERT_TRUE(boxRun->ran);
        EXPECT_TRUE(draftRun->errors.empty());
        EXPECT_TRUE(boxRun->errors.empty());
        EXPECT_TRUE(Box.TextBoxShown);
        ASSERT_GT(diff.count, 50);
        EXPECT_GE(diff.left, c.x);
        EXPECT_LE(diff.right, c.x + 200);
        EXPECT_GE(diff.top, 100);
        EXPECT_LE(diff.bottom, 100 + 300);
        // The text starts at the box's left edge.
        EXPECT_LT(diff.left, c.x + 20);
    }
}

}  // namespace
