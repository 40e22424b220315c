// The test picker over TestSample: "Select Test..." (one test, Load makes a
// project from it) and "Select Tests" (several lines), chosen by
// records::SingleTestMode.
#pragma once

namespace seatrials {

// Runs the picker modally.  Cancel leaves OkFlag false; the multiple form's
// OK leaves the chosen lines in ChosenTests / ChosenTestCount.
void SelectTestDialog();

}  // namespace seatrials
