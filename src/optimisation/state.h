// Program-wide state of the optimisation runs (prop correction, mounting,
// prop size): the pattern search's parameter tables, settings and state, the
// fit variables of the correction and the progress data of the live page.
// The correction and the prop-size runs share one set of search settings,
// state and progress data; the mounting run has its own.  Each run's worker
// thread owns its set while RunFlag keeps a second run away.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/text.h"
#include "records/records.h"

namespace optimisation {

// One parameter of a search.
struct OptParam {
    float Value = 0;  // current trial value; the target clamps it into the bounds
    float Upper = 0;
    float Lower = 0;
    float Step = 0;   // exploration step, divided by the step divisor as steps shrink
    float Best = 0;   // value at the lowest criterion so far (written by the target)
    platform::FixedText<10> Name;  // tells the target which quantity the entry is
};

constexpr float kNoCriterion = 1e20f;  // a rejected trial; never an improvement
constexpr int kHistoryRows = 10;

struct SearchSettingsSet {
    std::int8_t HighestMoveCode = 0;  // largest move code since the run reset it
    float BestCriterion = kNoCriterion;
    std::int32_t StepDivisor = 4;     // never changed
    std::int8_t HistoryRows = kHistoryRows;
    std::int8_t Moves = 4;            // moves per search
    bool FinalEvaluation = false;     // from the final evaluation to the next search
    bool NewBestFlag = true;          // the last computed evaluation lowered the best
};

struct SearchStateSet {
    std::int8_t MoveCode = 0;         // code of the evaluation in progress (1..6)
    std::int8_t ParameterIndex = 0;   // parameter being explored; 0 at the start
    std::int8_t MoveCounter = 0;      // move in progress; 0 at the start
    std::int8_t ParameterCount = 0;   // n, entries of the parameter table
    // Row r (1-based) of the last evaluations is entry r - 1; row 1 is the
    // evaluation in progress.  ParameterHistory holds n values per row, row
    // after row.  FilledRows counts the rows an evaluation has written: an
    // unfilled row takes no part in the look-up.
    std::array<float, kHistoryRows> CriterionHistory{};
    std::vector<float> ParameterHistory;
    int FilledRows = 0;
    std::int32_t EvaluationCount = 0; // target calls since the run reset it
    float FinalCriterion = 0;         // correction and prop size only
    float LastCriterion = 0;          // the wrapper's last result
};

// The search settings and state: the set shared by the correction and the
// prop-size runs, and the mounting run's own.
extern SearchSettingsSet SearchSettings;
extern SearchStateSet SearchState;
extern SearchSettingsSet MountingSearchSettings;
extern SearchStateSet MountingSearchState;

// The parameter tables, entry k (1-based) at index k - 1; built by each run
// before its search and released after it.
extern std::vector<OptParam> CorrectionTable;  // up to 6: C0..C4, P
extern std::vector<OptParam> MountingTable;    // angle, hinge Z per drive, payload CG
extern std::vector<OptParam> PropSizeTable;    // Diameter, Pitch

// Data of the live progress page.  Point 1 holds the clock time (s) of the
// first computed evaluation in x; each later point one improvement: x the
// evaluation count, y the criterion (its common logarithm for the correction).
struct ProgressPoint {
    double X = 0;
    float Y = 0;
};
struct ProgressDataSet {
    std::vector<ProgressPoint> ProgressSeries;
    std::int32_t ProgressCount = 0;
    double ElapsedSeconds = 0;  // first computed evaluation to the last improvement
    float StepScale = 0;        // current step in per cent
};
extern ProgressDataSet Progress;          // correction and prop size
extern ProgressDataSet MountingProgress;

// The progress page's own state, one set per drawing routine: the side
// panel's texts (labels after the page is drawn, values after the first
// value update) and the text position and line pitch of the per-test
// status page, in window units.
struct ProgressChartSet {
    std::array<std::string, 9> ProgressPanel;
    double TextX = 0;
    double TextY = 0;
    double LinePitch = 0;
};
extern ProgressChartSet CorrectionProgressChart;
extern ProgressChartSet MountingProgressChart;
extern ProgressChartSet PropSizeProgressChart;

// The fit variables of the prop correction: per coefficient C0, C1, C2, C3,
// C4, P (index 0..5) its range, start and step, and whether it is fitted.
struct FitVariableRecord {
    float Minimum = 0;
    float Initial = 0;
    float Maximum = 0;
    float Increment = 0;
};
struct FitVariablesSet {
    std::array<FitVariableRecord, 6> Records{};
    std::array<bool, 6> Fit{};
    bool FitBySpeed = true;  // compare calculated with measured speed
    bool FitByRpm = true;    // compare calculated with measured rpm
};
extern FitVariablesSet FitVariables;

// The options of Calc > Optimum Mounting: which quantities the search moves.
struct MountingOptionsSet {
    bool ShaftAngle = false;
    bool HingeZ = false;
    bool PayloadCg = false;
};
extern MountingOptionsSet MountingOptions;
// Whether a computed trial of the mounting run found a working point for
// any payload and prop it counted (a run without one ends with its start
// values and says so).
extern bool MountingWorkingPointFound;

// The prop-size run: the design prop whose diameter and pitch it searches
// (its starter fills it; all zeros with a blank name at start), and what the
// final evaluation found: the speed (km/h) and crank-shaft rpm of the last
// payload with a working point.
extern records::PropRecord DesignProp;
struct PropSizeResultSet {
    float SpeedKmh = 0;
    float Rpm = 0;
};
extern PropSizeResultSet PropSizeResults;

// Calc > Compare Props, kept from one use of the dialog to the next: the two
// props compared (1-based in ProjectProps), the measured speed and rpm of #1,
// the estimate for #2 and the copies of the props taken at each Apply.
struct ComparePropsSet {
    std::int8_t Prop1 = 1;
    std::int8_t Prop2 = 1;
    float Rpm1 = 0;    // 1/min, measured
    float Rpm2 = 0;    // 1/min, estimated
    float Speed1 = 0;  // km/h, measured
    float Speed2 = 0;  // km/h, estimated
    records::PropRecord Prop1Copy;
    records::PropRecord Prop2Copy;
};
extern ComparePropsSet ComparePropsState;

// Puts the values above back to their start values.
void ResetOptimisationState();

// Registers the program resets of this library and of those below it
// (platform/state.h).
void RegisterResets();

}  // namespace optimisation
