#include "dbcommands/state.h"

#include "charts/state.h"
#include "dbcommands/select_prop_dialog.h"
#include "platform/state.h"

namespace dbcommands {

void RegisterResets()
{
    // The plotters and editors between the charts and here keep no state yet.
    charts::RegisterResets();
    platform::AddProgramReset(ResetSelectPropDialogState);
}

}  // namespace dbcommands
