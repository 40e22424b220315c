// The Display Options dialog: settings that act at once and come back on
// Cancel, the language that stays, the speed unit taken only on OK, the
// restart message, the Colors dialog from it; scripted, and once through
// the real widgets in each language.
#include "charts/display_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "charts/colors.h"
#include "charts/state.h"
#include "core/state.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "platform/help_viewer.h"
#include "platform/msgbox.h"
#include "support/dialog_runs.h"

namespace {

using platform::Dialog;
using platform::DialogScript;

const platform::Rgb kWhite = platform::PackRgb(255, 255, 255);
const platform::Rgb kBlack = platform::PackRgb(0, 0, 0);

// The preview bar of the main window: its upper and lower row at x 205, or
// -1 when there is none (the lowest white run of that column).
struct Bar {
    int top = -1;
    int bottom = -1;
};
// Works on a copy of the canvas. Each white pixel overwrites bottom, so the last one found going
// down wins, and top then climbs from there. Both rows are inclusive: a run from row 50 to row 52
// gives a difference of 2.
Bar PreviewBar()
{
    const platform::CanvasImage image = platform::CopyCanvas(core::MainUnit);
    Bar bar;
    for (int y = 0; y < image.height && y < 400; ++y)
        if (image.At(205, y) == kWhite)
            bar.bottom = y;
    if (bar.bottom < 0)
        return bar;
    bar.top = bar.bottom;
    // The climb ends at the first row that is not white, which the black background above the bar
    // supplies.
    while (image.At(205, bar.top - 1) == kWhite)
        --bar.top;
    return bar;
}

// One recorded message box. The button language is sampled when the box is shown, because the
// tests switch languages and a later query could give another answer. The hook fills the fields by
// position, so their order matters.
struct Box {
    std::string text, caption;
    platform::MsgIcon icon;
    int buttonLanguage;
};

// Gives each test a fresh main window, English as the language and known settings, and collects
// the message boxes and help addresses the dialog asks for. The dialog paints its preview into the
// main window, so that window has to be open before a run.
class DisplayOptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::CloseFrame();
        core::ResetCoreState();
        charts::ResetChartsState();
        charts::InitColorTable();
        platform::ClearDialogScripts();
        platform::OpenChildWindow(core::MainUnit, "main");
        platform::SetActiveWindow(core::MainUnit);
        core::SetLanguage(2);
        core::LineWeight = 2.0f;
        core::ScrFontCorr = 1;
        core::CapFontCorr = -1;
        core::SpeedUnits = 1;
        // Answers OK at once, so no box waits for a user. Both hooks capture the fixture, which is
        // why TearDown removes them before the object goes away.
        platform::SetMessageBoxHook([this](const platform::MessageBoxRequest& r) {
            boxes.push_back({r.text, r.caption, r.icon, platform::GetMessageBoxLanguage()});
            return platform::MsgAnswer::Ok;
        });
        platform::SetHelpViewerHook([this](const std::string& address) { helpAddresses.push_back(address); });
    }
    void TearDown() override
    {
        platform::SetMessageBoxHook({});
        platform::SetHelpViewerHook(nullptr);
        platform::SetDialogShownHook(nullptr);
        platform::ClearDialogScripts();
        platform::CloseFrame();
        core::ResetCoreState();
        charts::ResetChartsState();
    }
    // The id is the dialog resource expected to open: 162 in English, 116 in Russian. expectOk is
    // true for scripts that end with button 1 and false for those that end with button 2.
    std::shared_ptr<platform::DialogScriptRun> Run(const DialogScript& script, bool expectOk, int id = 162)
    {
        return testsupport::RunScriptedDialog(id, script, expectOk, [] { charts::DisplayOptionsDialog(); });
    }
    std::vector<Box> boxes;
    std::vector<std::string> helpAddresses;
};

