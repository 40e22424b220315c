// Default drive-leg dimensions taken from the motor database: the motor of
// one engine maker whose power is nearest to a given one.  The drive-leg
// dialog and the project made from a sea-trial test fill their defaults from
// it.
#pragma once

#include "records/records.h"

namespace records {

// Names of the maker's motors begin with these characters (compared exactly,
// case-sensitive).
inline constexpr const char* kLegMakerPrefix = "Yamaha";

// Sets the four prop positions of block (LegPropZ for S, L, XL and
// HingePropX) to 0, then copies all eight drive-leg values of the live motor
// of the maker whose MaxPower is nearest to powerHp (the first in MotorList
// order among equally near ones).  With no such motor the other four values
// stay and no record is read.  MotorBuffer is left holding the winner's
// record; a record that cannot be read is passed over.
void NearestMakerMotor(float powerHp, LegDimensions& block);

}  // namespace records
