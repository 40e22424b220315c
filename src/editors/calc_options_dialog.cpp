#include "editors/calc_options_dialog.h"

#include "core/state.h"

namespace editors {

// Until the dialog itself is in place the options are accepted as they stand.
void CalcOptionsDialog()
{
    core::OkFlag = true;
}

}  // namespace editors
