#include "optimisation/pattern_search.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <functional>
#include <vector>

#include "core/state.h"
#include "optimisation/state.h"

namespace {

using optimisation::OptParam;
using optimisation::SearchKind;

struct RunSet {
    std::vector<OptParam>& table;
    optimisation::SearchSettingsSet& settings;
    optimisation::SearchStateSet& state;
};

RunSet SetOf(SearchKind kind)
{
    if (kind == SearchKind::Mounting)
        return {optimisation::MountingTable, optimisation::MountingSearchSettings, optimisation::MountingSearchState};
    if (kind == SearchKind::PropSize)
        return {optimisation::PropSizeTable, optimisation::SearchSettings, optimisation::SearchState};
    return {optimisation::CorrectionTable, optimisation::SearchSettings, optimisation::SearchState};
}

// f = (x - 1)^2 + (y + 1)^2: its minimum 0 at (1, -1).
double Bowl(const std::vector<OptParam>& t)
{
    const double x = t.size() > 0 ? t[0].Value : 0.0;
    const double y = t.size() > 1 ? t[1].Value : 0.0;
    return (x - 1.0) * (x - 1.0) + (y + 1.0) * (y + 1.0);
}

// A stub target that keeps the evaluation history as the run targets do and
// records the move code of every call.  From call `stopAtCall` on (1-based)
// Stop > Now has been chosen: RunFlag and OkFlag clear, and every evaluation
// the history does not answer gives 1e20.
class StubRun {
public:
    StubRun(SearchKind kind, std::vector<double> start, int stopAtCall = 0) : kind_(kind), stopAtCall_(stopAtCall)
    {
        RunSet set = SetOf(kind);
        set.table.clear();
        for (std::size_t i = 0; i < start.size(); ++i) {
            OptParam p;
            p.Value = static_cast<float>(start[i]);
            p.Upper = 10;
            p.Lower = -10;
            p.Step = 1;
            p.Best = p.Value;
            p.Name.Assign(i == 0 ? "C0" : "C1");
            set.table.push_back(p);
        }
        set.state.ParameterCount = static_cast<std::int8_t>(start.size());
        set.settings.HighestMoveCode = 0;
        set.settings.BestCriterion = optimisation::kNoCriterion;
        set.state.EvaluationCount = 0;
        set.state.CriterionHistory.fill(0.0f);
        set.state.ParameterHistory.assign(start.size() * optimisation::kHistoryRows, 0.0f);
        set.state.FinalCriterion = -7.0f;   // untouched unless a final evaluation runs
        core::RunFlag = true;
        std::function<float()> target = [this] { return Call(); };
        if (kind == SearchKind::Mounting)
            optimisation::TargetOverride.Mounting = target;
        else if (kind == SearchKind::PropSize)
            optimisation::TargetOverride.PropSize = target;
        else
            optimisation::TargetOverride.Correction = target;
    }

    // The search's own outcome: whether it made a pattern move.
    bool Search()
    {
        if (kind_ == SearchKind::Mounting)
            return optimisation::PatternSearchForMounting();
        if (kind_ == SearchKind::PropSize)
            return optimisation::PatternSearchForPropSize();
        return optimisation::PatternSearchForCorrection();
    }

    std::vector<std::int8_t> codes;
    int computed = 0;   // calls that the history did not answer

private:
    float Call()
    {
        RunSet set = SetOf(kind_);
        codes.push_back(set.state.MoveCode);
        if (stopAtCall_ > 0 && static_cast<int>(codes.size()) >= stopAtCall_) {
            core::RunFlag = false;
            core::OkFlag = false;
        }
        optimisation::BeginTargetCall(kind_);
        float criterion = 0;
        if (optimisation::HistoryAnswer(kind_, criterion))
            return criterion;
        if (!core::RunFlag)
            return optimisation::kNoCriterion;
        ++computed;
        criterion = static_cast<float>(Bowl(set.table));
        optimisation::RecordCriterion(kind_, criterion);
        return criterion;
    }

