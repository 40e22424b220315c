// The sea-trial test selection settings and the prop comparison that the
// statistics, the prop correction, Prop > Save and the series grouping share,
// with the sample arrays of a correction and the fitted coefficients.  They
// live while the program runs and are stored nowhere.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "records/records.h"

namespace records {

// Which tests the statistics and the correction work on.  The switches of one
// group are a radio group (exactly one meant true); the five feature switches
// say which prop features must agree with the reference prop.
struct DataSelectionSettings {
    // Test kind.
    bool AnyTest = true;
    bool SpeedAndRpm = false;
    bool RpmOnly = false;
    bool PositiveSlipOnly = false;
    bool SpeedOnly = false;
    bool SelectedOnly = false;
    // Hull.
    bool CurrentHullOnly = false;
    bool RigidOnly = false;
    bool InflatableOnly = false;
    bool AnyHull = true;
    // Motor.
    bool CurrentMotorOnly = false;
    bool AnyMotor = true;
    // Prop.
    bool ProjectPropsOnly = false;
    bool SizeAndStructure = true;
    bool StructureOnly = false;
    bool AnyProp = false;
    // Size tolerance level: 0 = sizes not compared, 1..3 index SizeTolerance.
    std::int8_t SizeFuzziness = 2;
    // Features 1..5.
    bool SameMaterial = true;
    bool SameBlades = true;
    bool SameExhaust = true;
    bool SameSeries = false;
    bool SameSurfacePiercing = false;
};
extern DataSelectionSettings DataSelection;

// Relative size tolerance of the levels 1, 2, 3 (SizeTolerance[level - 1]):
// the diameter must agree within t, the pitch within t / 2.
inline constexpr std::array<float, 3> SizeTolerance{0.05f, 0.02f, 0.01f};

// True when the candidate prop agrees with the reference under the feature
// switches of DataSelection and, for a level of 1..3, its size tolerance.  A
// level outside 1..3 compares no size; a zero reference diameter or pitch
// matches no size (without dividing).
bool PropMatchesSelection(const bool& candidateSurfacePiercing, const float& candidateDiameter,
                          const float& candidatePitch, const std::int8_t& candidateBlades,
                          const std::int8_t& candidateMaterial, const std::int8_t& candidateExhaust,
                          const std::int32_t& candidateSeries, const bool& referenceSurfacePiercing,
                          const float& referenceDiameter, const float& referencePitch,
                          const std::int8_t& referenceBlades, const std::int8_t& referenceMaterial,
                          const std::int8_t& referenceExhaust, const std::int32_t& referenceSeries);

// Relative standard deviations of calculated against measured values, as
// fractions: [0] speed, [1] crank-shaft rpm, [2] prop slip (quantities 1..3).
// kNoTestSigma when fewer than two tests gave a value.
inline constexpr float kNoTestSigma = 1.0e8f;
extern std::array<float, 3> TestSigma;

// The filter of the test lists, shared by the test pickers and the tests
// editor for the whole run.  A choice is a position (1-based) in its list,
// 0 = no filter; both powers 0 = no power filter; the date filter is on
// exactly when the two dates differ.
struct TestListFilterSettings {
    std::int32_t HullChoice = 0;
    Name64 HullChoiceName;
    std::int32_t MotorChoice = 0;
    Name64 MotorChoiceName;
    std::int32_t PropChoice = 0;
    Name64 PropChoiceName;
    std::int32_t UserChoice = 0;
    Name64 UserChoiceName;
    float PowerFrom = 0;  // hp, ascending
    float PowerTo = 0;
    std::int32_t LatestDay = 1, LatestMonth = 1, LatestYear = 2000;
    std::int32_t EarliestDay = 1, EarliestMonth = 1, EarliestYear = 2000;
};
extern TestListFilterSettings TestListFilter;

// The hull, motor and prop of every test of a correction sample
// (TestSampleCount entries each, in sample order).
extern std::vector<HullRecord> SampleHulls;
extern std::vector<MotorRecord> SampleMotors;
extern std::vector<PropRecord> SampleProps;

// The fit a finished prop correction leaves for Prop > Save: C0, C1, C2, C3,
// C4 and the pitch factor P.
extern std::array<float, 6> CorrectionCoefficients;
// Puts six coefficients in that order into a prop's C0..C4 and P.
void SetPropCoefficients(PropRecord& prop, const std::array<float, 6>& c);

// Start values of everything above.
void ResetTestSelectionState();

}  // namespace records
