/*
 * Keeps the test selection's shared settings, samples and fitted coefficients as globals, and
 * decides whether two props count as alike. PropMatchesSelection reads DataSelection anew at each
 * call, so a changed switch takes effect from the next comparison. Features are compared first,
 * and sizes last through WithinTolerance. SetPropCoefficients changes only the record passed to
 * it.
 */
#include "records/test_selection.h"

#include <cmath>

namespace records {

DataSelectionSettings DataSelection;
std::array<float, 3> TestSigma{kNoTestSigma, kNoTestSigma, kNoTestSigma};
TestListFilterSettings TestListFilter;
std::vector<HullRecord> SampleHulls;
std::vector<MotorRecord> SampleMotors;
std::vector<PropRecord> SampleProps;
std::array<float, 6> CorrectionCoefficients{};

namespace {

// |1 - candidate / reference| < tolerance, false for a zero reference.  The
// ratio is taken in single precision, as the stored sizes are: the 1 % and
// 2 % margins are met or missed by the stored values themselves.
bool WithinTolerance(float candidate, float reference, float tolerance)
{
    if (reference == 0.0f)
        return false;
    // Dividing by the reference makes the test asymmetric: swapping candidate and reference can
    // change a borderline result.
    const float ratio = candidate / reference;
    return std::fabs(1.0f - ratio) < tolerance;
}

}  // namespace

bool PropMatchesSelection(const bool& candidateSurfacePiercing, const float& candidateDiameter,
                          const float& candidatePitch, const std::int8_t& candidateBlades,
                          const std::int8_t& candidateMaterial, const std::int8_t& candidateExhaust,
                          const std::int32_t& candidateSeries, const bool& referenceSurfacePiercing,
                          const float& referenceDiameter, const float& referencePitch,
                          const std::int8_t& referenceBlades, const std::int8_t& referenceMaterial,
                          const std::int8_t& referenceExhaust, const std::int32_t& referenceSeries)
{
    const DataSelectionSettings& s = DataSelection;
    if (s.SameSurfacePiercing && candidateSurfacePiercing != referenceSurfacePiercing)
        return false;
    if (s.SameMaterial && candidateMaterial != referenceMaterial)
        return false;
    if (s.SameBlades && candidateBlades != referenceBlades)
        return false;
    if (s.SameExhaust && candidateExhaust != referenceExhaust)
        return false;
    if (s.SameSeries && candidateSeries != referenceSeries)
        return false;
    // Level 0 compares no size; so does any level the table has no entry for.
    const int level = s.SizeFuzziness;
    // This guard also keeps level - 1 inside the table, as SizeFuzziness is signed and may be
    // negative.
    if (level < 1 || level > static_cast<int>(SizeTolerance.size()))
        return true;
    const float t = SizeTolerance[static_cast<std::size_t>(level - 1)];
    // At level 2, t is 0.02: a candidate 1.5 % larger in both sizes passes on diameter (0.015 <
    // 0.02) but fails on pitch (0.015 against 0.01).
    return WithinTolerance(candidatePitch, referencePitch, 0.5f * t) &&
           WithinTolerance(candidateDiameter, referenceDiameter, t);
}

void ResetTestSelectionState()
{
    DataSelection = DataSelectionSettings{};
    TestSigma = {kNoTestSigma, kNoTestSigma, kNoTestSigma};
    TestListFilter = TestListFilterSettings{};
    // The sample arrays run parallel to TestSample, whose count ResetRecordsState sets to 0, so
    // all three are emptied together.
    SampleHulls.clear();
    SampleMotors.clear();
    SampleProps.clear();
    CorrectionCoefficients = {};
}

void SetPropCoefficients(PropRecord& prop, const std::array<float, 6>& c)
{
    prop.C0 = c[0];
    prop.C1 = c[1];
    prop.C2 = c[2];
    prop.C3 = c[3];
    prop.C4 = c[4];
    // The last element is the pitch factor, not a sixth C coefficient.
    prop.P = c[5];
}

}  // namespace records
