#include "seatrials/measurement_dialog.h"

#include "core/state.h"

namespace seatrials {

// Not built yet: counts as cancelled.
void EditTestData()
{
    core::OkFlag = false;
}

}  // namespace seatrials
