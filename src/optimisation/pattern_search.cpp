#include "optimisation/pattern_search.h"

#include "core/state.h"

namespace optimisation {

SearchTargetRoutines TargetOverride;

// Not built yet: no search moves, nothing is found.
void PatternSearchForCorrection()
{
    core::OkFlag = false;
}
void PatternSearchForMounting()
{
    core::OkFlag = false;
}
void PatternSearchForPropSize()
{
    core::OkFlag = false;
}
void EvaluateCorrection(std::int8_t) {}
void EvaluateMounting(std::int8_t) {}
void EvaluatePropSize(std::int8_t) {}
void BeginTargetCall(SearchKind) {}
bool HistoryAnswer(SearchKind, float&)
{
    return false;
}
void RecordCriterion(SearchKind, float) {}

}  // namespace optimisation
