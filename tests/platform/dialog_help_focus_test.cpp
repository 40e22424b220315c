// A dialog's "?" button opens a help window and leaves the dialog as it was:
// once Esc has closed the help window, Enter in the dialog does what it did
// before "?" was clicked (the default button, or OK where there is none),
// and does not open the help again.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/chm_maker.h"
#include "platform/application.h"
#include "platform/dialog.h"
#include "platform/dialog_script.h"
#include "platform/dialog_template.h"
#include "platform/help_viewer.h"

namespace {

using namespace platform;

const char* kFocusDialogs = R"(
dialog 9311 160 60 "With a default button"
  edit   301  ""      5  5 60 12
  button 1104 "Save"  5 40 40 14
  button 2    "Done" 50 40 40 14 default
  button 1121 "?"    95 40 25 14
end
dialog 9312 160 60 "Without one"
  edit   301  ""      5  5 60 12
  button 1    "OK"    5 40 40 14
  button 2    "Cancel" 50 40 40 14
  button 1121 "?"    95 40 25 14
end
)";

class DialogHelpFocus : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(AddDialogTemplates(kFocusDialogs, "help focus", error)) << error;
        ClearDialogScripts();
        folder_ = std::filesystem::temp_directory_path() / ("dialog_help_focus_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        file_ = (folder_ / "help.chm").string();
        std::ofstream(file_, std::ios::binary) << helpfile::MakeChm(
            {{"/HTML_en/page.htm", "<html><head><title>Page</title></head><body><p>Help text</p></body></html>"}});
    }
    void TearDown() override
    {
        SetDialogShownHook(nullptr);
        CloseHelpWindows();
        std::filesystem::remove_all(folder_);
    }

    std::filesystem::path folder_;
    std::string file_;
};

TEST_F(DialogHelpFocus, EnterAfterEscClosedTheHelpWindowDoesWhatItDidBefore)
{
    struct Case {
        int dialog;
        int enterPresses;   // the button Enter presses before and after
    };
    const Case cases[] = {{9311, 2}, {9312, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        Dialog dialog;
        ASSERT_TRUE(dialog.Init(c.dialog));
        std::map<int, int> presses;
        for (int id : {1, 2, 1104, 1121})
            dialog.SetCallback(id, [&, id](Dialog&, int, int) {
                ++presses[id];
                if (id == 1121)
                    OpenHelpViewer("mk:@MSITStore:" + file_ + "::/HTML_en/page.htm");
            });
        int focusBefore = -1, focusAfter = -1, windowsOpened = 0, windowsAfterEnter = -1;
        SetDialogShownHook([&](Dialog& dlg) {
            focusBefore = FocusedControl(dlg);
            SimulateClick(dlg, 1121);
            ProcessPendingEvents();
            windowsOpened = HelpWindowCount();
            PressEscapeInNewestHelpWindow();
            ProcessPendingEvents();
            focusAfter = FocusedControl(dlg);
            // Enter where the keyboard sends it: to the control with the focus.
            SimulateKeys(dlg, focusAfter, "\r");
            ProcessPendingEvents();
            windowsAfterEnter = HelpWindowCount();
            dlg.Exit(9);
        });
        EXPECT_EQ(dialog.RunModal(), 9);
        SetDialogShownHook(nullptr);
        EXPECT_EQ(focusBefore, 301);
        EXPECT_EQ(windowsOpened, 1);
        EXPECT_EQ(focusAfter, focusBefore) << "the focus moved to the control " << focusAfter;
        EXPECT_EQ(presses[1121], 1) << "Enter pressed \"?\" again";
        EXPECT_EQ(windowsAfterEnter, 0);
        EXPECT_EQ(presses[c.enterPresses], 1);
        CloseHelpWindows();
        ProcessPendingEvents();
    }
}

}  // namespace
