// The direct pattern search the optimisation runs share: exploration moves
// along each parameter axis, pattern moves along the last direction of
// improvement, and step division.  It knows nothing of props or boats: it
// moves the values of its run's parameter table and asks the run's target
// for the criterion (lower is better).  One search routine; the three
// instances differ only as their run needs (see pattern_search.cpp).
#pragma once

#include <cstdint>
#include <functional>

namespace optimisation {

enum class SearchKind { Correction, Mounting, PropSize };

// Move codes of an evaluation.
constexpr std::int8_t kMoveStart = 1;     // start evaluation at the initial values
constexpr std::int8_t kMovePlus = 2;      // parameter k at its value plus its step
constexpr std::int8_t kMoveMinus = 3;     // parameter k at its value minus its step
constexpr std::int8_t kMoveKept = 4;      // re-evaluation at the value kept for k
constexpr std::int8_t kMoveBase = 5;      // return to the base point
constexpr std::int8_t kMovePattern = 6;   // pattern move

// The searches.  Each works on its run's table, settings and state, which
// the run has prepared; after a final evaluation the table's values hold the
// best values found.  The result tells whether a pattern move was made (the
// run's highest move code reached kMovePattern); the program-wide OkFlag is
// neither read nor written.
bool PatternSearchForCorrection();
bool PatternSearchForMounting();
bool PatternSearchForPropSize();

// The evaluation wrappers: keep the move code (and the highest one), call
// the run's target, keep its result as the search's last criterion.
void EvaluateCorrection(std::int8_t moveCode);
void EvaluateMounting(std::int8_t moveCode);
void EvaluatePropSize(std::int8_t moveCode);

// The evaluation history every target keeps.  At the start of a call:
// count it, clamp every value into its bounds, shift the history one row.
// A target that rejects its trial before HistoryAnswer returns at once.
void BeginTargetCall(SearchKind kind);
// Stores the current values as row 1 and looks for them among the filled
// rows 2..: a hit copies that row's criterion into row 1 and, outside the
// final evaluation, returns true with it in `criterion` (the call ends
// there, costing no solver work).  Rows that no evaluation has filled (the
// zeros of a fresh history) take no part; each search starts with none.
// Without a hit row 1 stands as a rejected trial (1e20) until
// RecordCriterion, so a call that a stop ends here is never answered later
// with another point's criterion.
bool HistoryAnswer(SearchKind kind, float& criterion);
// Stores a computed criterion as row 1; when it is strictly below the best,
// the best criterion and the entries' best values follow it and NewBestFlag
// is set, else NewBestFlag is cleared.  Then the target keeps its progress
// data (RecordProgress, progress_charts.h).
void RecordCriterion(SearchKind kind, float criterion);

// A test may put another criterion routine in place of a run's target
// (empty: the run's own).
struct SearchTargetRoutines {
    std::function<float()> Correction;
    std::function<float()> Mounting;
    std::function<float()> PropSize;
};
extern SearchTargetRoutines TargetOverride;

}  // namespace optimisation
