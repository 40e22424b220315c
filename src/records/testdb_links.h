// Keeping the tests' copies of hull, motor and prop data in step after a
// record was saved (UpLinks), and a maintenance routine that recomputes the
// centre of gravity of every test (RecomputeTestCg; no command calls it).
#pragma once

#include <string_view>

namespace records {

// Pause after the summary line of UpLinks, so that the user can read it, ms
// (tests shorten it).
inline constexpr int kUpLinksPauseMs = 3000;
extern int UpLinksPauseMs;

// argument ".hub": tests with HullKey = CurrentHull.Key get Hull := its name;
// ".mob": tests with MotKey = CurrentMotor.Key get Mot := its name;
// ".prb": tests with PropKey = the key of the selected project prop get its
// name, key, diameter, pitch, blades, material, exhaust, surface-piercing and
// coaxial flags.  Any other argument relinks nothing.  Updates TestSample and
// every matching record of test.dat (deleted ones included) and reports the
// number of rewritten records.  A tests file that cannot be opened, read or
// written is reported and ends the relinking with OkFlag false.
void UpLinks(std::string_view argument);

// Recomputes Xg of every record of Test/test.dat from its hull, motor and
// payload and writes the records back.
void RecomputeTestCg();

}  // namespace records