TEST_F(DisplayOptionsTest, OpensWithTheSettingsAndAPreviewAndCancelChangesNothing)
{
    DialogScript s;
    s.Step([](Dialog& d) {
        EXPECT_EQ(d.Title(), "Display Options");
        // The nine weights run from 0.0 to 4.0 in steps of 0.5 and are counted from 1, so item k
        // stands for (k - 1) * 0.5: item 5 is 2.0 and item 6 is 2.5.
        EXPECT_EQ(d.Int(1075, platform::DlgNumItems), 9);
        EXPECT_EQ(d.Text(1075, 1), "0.0");
        EXPECT_EQ(d.Text(1075, 9), "4.0");
        EXPECT_EQ(d.Int(1075), 5);   // 2.0
        EXPECT_EQ(d.Text(1247, 1), "русский");
        EXPECT_EQ(d.Text(1247, 2), "English");
        EXPECT_EQ(d.Int(1247), 2);
        EXPECT_EQ(d.Text(1275, 1), "KmPH");
        EXPECT_EQ(d.Text(1275, 3), "Knots");
        EXPECT_EQ(d.Int(1275), 1);
        // Control 1415 carries the screen font correction and 1416 the chart one. The number is
        // also written out in a text control beside each: 1552 for the first, 1551 for the second.
        EXPECT_EQ(d.Int(1415), 1);
        EXPECT_EQ(d.Text(1552), "1");
        EXPECT_EQ(d.Int(1416), -1);
        EXPECT_EQ(d.Int(1416, platform::DlgRangeMin), -6);
        EXPECT_EQ(d.Int(1415, platform::DlgRangeMax), 6);
        EXPECT_FALSE(d.Enabled(1));   // nothing to accept yet
        // The main window is black with the samples and the 2-pixel bar in white.
        EXPECT_EQ(platform::CanvasPixel(core::MainUnit, 300, 200), kBlack);
        const Bar bar = PreviewBar();
        EXPECT_EQ(bar.bottom - bar.top, 2);
    })
        .Click(1121)
        .Step([](Dialog& d) { EXPECT_FALSE(d.Enabled(1)); })
        .Click(2);
    Run(s, false);
    ASSERT_EQ(helpAddresses.size(), 1u);
    // The help page comes from the English tree because the language is 2.
    EXPECT_NE(helpAddresses[0].find("::/HTML_en/Dialog/graph.htm"), std::string::npos);
    EXPECT_EQ(core::LineWeight, 2.0f);
    EXPECT_EQ(core::ScrFontCorr, 1);
    EXPECT_EQ(core::CapFontCorr, -1);
    EXPECT_EQ(core::Language, 2);
    EXPECT_TRUE(boxes.empty());
    // The preview is gone when the dialog has closed.
    EXPECT_EQ(PreviewBar().bottom, -1);
}

TEST_F(DisplayOptionsTest, LineWeightAndFontStepsActAtOnceAndCancelPutsThemBack)
{
    int barAtOpening = 0;
    DialogScript s;
    // The position is noted before anything changes, as the later steps compare against it. The
    // steps capture the variable by reference, so it has to live until Run returns.
    s.Step([&](Dialog&) { barAtOpening = PreviewBar().top; })
        .Select(1075, 6)
        .Step([&](Dialog& d) {
            EXPECT_EQ(core::LineWeight, 2.5f);
            const Bar bar = PreviewBar();
            EXPECT_EQ(bar.bottom - bar.top, 2);   // 2.5 truncated
            // A new weight changes only the bar, so its top stays where it was. A larger chart
            // font is what pushes it down.
            EXPECT_EQ(bar.top, barAtOpening);
            EXPECT_TRUE(d.Enabled(1));
        })
        .Move(1416, 6)
        .Step([&](Dialog&) {
            EXPECT_EQ(core::CapFontCorr, 6);
            EXPECT_GT(PreviewBar().top, barAtOpening);   // larger chart sample above it
        })
        .Move(1415, -6)
        .Step([&](Dialog&) { EXPECT_EQ(core::ScrFontCorr, -6); })
        .Click(2);
    Run(s, false);
    EXPECT_EQ(core::LineWeight, 2.0f);
    EXPECT_EQ(core::ScrFontCorr, 1);
    EXPECT_EQ(core::CapFontCorr, -1);

    // OK keeps them.
    DialogScript ok;
    // Item 1 is the weight 0.0, a valid choice and not a sign of no selection.
    ok.Select(1075, 1).Move(1416, 3).Click(1);
    Run(ok, true);
    EXPECT_EQ(core::LineWeight, 0.0f);
    EXPECT_EQ(core::CapFontCorr, 3);
}

TEST_F(DisplayOptionsTest, TheSpeedUnitIsTakenOnlyOnOk)
{
    DialogScript cancelled;
    cancelled.Select(1275, 2).Step([](Dialog& d) { EXPECT_TRUE(d.Enabled(1)); }).Click(2);
    Run(cancelled, false);
    EXPECT_EQ(core::SpeedUnits, 1);

    DialogScript accepted;
    // Inside the step the old unit 1 is still in force although item 2 is selected. The setting
    // changes only when button 1 closes the dialog.
    accepted.Select(1275, 2).Step([](Dialog&) { EXPECT_EQ(core::SpeedUnits, 1); }).Click(1);
    Run(accepted, true);
    EXPECT_EQ(core::SpeedUnits, 2);
    EXPECT_TRUE(boxes.empty());
}

