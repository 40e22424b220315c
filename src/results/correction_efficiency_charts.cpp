/*
 * Fills the shared chart descriptor and curve arrays for two prop efficiency charts and passes
 * them to plotters::DrawEfficiencyChart. The slip chart plots efficiency against 1 - slip, either
 * for the selected prop, narrowed to its working points, or for the project's props over 0 to 1;
 * during a correction the sample's tests are added as points. The advance chart applies the
 * selected prop's coefficients to a reference prop of fixed thrust and diameter at five pitch
 * ratios. Because the arrays are shared, the drawing routines here build, draw and release in that
 * order, and a builder's result lasts only until the next release.
 */
#include "results/correction_efficiency_charts.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "charts/state.h"
#include "core/bitext.h"
#include "core/state.h"
#include "platform/fortran_format.h"
#include "platform/text.h"
#include "plotters/plot_common.h"
#include "plotters/prop_series_chart.h"
#include "plotters/state.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "results/chart_lists.h"
#include "solvers/calc_options.h"
#include "solvers/environment.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"

namespace results {

namespace {

constexpr int kSlipPoints = 50;
// Marks a point without a value. SlipChartRange finds it by exact comparison, so this same
// constant must be written wherever a working point is left out.
constexpr float kLeftOut = -1.0f;

// The reference prop of the advance chart: fresh water, kg/m3; thrust, kG;
// diameter, m; pi as the prop model takes it.
constexpr double kWaterDensity = 1000.0;
constexpr double kThrustKg = 150.0;
// Turns the thrust from kG into newtons: 150 * 9.81 = 1471.5 N.
constexpr double kGravity = 9.81;
constexpr double kDiameter = 0.5;
constexpr double kPi = 3.14159;
constexpr int kAdvanceCurves = 5;
constexpr int kAdvancePoints = 150;   // 1..150 km/h
// Pitch ratios of the curves, in curve order. Raising kAdvanceCurves without adding values here
// would leave ratios of 0 at the end.
constexpr double kAdvanceRatios[kAdvanceCurves] = {0.75, 1.00, 1.25, 1.50, 1.75};

// Payloads whose working point of prop p every table holds: the result
// tables throw on an index outside them.
int WorkingPayloadCount(int p)
{
    // p is 1-based. A prop outside the table gives 0, which makes the caller's loop over payloads
    // empty.
    if (p < 1 || p > solvers::WorkingPointRecord.Props())
        return 0;
    const int n = std::min(solvers::CalcOptions.PayloadCount, solvers::WorkingPointRecord.Payloads());
    return std::max(0, n);
}

// A working point was found: speed and rpm are not the -1 of a failed search.
bool HasWorkingPoint(const solvers::PointRecord& w)
{
    // The comparisons are also false for NaN, so a NaN speed or rpm counts as no working point.
    return !w.NoWorkingPoint && w.SpeedKmh >= 0.0f && w.Rpm >= 0.0f;
}

std::string PropName(int p)
{
    return plotters::CutCharacters(records::ProjectProps[static_cast<std::size_t>(p - 1)].Name.Utf8(), 56);
}

// The sample tests shown during a correction: both calculated values positive.
bool TestShown(const records::TestRecord& test)
{
    return test.CalcEfficiency > 0.0f && test.CalcSlip > 0.0f;
}

void ReleaseTestArrays()
{
    // The other-prop flags run parallel to the test points and TestCount tells how many there are,
    // so they are reset together with the arrays.
    charts::ChartCurveArraysRecord& a = charts::ChartCurveArrays;
    a.TestX.Release();
    a.TestY.Release();
    a.TestLabels.clear();
    plotters::SlipTestOfOtherProp.clear();
    charts::ChartDescriptor.TestCount = 0;
}

// The header note of a slip chart whose tests include some of other props
// than the one drawn: their points sit at their own props' pitch ratios.
constexpr core::BiText kOtherPropTestsNote{"Полые точки: замеры других винтов, при их P/D",
                                           "Hollow points: tests of other props, at their own P/D"};

// The working points of the selected prop p (q its effective pitch ratio),
// one per payload: a = 1 - slip and the efficiency in %; -1 in both for a
// payload without a working point.
void FillSlipWorkingPoints(int p, double q)
{
    std::vector<float>& wx = plotters::SlipWorkingPointX;
    std::vector<float>& wy = plotters::SlipWorkingPointY;
    const records::PropRecord& prop = records::ProjectProps[static_cast<std::size_t>(p - 1)];
    // Effective pitch: the factor P scales the pitch here as it scales the pitch ratio in
    // LoadEfficiencyProp.
    const double pitch = static_cast<double>(prop.Pitch) * prop.P;
    const int payloads = WorkingPayloadCount(p);
    for (int k = 1; k <= payloads; ++k) {
        const solvers::PointRecord& w = solvers::WorkingPointRecord(k, p);
        if (!HasWorkingPoint(w)) {
            // The payload still takes a slot, so element k - 1 of both vectors belongs to payload
            // k.
            wx.push_back(kLeftOut);
            wy.push_back(kLeftOut);
            continue;
        }
        const double s = solvers::PropSlip(pitch, w.SpeedKmh, w.Rpm, records::CurrentMotor.GearRatio);
        wx.push_back(static_cast<float>(1.0 - s));
        wy.push_back(static_cast<float>(100.0 * solvers::PropEfficiencyFromSlip(s, q)));
    }
}

void SetSlipTexts(SlipChartUse use)
{
    charts::ChartDescriptorRecord& d = charts::ChartDescriptor;
    d.TitleLines[1] = std::string(core::Tr("ЭФФЕКТИВНОСТЬ ВИНТА", "PROP EFFICIENCY"));
    d.TitleLines[2].clear();
    d.XAxisTitle = std::string(core::Tr("Скольжение", "Slip"));
    // The use changes only the Russian axis title; the English one is the same for both.
    d.YAxisTitles[1] = use == SlipChartUse::Correction ? std::string(core::Tr("Эффективность, %", "Efficiency, %"))
                                                       : std::string(core::Tr("КПД, %", "Efficiency, %"));
    d.YAxisTitles[2].clear();
    for (std::string& line : d.HeaderLines)
        line.clear();
}

}  // namespace

// Narrows the abscissa to the working points: the extremes are rounded to hundredths and widened
// by one hundredth on each side, with the upper end capped at 1. Points at 0.80 and 0.853 give
// 0.79 to 0.86. Two equal points still give a usable width, 0.80 twice becoming 0.79 to 0.81. With
// fewer than two valid points the default range is returned unchanged.
SlipAbscissaRange SlipChartRange(const std::vector<float>& workingX)
{
    SlipAbscissaRange range;
    int found = 0;
    double smallest = 0.0, largest = 0.0;
    for (float x : workingX) {
        // Counting the -1 mark as a point would pull the lower end to -1.01.
        if (x == kLeftOut || !std::isfinite(x))
            continue;
        // The first accepted value sets both extremes, so the initial zeros never take part in the
        // comparison.
        smallest = found == 0 ? x : std::min(smallest, static_cast<double>(x));
        largest = found == 0 ? x : std::max(largest, static_cast<double>(x));
        ++found;
    }
    if (found < 2)
        return range;
    range.lo = static_cast<float>((std::lround(100.0 * smallest) - 1) / 100.0);
    range.hi = static_cast<float>(std::min((std::lround(100.0 * largest) + 1) / 100.0, 1.0));
    return range;
}

records::PropRecord ChartedProp(int p)
{
    // This is a copy, so putting in the correction's coefficients below leaves the project's own
    // record as it was.
    records::PropRecord prop = records::ProjectProps[static_cast<std::size_t>(p - 1)];
    // The correction's test points come from the coefficients it found, which
    // Prop > Save writes only after its charts: the prop under correction is
    // drawn with them too, so that its curves and its tests agree.
    if (core::CorrectionMode && p == records::SelectedProp)
        records::SetPropCoefficients(prop, records::CorrectionCoefficients);
    return prop;
}

// Makes prop p the current one in records::PropBuffer, stores its effective pitch ratio in the
// solver state and returns that ratio in double precision. Pitch 0.6, diameter 0.5 and P = 1 give
// 1.2; a diameter that is not positive gives 0 instead of a division by zero. Both globals keep
// the last prop loaded, so each prop is loaded right before its own curve is computed.
double LoadEfficiencyProp(int p)
{
    const records::PropRecord prop = ChartedProp(p);
    records::PropBuffer = prop;
    const double q = prop.Diameter > 0.0f ? static_cast<double>(prop.Pitch) / prop.Diameter * prop.P : 0.0;
    solvers::SolverState.EffectivePitchRatio = static_cast<float>(q);
    return q;
}

// The working point vectors are not touched here; SlipChartData clears them when it starts.
void ReleaseEfficiencyArrays()
{
    charts::ChartCurveArraysRecord& a = charts::ChartCurveArrays;
    a.CurveX.Release();
    a.CurveY.Release();
    a.CurveNames.clear();
    ReleaseTestArrays();
}

// Builds the curves first, then the test points, then the texts. It returns false only in
// correction mode when no sample test has both calculated values positive; the arrays are already
// released then, and the caller must not draw.
bool SlipChartData(SlipChartUse use)
{
    charts::ChartDescriptorRecord& d = charts::ChartDescriptor;
    charts::ChartCurveArraysRecord& a = charts::ChartCurveArrays;
    a.CurveX.Release();
    a.CurveY.Release();
    a.CurveNames.clear();
    plotters::SlipWorkingPointX.clear();
    plotters::SlipWorkingPointY.clear();
    d.CurvePointCount = kSlipPoints;

    const int selected = SelectedChartProp();
    if (selected > 0) {
        d.CurveCount = 1;
        a.CurveX.Allocate(kSlipPoints, 1);
        a.CurveY.Allocate(kSlipPoints, 1);
        // Curve names are 1-based, so slot 0 stays empty and the single curve uses slot 1.
        a.CurveNames.assign(2, std::string());
        // The prop is loaded before anything is computed from it: q goes into both the working
        // points and the curve below.
        const double q = LoadEfficiencyProp(selected);
        a.CurveNames[1] = PropName(selected);
        SlipAbscissaRange range;
        // Until working points have been computed, the range keeps its defaults and the working
        // point vectors stay empty.
        if (core::WorkingPointsDone) {
            FillSlipWorkingPoints(selected, q);
            range = SlipChartRange(plotters::SlipWorkingPointX);
        }
        for (int i = 1; i <= kSlipPoints; ++i) {
            // Even steps with both ends included: 50 points make 49 intervals, so 0.79 to 0.86
            // advances by about 0.0014, with point 1 at lo and point 50 at hi.
            const double x = range.lo + (i - 1) * (static_cast<double>(range.hi) - range.lo) / (kSlipPoints - 1);
            a.CurveX(i, 1) = static_cast<float>(x);
            // The abscissa is 1 - slip, so the slip passed on is 1 - x; the factor 100 turns the
            // fraction into percent.
            a.CurveY(i, 1) = static_cast<float>(100.0 * solvers::PropEfficiencyFromSlip(1.0 - x, q));
        }
    } else {
        const int props = ChartPropCount();
        d.CurveCount = props;
        // The props share a single X column, since they are all sampled at the same abscissas,
        // while Y has a column for each prop. A project without props still gets one Y column, but
        // CurveCount is then 0.
        a.CurveX.Allocate(kSlipPoints, 1);
        a.CurveY.Allocate(kSlipPoints, std::max(props, 1));
        a.CurveNames.assign(static_cast<std::size_t>(props) + 1, std::string());
        for (int i = 1; i <= kSlipPoints; ++i)
            a.CurveX(i, 1) = static_cast<float>((i - 1) / static_cast<double>(kSlipPoints - 1));
        for (int p = 1; p <= props; ++p) {
            const double q = LoadEfficiencyProp(p);
            for (int i = 1; i <= kSlipPoints; ++i)
                a.CurveY(i, p) = static_cast<float>(100.0 * solvers::PropEfficiencyFromSlip(1.0 - a.CurveX(i, 1), q));
            a.CurveNames[static_cast<std::size_t>(p)] = PropName(p);
        }
    }

    // Runs outside correction mode too, so that test points of an earlier chart do not stay with
    // the new curves.
    ReleaseTestArrays();
    if (core::CorrectionMode) {
        const int sample = ChartSampleCount();
        int shown = 0;
        // The tests are counted first because the arrays are allocated to the exact number. The
        // filling loop below must apply the same TestShown condition, or its index would not match
        // the allocated size.
        for (int t = 0; t < sample; ++t)
            if (TestShown(records::TestSample[static_cast<std::size_t>(t)]))
                ++shown;
        if (shown == 0) {
            ReleaseEfficiencyArrays();
            return false;
        }
        a.TestX.Allocate(shown);
        a.TestY.Allocate(shown, 1);
        a.TestLabels.assign(static_cast<std::size_t>(shown) + 1, std::string());
        // The correction computed every test with its own prop (the found
        // coefficients at that prop's pitch ratio): only the drawn prop's
        // tests belong on its curve.
        const int drawnKey = selected > 0 ? records::ProjectProps[static_cast<std::size_t>(selected - 1)].Key : 0;
        int i = 0;
        for (int t = 0; t < sample; ++t) {
            const records::TestRecord& test = records::TestSample[static_cast<std::size_t>(t)];
            if (!TestShown(test))
                continue;
            ++i;
            // Tests use the same axes as the curves: a calculated slip of 0.15 and efficiency of
            // 0.62 land at x = 0.85, y = 62.
            a.TestX(i) = 1.0f - test.CalcSlip;
            a.TestY(i, 1) = 100.0f * test.CalcEfficiency;
            // Right-aligned in four places like the other charts' labels.
            a.TestLabels[static_cast<std::size_t>(i)] = platform::FormatI(test.I, 4);
            // One flag is added per shown test, in drawing order; the vector is 0-based, so test i
            // has its flag at i - 1. When all props are drawn, no test counts as belonging to
            // another prop.
            plotters::SlipTestOfOtherProp.push_back(selected > 0 && test.PropKey != drawnKey);
        }
        d.TestCount = shown;
    }
    // This has to come before the note below, because it clears every header line.
    SetSlipTexts(use);
    const std::vector<bool>& other = plotters::SlipTestOfOtherProp;
    if (std::find(other.begin(), other.end(), true) != other.end())
        d.HeaderLines[1] = std::string(core::Tr(kOtherPropTestsNote));
    return true;
}

// Draws the slip chart in its correction form. The release at the end also runs after a failed
// build, where it finds the arrays already empty.
void EfficiencySlipData(int window)
{
    charts::ChartDescriptor.CurveSelector = 0;
    if (SlipChartData(SlipChartUse::Correction))
        plotters::DrawEfficiencyChart(charts::ChartDescriptor, charts::ChartCurveArrays,
                                      plotters::EfficiencyChart::Slip, core::CorrectionMode, true, false, window);
    ReleaseEfficiencyArrays();
}

// Computes one point of the advance chart: thrust loading from speed, slip from loading, then
// relative advance and efficiency from slip. At 36 km/h, v is 10 m/s, the disc area about 0.196 m2
// and the thrust loading 1471.5 / 9817, about 0.15. The speed must be above zero because its
// square is a divisor; AdvanceChartData starts at 1 km/h.
AdvanceChartPoint AdvancePoint(const records::PropRecord& prop, double pitchRatio, double speedKmh)
{
    AdvanceChartPoint pt;
    pt.discArea = kPi / 4.0 * kDiameter * kDiameter;
    const double v = speedKmh / 3.6;
    pt.thrustLoading = kThrustKg * kGravity / (0.5 * kWaterDensity * v * v * pt.discArea);
    // The exponent of the thrust loading is 0.7 C4 here, not the C4 of
    // solvers::SlipFromThrustLoading.
    pt.slip = 1.0 - 1.0 / (1.0 + 0.55 * std::pow(pitchRatio, 0.8) * std::pow(pt.thrustLoading, 0.7 * prop.C4));
    // A slip of 0.2 at pitch ratio 1 with P = 1 gives a relative advance of 0.8.
    pt.advance = (1.0 - pt.slip) * pitchRatio * prop.P;
    const double s = pt.slip;
    // A slip term times a quadratic in the pitch ratio. The denominator becomes zero when C3 * (1
    // - s) reaches 1, so the caller has to check that the result is finite.
    pt.efficiency = s * (1.0 - s) / (1.0 - prop.C3 * (1.0 - s)) *
                    (prop.C0 + prop.C1 * pitchRatio + prop.C2 * pitchRatio * pitchRatio);
    return pt;
}

// Finds the text of the prop's series by group number, not by position in the table. The first
// match wins, and a series not in the table gives an empty string.
std::string PitchGroupText(const records::PropRecord& prop)
{
    const int groups = std::min(std::max(records::PitchGroupCount, 0), static_cast<int>(records::PitchGroupTable.size()));
    for (int g = 0; g < groups; ++g) {
        const records::PitchGroup& group = records::PitchGroupTable[static_cast<std::size_t>(g)];
        if (group.Number == prop.Series)
            return group.Text.Utf8();
    }
    return std::string();
}

// Describes the prop by the features switched on in the data selection, leaving out the others.
// Material code 1 with SameMaterial and SameBlades on and three blades gives "Prop- steel; Z=3;".
std::string FeatureHeaderLine(const records::PropRecord& prop, FeatureLineKind kind)
{
    static const core::BiText kMaterial[4] = {
        {" алюм.;", " alum.;"}, {" сталь;", " steel;"}, {" латунь;", " brass;"}, {" пласт.;", " plast.;"}};
    static const core::BiText kExhaust[2] = {{" с выхл.;", " thru hub ex.;"}, {" без выхл.;", " non thru hub ex.;"}};
    const records::DataSelectionSettings& sel = records::DataSelection;
    std::string line(core::Tr("Винт-", "Prop-"));
    // A code outside the text table adds nothing, which also keeps the index within the four
    // entries.
    if (sel.SameMaterial && prop.Material >= 0 && prop.Material <= 3)
        line += std::string(core::Tr(kMaterial[prop.Material]));
    if (sel.SameExhaust) {
        // For a surface series this wording replaces the exhaust text whatever the prop's exhaust
        // code is, but still only with SameExhaust on.
        if (kind == FeatureLineKind::SurfaceSeries)
            line += std::string(core::Tr(" полупогруж.;", " surface;"));
        else if (prop.Exhaust >= 0 && prop.Exhaust <= 1)
            line += std::string(core::Tr(kExhaust[prop.Exhaust]));
    }
    if (sel.SameBlades)
        line += " Z=" + platform::TrimBoth(platform::FormatI(prop.Blades, 2)) + ";";
    // The line is trimmed before the single blank is added; if the series has no text, the trim at
    // the end removes that blank again.
    if (kind == FeatureLineKind::Advance && sel.SameSeries)
        line = platform::TrimRight(line) + " " + PitchGroupText(prop);
    return platform::TrimRight(line);
}

void SetEfficiencySeriesTitles(const records::PropRecord& prop, FeatureLineKind kind)
{
    charts::ChartDescriptorRecord& d = charts::ChartDescriptor;
    d.TitleLines[1] = std::string(core::Tr("ЭФФЕКТИВНОСТЬ ВИНТА", "PROP EFFICIENCY"));
    d.TitleLines[2] = std::string(core::Tr("Серия", "Series")) + " " + PitchGroupText(prop);
    d.XAxisTitle = std::string(core::Tr("Отн. поступь", "Relative Advance"));
    d.YAxisTitles[1] = std::string(core::Tr("КПД, %", "Efficiency, %"));
    d.YAxisTitles[2].clear();
    for (std::string& line : d.HeaderLines)
        line.clear();
    d.HeaderLines[1] = plotters::CutCharacters(FeatureHeaderLine(prop, kind), 120);
}

// Fills the five curves for the selected prop, or returns false before changing anything when none
// is selected. It does not release old curves itself; PropEfficiencyChartData does that
// beforehand.
bool AdvanceChartData()
{
    const int selected = SelectedChartProp();
    if (selected == 0)
        return false;
    charts::ChartDescriptorRecord& d = charts::ChartDescriptor;
    charts::ChartCurveArraysRecord& a = charts::ChartCurveArrays;
    const records::PropRecord prop = ChartedProp(selected);
    d.CurveCount = kAdvanceCurves;
    d.CurvePointCount = kAdvancePoints;
    // Each curve needs its own X column here, because the relative advance at a given speed
    // depends on the pitch ratio.
    a.CurveX.Allocate(kAdvancePoints, kAdvanceCurves);
    a.CurveY.Allocate(kAdvancePoints, kAdvanceCurves);
    a.CurveNames.assign(kAdvanceCurves + 1, std::string());
    for (int c = 1; c <= kAdvanceCurves; ++c) {
        const double r = kAdvanceRatios[c - 1];
        // Once set, this stays set for the rest of the curve: later speeds are not computed and
        // get -1 in both arrays, so a curve cannot resume after a gap. The test below is written
        // as not greater than zero so that a NaN efficiency ends the curve as well.
        bool ended = false;
        for (int j = 1; j <= kAdvancePoints; ++j) {
            const AdvanceChartPoint pt = ended ? AdvanceChartPoint{} : AdvancePoint(prop, r, j);
            // The curve ends at its first point without a positive efficiency
            // (a zero denominator counts as none).
            if (ended || !(pt.efficiency > 0.0) || !std::isfinite(pt.efficiency)) {
                ended = true;
                a.CurveX(j, c) = kLeftOut;
                a.CurveY(j, c) = kLeftOut;
                continue;
            }
            a.CurveX(j, c) = static_cast<float>(pt.advance);
            a.CurveY(j, c) = static_cast<float>(100.0 * pt.efficiency);
        }
        // Two decimals without leading blanks, for example P/D=0.75.
        a.CurveNames[static_cast<std::size_t>(c)] = "P/D=" + platform::TrimBoth(platform::FormatF(r, 6, 2));
    }
    SetEfficiencySeriesTitles(prop, FeatureLineKind::Advance);
    return true;
}

// Draws the advance chart of the selected prop and draws nothing when there is none. The arrays
// are released before the build, so curves of another chart cannot remain in them, and again
// afterwards whether or not anything was drawn.
void PropEfficiencyChartData(bool keyWait, int window)
{
    charts::ChartCurveArraysRecord& a = charts::ChartCurveArrays;
    a.CurveX.Release();
    a.CurveY.Release();
    a.CurveNames.clear();
    charts::ChartDescriptor.CurveSelector = 0;
    if (AdvanceChartData())
        plotters::DrawEfficiencyChart(charts::ChartDescriptor, a, plotters::EfficiencyChart::Series, false, false,
                                      keyWait, window);
    a.CurveX.Release();
    a.CurveY.Release();
    a.CurveNames.clear();
}

}  // namespace results
