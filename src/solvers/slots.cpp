#include "solvers/slots.h"

#include "core/state.h"

namespace solvers {

SolverSlots Slots;

void CallDrivesDialog()
{
    if (Slots.DrivesDialog)
        Slots.DrivesDialog();
    else
        core::OkFlag = true;  // keep the layout as it stands
}

void CallCalcOptionsDialog()
{
    if (Slots.CalcOptionsDialog)
        Slots.CalcOptionsDialog();
    else
        core::OkFlag = true;  // keep the options as they stand
}

void CallWriteResultsText(int payloadIndex, int propIndex)
{
    if (Slots.WriteResultsText)
        Slots.WriteResultsText(payloadIndex, propIndex);
}

}  // namespace solvers
