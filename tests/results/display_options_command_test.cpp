// Window > Display Options: the dialog of the program's language, nothing
// else.
#include "results/display_options_command.h"

#include <gtest/gtest.h>

#include "charts/colors.h"
#include "charts/state.h"
#include "core/state.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"

namespace {

class ShowDisplayOptionsTest : public ::testing::Test {
protected:
    // The core and chart states are globals that outlive a test, so SetUp and TearDown both reset
    // them, and one test's language or line weight cannot leak into the next.
    void SetUp() override
    {
        platform::CloseFrame();
        core::ResetCoreState();
        charts::ResetChartsState();
        charts::InitColorTable();
        platform::ClearDialogScripts();
        platform::OpenChildWindow(core::MainUnit, "main");
    }
    void TearDown() override
    {
        platform::ClearDialogScripts();
        platform::CloseFrame();
        core::ResetCoreState();
        charts::ResetChartsState();
    }
};

TEST_F(ShowDisplayOptionsTest, OpensTheDialogOfTheProgramsLanguage)
{
    for (const int language : {1, 2}) {
        SCOPED_TRACE(language);
        core::SetLanguage(language);
        platform::DialogScript s;
        s.Select(1075, 9).Click(1);
        // The script is queued before the command because the dialog runs inside
        // ShowDisplayOptions. It is tied to one dialog number, 162 for language 2 and 116 for
        // language 1, so run->ran also shows that the right one opened.
        auto run = platform::PushDialogScript(language == 2 ? 162 : 116, s);
        results::ShowDisplayOptions(false);
        EXPECT_TRUE(run->ran);
        EXPECT_TRUE(run->errors.empty());
        EXPECT_TRUE(core::OkFlag);
        EXPECT_EQ(core::LineWeight, 4.0f);
        EXPECT_TRUE(platform::UnansweredDialogs().empty());
        // A script left in the queue here would carry over into the second language's pass.
        EXPECT_EQ(platform::PendingDialogScripts(), 0);
    }
}

}  // namespace
