// The shortest text of a formatted number, for every number a chart, dialog
// or page shows.  It lives in core because the records' list lines use it
// too; the chart code reaches it here.
#pragma once

#include "core/trim_number.h"

namespace charts {

using core::TrimNumber;
using core::TrimmedNumber;

}  // namespace charts
