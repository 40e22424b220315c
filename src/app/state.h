// Program-wide state of the app lives beside the routines that use it (the
// menu-state caches in app/menus.h, the project's own file in
// project_commands.cpp, the slots of app/slots.h, EndProgramRoutine in
// app/startup.h); this header holds the library's reset.
#pragma once

namespace app {

// Registers the program resets of the whole stack (platform/state.h): every
// library below, then the app's own: the menu-state caches, the project's own
// file, the slots of app/slots.h and EndProgramRoutine.
void RegisterResets();

}  // namespace app
