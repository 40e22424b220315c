// Every built-in dialog on a small screen (a 1920 x 1080 laptop at 200 %
// leaves some 500 logical pixels of height): its window and frame lie wholly
// on the screen's free area, OK and Cancel show whole and inked, and a
// dialog too tall for the screen scrolls its controls, each of which comes
// into sight when it takes the focus, while Enter and Escape act as before.
//
// The offscreen platform takes its screens when the application object is
// made, so the test runs itself again in a process of its own for each
// screen, with the platform's configuration file naming that screen.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/dialog_screen.h"
#include "platform/dialog_script.h"
#include "platform/dialog_template.h"
#include "platform/graphics.h"
#include "support/shell.h"

namespace {

using testsupport::Quoted;
using testsupport::ShellStatus;

using platform::ControlKind;
using platform::Dialog;
using platform::WindowBox;

constexpr const char* kScreenVariable = "BOAT_TEST_SMALL_SCREEN";

struct Screen {
    int width;
    int height;
};

bool Within(const WindowBox& inner, const WindowBox& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top &&
           inner.left + inner.width <= outer.left + outer.width &&
           inner.top + inner.height <= outer.top + outer.height;
}

std::string Text(const WindowBox& b)
{
    return std::to_string(b.width) + "x" + std::to_string(b.height) + " at " + std::to_string(b.left) + "," +
           std::to_string(b.top);
}

// The colour most of the window shows: the dialog's ground.
platform::Rgb Ground(const platform::CanvasImage& image)
{
    std::map<platform::Rgb, int> counts;
    for (platform::Rgb pixel : image.pixels)
        ++counts[pixel];
    return std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
               return a.second < b.second;
           })->first;
}

// Pixels other than the ground in the middle third of a box's rows, where a
// button's caption is drawn.
int CaptionInk(const platform::CanvasImage& image, const WindowBox& box, platform::Rgb ground)
{
    int ink = 0;
    for (int y = box.top + box.height / 3; y < box.top + 2 * box.height / 3; ++y)
        for (int x = box.left + 3; x < box.left + box.width - 3; ++x)
            ink += image.At(x, y) != ground;
    return ink;
}

bool TakesFocus(ControlKind kind)
{
    switch (kind) {
    case ControlKind::Static:
    case ControlKind::Group:
    case ControlKind::Picture:
    case ControlKind::Spin: return false;
    default: return true;
    }
}

// A dialog far taller than any of the screens: twenty edit fields over OK
// and Cancel.
const char* kTallDialog = R"(
dialog 9401 160 560 "Tall"
  edit   301 ""        5   5 60 12
  edit   302 ""        5  30 60 12
  edit   303 ""        5  55 60 12
  edit   304 ""        5  80 60 12
  edit   305 ""        5 105 60 12
  edit   306 ""        5 130 60 12
  edit   307 ""        5 155 60 12
  edit   308 ""        5 180 60 12
  edit   309 ""        5 205 60 12
  edit   310 ""        5 230 60 12
  edit   311 ""        5 255 60 12
  edit   312 ""        5 280 60 12
  edit   313 ""        5 305 60 12
  edit   314 ""        5 330 60 12
  edit   315 ""        5 355 60 12
  edit   316 ""        5 380 60 12
  edit   317 ""        5 405 60 12
  edit   318 ""        5 430 60 12
  edit   319 ""        5 455 60 12
  edit   320 ""        5 480 60 12
  button 1   "OK"     50 540 40 14
  button 2   "Cancel" 95 540 40 14
end
)";

