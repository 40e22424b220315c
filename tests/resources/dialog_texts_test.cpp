// Every dialog of the program on its real window: the captions of the
// addressed labels, check boxes, radio buttons and push buttons show whole
// (or wrap inside a label made for more lines), and every title fits its
// window, in both languages, as the templates give them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/dialog_script.h"
#include "platform/dialog_template.h"

namespace {

using platform::ControlKind;

// The window icon, the three frame buttons and the title's margins, pixels,
// measured against the title in the dialog font: under a common window
// manager a title 117 pixels wide here was cut in a window of 236 pixels,
// one of 99 pixels was whole in 240.
constexpr int kFrameFurniture = 125;

bool ShowsCaption(const platform::ControlTemplate& c)
{
    if (c.id < 0 || c.text.empty())
        return false;
    return c.kind == ControlKind::Static || c.kind == ControlKind::Check || c.kind == ControlKind::Radio ||
           c.kind == ControlKind::Button || c.kind == ControlKind::Toggle;
}

// Opens every template on its real window and runs look on it once shown;
// what look reports goes into the returned list.
std::vector<std::string> LookAtEveryDialog(
    const std::function<void(const platform::DialogTemplate&, platform::Dialog&, std::vector<std::string>&)>& look)
{
    std::vector<std::string> found;
    for (int id : platform::DialogTemplateIds()) {
        const platform::DialogTemplate* t = platform::FindDialogTemplate(id);
        EXPECT_NE(t, nullptr);
        if (t == nullptr)
            continue;
        platform::Dialog d;
        EXPECT_TRUE(d.Init(id)) << id;
        platform::SetDialogShownHook([&](platform::Dialog& dlg) {
            look(*t, dlg, found);
            dlg.Exit(2);
        });
        d.RunModal();
        d.Release();
    }
    platform::SetDialogShownHook(nullptr);
    return found;
}

std::string Lines(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& s : lines)
        all += s + "\n";
    return all;
}

TEST(DialogTexts, EveryAddressedCaptionShowsWhole)
{
    const std::vector<std::string> cut =
        LookAtEveryDialog([](const platform::DialogTemplate& t, platform::Dialog& dlg, std::vector<std::string>& found) {
            for (const platform::ControlTemplate& c : t.controls) {
                if (!ShowsCaption(c))
                    continue;
                platform::ControlLayout layout;
                // A label two lines high wraps its text on purpose.
                if (platform::InspectControl(dlg, c.id, layout) && !layout.wholeText && !layout.wraps)
                    found.push_back(std::to_string(t.id) + "/" + std::to_string(c.id) + " \"" + c.text + "\"");
            }
        });
    EXPECT_TRUE(cut.empty()) << Lines(cut);
}

// A window manager cuts a title that does not fit between the frame's icon
// and buttons.  An empty title is set by the program.
TEST(DialogTexts, EveryTitleFitsItsWindow)
{
    const std::vector<std::string> narrow =
        LookAtEveryDialog([](const platform::DialogTemplate& t, platform::Dialog& dlg, std::vector<std::string>& found) {
            platform::WindowLayout layout;
            if (!t.title.empty() && platform::InspectWindow(dlg, layout) &&
                layout.titleWidth + kFrameFurniture > layout.width)
                found.push_back(std::to_string(t.id) + " \"" + t.title + "\" " + std::to_string(layout.titleWidth) +
                                " px in " + std::to_string(layout.width));
        });
    EXPECT_TRUE(narrow.empty()) << Lines(narrow);
}

}  // namespace
