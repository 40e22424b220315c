#include "editors/state.h"

#include "editors/coaxial_composition_dialog.h"
#include "editors/drives_dialog.h"
#include "editors/motor_data_dialog.h"
#include "editors/prop_data_dialog.h"
#include "editors/slots.h"
#include "platform/state.h"
#include "plotters/state.h"

namespace editors {

namespace {

// Puts the editors' own values back to their start values.
void ResetEditorsState()
{
    ResetDrivesDialogState();
    ResetPropDataDialogState();
    ResetCoaxialCompositionState();
    ResetMotorDataDialogState();
    Slots = EditorSlots{};
}

}  // namespace

void RegisterResets()
{
    plotters::RegisterResets();
    platform::AddProgramReset(ResetEditorsState);
}

}  // namespace editors
