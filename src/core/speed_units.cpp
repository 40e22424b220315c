/*
 * Holds the conversion factors from km/h and picks the current one; 100 km/h, for example, becomes
 * about 62.15 MPH.
 */
#include "core/speed_units.h"

#include "core/state.h"

namespace core {

const SpeedUnit SpeedUnitTable[4] = {
    {{"", ""}, 1.0f},
    {{"км/ч", "KmPH"}, 1.0f},
    {{"миль/ч", "MPH"}, 0.621504f},
    {{"узл", "Knots"}, 0.539957f},
};

const SpeedUnit& CurrentSpeedUnit()
{
    return SpeedUnits >= 1 && SpeedUnits <= 3 ? SpeedUnitTable[SpeedUnits] : SpeedUnitTable[1];
}

}  // namespace core