// The checks of one built-in dialog on the small screen; counts the dialogs
// that scrolled.
void CheckBuiltInDialog(int id, const platform::DialogTemplate& t, const Screen& screen, int& scrolled)
{
    Dialog d;
    ASSERT_TRUE(d.Init(id));
    platform::SetDialogShownHook([&](Dialog& dlg) {
        platform::WindowOnScreen place;
        ASSERT_TRUE(platform::InspectWindowOnScreen(dlg, place));
        ASSERT_EQ(place.available.width, screen.width) << "the small screen was not taken";
        ASSERT_EQ(place.available.height, screen.height) << "the small screen was not taken";
        EXPECT_TRUE(Within(place.frame, place.available))
            << "frame " << Text(place.frame) << " on the free area " << Text(place.available);
        scrolled += place.scrolls;

        const platform::CanvasImage image = platform::GrabDialogWindow(dlg);
        EXPECT_EQ(image.width, place.client.width);
        EXPECT_EQ(image.height, place.client.height);
        const platform::Rgb ground = Ground(image);
        for (int button : {1, 2}) {
            if (t.Find(button) == nullptr)
                continue;
            platform::ControlLayout laid;
            WindowBox shown;
            ASSERT_TRUE(platform::InspectControl(dlg, button, laid));
            ASSERT_TRUE(platform::InspectShownPart(dlg, button, shown));
            EXPECT_EQ(shown.width, laid.width) << "button " << button << " shown " << Text(shown);
            EXPECT_EQ(shown.height, laid.height) << "button " << button << " shown " << Text(shown);
            EXPECT_GT(CaptionInk(image, shown, ground), 10) << "button " << button << " shows no caption";
            const WindowBox onScreen{place.client.left + shown.left, place.client.top + shown.top, shown.width,
                                     shown.height};
            EXPECT_TRUE(Within(onScreen, place.available)) << "button " << button << " at " << Text(onScreen);
        }

        // Each control the user can reach is scrolled into sight when it
        // takes the focus.
        if (place.scrolls) {
            for (const platform::ControlTemplate& c : t.controls) {
                if (c.id < 0 || !TakesFocus(c.kind) || !dlg.Enabled(c.id) || !dlg.Logical(c.id, platform::DlgVisible))
                    continue;
                ASSERT_TRUE(platform::SimulateKeys(dlg, c.id, ""));
                platform::DeliverPendingInput();
                platform::ControlLayout laid;
                WindowBox shown;
                ASSERT_TRUE(platform::InspectControl(dlg, c.id, laid));
                ASSERT_TRUE(platform::InspectShownPart(dlg, c.id, shown));
                if (laid.height <= place.client.height / 2) {
                    EXPECT_EQ(shown.height, laid.height) << "control " << c.id << " focused shows " << Text(shown);
                    EXPECT_EQ(shown.width, laid.width) << "control " << c.id << " focused shows " << Text(shown);
                } else {
                    EXPECT_GT(shown.height, 0) << "control " << c.id << " focused";
                }
            }
        }
        dlg.Exit(-99);
    });
    d.RunModal();
    platform::SetDialogShownHook(nullptr);
}

// Hull Data scrolled down to its bottom material, then the focus back on its
// first fields: each shows with the caption over it ("Database file" over
// the file name at 1 dialog unit, "Type" over the type at 31), not cut by
// the top of the scrolled area.  The captions have no id: their pixel rows
// follow from the fields' own, the layout being linear in dialog units.
// Counts in checked the fields whose caption the scrolling had hidden.
void CheckCaptionsAboveFirstFields(Dialog& dlg, int& checked)
{
    platform::ControlLayout file;
    platform::ControlLayout transom;
    ASSERT_TRUE(platform::InspectControl(dlg, 1114, file));
    ASSERT_TRUE(platform::InspectControl(dlg, 1020, transom));
    const double pixelsPerUnit = (transom.top - file.top) / (234.0 - 10.0);
    struct Field {
        int id;
        int top;          // dialog units
        int captionTop;   // dialog units
    } const fields[] = {{1114, 10, 1}, {1010, 40, 31}};
    for (const Field& f : fields) {
        const double captionTop = file.top + (f.captionTop - 10) * pixelsPerUnit;
        ASSERT_TRUE(platform::SimulateKeys(dlg, 1125, ""));
        platform::DeliverPendingInput();
        // The scrolled area starts at the client's top.
        platform::ControlLayout laid;
        WindowBox shown;
        ASSERT_TRUE(platform::InspectControl(dlg, 1125, laid));
        ASSERT_TRUE(platform::InspectShownPart(dlg, 1125, shown));
        if (laid.top - shown.top <= captionTop + 1.0)
            continue;   // the caption never left the view
        ++checked;
        ASSERT_TRUE(platform::SimulateKeys(dlg, f.id, ""));
        platform::DeliverPendingInput();
        ASSERT_TRUE(platform::InspectControl(dlg, f.id, laid));
        ASSERT_TRUE(platform::InspectShownPart(dlg, f.id, shown));
        ASSERT_EQ(shown.height, laid.height) << "control " << f.id;
        EXPECT_LE(laid.top - shown.top, captionTop + 1.0) << "the caption over control " << f.id << " is cut";
    }
}

