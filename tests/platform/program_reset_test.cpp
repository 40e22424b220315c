#include "platform/state.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "platform/msgbox.h"

namespace {

std::vector<int> calls;
void First() { calls.push_back(1); }
void Second() { calls.push_back(2); }

TEST(ProgramReset, RunsEveryResetOnceInTheOrderAdded)
{
    // The registry lives as long as the program: on a repeated run of this
    // test the two are there already and are kept once.
    platform::AddProgramReset(First);
    platform::AddProgramReset(Second);
    const int count = platform::ProgramResetCount();
    platform::AddProgramReset(First);
    platform::AddProgramReset(nullptr);
    EXPECT_EQ(platform::ProgramResetCount(), count);
    calls.clear();
    platform::ResetProgramState();
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
}

TEST(ProgramReset, ThePlatformsResetRemovesTheHooksAndScripts)
{
    // The test main registered the platform's reset before the first test.
    platform::CloseFrame();  // no screen backend: an unhooked box answers its default
    int answered = 0;
    platform::SetMessageBoxHook([&](const platform::MessageBoxRequest&) {
        ++answered;
        return platform::MsgAnswer::Yes;
    });
    platform::PushDialogScript(9999, platform::DialogScript{});
    ASSERT_EQ(platform::PendingDialogScripts(), 1);

    platform::ResetProgramState();

    EXPECT_EQ(platform::PendingDialogScripts(), 0);
    EXPECT_EQ(platform::ShowMessageBox("text", "caption", platform::MsgButtons::YesNo, platform::MsgIcon::None, 2),
              platform::MsgAnswer::No);
    EXPECT_EQ(answered, 0);
}

}  // namespace
