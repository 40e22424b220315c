#include "seatrials/select_test_dialog.h"

#include "core/state.h"

namespace seatrials {

// Not built yet: counts as cancelled.
void SelectTestDialog()
{
    core::OkFlag = false;
}

}  // namespace seatrials
