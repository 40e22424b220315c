#include "app/state.h"

#include "app/menus.h"
#include "app/project_commands.h"
#include "app/slots.h"
#include "app/startup.h"
#include "platform/frame.h"
#include "platform/state.h"
#include "results/state.h"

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
    // The optimisation library between the results commands and here keeps
    // no state yet.
    results::RegisterResets();
    platform::AddProgramReset(ResetAppLibrary);
}

}  // namespace app
