// The three speed units of the display (SpeedUnits 1..3): a speed in km/h
// times the unit's factor is shown in that unit.
#pragma once

#include "core/bitext.h"

namespace core {

// The factors are single-precision values, and a speed shown in a list or
// status line is their single-precision product with the stored km/h: a
// speed entered as 15.55 MPH is stored as 25.01995 km/h and must come back
// as 15.6, where a double product gives 15.5499995 and shows 15.5.
struct SpeedUnit {
    BiText name;    // "км/ч" / "KmPH", "миль/ч" / "MPH", "узл" / "Knots"
    float factor;   // from km/h
};

// [1..3]; [0] unused.
extern const SpeedUnit SpeedUnitTable[4];

// The unit of SpeedUnits (km/h for a value outside 1..3).
const SpeedUnit& CurrentSpeedUnit();

}  // namespace core
