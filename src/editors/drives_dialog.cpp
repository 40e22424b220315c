#include "editors/drives_dialog.h"

#include "core/state.h"

namespace editors {

// Until the dialog itself is in place the layout is accepted as it stands.
void DrivesDialog()
{
    core::OkFlag = true;
}

}  // namespace editors