    SearchKind kind_;
    int stopAtCall_;
};

const std::vector<std::int8_t> kFromOrigin = {
    1,                      // start at (0, 0): 2
    2, 4, 2, 3, 4, 6,       // x + 1 improves; y + 1 fails, y - 1 improves; pattern to (2, -2)
    2, 3, 4, 2, 4,          // back to (1, -1), no better than the base: steps / 4
    2, 3, 4, 2, 3, 4,       // nothing near (1, -1): steps / 16
    2, 3, 4, 2, 3, 4,       // steps / 64
    6};                     // the final evaluation at the best, with the highest code

TEST(PatternSearch, FindsTheBowlMinimumFromTheOriginInEveryRun)
{
    for (SearchKind kind : {SearchKind::Correction, SearchKind::Mounting, SearchKind::PropSize}) {
        SCOPED_TRACE(static_cast<int>(kind));
        StubRun run(kind, {0.0, 0.0});
        const bool progressed = run.Search();
        RunSet set = SetOf(kind);
        EXPECT_EQ(run.codes, kFromOrigin);
        EXPECT_EQ(set.state.EvaluationCount, 25);
        // The start point is computed although a fresh history holds zeros.
        EXPECT_EQ(run.computed, 16);
        EXPECT_TRUE(progressed);
        EXPECT_TRUE(set.settings.FinalEvaluation);
        EXPECT_EQ(set.settings.HighestMoveCode, optimisation::kMovePattern);
        EXPECT_EQ(set.state.MoveCounter, 4);
        EXPECT_FLOAT_EQ(set.table[0].Value, 1.0f);
        EXPECT_FLOAT_EQ(set.table[1].Value, -1.0f);
        EXPECT_FLOAT_EQ(set.table[0].Step, 1.0f / 64.0f);
        EXPECT_FLOAT_EQ(set.table[1].Step, 1.0f / 64.0f);
        EXPECT_FLOAT_EQ(set.settings.BestCriterion, 0.0f);
        if (kind == SearchKind::Mounting)
            EXPECT_FLOAT_EQ(set.state.FinalCriterion, -7.0f);
        else
            EXPECT_FLOAT_EQ(set.state.FinalCriterion, 0.0f);
    }
}

// The accept flag that dialogs on the user-interface thread write (Window >
// Display Options stays open to the user during a run) may change at any
// moment of a search: the search neither decides by it nor leaves its
// outcome in it.
TEST(PatternSearch, TheProgramWideAcceptFlagNeitherDecidesNorCarriesTheOutcome)
{
    struct Case {
        const char* what;
        std::vector<double> start;
        bool written;   // what a dialog leaves in the flag after every call
        bool progressed;
    };
    const Case cases[] = {
        {"a Cancel after every call of a search that progresses", {0.0, 0.0}, false, true},
        {"an OK after every call of a search without a pattern move", {1.0, -1.0}, true, false},
    };
    for (const Case& c : cases)
        for (SearchKind kind : {SearchKind::Correction, SearchKind::Mounting, SearchKind::PropSize}) {
            SCOPED_TRACE(std::string(c.what) + ", run " + std::to_string(static_cast<int>(kind)));
            StubRun run(kind, c.start);
            std::function<float()>& target = kind == SearchKind::Mounting   ? optimisation::TargetOverride.Mounting
                                             : kind == SearchKind::PropSize ? optimisation::TargetOverride.PropSize
                                                                            : optimisation::TargetOverride.Correction;
            target = [inner = target, written = c.written] {
                const float criterion = inner();
                core::OkFlag = written;
                return criterion;
            };
            EXPECT_EQ(run.Search(), c.progressed);
            EXPECT_EQ(core::OkFlag, c.written);
            RunSet set = SetOf(kind);
            EXPECT_EQ(set.settings.FinalEvaluation, c.progressed);
            if (c.progressed) {
                EXPECT_EQ(run.codes, kFromOrigin);
                EXPECT_FLOAT_EQ(set.table[0].Value, 1.0f);
                EXPECT_FLOAT_EQ(set.table[1].Value, -1.0f);
            }
        }
}

TEST(PatternSearch, AStartAtTheOptimumReturnsToItEveryMoveAndEndsWithoutFinalEvaluation)
{
    StubRun run(SearchKind::Correction, {1.0, -1.0});
    const bool progressed = run.Search();
    const std::vector<std::int8_t> move = {2, 3, 4, 2, 3, 4, 5};
    std::vector<std::int8_t> expected = {1};
    for (int m = 0; m < 4; ++m)
        expected.insert(expected.end(), move.begin(), move.end());
    EXPECT_EQ(run.codes, expected);
    EXPECT_EQ(run.codes.size(), 29u);
    EXPECT_FALSE(progressed);
    EXPECT_FALSE(optimisation::SearchSettings.FinalEvaluation);
    EXPECT_FLOAT_EQ(optimisation::SearchState.FinalCriterion, -7.0f);
    // Failed explorations around the base point keep the steps.
    EXPECT_FLOAT_EQ(optimisation::CorrectionTable[0].Step, 1.0f);
    EXPECT_FLOAT_EQ(optimisation::CorrectionTable[0].Value, 1.0f);
    EXPECT_FLOAT_EQ(optimisation::CorrectionTable[1].Value, -1.0f);
}

TEST(PatternSearch, AnEmptyTableMakesNoProgress)
{
    StubRun run(SearchKind::Correction, {});
    EXPECT_FALSE(run.Search());
    EXPECT_EQ(run.codes, (std::vector<std::int8_t>{1, 5, 5, 5, 5}));
}

TEST(PatternSearch, ASearchKeepsTheValueTheTargetClamped)
{
    // The + step of x overshoots the bound 0.5: the target clamps it, and
    // the clamped value is the one the search goes on from.
    StubRun run(SearchKind::PropSize, {0.0, 0.0});
    optimisation::PropSizeTable[0].Upper = 0.5f;
    EXPECT_TRUE(run.Search());
    EXPECT_FLOAT_EQ(optimisation::PropSizeTable[0].Value, 0.5f);
    EXPECT_FLOAT_EQ(optimisation::PropSizeTable[1].Value, -1.0f);
    EXPECT_FLOAT_EQ(optimisation::SearchState.FinalCriterion, 0.25f);
    EXPECT_EQ(optimisation::SearchState.ParameterCount, 2);
}

TEST(PatternSearch, AStoppedCorrectionEndsWithAFinalEvaluationOfNoCriterion)
{
    struct Case {
        int stopAtCall;
        std::int8_t finalCode;
    };
    // Stopped during move 2 after one pattern move, and during move 1
    // before any pattern move (the final evaluation then passes code 5).
    for (const Case c : {Case{9, optimisation::kMovePattern}, Case{2, optimisation::kMoveBase}}) {
        SCOPED_TRACE(c.stopAtCall);
        StubRun run(SearchKind::Correction, {0.0, 0.0}, c.stopAtCall);
        run.Search();
        EXPECT_TRUE(optimisation::SearchSettings.FinalEvaluation);
        EXPECT_EQ(run.codes.back(), c.finalCode);
        EXPECT_FLOAT_EQ(optimisation::SearchState.FinalCriterion, optimisation::kNoCriterion);
        EXPECT_EQ(run.codes.size(), 1u + 4u * 7u + 1u - (c.stopAtCall == 9 ? 4u : 0u));
    }
}

TEST(PatternSearch, AStoppedMountingSearchReturnsAfterTheCurrentParameter)
{
    struct Case {
        int stopAtCall;
        std::vector<std::int8_t> codes;
        float x, y;   // the last trial, left in the table
    };
    const Case cases[] = {
        // Stopped in the exploration of x: its code 4 ends the search.
        {2, {1, 2, 3, 4}, 0.0f, 0.0f},
        // Stopped at the pattern move: the move ends, then the search.
        {7, {1, 2, 4, 2, 3, 4, 6}, 2.0f, -2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stopAtCall);
        StubRun run(SearchKind::Mounting, {0.0, 0.0}, c.stopAtCall);
        run.Search();
        EXPECT_EQ(run.codes, c.codes);
        EXPECT_FALSE(optimisation::MountingSearchSettings.FinalEvaluation);
        EXPECT_FLOAT_EQ(optimisation::MountingTable[0].Value, c.x);
        EXPECT_FLOAT_EQ(optimisation::MountingTable[1].Value, c.y);
    }
}

// ---- The evaluation history ------------------------------------------------

class EvaluationHistory : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& table = optimisation::CorrectionTable;
        table.assign(2, OptParam{});
        for (OptParam& p : table) {
            p.Upper = 1;
            p.Lower = -1;
        }
        optimisation::SearchState.ParameterCount = 2;
        optimisation::SearchState.ParameterHistory.assign(2 * optimisation::kHistoryRows, 0.0f);
    }

    // One target call at (x, y): the answer from the history, or none
    // (-1) when the target would compute; `computed` is then recorded.
    static float Call(float x, float y, float computed, bool record = true)
    {
        optimisation::CorrectionTable[0].Value = x;
        optimisation::CorrectionTable[1].Value = y;
        optimisation::BeginTargetCall(SearchKind::Correction);
        float answer = 0;
        if (optimisation::HistoryAnswer(SearchKind::Correction, answer))
            return answer;
        if (record)
            optimisation::RecordCriterion(SearchKind::Correction, computed);
        return -1.0f;
    }
};

