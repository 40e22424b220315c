// A new project made from the sea-trial test in records::TestBuffer: its
// hull, motor, prop, payload, centre of gravity, drives and conditions.
#pragma once

namespace seatrials {

// OkFlag true when the project was made, false when the user kept the
// current one.  Does not refresh the menus: the callers do.
void ProjectFromTest();

}  // namespace seatrials
