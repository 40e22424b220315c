// The "Measurement data" dialog: the measured part of a new sea-trial test,
// kept in MeasuredEntry (seatrials/state.h).
#pragma once

namespace seatrials {

// Runs the dialog; OkFlag true when accepted, false on Cancel (MeasuredEntry
// then keeps its values from before the dialog).
void EditTestData();

}  // namespace seatrials
