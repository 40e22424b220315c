// The "Measurement data" dialog: the measured part of a new sea-trial test,
// kept in MeasuredEntry (seatrials/state.h).
#pragma once

#include "platform/dialog.h"

namespace seatrials {

// Dialog templates (the same control ids in both languages).
constexpr int kMeasurementDialogEn = 269;
constexpr int kMeasurementDialogRu = 268;

// Longest measured rpm the dialog takes, in digits: the field shows the rpm
// in six characters with its point, so 99999 is the largest that comes back.
constexpr int kMaxRpmDigits = 5;
// Measured speeds are taken below this, km/h.
constexpr double kSpeedLimitKmh = 500.0;

// Runs the dialog; OkFlag true when accepted, false on Cancel (MeasuredEntry
// then keeps its values from before the dialog).
void EditTestData();

// OK (1) and Cancel (2) of the dialog.
void EditTestDataCallback(platform::Dialog& dialog, int controlId, int reason);

// Rebuilds TesterList from every live record of the open tests database and
// fills the source combo with it.
void FillTestDataLists(platform::Dialog& dialog);

}  // namespace seatrials
