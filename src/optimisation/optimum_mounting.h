// Calc > Optimum Mounting: the drive layout and the calculation options
// confirmed, the anti-ventilation plate checked, the quantities to optimise
// chosen in the "Optimization parameters" dialog (711 Russian, 712 English),
// then the mounting optimisation started on its worker thread.
#pragma once

namespace platform {
class Dialog;
}

namespace optimisation {

constexpr int kMountingOptionsDialogRu = 711;
constexpr int kMountingOptionsDialogEn = 712;

// The menu routine; the item's check state is not used.  Returns once the
// run is started (or at the first refused or cancelled step).
void OptimumMounting(bool checkState);

// Runs the dialog modally: OkFlag true after OK with at least one box ticked
// (MountingOptions holds the boxes), false after Cancel (MountingOptions as
// before).
void MountingOptionsDialog();
// Bound to OK (1) and Cancel (2).
void MountingOptionsCallback(platform::Dialog& dialog, int controlId, int reason);

}  // namespace optimisation
