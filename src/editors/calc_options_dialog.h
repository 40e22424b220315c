// The calculation options dialog shown before Calc > Drag, Calc > Working
// Points and Calc > Optimum Mounting.
#pragma once

namespace editors {

// Reports through core::OkFlag: true when the options are accepted, false
// when cancelled.
void CalcOptionsDialog();

}  // namespace editors
