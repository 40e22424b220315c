/*
 * Defines the storage through which the prop commands and pickers share search results, chosen
 * props and series groups, and puts it back to start values through one function that is
 * registered beside the pickers' own resets.
 */
#include "dbcommands/state.h"

#include "dbcommands/add_props_dialog.h"
#include "dbcommands/remove_prop.h"
#include "dbcommands/select_project_prop_dialog.h"
#include "dbcommands/select_prop_dialog.h"
#include "editors/state.h"
#include "platform/state.h"

namespace dbcommands {

std::vector<std::int32_t> FoundPropKeys;
std::vector<std::int32_t> FoundPropTestCounts;
int FoundPropCount = 0;
std::vector<std::int32_t> ChosenProps;
int ChosenPropCount = 0;
int GroupCount = 0;
int LargestGroupSize = 0;
std::vector<std::vector<std::int32_t>> PropGroups;
std::array<std::int32_t, kPitchRatioClasses> PitchRatioHistogram{};
bool PropEditRequested = false;

void ResetDbCommandsState()
{
    // The counts are kept apart from the vectors, so both are reset together: a count left at 3
    // over an emptied list would let a loop read past its end.
    FoundPropKeys.clear();
    FoundPropTestCounts.clear();
    FoundPropCount = 0;
    ChosenProps.clear();
    ChosenPropCount = 0;
    GroupCount = 0;
    LargestGroupSize = 0;
    PropGroups.clear();
    // A fixed-size array cannot be emptied, so its 20 classes stay in place and are zeroed.
    PitchRatioHistogram.fill(0);
    PropEditRequested = false;
}

void RegisterResets()
{
    editors::RegisterResets();
    platform::AddProgramReset(ResetDbCommandsState);
    platform::AddProgramReset(ResetSelectPropDialogState);
    platform::AddProgramReset(ResetSelectProjectPropDialogState);
    platform::AddProgramReset(ResetAddPropsDialogState);
    platform::AddProgramReset(ResetRemovePropState);
}

}  // namespace dbcommands
