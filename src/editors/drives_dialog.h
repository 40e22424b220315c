// The drive layout dialog shown before Calc > Drag, Calc > Working Points
// and Calc > Optimum Mounting.
#pragma once

namespace editors {

// Reports through core::OkFlag: true when the layout is accepted, false when
// cancelled.
void DrivesDialog();

}  // namespace editors
