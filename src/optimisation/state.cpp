#include "optimisation/state.h"

#include "platform/state.h"
#include "results/state.h"

namespace optimisation {

SearchSettingsSet SearchSettings;
SearchStateSet SearchState;
SearchSettingsSet MountingSearchSettings;
SearchStateSet MountingSearchState;
std::vector<OptParam> CorrectionTable;
std::vector<OptParam> MountingTable;
std::vector<OptParam> PropSizeTable;
ProgressDataSet Progress;
ProgressDataSet MountingProgress;
FitVariablesSet FitVariables;
MountingOptionsSet MountingOptions;
ComparePropsSet ComparePropsState;

void ResetOptimisationState()
{
    SearchSettings = SearchSettingsSet{};
    SearchState = SearchStateSet{};
    MountingSearchSettings = SearchSettingsSet{};
    MountingSearchState = SearchStateSet{};
    CorrectionTable.clear();
    MountingTable.clear();
    PropSizeTable.clear();
    Progress = ProgressDataSet{};
    MountingProgress = ProgressDataSet{};
    FitVariables = FitVariablesSet{};
    MountingOptions = MountingOptionsSet{};
    ComparePropsState = ComparePropsSet{};
}

void RegisterResets()
{
    results::RegisterResets();
    platform::AddProgramReset(ResetOptimisationState);
}

}  // namespace optimisation
