#include "solvers/run_hooks.h"

#include "core/state.h"

namespace solvers {

RunHooks RunHookSlots;

void CallDrivesDialog()
{
    if (RunHookSlots.DrivesDialog)
        RunHookSlots.DrivesDialog();
    else
        core::OkFlag = true;  // keep the layout as it stands
}

void CallCalcOptionsDialog()
{
    if (RunHookSlots.CalcOptionsDialog)
        RunHookSlots.CalcOptionsDialog();
    else
        core::OkFlag = true;  // keep the options as they stand
}

void CallWriteResultsText(int payloadIndex, int propIndex)
{
    if (RunHookSlots.WriteResultsText)
        RunHookSlots.WriteResultsText(payloadIndex, propIndex);
}

void ResetRunHooks()
{
    RunHookSlots = RunHooks{};
}

}  // namespace solvers
