/*
 * Holds values shared by the Results commands and registers the resets that restore them.
 */
#include "results/state.h"

#include "platform/state.h"
#include "results/results_text.h"
#include "seatrials/state.h"

namespace results {

std::vector<std::int8_t> StrokeCode;
std::vector<std::int8_t> FuelCode;
// The Acceleration button adds 1 before drawing, so from 0 the first click shows speed (1).
std::int32_t AccelerationView = 0;

void ResetResultsState()
{
    StrokeCode.clear();
    FuelCode.clear();
    AccelerationView = 0;
}

void RegisterResets()
{
    seatrials::RegisterResets();
    platform::AddProgramReset(ResetResultsTextState);
    platform::AddProgramReset(ResetResultsState);
}

}  // namespace results
