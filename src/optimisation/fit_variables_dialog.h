// The "Fit Variables" dialog of the prop correction: which of C0..C4 and P
// are fitted, their ranges, start values and steps, and whether the fit uses
// the measured speed, rpm or both (FitVariables, optimisation/state.h).
#pragma once

namespace optimisation {

// Runs the dialog modally; OkFlag true when accepted, false when cancelled.
void FitVariablesDialog();

}  // namespace optimisation
