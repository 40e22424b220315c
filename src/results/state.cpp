#include "results/state.h"

#include "dbcommands/state.h"
#include "platform/state.h"
#include "results/results_text.h"

namespace results {

void RegisterResets()
{
    // The sea-trials library between the database commands and here keeps no
    // state yet.
    dbcommands::RegisterResets();
    platform::AddProgramReset(ResetResultsTextState);
}

}  // namespace results
