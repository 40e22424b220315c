#include "dbcommands/state.h"

#include "editors/state.h"
#include "dbcommands/select_prop_dialog.h"
#include "platform/state.h"

namespace dbcommands {

void RegisterResets()
{
    editors::RegisterResets();
    platform::AddProgramReset(ResetSelectPropDialogState);
}

}  // namespace dbcommands
