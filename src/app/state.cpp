#include "app/state.h"

#include "app/menus.h"
#include "app/project_commands.h"
#include "app/slots.h"
#include "app/startup.h"
#include "dbcommands/state.h"
#include "platform/frame.h"
#include "platform/state.h"

namespace app {

namespace {

void ResetAppLibrary()
{
    ResetMenuState();
    ResetProjectCommandsState();
    Slots = AppSlots{};
    EndProgramRoutine = platform::EndProgram;
}

}  // namespace

void RegisterResets()
{
    // The sea-trials, results and optimisation libraries between the database
    // commands and here keep no state yet.
    dbcommands::RegisterResets();
    platform::AddProgramReset(ResetAppLibrary);
}

}  // namespace app
