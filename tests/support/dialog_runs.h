// Runs a dialog routine under a test script and checks the run: the script
// was played without an error and the routine left OkFlag as expected (it is
// set the other way first, to show that the dialog itself decides).
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/state.h"
#include "platform/dialog_script.h"

namespace testsupport {

template <typename DialogRoutine>
std::shared_ptr<platform::DialogScriptRun> RunScriptedDialog(int resourceId, const platform::DialogScript& script,
                                                             bool expectOk, DialogRoutine&& routine)
{
    auto run = platform::PushDialogScript(resourceId, script);
    core::OkFlag = !expectOk;
    routine();
    EXPECT_TRUE(run->ran);
    EXPECT_TRUE(run->errors.empty()) << (run->errors.empty() ? "" : run->errors.front());
    EXPECT_EQ(core::OkFlag, expectOk);
    return run;
}

}  // namespace testsupport