TEST_F(EvaluationHistory, RowsNoEvaluationFilledAnswerNothing)
{
    EXPECT_EQ(Call(0.0f, 0.0f, 5.0f), -1.0f);
    EXPECT_EQ(Call(0.0f, 0.0f, 6.0f), 5.0f);
}

TEST_F(EvaluationHistory, APointIsAnsweredForNineFurtherCalls)
{
    EXPECT_EQ(Call(0.5f, 0.5f, 3.0f), -1.0f);
    for (int i = 1; i <= 8; ++i)
        Call(0.01f * static_cast<float>(i), 0.0f, 10.0f + static_cast<float>(i));
    EXPECT_EQ(Call(0.5f, 0.5f, 4.0f), 3.0f);   // row 10
    for (int i = 1; i <= 9; ++i)
        Call(0.01f * static_cast<float>(i), 0.2f, 10.0f);
    EXPECT_EQ(Call(0.5f, 0.5f, 4.0f), -1.0f);  // shifted out
    EXPECT_EQ(optimisation::SearchState.EvaluationCount, 20);
}

TEST_F(EvaluationHistory, ATrialEndedBeforeItsCriterionCountsAsRejected)
{
    Call(0.25f, 0.0f, 2.0f);
    Call(0.5f, 0.0f, 0.0f, false);   // a stop ended this call
    EXPECT_EQ(Call(0.5f, 0.0f, 1.0f), optimisation::kNoCriterion);
}

