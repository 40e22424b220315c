// Every dialog of the program on its real window: the captions of the
// addressed labels, check boxes, radio buttons and push buttons show whole
// (or wrap inside a label made for more lines), in both languages, as the
// templates give them.
#include <gtest/gtest.h>

#include <memory>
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

TEST(DialogTexts, EveryAddressedCaptionShowsWhole)
{
    std::vector<std::string> cut;
    for (int id : platform::DialogTemplateIds()) {
        const platform::DialogTemplate* t = platform::FindDialogTemplate(id);
        ASSERT_NE(t, nullptr);
        platform::Dialog d;
        ASSERT_TRUE(d.Init(id)) << id;
        platform::SetDialogShownHook([&](platform::Dialog& dlg) {
            for (const platform::ControlTemplate& c : t->controls) {
                if (!ShowsCaption(c))
                    continue;
                platform::ControlLayout layout;
                // A label two lines high wraps its text on purpose.
                if (platform::InspectControl(dlg, c.id, layout) && !layout.wholeText && !layout.wraps)
                    cut.push_back(std::to_string(id) + "/" + std::to_string(c.id) + " \"" + c.text + "\"");
            }
            dlg.Exit(2);
        });
        d.RunModal();
        d.Release();
    }
    platform::SetDialogShownHook(nullptr);
    EXPECT_TRUE(cut.empty()) << [&] {
        std::string all;
        for (const std::string& s : cut)
            all += s + "\n";
        return all;
    }();
}

// A window manager cuts a title that does not fit between the frame's icon
// and buttons: every dialog is at least as wide as its title in the
// dialog's own font, bold, with room for them.
TEST(DialogTexts, EveryTitleFitsItsWindow)
{
    std::vector<std::string> narrow;
    for (int id : platform::DialogTemplateIds()) {
        const platform::DialogTemplate* t = platform::FindDialogTemplate(id);
        ASSERT_NE(t, nullptr);
        if (t->title.empty())
            continue;   // set by the program
        platform::Dialog d;
        ASSERT_TRUE(d.Init(id)) << id;
        platform::SetDialogShownHook([&](platform::Dialog& dlg) {
            platform::WindowLayout layout;
            if (platform::InspectWindow(dlg, layout) && layout.titleWidth + kFrameFurniture > layout.width)
                narrow.push_back(std::to_string(id) + " \"" + t->title + "\" " + std::to_string(layout.titleWidth) +
                                 " px in " + std::to_string(layout.width));
            dlg.Exit(2);
        });
        d.RunModal();
        d.Release();
    }
    platform::SetDialogShownHook(nullptr);
    EXPECT_TRUE(narrow.empty()) << [&] {
        std::string all;
        for (const std::string& s : narrow)
            all += s + "\n";
        return all;
    }();
}

}  // namespace
