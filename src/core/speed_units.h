// The three speed units of the display (SpeedUnits 1..3): a speed in km/h
// times the unit's factor is shown in that unit.
#pragma once

#include "core/bitext.h"

namespace core {

struct SpeedUnit {
    BiText name;     // "км/ч" / "KmPH", "миль/ч" / "MPH", "узл" / "Knots"
    double factor;   // from km/h
};

// [1..3]; [0] unused.
extern const SpeedUnit SpeedUnitTable[4];

// The unit of SpeedUnits (km/h for a value outside 1..3).
const SpeedUnit& CurrentSpeedUnit();

}  // namespace core
