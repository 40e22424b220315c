#include "results/state.h"

#include "dbcommands/state.h"
#include "platform/state.h"
#include "results/results_text.h"

namespace results {

std::vector<std::int8_t> StrokeCode;
std::vector<std::int8_t> FuelCode;

void ResetResultsState()
{
    StrokeCode.clear();
    FuelCode.clear();
}

void RegisterResets()
{
    // The sea-trials library between the database commands and here keeps no
    // state yet.
    dbcommands::RegisterResets();
    platform::AddProgramReset(ResetResultsTextState);
    platform::AddProgramReset(ResetResultsState);
}

}  // namespace results
