// Menu routines of subsystems that this build does not have yet.  Each menu
// item of such a subsystem is bound to its own placeholder, named after the
// routine it stands for; the menu-state rules grey them as they would grey
// the real routine.  A placeholder says that the command is not available.
#pragma once

namespace app::placeholders {

#define BOAT_PLACEHOLDER(name) void name(bool checked);
#include "app/placeholder_list.inc"
#undef BOAT_PLACEHOLDER

}  // namespace app::placeholders
