#include "editors/state.h"

#include "charts/state.h"
#include "editors/drives_dialog.h"
#include "platform/state.h"

namespace editors {

namespace {

// Puts the editors' own values back to their start values.
void ResetEditorsState()
{
    ResetDrivesDialogState();
}

}  // namespace

void RegisterResets()
{
    // The plotters between the charts and here keep no state yet.
    charts::RegisterResets();
    platform::AddProgramReset(ResetEditorsState);
}

}  // namespace editors
