// The Additional Parameters dialog: the speed range, the number of speed
// points and the panel-mesh cell size of a calculation.
#pragma once

namespace editors {

// Runs the dialog; OkFlag true when accepted.
void AdditionalParametersDialog();

}  // namespace editors
