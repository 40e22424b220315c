#include "editors/additional_parameters_dialog.h"

#include "core/state.h"

namespace editors {

// Stand-in until the dialog itself joins: accepts the values as they stand.
void AdditionalParametersDialog()
{
    core::OkFlag = true;
}

}  // namespace editors
