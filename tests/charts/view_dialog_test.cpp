/*
 * Drives the modal view dialog with scripts and checks what it does to the global view state, the
 * canvas and a saved bitmap. The fixture opens a chart window and draws the boat view once, so
 * each test starts from a fitted view. A script, and one for any dialog opened from inside this
 * one, has to be queued before ViewDialog is called. Step callbacks run between the scripted
 * clicks and look at the globals while the dialog is still open; other checks follow after it
 * closes. To detect repainting, the window is filled with a marker colour and one pixel is read
 * back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "chart_window.h"
#include "charts/boat_view.h"
#include "charts/colors.h"
#include "charts/colors_dialog.h"
#include "charts/panes.h"
#include "charts/state.h"
#include "charts/view_dialog.h"
#include "charts/view_state.h"
#include "core/save_image.h"
#include "core/slots.h"
#include "core/state.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "solvers/run_fixture.h"

namespace {

constexpr platform::Rgb kSentinel = platform::PackRgb(1, 2, 3);

class ViewDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::CloseFrame();
        platform::ClearDialogScripts();
        runfixture::SetUpDemoProject({1});
        chartstest::OpenChartWindow("view");
        charts::ChartDescriptor.NoFurniture = true;
        core::Language = 2;
        charts::ViewObject = 1;
        charts::ViewState.ViewCode = 22;
        // Asks for a new fit on the first draw; the zoom test relies on the exponent -3 that such
        // a fit leaves.
        charts::ViewRefresh = true;
        charts::DrawBoatView();
    }
    void TearDown() override
    {
        // One test installs a callback here, and the slot is global, so it must not outlive that
        // test.
        core::Slots.RestorePaneViewport = nullptr;
        platform::ClearDialogScripts();
        platform::CloseFrame();
        runfixture::ResetAll();
        charts::ResetChartsState();
    }
    static void FillSentinel()
    {
        // With a pane viewport still set, the clear could miss pixels outside the pane, so the
        // viewport is reset first.
        platform::ResetViewport();
        platform::SetBackgroundColour(kSentinel);
        platform::ClearWindow();
    }
    // Whether the view was drawn since FillSentinel.
    static bool Redrawn() { return platform::CanvasPixel(core::MainUnit, 400, 300) != kSentinel; }
    // Queues the script for template id and runs the dialog to its end. Scripts for nested dialogs
    // must already be queued; the pending count of 0 then proves that each was used. The default
    // 202 goes with Language 2 from SetUp, and Russian needs 209.
    static std::shared_ptr<platform::DialogScriptRun> Run(const platform::DialogScript& s, int id = 202)
    {
        auto run = platform::PushDialogScript(id, s);
        charts::ViewDialog();
        EXPECT_TRUE(run->ran);
        EXPECT_TRUE(run->errors.empty()) << (run->errors.empty() ? "" : run->errors[0]);
        EXPECT_EQ(platform::PendingDialogScripts(), 0);   // the file-name dialog's too
        return run;
    }
};

TEST_F(ViewDialogTest, SlidersFollowTheDegreeStep)
{
    charts::ViewState.UserYaw = 12.0f;
    platform::DialogScript s;
    s.Step([](platform::Dialog& d) {
         for (int id : {1324, 1325, 1326}) {
             // The range is a half turn in whole steps: 180 / 5 = 36, and after the step changes
             // to 7, 180 / 7 = 25.7 is cut to 25.
             EXPECT_EQ(d.Int(id, platform::DlgRangeMin), -36);
             EXPECT_EQ(d.Int(id, platform::DlgRangeMax), 36);
         }
         EXPECT_EQ(d.Int(1324, platform::DlgPosition), 2);
         EXPECT_EQ(d.Int(1328, platform::DlgPosition), 5);
     })
        .Move(1328, 7)
        .Step([](platform::Dialog& d) {
            EXPECT_EQ(d.Int(1325, platform::DlgRangeMin), -25);
            EXPECT_EQ(d.Int(1325, platform::DlgRangeMax), 25);
            // 1.71 gives 1, so positions are truncated, not rounded.
            EXPECT_EQ(d.Int(1324, platform::DlgPosition), 1);   // 12 / 7
        })
        .Move(1325, -3)
        .Click(1);
    Run(s);
    EXPECT_FLOAT_EQ(charts::DegreesPerStep, 7.0f);
    // Three steps down of 7 degrees each.
    EXPECT_FLOAT_EQ(charts::ViewState.UserPitch, -21.0f);
    // The slider shows 1, which would be 7 degrees, but changing the step must not snap the stored
    // angle to it.
    EXPECT_FLOAT_EQ(charts::ViewState.UserYaw, 12.0f);   // not moved
}

TEST_F(ViewDialogTest, ZoomProjectionsAndShift)
{
    ASSERT_EQ(charts::ViewState.ZoomExponent, -3);
    platform::DialogScript s;
    s.Move(1317, 4).Step([](platform::Dialog&) {
        EXPECT_EQ(charts::ViewState.ShiftCountX, 4);
        EXPECT_NEAR(charts::ViewState.ViewOriginX - charts::ViewState.FitCentreX, 4 * charts::ViewState.ShiftStepX, 1e-5);
    });
    // Twenty clicks from -3 would reach 17, so the 16 expected below shows the upper limit at
    // work.
    for (int i = 0; i < 20; ++i)
        s.Click(1318);
    s.Step([](platform::Dialog& d) {
        EXPECT_EQ(charts::ViewState.ZoomExponent, 16);
        // Zooming takes the shifted centre as the new fit centre, so the earlier shift of 4 is
        // counted from 0 again.
        EXPECT_EQ(d.Int(1317, platform::DlgPosition), 0);
        EXPECT_EQ(charts::ViewState.ShiftCountX, 0);
    });
    // Forty clicks from 16 would reach -24; the limit stops at -16.
    for (int i = 0; i < 40; ++i)
        s.Click(1319);
    // Writing ViewCode inside a step sets the starting point for the next projection button.
    s.Step([](platform::Dialog&) {
         EXPECT_EQ(charts::ViewState.ZoomExponent, -16);
         charts::ViewState.ViewCode = 22;
     })
        .Click(1323)
        .Step([](platform::Dialog&) {
            EXPECT_EQ(charts::ViewState.ViewCode, 1);
            charts::ViewState.ViewCode = 12;
        })
        .Click(1322)
        .Step([](platform::Dialog&) { EXPECT_EQ(charts::ViewState.ViewCode, 31); })
        .Click(1322)
        .Click(1322)
        .Click(1322)
        .Step([](platform::Dialog&) { EXPECT_EQ(charts::ViewState.ViewCode, 34); })
        .Click(1320)
        .Click(1320)
        .Click(1321)
        .Step([](platform::Dialog&) { EXPECT_EQ(charts::ViewState.ViewCode, 21); })
        .Click(1);
    Run(s);
    EXPECT_EQ(charts::ViewState.ZoomExponent, -16);
}

TEST_F(ViewDialogTest, SaveFullScreenAndDegreeSpinDoNotRedraw)
{
    core::FolderPaths.Pictures = (std::filesystem::temp_directory_path() / "view_dialog_test_none").string() + "/";
    platform::DialogScript cancelSave;
    cancelSave.Click(2);
    // The save button opens this dialog while ViewDialog is running, so its script has to be
    // waiting by then.
    platform::PushDialogScript(172, cancelSave);
    // The Color button opens the Colors dialog (cancelled here).
    int colours = 0;
    platform::DialogScript cancelColours;
    cancelColours.Step([&](platform::Dialog&) { ++colours; }).Click(2);
    platform::PushDialogScript(core::Language == 2 ? charts::kColorsDialogEn : charts::kColorsDialogRu, cancelColours);
    platform::DialogScript s;
    // Filled inside the dialog, so that painting done before or during its opening cannot count as
    // a redraw.
    s.Step([](platform::Dialog&) { FillSentinel(); })
        .Click(1104)
        .Click(1264)
        .Move(1328, 3)
        .Step([](platform::Dialog&) { EXPECT_FALSE(Redrawn()); })
        .Click(1424)
        .Step([](platform::Dialog&) {
            EXPECT_TRUE(Redrawn());
            EXPECT_TRUE(charts::ViewState.ShowViewGrid);
            // Without a second fill, the redraw from the grid button would satisfy the next check
            // too.
            FillSentinel();
        })
        .Click(1423)
        .Step([](platform::Dialog&) { EXPECT_TRUE(Redrawn()); })
        .Click(1);
    core::OkFlag = false;
    Run(s);
    EXPECT_EQ(colours, 1);
    EXPECT_TRUE(core::OkFlag);
    platform::WinFullScreen(false);   // back
}

TEST_F(ViewDialogTest, EscapeLeavesOkFlagAndDoneSetsIt)
{
    // Both starting values are tried, so a close that wrote either constant would fail one of
    // them.
    for (bool before : {false, true}) {
        core::OkFlag = before;
        platform::DialogScript s;
        s.Step([](platform::Dialog&) { FillSentinel(); }).Close();
        auto run = platform::PushDialogScript(202, s);
        charts::ViewDialog();
        EXPECT_TRUE(run->ran);
        EXPECT_EQ(core::OkFlag, before);
        EXPECT_FALSE(Redrawn());
    }
    // Russian: template 209, Done redraws once more.
    core::Language = 1;
    // The loop ends with the flag true, which would hide whether Done sets it.
    core::OkFlag = false;
    platform::DialogScript s;
    s.Step([](platform::Dialog& d) {
         EXPECT_EQ(d.Title(), "Вид");
         FillSentinel();
     })
        .Click(1);
    Run(s, 209);
    EXPECT_TRUE(core::OkFlag);
    EXPECT_TRUE(Redrawn());
}

// Default turns the model back and shows 0 in the shift spins, but keeps the
// shift and the zoom.
TEST_F(ViewDialogTest, DefaultKeepsShiftAndZoom)
{
    platform::DialogScript s;
    // The zoom click clears the first shift of 3, so only the later 2 remains, and the exponent
    // goes from -3 to -2. Default then zeroes the spin's display while ShiftCountY stays 2.
    s.Move(1316, 3).Click(1318).Move(1316, 2).Move(1324, 4).Click(1123).Step([](platform::Dialog& d) {
        EXPECT_EQ(d.Int(1316, platform::DlgPosition), 0);
        EXPECT_EQ(d.Int(1324, platform::DlgPosition), 0);
        EXPECT_FLOAT_EQ(charts::ViewState.UserYaw, 0.0f);
        EXPECT_EQ(charts::ViewState.ShiftCountY, 2);
        EXPECT_EQ(charts::ViewState.ZoomExponent, -2);
    });
    s.Click(1);
    Run(s);
}

// The pixels of a 24-bit .bmp file, rows bottom up, blue-green-red.
platform::CanvasImage ReadBmp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    platform::CanvasImage image;
    // Reads a little-endian 32-bit value: bytes 20 03 00 00 (hex) give 0x320 = 800. The cast to
    // unsigned char keeps bytes above 127 from sign-extending. There is no bounds check, so the
    // size test has to come before the first call.
    const auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
        return v;
    };
    // 54 bytes are the 14-byte file header plus the 40-byte info header, which cover all the
    // offsets read below. A file that cannot be opened gives an empty string and also ends here.
    if (b.size() < 54 || b.compare(0, 2, "BM") != 0)
        return image;
    image.width = static_cast<int>(u32(18));
    image.height = static_cast<int>(u32(22));
    const std::size_t offset = u32(10);
    // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 and takes 16.
    const std::size_t stride = (static_cast<std::size_t>(image.width) * 3 + 3) / 4 * 4;
    // Guarantees that the indexing below stays inside b. A fresh image is returned because width
    // and height are already set in the other one.
    if (b.size() < offset + stride * static_cast<std::size_t>(image.height))
        return {};
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // Row 0 of the result is the last row in the file, so the pixels are appended top
            // down.
            const std::size_t p = offset + stride * static_cast<std::size_t>(image.height - 1 - y) + static_cast<std::size_t>(x) * 3;
            image.pixels.push_back(platform::PackRgb(static_cast<unsigned char>(b[p + 2]),
                                                     static_cast<unsigned char>(b[p + 1]), static_cast<unsigned char>(b[p])));
        }
    return image;
}

TEST_F(ViewDialogTest, SaveImageAfterABoatView)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "view_dialog_test_pictures";
    // An old boat.bmp must not pass for the new one; the folder is not made again here, so saving
    // has to create it.
    std::filesystem::remove_all(folder);
    core::FolderPaths.Pictures = folder.string() + "/";
    // As the program connects it at start-up.
    core::Slots.RestorePaneViewport = [] {
        // SelectChartPane needs these two arguments, but their values are not used afterwards.
        float w = 0, h = 0;
        charts::SelectChartPane(charts::CurrentPane, w, h);
    };
    platform::SetFocusWindow(core::MainUnit);
    platform::DialogScript name;
    name.Set(1044, "boat").Click(1);
    platform::PushDialogScript(172, name);
    core::OkFlag = false;
    platform::DialogScript s;
    // Close instead of Done, because Done redraws the view and could itself set the viewport that
    // is checked at the end.
    s.Click(1104).Close();
    Run(s);
    EXPECT_FALSE(core::OkFlag);
    const platform::CanvasImage saved = ReadBmp((folder / "boat.bmp").string());
    const platform::CanvasImage canvas = platform::CopyCanvas(core::MainUnit);
    // An unreadable file comes back without pixels or size, and the test stops here.
    ASSERT_EQ(saved.width, canvas.width);
    ASSERT_EQ(saved.height, canvas.height);
    EXPECT_TRUE(saved.pixels == canvas.pixels);
    // After saving, the viewport must be back on the pane's box, so that later drawing lands in
    // the pane.
    const platform::PixelBox box = platform::GetViewport();
    const auto& pane = charts::ChartPane[3];
    EXPECT_EQ(box.left, pane.PixelLeft);
    EXPECT_EQ(box.top, pane.PixelTop);
    EXPECT_EQ(box.right, pane.PixelRight);
    EXPECT_EQ(box.bottom, pane.PixelBottom);
    // Skipped when an ASSERT above fails; the removal at the start of the next run clears what is
    // left.
    std::filesystem::remove_all(folder);
}

}  // namespace
