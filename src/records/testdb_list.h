// The one-line description of a sea-trial test in the test lists: index,
// hull, motor, prop, payload, measured speed and rpm, tester and date.
#pragma once

#include <string>

#include "records/records.h"

namespace records {

// The list line of a test (UTF-8, without trailing blanks), in the current
// language and speed unit.  The line is cut at 256 characters.
std::string FormatTestListFields(const TestRecord& test);

}  // namespace records
