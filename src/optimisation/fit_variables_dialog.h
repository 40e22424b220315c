// The "Fit Variables" dialog of the prop correction: which of C0..C4 and P
// are fitted, their ranges, start values and steps, and whether the fit uses
// the measured speed, rpm or both (FitVariables, optimisation/state.h).
#pragma once

#include <array>

#include "optimisation/state.h"

namespace platform {
class Dialog;
}

namespace optimisation {

// Templates of the dialog (twins with the same control ids).
constexpr int kFitVariablesDialogRu = 310;
constexpr int kFitVariablesDialogEn = 311;

// Names of the six variables, 12 characters, blank-padded; the correction
// takes the first 10 as the parameter names of its search.
extern const std::array<const char*, 6> FitNames;

// Minimum, initial value, maximum and increment of C0, C1, C2, C3, C4, P.
extern const std::array<FitVariableRecord, 6> FitDefaults;

// The variable (1..6 for C0..P) whose values the edit fields show and to
// which Apply writes; C0 at the first control event of each opening.
extern int CurrentFitVariable;

// Runs the dialog modally; OkFlag true when accepted, false when cancelled.
// Reads the selected project prop's coefficients as the initial values.
void FitVariablesDialog();

// The callback of every control of the dialog; the reason is not used.
void FitVariablesCallback(platform::Dialog& dialog, int controlId, int reason);

// Reads Min., Initial, Max. and Incr. into record; false at the first field
// the number reader refuses (it has shown its own message).
bool ReadFitField(platform::Dialog& dialog, FitVariableRecord& record);

// Shows record in the four fields, three decimals, left-aligned.
void ShowFitVariables(platform::Dialog& dialog, const FitVariableRecord& record);

// Reads and checks the four fields; on success stores them into the record
// of CurrentFitVariable and returns false.  On failure it shows one message
// (or the number reader has shown its own), stores nothing and returns true.
bool CheckFitRanges(platform::Dialog& dialog);

}  // namespace optimisation
