// Motor > Data: the editor of the project's motor.
#pragma once

namespace dbcommands {

// Opens the motor data editor on the project's motor; when it is accepted
// the motor counts as loaded and unsaved and the drag results as stale (the
// menu passes the item's check state, which is not used).
void MotorData(bool checked = false);

}  // namespace dbcommands
