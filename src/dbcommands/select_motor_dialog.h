// The "Motor..." picker over the motor database (dialog 160 in English, 153
// in Russian): the names of the live motors in a sorted list and, for the
// highlighted motor, its key, last update, description, gear ratio, crank-
// shaft power and the rpm of that power, with the motor drawn on its drive
// leg in the 3-D motor view of the main window while the user browses.
//
// The preview works on the project's drive layout and first propeller; the
// picker keeps the layout (drive count, the three per-drive arrays, leg
// values and size, shaft angle) when it opens and puts it back when it ends,
// whatever the answer, with CurrentMotor.  A temporary propeller made for the
// preview of a project without props is dropped.  Motor > Select then gives
// the chosen motor its default leg layout (ApplyMotorLegDefaults).
#pragma once

#include "platform/dialog.h"
#include "records/records.h"

namespace dbcommands {

constexpr int kSelectMotorDialogEn = 160;
constexpr int kSelectMotorDialogRu = 153;

// Runs the picker.  OkFlag true with the chosen motor in MotorBuffer, false
// on Cancel (or when the dialog cannot be shown).
void SelectMotorDialog();
void SelectMotorCallback(platform::Dialog& dialog, int controlId, int reason);

// The drive-leg defaults of a motor: leg size S, at least one drive, the
// per-drive arrays made anew with every hinge at the origin, the motor's leg
// values as ProjectLeg, and the drive geometry built with each disc whole.
void ApplyMotorLegDefaults(const records::MotorRecord& motor);

}  // namespace dbcommands
