// The Performance Curve dialog (164 English, 152 Russian): the motor's
// full-throttle curve, crank-shaft power (hp) against rpm, edited as a list
// of points (PerformanceCurvePoints, MotorCurvePoints of them, 2..127) that
// the user selects one at a time, adds, removes, edits or replaces by the
// default curve; the performance chart behind the dialog follows every
// change.  OK resamples the points into the motor's 16 evenly spaced powers;
// the edited points themselves outlive the dialog (the performance chart
// draws them as left).
#pragma once

namespace platform {
class Dialog;
}

namespace editors {

constexpr int kPerformanceCurveDialogEn = 164;
constexpr int kPerformanceCurveDialogRu = 152;

// Runs the dialog.  OkFlag true after OK: the motor's first rpm, rpm step
// and 16 powers hold the resampled points; false after Cancel: CurrentMotor
// is unchanged.
void PerformanceCurveDialog();

// The one callback of every bound control.
void PerformanceCurveCallback(platform::Dialog& dialog, int controlId, int reason);

// Writes the power (hp) and rpm of point (1-based) into the HP and RPM
// fields, one decimal each.
void ShowCurvePoint(platform::Dialog& dialog, int point);

}  // namespace editors
