#include "optimisation/pattern_search.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "core/state.h"
#include "optimisation/correction_run.h"
#include "optimisation/mounting_run.h"
#include "optimisation/prop_size_run.h"
#include "optimisation/state.h"

namespace optimisation {

SearchTargetRoutines TargetOverride;

namespace {

// What one run's search works on.
struct SearchSet {
    std::vector<OptParam>& table;
    SearchSettingsSet& settings;
    SearchStateSet& state;
};

SearchSet SetOf(SearchKind kind)
{
    switch (kind) {
    case SearchKind::Mounting:
        return {MountingTable, MountingSearchSettings, MountingSearchState};
    case SearchKind::PropSize:
        return {PropSizeTable, SearchSettings, SearchState};
    case SearchKind::Correction:
        break;
    }
    return {CorrectionTable, SearchSettings, SearchState};
}

// n: the parameters the run counted, never more than its table holds.
int ParameterCountOf(const SearchSet& set)
{
    const int n = std::max(0, static_cast<int>(set.state.ParameterCount));
    return std::min(n, static_cast<int>(set.table.size()));
}

int HistoryRowsOf(const SearchSet& set)
{
    return std::clamp(static_cast<int>(set.settings.HistoryRows), 1, kHistoryRows);
}

// The parameter history holds n values per row; a run that sized it for
// another n (or not at all) gets it zeroed and empty.
void FitParameterHistory(SearchStateSet& state, int n, int rows)
{
    const std::size_t size = static_cast<std::size_t>(n) * static_cast<std::size_t>(rows);
    if (state.ParameterHistory.size() != size) {
        state.ParameterHistory.assign(size, 0.0f);
        state.CriterionHistory.fill(0.0f);
        state.FilledRows = 0;
    }
}

float* HistoryRow(SearchStateSet& state, int n, int row)
{
    return state.ParameterHistory.data() + static_cast<std::ptrdiff_t>(n) * (row - 1);
}

float CallTarget(SearchKind kind)
{
    switch (kind) {
    case SearchKind::Mounting:
        return TargetOverride.Mounting ? TargetOverride.Mounting() : MountingTarget();
    case SearchKind::PropSize:
        return TargetOverride.PropSize ? TargetOverride.PropSize() : PropSizeTarget();
    case SearchKind::Correction:
        break;
    }
    return TargetOverride.Correction ? TargetOverride.Correction() : PropCorrectionTarget();
}

void Evaluate(SearchKind kind, std::int8_t moveCode)
{
    SearchSet set = SetOf(kind);
    set.state.MoveCode = moveCode;
    if (moveCode > set.settings.HighestMoveCode)
        set.settings.HighestMoveCode = moveCode;
    set.state.LastCriterion = CallTarget(kind);
}

// Whether the search has made a pattern move since its run reset the
// highest move code.  The search's own outcome: kept with the run's settings,
// never in a flag that a dialog on the user-interface thread also writes.
bool PatternMoveMade(const SearchSettingsSet& settings)
{
    return settings.HighestMoveCode >= kMovePattern;
}

// The one search routine.  The three runs differ only in which table and
// set it works on, whether it reads RunFlag between parameters and moves
// (the mounting search, which then returns at once), and whether it keeps
// the final criterion (not the mounting search).
bool PatternSearch(SearchKind kind)
{
    SearchSet set = SetOf(kind);
    const bool checksStop = kind == SearchKind::Mounting;
    const bool keepsFinal = kind != SearchKind::Mounting;
    if (kind == SearchKind::PropSize)
        set.state.ParameterCount = 2;

    std::vector<OptParam>& table = set.table;
    SearchSettingsSet& settings = set.settings;
    SearchStateSet& state = set.state;
    const int n = ParameterCountOf(set);
    const int divisor = settings.StepDivisor;
    const auto size = static_cast<std::size_t>(n);

    // A search's look-up sees only its own evaluations.
    FitParameterHistory(state, n, HistoryRowsOf(set));
    state.FilledRows = 0;

    std::vector<float> current(size), pattern(size), base(size);
    settings.FinalEvaluation = false;
    state.MoveCounter = 0;
    state.ParameterIndex = 0;
    for (std::size_t i = 0; i < size; ++i) {
        current[i] = table[i].Value;
        pattern[i] = table[i].Value;
        base[i] = table[i].Value;
    }

    Evaluate(kind, kMoveStart);
    float explored = state.LastCriterion;
    float baseCriterion = state.LastCriterion;
    bool patternPhase = false;

    for (int m = 1; m <= settings.Moves; ++m) {
        state.MoveCounter = static_cast<std::int8_t>(m);

        // Exploration along each axis: the + step first, the - step only
        // when the + step did not lower the criterion.  Strictly below: a
        // tie is no improvement.
        for (int k = 1; k <= n; ++k) {
            state.ParameterIndex = static_cast<std::int8_t>(k);
            OptParam& p = table[static_cast<std::size_t>(k - 1)];
            const std::size_t i = static_cast<std::size_t>(k - 1);
            p.Value = current[i] + p.Step;
            Evaluate(kind, kMovePlus);
            if (!(state.LastCriterion < explored)) {
                p.Value = current[i] - p.Step;
                Evaluate(kind, kMoveMinus);
            }
            if (state.LastCriterion < explored)
                current[i] = p.Value;   // the value as the target clamped it
            else
                p.Value = current[i];
            // The kept point was evaluated a call or two ago: the history
            // answers it, and its criterion is the one to beat next.
            Evaluate(kind, kMoveKept);
            explored = state.LastCriterion;
            if (checksStop && !core::RunFlag)
                return PatternMoveMade(settings);
        }
        state.ParameterIndex = static_cast<std::int8_t>(n);

        if (explored < baseCriterion) {
            // Pattern move: as far again along the direction just found.
            for (std::size_t i = 0; i < size; ++i) {
                pattern[i] = 2.0f * current[i] - base[i];
                base[i] = current[i];
                table[i].Value = pattern[i];
                current[i] = pattern[i];
            }
            Evaluate(kind, kMovePattern);
            baseCriterion = explored;
            patternPhase = true;
            explored = state.LastCriterion;
        } else if (patternPhase) {
            // The exploration around a pattern point failed: finer steps,
            // going on from the point reached.
            for (std::size_t i = 0; i < size; ++i)
                table[i].Step = table[i].Step / static_cast<float>(divisor);
        } else {
            // The exploration around the base point failed: back to it,
            // steps kept.
            for (std::size_t i = 0; i < size; ++i) {
                pattern[i] = base[i];
                current[i] = base[i];
                table[i].Value = base[i];
            }
            Evaluate(kind, kMoveBase);
            patternPhase = false;
            explored = state.LastCriterion;
            baseCriterion = state.LastCriterion;
        }
        if (checksStop && !core::RunFlag)
            return PatternMoveMade(settings);
    }
    state.MoveCounter = settings.Moves;

    // The best values are evaluated once more after progress, and after a
    // stop (when the target refuses the evaluation at once).
    const bool progressed = PatternMoveMade(settings);
    if (progressed || !core::RunFlag) {
        settings.FinalEvaluation = true;
        for (std::size_t i = 0; i < size; ++i)
            table[i].Value = table[i].Best;
        Evaluate(kind, settings.HighestMoveCode);
        if (keepsFinal)
            state.FinalCriterion = state.LastCriterion;
    }
    return progressed;
}

}  // namespace

bool PatternSearchForCorrection()
{
    return PatternSearch(SearchKind::Correction);
}

bool PatternSearchForMounting()
{
    return PatternSearch(SearchKind::Mounting);
}

bool PatternSearchForPropSize()
{
    return PatternSearch(SearchKind::PropSize);
}

void EvaluateCorrection(std::int8_t moveCode)
{
    Evaluate(SearchKind::Correction, moveCode);
}

void EvaluateMounting(std::int8_t moveCode)
{
    Evaluate(SearchKind::Mounting, moveCode);
}

void EvaluatePropSize(std::int8_t moveCode)
{
    Evaluate(SearchKind::PropSize, moveCode);
}

void BeginTargetCall(SearchKind kind)
{
    SearchSet set = SetOf(kind);
    SearchStateSet& state = set.state;
    const int n = ParameterCountOf(set);
    const int rows = HistoryRowsOf(set);
    state.EvaluationCount += 1;

    for (int i = 0; i < n; ++i) {
        OptParam& p = set.table[static_cast<std::size_t>(i)];
        if (p.Value < p.Lower)
            p.Value = p.Lower;
        if (p.Value > p.Upper)
            p.Value = p.Upper;
    }

    FitParameterHistory(state, n, rows);
    for (int r = rows; r >= 2; --r) {
        std::copy_n(HistoryRow(state, n, r - 1), n, HistoryRow(state, n, r));
        state.CriterionHistory[static_cast<std::size_t>(r - 1)] = state.CriterionHistory[static_cast<std::size_t>(r - 2)];
    }
    // Row 1 is now a copy of row 2, so the filled rows grow by one.
    if (state.FilledRows > 0)
        state.FilledRows = std::min(state.FilledRows + 1, rows);
}

bool HistoryAnswer(SearchKind kind, float& criterion)
{
    SearchSet set = SetOf(kind);
    SearchStateSet& state = set.state;
    const int n = ParameterCountOf(set);
    const int rows = HistoryRowsOf(set);
    FitParameterHistory(state, n, rows);

    float* row1 = HistoryRow(state, n, 1);
    for (int i = 0; i < n; ++i)
        row1[i] = set.table[static_cast<std::size_t>(i)].Value;

    // Only rows that an evaluation filled: the zeros of a fresh history are
    // no evaluated point.
    const int filled = std::min(state.FilledRows, rows);
    for (int r = 2; r <= filled; ++r) {
        const float* row = HistoryRow(state, n, r);
        bool same = true;
        for (int i = 0; i < n && same; ++i)
            same = row1[i] == row[i];
        if (!same)
            continue;
        const float found = state.CriterionHistory[static_cast<std::size_t>(r - 1)];
        state.CriterionHistory[0] = found;
        if (set.settings.FinalEvaluation)
            return false;
        criterion = found;
        return true;
    }
    // Until the target records its criterion, row 1 stands for a rejected
    // trial: a call that a stop ends here leaves these values with 1e20,
    // not with the criterion of the point before.
    state.CriterionHistory[0] = kNoCriterion;
    state.FilledRows = std::max(state.FilledRows, 1);
    return false;
}

void RecordCriterion(SearchKind kind, float criterion)
{
    SearchSet set = SetOf(kind);
    SearchStateSet& state = set.state;
    SearchSettingsSet& settings = set.settings;
    state.CriterionHistory[0] = criterion;
    state.FilledRows = std::max(state.FilledRows, 1);
    if (criterion < settings.BestCriterion) {
        settings.BestCriterion = criterion;
        for (OptParam& p : set.table)
            p.Best = p.Value;
        settings.NewBestFlag = true;
    } else {
        settings.NewBestFlag = false;
    }
}

}  // namespace optimisation
