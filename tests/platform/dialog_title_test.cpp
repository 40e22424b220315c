// The title bar of every built-in dialog shown as a real window: its
// template's caption, and a blank one where the template gives none (the
// chart option dialogs), never the program's name that the window system
// puts in an empty title bar.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/dialog.h"
#include "platform/dialog_script.h"
#include "platform/dialog_template.h"

namespace {

TEST(DialogTitle, CaptionOfTheTemplateOrABlankOne)
{
    int withoutCaption = 0;
    for (int id : platform::DialogTemplateIds()) {
        const platform::DialogTemplate* t = platform::FindDialogTemplate(id);
        if (!t || t->source.size() < 4 || t->source.substr(t->source.size() - 4) != ".dlg")
            continue;
        SCOPED_TRACE(id);
        withoutCaption += t->title.empty();
        platform::Dialog d;
        ASSERT_TRUE(d.Init(id));
        std::string shown;
        platform::SetDialogShownHook([&](platform::Dialog& dlg) {
            shown = platform::ShownWindowTitle(dlg);
            dlg.Exit(-99);
        });
        d.RunModal();
        platform::SetDialogShownHook(nullptr);
        if (t->title.empty())
            EXPECT_EQ(shown, " ");
        else
            EXPECT_EQ(shown, t->title);
    }
    // At least the drag, attitude, payload, correlation, efficiency and P/D
    // curves dialogs, in both languages.
    EXPECT_GE(withoutCaption, 12);
}

}  // namespace