// A new language acts at once, message-box buttons included; OK says once
// that a restart is needed; Cancel keeps the language without a word.
TEST_F(DisplayOptionsTest, ALanguageActsAtOnceAndOkAsksForARestart)
{
    core::SetLanguage(1);
    DialogScript s;
    s.Step([](Dialog& d) {
        EXPECT_EQ(d.Title(), "Настройки отображения");
        EXPECT_EQ(d.Text(1275, 2), "миль/ч");
        EXPECT_EQ(d.Int(1247), 1);
    })
        .Select(1275, 3)
        .Select(1247, 2)
        .Step([](Dialog& d) {
            EXPECT_EQ(core::Language, 2);
            EXPECT_EQ(platform::GetMessageBoxLanguage(), 2);
            // The unit list is refilled in the new language while the dialog is open. The unit was
            // chosen before the language, so the selected item 3 has to survive the refill.
            EXPECT_EQ(d.Text(1275, 1), "KmPH");
            EXPECT_EQ(d.Text(1275, 2), "MPH");
            EXPECT_EQ(d.Int(1275), 3);   // the choice stays
        })
        .Click(1);
    // The resource is chosen at opening, so 116 is right here even though the script switches to
    // English midway.
    Run(s, true, 116);
    EXPECT_EQ(core::Language, 2);
    EXPECT_EQ(core::SpeedUnits, 3);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "You have to restart application to change the language.\rНужно перезапустить симулятор для смены языка.");
    EXPECT_EQ(boxes[0].caption, "Zavrion");
    EXPECT_EQ(boxes[0].icon, platform::MsgIcon::Information);
    EXPECT_EQ(boxes[0].buttonLanguage, 2);

    // Back and forth to the language of the opening: no message.
    boxes.clear();
    DialogScript same;
    // The message depends on the language at opening and at OK, not on the changes between. Going
    // 2, 1, 2 ends where it began.
    same.Select(1247, 1).Select(1247, 2).Click(1);
    Run(same, true);
    EXPECT_TRUE(boxes.empty());

    // Another language and Cancel: it stays in force, silently.
    DialogScript cancelled;
    // Item 9 would set the weight to 4.0. Cancel puts back 2.0, but the language stays at 1, so
    // the two settings follow different rules.
    cancelled.Select(1247, 1).Select(1075, 9).Click(2);
    Run(cancelled, false);
    EXPECT_EQ(core::Language, 1);
    EXPECT_EQ(platform::GetMessageBoxLanguage(), 1);
    EXPECT_EQ(core::LineWeight, 2.0f);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DisplayOptionsTest, ColorsAcceptedEnablesOkAndCancelledLeavesIt)
{
    DialogScript cancelColors;
    cancelColors.Move(1403, 1).Click(2);
    DialogScript acceptColors;
    acceptColors.Move(1403, 77).Click(1);
    // Both scripts wait for dialog 221 and are used in the order pushed: the first click on 1414
    // gets the cancelling one, the second the accepting one. They have to be queued before Run
    // starts.
    auto cancelRun = platform::PushDialogScript(221, cancelColors);
    auto acceptRun = platform::PushDialogScript(221, acceptColors);
    DialogScript s;
    s.Click(1414)
        .Step([](Dialog& d) { EXPECT_FALSE(d.Enabled(1)); })
        .Click(1414)
        .Step([](Dialog& d) { EXPECT_TRUE(d.Enabled(1)); })
        .Click(2);
    Run(s, false);
    EXPECT_TRUE(cancelRun->ran);
    EXPECT_TRUE(acceptRun->ran);
    // The accepted colour stays after this dialog's Cancel.
    int r = 0, g = 0, b = 0;
    // Moving 1403 changed the red part of element 1 in scheme 1, and the accepted value went into
    // the table itself.
    charts::UnpackRgb(charts::ColorTable[1].SchemeRgb[1], r, g, b);
    EXPECT_EQ(r, 77);
}

