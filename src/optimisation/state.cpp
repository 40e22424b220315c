/*
 * Holds the one instance of the state that the correction, mounting and prop-size runs share with
 * the rest of the program, and puts it back to its start values on a program reset. The reset
 * works only through the functions registered here, so a new variable needs both its definition
 * and a line in the reset.
 */
#include "optimisation/state.h"

#include "optimisation/correction_end_note.h"
#include "optimisation/correction_run.h"
#include "optimisation/pattern_search.h"
#include "optimisation/progress_charts.h"
#include "optimisation/run_context.h"
#include "optimisation/run_guard.h"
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
ProgressChartSet CorrectionProgressChart;
ProgressChartSet MountingProgressChart;
ProgressChartSet PropSizeProgressChart;
FitVariablesSet FitVariables;
MountingOptionsSet MountingOptions;
bool MountingWorkingPointFound = false;
records::PropRecord DesignProp;
PropSizeResultSet PropSizeResults;
ComparePropsSet ComparePropsState;

// Takes no lock, so no run's worker may still be using these values when it is called.
void ResetOptimisationState()
{
    // A fresh object brings back the member defaults, not zeros: BestCriterion returns to 1e20,
    // StepDivisor and Moves to 4.
    SearchSettings = SearchSettingsSet{};
    // Empties ParameterHistory and sets FilledRows to 0 together, so the look-up finds no row left
    // from an earlier run.
    SearchState = SearchStateSet{};
    MountingSearchSettings = SearchSettingsSet{};
    MountingSearchState = SearchStateSet{};
    CorrectionTable.clear();
    MountingTable.clear();
    PropSizeTable.clear();
    Progress = ProgressDataSet{};
    MountingProgress = ProgressDataSet{};
    CorrectionProgressChart = ProgressChartSet{};
    MountingProgressChart = ProgressChartSet{};
    PropSizeProgressChart = ProgressChartSet{};
    TargetOverride = SearchTargetRoutines{};
    ProgressClock = nullptr;
    // Milliseconds, so 3 s; written out here because a plain int has no member default to return
    // to.
    MountingProgressPauseMs = 3000;
    FitVariables = FitVariablesSet{};
    MountingOptions = MountingOptionsSet{};
    MountingWorkingPointFound = false;
    DesignProp = records::PropRecord{};
    PropSizeResults = PropSizeResultSet{};
    // Both prop numbers return to 1, not 0, since they count from 1.
    ComparePropsState = ComparePropsSet{};
}

void RegisterResets()
{
    results::RegisterResets();
    platform::AddProgramReset(ResetOptimisationState);
    // ResetOptimisationState calls none of the following resets, so each must be registered by
    // itself.
    platform::AddProgramReset(ResetCorrectionRun);
    platform::AddProgramReset(ResetCorrectionEndNote);
    platform::AddProgramReset(ReleaseRunContexts);
    platform::AddProgramReset(ResetRunGuard);
}

}  // namespace optimisation
