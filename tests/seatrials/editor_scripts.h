// The tests editor under a test script, as the sweeps of refused
// allocations play it.
#pragma once

#include <memory>

#include "platform/dialog.h"
#include "platform/dialog_script.h"
#include "seatrials/select_test_dialog.h"

namespace seatrialstest {

// The editor's next dialog (its English template) shows its list, whose
// first line is made, and is closed with Cancel; the scripts queued before
// are dropped.
inline std::shared_ptr<platform::DialogScriptRun> ListALineAndCancel()
{
    constexpr int kTestList = 1060;
    platform::ClearDialogScripts();
    platform::DialogScript cancel;
    cancel
        .Step([](platform::Dialog& d) {
            if (d.Int(kTestList, platform::DlgNumItems) > 0) (void)d.Text(kTestList, 1);
        })
        .Click(2);
    return platform::PushDialogScript(seatrials::kSelectTestDialogEn, cancel);
}

}  // namespace seatrialstest
