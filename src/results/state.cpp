#include "results/state.h"

#include "platform/state.h"
#include "results/results_text.h"
#include "seatrials/state.h"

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
    seatrials::RegisterResets();
    platform::AddProgramReset(ResetResultsTextState);
    platform::AddProgramReset(ResetResultsState);
}

}  // namespace results