TEST_F(EvaluationHistory, TheFinalEvaluationIsComputedAndBeginClampsTheValues)
{
    Call(0.5f, 0.5f, 2.0f);
    optimisation::SearchSettings.FinalEvaluation = true;
    EXPECT_EQ(Call(4.0f, 0.5f, 2.0f), -1.0f);   // x clamped to 1: no history row
    EXPECT_FLOAT_EQ(optimisation::CorrectionTable[0].Value, 1.0f);
    EXPECT_EQ(Call(0.5f, 0.5f, 2.0f), -1.0f);   // in the history, still computed
}

TEST_F(EvaluationHistory, OnlyAStrictlyLowerCriterionIsANewBest)
{
    optimisation::SearchSettings.BestCriterion = optimisation::kNoCriterion;
    Call(0.5f, 0.5f, 2.0f);
    EXPECT_TRUE(optimisation::SearchSettings.NewBestFlag);
    Call(0.25f, 0.5f, 2.0f);
    EXPECT_FALSE(optimisation::SearchSettings.NewBestFlag);
    EXPECT_FLOAT_EQ(optimisation::CorrectionTable[0].Best, 0.5f);
    Call(-0.5f, 0.75f, 1.0f);
    EXPECT_TRUE(optimisation::SearchSettings.NewBestFlag);
    EXPECT_FLOAT_EQ(optimisation::SearchSettings.BestCriterion, 1.0f);
    EXPECT_FLOAT_EQ(optimisation::CorrectionTable[0].Best, -0.5f);
    EXPECT_FLOAT_EQ(optimisation::CorrectionTable[1].Best, 0.75f);
}

}  // namespace