// A dialog that scrolls keeps its first focus, the typing into its fields
// and the keys of its window: Enter acts as OK, Escape as Cancel.
void CheckTallDialog(const Screen& screen)
{
    std::string error;
    ASSERT_TRUE(platform::AddDialogTemplates(kTallDialog, "tall", error)) << error;
    Dialog d;
    ASSERT_TRUE(d.Init(9401));
    std::map<int, int> calls;
    d.SetCallback(1, [&](Dialog& dlg, int id, int) {
        ++calls[id];
        dlg.Exit(1);
    });
    d.SetCallback(2, [&](Dialog& dlg, int id, int) {
        ++calls[id];
        dlg.Exit(2);
    });
    d.SetCallback(320, [&](Dialog&, int id, int) { ++calls[id]; });
    bool shown = false;
    platform::SetDialogShownHook([&](Dialog& dlg) {
        shown = true;
        platform::WindowOnScreen place;
        ASSERT_TRUE(platform::InspectWindowOnScreen(dlg, place));
        EXPECT_TRUE(place.scrolls);
        EXPECT_LE(place.client.height, screen.height);
        EXPECT_EQ(platform::FocusedControl(dlg), 301);
        WindowBox part;
        ASSERT_TRUE(platform::InspectShownPart(dlg, 320, part));
        EXPECT_EQ(part.height, 0) << "the last field shows before it is scrolled to";
        ASSERT_TRUE(platform::InspectShownPart(dlg, 1, part));
        EXPECT_GT(part.height, 0);
        // Typing into the last field brings it into sight and reaches its
        // callback; Enter there acts as OK.
        ASSERT_TRUE(platform::SimulateKeys(dlg, 320, "42"));
        platform::DeliverPendingInput();
        ASSERT_TRUE(platform::InspectShownPart(dlg, 320, part));
        EXPECT_GT(part.height, 0);
        EXPECT_EQ(dlg.Text(320), "42");
        EXPECT_EQ(calls[320], 2);
        ASSERT_TRUE(platform::SimulateKeys(dlg, 320, "\r"));
    });
    EXPECT_EQ(d.RunModal(), 1);
    EXPECT_TRUE(shown);
    EXPECT_EQ(calls[1], 1);
    EXPECT_EQ(calls[2], 0);

    // Escape acts as Cancel.
    Dialog again;
    ASSERT_TRUE(again.Init(9401));
    again.SetCallback(2, [&](Dialog& dlg, int id, int) {
        ++calls[id];
        dlg.Exit(2);
    });
    platform::SetDialogShownHook([&](Dialog& dlg) { ASSERT_TRUE(platform::SimulateKeys(dlg, 305, "\x1b")); });
    EXPECT_EQ(again.RunModal(), 2);
    EXPECT_EQ(calls[2], 1);
    platform::SetDialogShownHook(nullptr);
}

