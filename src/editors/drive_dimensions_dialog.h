// The Dimensions dialog (212 English, 210 Russian): the motor's drive-leg
// dimensions (hinge-to-prop Z for the leg sizes S, L and XL, hinge-to-prop X,
// the anti-ventilation plate's area, length L, height H and offset O), shown
// in whole millimetres and square centimetres, over the 3-D motor view, which
// follows every Apply and every change of leg size.  The values can be copied
// from any motor of the database or filled with defaults.  Every change
// reaches CurrentMotor at once; Cancel restores the dimensions as they were.
#pragma once

namespace platform {
class Dialog;
}

namespace editors {

constexpr int kDriveDimensionsDialogEn = 212;
constexpr int kDriveDimensionsDialogRu = 210;

// Runs the dialog.  OkFlag true after OK: the motor keeps what Apply, Load
// Default and the copy list took; false after Cancel: the motor's drive-leg
// dimensions, ProjectLeg and LegSize are as before.  After OK, LegSize is
// the last size checked and ProjectLeg the motor's values of the last
// redraw.  The first prop, the shaft-keel angle and the prop count are put
// back either way.
void DriveDimensionsDialog();

// The one callback of every bound control.
void DriveDimensionsCallback(platform::Dialog& dialog, int controlId, int reason);

// Writes the motor's eight drive-leg values into their fields.
void ShowDriveDimensions(platform::Dialog& dialog);

}  // namespace editors
