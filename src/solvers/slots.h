// The upward calls of the solvers: routines of the upper subsystems that the
// Drag and Working Points runs call, the drive-layout and
// calculation-options dialogs shown before a run and the results text page
// shown after the Working Points run.  The app fills them in
// app::ConnectSlots at start-up; the solvers reset empties them.
//
// Defaults of an empty slot: the two dialogs keep the current drive layout
// and options as they stand and accept (OkFlag true), so the runs work end to
// end before the editors exist and in tests; the results page does nothing.
#pragma once

#include <functional>

namespace solvers {

struct SolverSlots {
    // The drive-layout dialog: sets core::OkFlag true when accepted, false
    // when cancelled (restoring the layout).
    std::function<void()> DrivesDialog;
    // The calculation-options dialog: core::OkFlag as above.
    std::function<void()> CalcOptionsDialog;
    // Writes the results text page of a payload and prop (1-based) into the
    // main window.
    std::function<void(int payloadIndex, int propIndex)> WriteResultsText;
};
extern SolverSlots Slots;

// Calls through the slots (or the defaults).
void CallDrivesDialog();
void CallCalcOptionsDialog();
void CallWriteResultsText(int payloadIndex, int propIndex);

}  // namespace solvers
