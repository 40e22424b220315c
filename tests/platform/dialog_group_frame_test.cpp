// The group boxes of every built-in dialog, shown as real windows: the first
// radio button or check box of a group lies clear of the group's frame (the
// templates put it a caption's height under the group's top edge, where the
// frame's top line runs through the caption's middle).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/dialog_script.h"
#include "platform/dialog_template.h"
#include "platform/graphics.h"

namespace {

using platform::ControlKind;
using platform::ControlTemplate;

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

bool Inside(const ControlTemplate& c, const ControlTemplate& group)
{
    return c.x >= group.x && c.y >= group.y && c.x + c.width <= group.x + group.width &&
           c.y + c.height <= group.y + group.height;
}

// The radio buttons and check boxes that come first in a group: those of the
// controls inside the group's box nearest its top edge (a box lower down
// lies under another control, not under the frame).
std::vector<std::pair<const ControlTemplate*, const ControlTemplate*>> FirstBoxes(const platform::DialogTemplate& t)
{
    std::vector<std::pair<const ControlTemplate*, const ControlTemplate*>> found;
    for (const ControlTemplate& group : t.controls) {
        if (group.kind != ControlKind::Group)
            continue;
        int topmost = group.y + group.height;
        for (const ControlTemplate& c : t.controls)
            if (&c != &group && Inside(c, group))
                topmost = std::min(topmost, c.y);
        for (const ControlTemplate& c : t.controls)
            if (&c != &group && Inside(c, group) && c.y == topmost &&
                (c.kind == ControlKind::Radio || c.kind == ControlKind::Check) && c.id >= 0 && !c.Has("hidden"))
                found.emplace_back(&group, &c);
    }
    return found;
}

TEST(DialogGroupFrame, FirstBoxOfEveryGroupClearOfItsFrame)
{
    int boxes = 0;
    for (int id : platform::DialogTemplateIds()) {
        const platform::DialogTemplate* t = platform::FindDialogTemplate(id);
        if (!t || t->source.size() < 4 || t->source.substr(t->source.size() - 4) != ".dlg")
            continue;
        const auto first = FirstBoxes(*t);
        if (first.empty())
            continue;
        platform::Dialog d;
        ASSERT_TRUE(d.Init(id));
        platform::SetDialogShownHook([&](platform::Dialog& dlg) {
            const platform::CanvasImage image = platform::GrabDialogWindow(dlg);
            ASSERT_GT(image.width, 0) << id;
            const platform::Rgb ground = Ground(image);
            for (const auto& [group, box] : first) {
                const std::string what = "dialog " + std::to_string(id) + " group \"" + group->text + "\" box " +
                                         std::to_string(box->id);
                platform::ControlLayout c;
                ASSERT_TRUE(platform::InspectControl(dlg, box->id, c)) << what;
                ++boxes;
                // The indicator: the square as wide as a line is high at the
                // control's left (right with "left"); its ink's top row.
                const int indicatorLeft = box->Has("left") ? c.left + c.width - c.lineHeight : c.left;
                const int indicatorRight = indicatorLeft + c.lineHeight - 1;
                int top = -1;
                for (int y = c.top; y < c.top + c.height && top < 0; ++y)
                    for (int x = indicatorLeft; x <= indicatorRight; ++x)
                        if (image.At(x, y) != ground) {
                            top = y;
                            break;
                        }
                ASSERT_GE(top, 0) << what << ": no indicator drawn";
                // Two rows of ground above it, and no line across the gap
                // between the group's left side and the indicator down to the
                // control's middle.
                int inked = 0;
                for (int y = top - 2; y < top; ++y)
                    for (int x = indicatorLeft - 2; x <= indicatorRight; ++x)
                        inked += image.At(x, y) != ground;
                const int beside = box->Has("left") ? indicatorRight + 2 : indicatorLeft - 2;
                for (int y = top - 2; y <= c.top + c.height / 2; ++y)
                    inked += image.At(beside, y) != ground;
                EXPECT_EQ(inked, 0) << what << ": the indicator (top at row " << top << ") meets the group's frame";
            }
            dlg.Exit(-99);
        });
        d.RunModal();
        platform::SetDialogShownHook(nullptr);
    }
    // At least the prop chart's, Fit Variables' and the Options dialog's
    // groups in both languages.
    EXPECT_GE(boxes, 12);
}

}  // namespace