TEST(DialogSmallScreen, EveryDialogLiesOnTheScreenWithOkAndCancelInView)
{
    const char* wanted = std::getenv(kScreenVariable);
    if (wanted == nullptr) {
        // The parent: this very test again, once per screen.
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("dialog_small_screen_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string filter = std::string(test->test_suite_name()) + "." + test->name();
        for (const Screen screen : {Screen{1280, 600}, Screen{800, 480}}) {
            const std::string size = std::to_string(screen.width) + "x" + std::to_string(screen.height);
            const std::string config = (folder / (size + ".json")).string();
            std::ofstream(config) << R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": )" << screen.width
                                  << R"(, "height": )" << screen.height << R"(, "logicalDpi": 96}]})";
            const std::string command = std::string(kScreenVariable) + "=" + size +
                                        " QT_QPA_PLATFORM=" + Quoted("offscreen:configfile=" + config) + " " +
                                        Quoted(self) + " --gtest_filter=" + Quoted(filter);
            EXPECT_EQ(ShellStatus(command), 0) << "on the screen of " << size << " (its output is above)";
        }
        std::filesystem::remove_all(folder);
        return;
    }

    // The child, on the small screen.
    Screen screen{};
    ASSERT_EQ(std::sscanf(wanted, "%dx%d", &screen.width, &screen.height), 2) << wanted;
    int scrolled = 0;
    std::set<int> scrolledHullData;
    int captionsChecked = 0;
    for (int id : platform::DialogTemplateIds()) {
        const platform::DialogTemplate* t = platform::FindDialogTemplate(id);
        if (!t || t->source.size() < 4 || t->source.substr(t->source.size() - 4) != ".dlg")
            continue;
        SCOPED_TRACE("dialog " + std::to_string(id) + " \"" + t->title + "\" on " + wanted);
        const int before = scrolled;
        CheckBuiltInDialog(id, *t, screen, scrolled);
        if (scrolled > before && (id == 273 || id == 274))
            scrolledHullData.insert(id);
        // Hull Data: Apply and "?" stay in view beside OK and Cancel.
        if (id == 273 || id == 274) {
            Dialog d;
            ASSERT_TRUE(d.Init(id));
            platform::SetDialogShownHook([&](Dialog& dlg) {
                for (int button : {1011, 1121}) {
                    platform::ControlLayout laid;
                    WindowBox shown;
                    ASSERT_TRUE(platform::InspectControl(dlg, button, laid));
                    ASSERT_TRUE(platform::InspectShownPart(dlg, button, shown));
                    EXPECT_EQ(shown.height, laid.height) << "button " << button;
                    EXPECT_EQ(shown.width, laid.width) << "button " << button;
                }
                CheckCaptionsAboveFirstFields(dlg, captionsChecked);
                dlg.Exit(-99);
            });
            d.RunModal();
            platform::SetDialogShownHook(nullptr);
            // A window system whose frame around the windows shown before
            // is smaller than the dialog's own (a maximized frame window has
            // no borders): the dialog's frame still ends on the screen.
            SCOPED_TRACE("its frame measured as none");
            platform::SetDialogFrameMeasuredAsNone(true);
            int ignored = 0;
            CheckBuiltInDialog(id, *t, screen, ignored);
            platform::SetDialogFrameMeasuredAsNone(false);
        }
    }
    // Hull Data (570 pixels high) is taller than either screen's free area
    // less a title bar, in both languages.
    EXPECT_EQ(scrolledHullData, (std::set<int>{273, 274}));
    // At 480 lines both captions of both languages leave the view.
    if (screen.height < 600)
        EXPECT_EQ(captionsChecked, 4);
    // On the taller screen every other dialog fits, and is left as laid out.
    if (screen.height >= 600) {
        EXPECT_EQ(scrolled, 2);
    } else {
        EXPECT_GE(scrolled, 6);
    }
    CheckTallDialog(screen);
}

}  // namespace
