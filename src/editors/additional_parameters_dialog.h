// The Additional Parameters dialog (206 in English, 205 in Russian): how
// finely a calculation is resolved.  The speed grid runs from the minimum
// planing speed of the lightest load divided by SpeedMinDivisor to that speed
// times SpeedMaxFactor in SpeedCount points; the panel mesh of the boat has
// the cell size 1 / MeshDivisions.  Speeds are shown in the unit of the
// settings (core::CurrentSpeedUnit()).
//
// The options dialog opens it after OK unless a propeller correction is being
// prepared; the correction opens it alone, with CorrectionMode set, and then
// only the speed range can change.
#pragma once

#include "platform/dialog.h"

namespace editors {

constexpr int kAdditionalParametersDialogEn = 206;
constexpr int kAdditionalParametersDialogRu = 205;

// Runs the dialog; reports through core::OkFlag.  At opening it sets
// SolverState.BoatMass to the lightest load's mass (DriveCount motors, the
// empty hull and PayloadMin), the working water properties and SolverState.Vmin
// (these stay after Cancel too).  OK stores the four values shown and
// rebuilds the panel mesh when MeshDivisions changed; Cancel puts the four
// back as they were.
void AdditionalParametersDialog();
void AdditionalParametersCallback(platform::Dialog& dialog, int controlId, int reason);

}  // namespace editors
