#include "seatrials/project_from_test.h"

#include "core/state.h"

namespace seatrials {

// Not built yet: counts as cancelled, the project is left as it is.
void ProjectFromTest()
{
    core::OkFlag = false;
}

}  // namespace seatrials
