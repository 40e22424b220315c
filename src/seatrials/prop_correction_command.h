// Tests > Prop Correction: prepares the fit of the selected project prop's
// correction coefficients to the sea trials of props like it, and starts it.
#pragma once

namespace seatrials {

// Menu routine; the argument (the item's check state) is not used.  Refuses a
// surface-piercing prop; otherwise puts the correction mode on, sets the test
// selection to every test of a prop of the same structure, runs the feature
// dialog, takes the sample and starts the run through
// Slots.StartPropCorrection.  Every cancel gives the correction mode back.
void PropCorrectionCommand(bool checked);

}  // namespace seatrials
