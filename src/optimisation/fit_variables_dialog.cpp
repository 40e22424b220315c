#include "optimisation/fit_variables_dialog.h"

#include "core/state.h"

namespace optimisation {

// Not built yet: counts as cancelled.
void FitVariablesDialog()
{
    core::OkFlag = false;
}

}  // namespace optimisation
