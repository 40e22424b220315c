/*
 * Returns the app's program-wide state to its starting values in one routine, registered with the
 * platform after the lower libraries register theirs.
 */
#include "app/state.h"

#include "app/menus.h"
#include "app/project_commands.h"
#include "app/settings.h"
#include "app/slots.h"
#include "app/startup.h"
#include "optimisation/state.h"
#include "platform/frame.h"
#include "platform/state.h"

namespace app {

namespace {

void ResetAppLibrary()
{
    ResetMenuState();
    ResetProjectCommandsState();
    ResetSettingsState();
    // Drops the routines ConnectSlots filled in; the defaults hold until it runs again.
    Slots = AppSlots{};
    EndProgramRoutine = platform::EndProgram;
}

}  // namespace

void RegisterResets()
{
    optimisation::RegisterResets();
    platform::AddProgramReset(ResetAppLibrary);
}

}  // namespace app
