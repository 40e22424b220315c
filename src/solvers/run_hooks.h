// Routines of the upper subsystems that the Drag and Working Points runs
// call: the drive-layout and calculation-options dialogs shown before a run
// and the results text page shown after the Working Points run.  The
// solvers sit below those subsystems, so they call them through these slots,
// which the upper subsystems fill at start-up.
//
// Defaults: the two dialogs keep the current drive layout and options as they
// stand and accept (OkFlag true), so the runs work end to end before the
// editors exist and in tests; the results page does nothing.
#pragma once

#include <functional>

namespace solvers {

struct RunHooks {
    // The drive-layout dialog: sets core::OkFlag true when accepted, false
    // when cancelled (restoring the layout).
    std::function<void()> DrivesDialog;
    // The calculation-options dialog: core::OkFlag as above.
    std::function<void()> CalcOptionsDialog;
    // Writes the results text page of a payload and prop (1-based) into the
    // main window.
    std::function<void(int payloadIndex, int propIndex)> WriteResultsText;
};

// The slots; an empty slot acts as its default.
extern RunHooks RunHookSlots;

// Calls through the slots (or the defaults).
void CallDrivesDialog();
void CallCalcOptionsDialog();
void CallWriteResultsText(int payloadIndex, int propIndex);

// Empties every slot (tests).
void ResetRunHooks();

}  // namespace solvers
