// The upward calls of the sea-trial tests commands: routines of the
// libraries above that they start.  The app fills them in app::ConnectSlots
// at start-up; the sea-trials reset empties them.
#pragma once

#include <functional>

namespace seatrials {

struct SeatrialsSlots {
    // The last steps of Tests > Prop Correction, once the sample is chosen:
    // the fit variables, the additional parameters and the start of the
    // correction run on a worker thread.  Returns true when the run was
    // started, false when the user cancelled a dialog (the command then
    // gives the correction mode back).  Empty: a message that no
    // correction routine is connected (only tests leave it empty).
    std::function<bool()> StartPropCorrection;
};
extern SeatrialsSlots Slots;

}  // namespace seatrials
