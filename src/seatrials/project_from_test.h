// A new project made from the sea-trial test in records::TestBuffer: its
// hull, motor, prop, payload, centre of gravity, drives and conditions.
#pragma once

#include <string>

#include "records/records.h"

namespace seatrials {

// OkFlag true when the project was made, false when the user kept the
// current one or the test cannot make a project (then after a message, and
// with nothing changed).  Does not refresh the menus: the callers do.
void ProjectFromTest();

// Why the test cannot make a project, in the current language: a hull,
// motor or prop key not among the live records of its database, a number of
// drives outside 1..127 or a leg size outside 1..3.  Empty when it can.
std::string ProjectFromTestRefusal(const records::TestRecord& test);

}  // namespace seatrials