TEST_F(DisplayOptionsTest, AWeightOutsideTheListShowsNoSelectionAndIsKeptOnOk)
{
    core::LineWeight = 1.3f;
    DialogScript s;
    // 1.3 is no multiple of 0.5, so no item matches and the selection reads 0. Choosing a speed
    // unit gives OK something to accept without touching the weight list.
    s.Step([](Dialog& d) { EXPECT_EQ(d.Int(1075), 0); }).Select(1275, 1).Click(1);
    Run(s, true);
    EXPECT_EQ(core::LineWeight, 1.3f);
}

// The real dialog window, offscreen, in each language: its number displays
// show whole, the Colors dialog opens from it, and the user's selections,
// spin clicks and OK reach the settings.
TEST_F(DisplayOptionsTest, RealWidgetsInBothLanguages)
{
    for (const int language : {1, 2}) {
        SCOPED_TRACE(language);
        core::SetLanguage(language);
        core::LineWeight = 2.0f;
        core::CapFontCorr = 0;
        core::SpeedUnits = 1;
        boxes.clear();
        const int other = 3 - language;
        std::vector<int> shown;
        // The hook is called for both dialogs, and the calls nest: the click on 1414 shows Colors,
        // which calls the hook again before the first call goes on. The resource id tells the two
        // apart.
        platform::SetDialogShownHook([&](Dialog& d) {
            shown.push_back(d.ResourceId());
            if (d.ResourceId() == 221 || d.ResourceId() == 222) {
                // The Colors dialog opened from it: its written labels and
                // number fields show whole, a spin click reaches the field.
                for (int id : {1413, 1412, 1401, 1404, 1406}) {
                    platform::ControlLayout layout;
                    ASSERT_TRUE(platform::InspectControl(d, id, layout)) << id;
                    EXPECT_TRUE(layout.wholeText) << id;
                }
                EXPECT_TRUE(platform::SimulateSpin(d, 1403, -1));
                // Element 1 starts with red 200, so one step down shows 199. Cancel then discards
                // it, which the table check after the run confirms.
                EXPECT_EQ(d.Text(1401), "199");
                EXPECT_TRUE(platform::SimulateClick(d, 2));
                // If the click did not close the dialog, this ends it, so the test fails instead
                // of hanging.
                if (d.IsRunning())
                    d.Exit(-99);
                return;
            }
            EXPECT_TRUE(platform::SimulateClick(d, 1414));   // returns when Colors has closed
            EXPECT_FALSE(core::OkFlag);
            EXPECT_FALSE(d.Enabled(1));
            EXPECT_EQ(d.Title(), language == 2 ? "Display Options" : "Настройки отображения");
            for (int id : {1551, 1552}) {
                platform::ControlLayout layout;
                ASSERT_TRUE(platform::InspectControl(d, id, layout)) << id;
                EXPECT_TRUE(layout.wholeText) << id;
            }
            EXPECT_TRUE(platform::SimulateSelect(d, 1075, 6));
            EXPECT_EQ(core::LineWeight, 2.5f);
            EXPECT_TRUE(platform::SimulateSpin(d, 1416, 2));
            EXPECT_EQ(core::CapFontCorr, 2);
            EXPECT_EQ(d.Text(1551), "2");
            EXPECT_TRUE(platform::SimulateSelect(d, 1247, other));
            EXPECT_EQ(core::Language, other);
            EXPECT_EQ(d.Text(1275, 1), other == 2 ? "KmPH" : "км/ч");
            EXPECT_TRUE(platform::SimulateSelect(d, 1275, 3));
            EXPECT_TRUE(platform::SimulateClick(d, 1));
            if (d.IsRunning())
                d.Exit(-99);
        });
        // Cleared before the run, so a true value afterwards can only come from it.
        core::OkFlag = false;
        charts::DisplayOptionsDialog();
        platform::SetDialogShownHook(nullptr);
        // The ids are stored before any control is touched, so the outer dialog comes first: 162
        // then 221 in English, 116 then 222 in Russian.
        EXPECT_EQ(shown, (std::vector<int>{language == 2 ? 162 : 116, language == 2 ? 221 : 222}));
        EXPECT_TRUE(core::OkFlag);
        EXPECT_EQ(core::LineWeight, 2.5f);
        EXPECT_EQ(core::CapFontCorr, 2);
        EXPECT_EQ(core::SpeedUnits, 3);
        EXPECT_EQ(core::Language, other);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].buttonLanguage, other);
        EXPECT_EQ(charts::ColorTable[1].SchemeRgb[1], charts::PackRgb(200, 180, 180));
    }
}

}  // namespace
