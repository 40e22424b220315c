// The Motor Data dialog (165 English, 105 Russian): the project's motor,
// CurrentMotor, edited in place with a backup of the whole record that Cancel
// restores.  Power, the wide-open-throttle rpm range and the transmission
// are taken by Apply (the rated rpm is the middle of the range); gear ratio,
// weight, fuel, consumption, strokes, description and exhaust by OK.  It
// opens the performance curve editor and the drive-leg dimensions dialog.
#pragma once

#include <array>

#include "core/bitext.h"

namespace platform {
class Dialog;
}

namespace editors {

constexpr int kMotorDataDialogEn = 165;
constexpr int kMotorDataDialogRu = 105;

// The power is entered at the prop shaft (true) or at the crank shaft
// (false): the radio pair's state the next time the dialog opens.  Kept for
// the whole run, stored in no file.
extern bool PowerAtPropShaft;

// The items of the transmission list, item n = transmission type n.
inline constexpr std::array<core::BiText, 3> TransmissionTypeNames{{
    {"Без редуктора", "Direct drive"},
    {"Реверс-редуктор", "Inboard gearcase"},
    {"Р-редуктор подвесного мотора или угловой колонки", "Outboard or stern drive gearcase"},
}};

// Fuel density, kg per litre: fuel 1 petrol 0.725, any other diesel 0.84.
double FuelDensity(int fuel);

// Fuel burnt at full power, kG per hp per hour, by strokes (2 or 4) and fuel
// (1 petrol, else diesel); 0 for any other number of strokes.
double SpecificFuelConsumption(int strokes, int fuel);

// Reads the whole text of the field with the number field reader (which
// refuses more than 9 characters) and stores the result in value whatever
// happened; 0 when the text was read and the value is above 0, non-zero
// otherwise (a text the reader refused has brought its own "Input Error"
// box).
int ReadMotorField(const platform::Dialog& dialog, int controlId, float& value);

// Runs the dialog.  OkFlag true when accepted: CurrentMotor holds the edited
// motor, EditedMotorName the typed name, and UpgradeNeeded and the motor's
// edited mark tell whether the compared fields changed.  OkFlag false after
// Cancel or Abort: CurrentMotor, ProjectLeg and LegSize are as before.
void MotorDataDialog();

// The one callback of every bound control.
void MotorDataCallback(platform::Dialog& dialog, int controlId, int reason);

// The program reset: power at the crank shaft, no open dialog's state.
void ResetMotorDataDialogState();

}  // namespace editors
