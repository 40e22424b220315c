// The prop efficiency charts a prop correction shows at its end, each in a
// window of its own: the slip chart (the selected prop's efficiency against
// slip, with the sample tests at their calculated slip and efficiency) and
// the advance chart (the efficiency the prop's coefficients C0..C4 and P
// predict against relative advance for five pitch ratios).  Results > Prop
// Efficiency draws the same slip chart with its option dialog.
//
// Both routines run on the correction's worker thread: they draw into the
// window the caller names (its child window; a negative unit draws into the
// calling thread's active window), open no dialog, and release the chart
// arrays they fill.  Neither sets ChartKind.
#pragma once

#include <string>
#include <vector>

#include "records/records.h"

namespace results {

// The slip chart's abscissa range, in relative advance a = 1 - slip.
struct SlipAbscissaRange {
    float lo = 0.0f;
    float hi = 1.0f;
};

// The range fitted to the working points of the selected prop (entries of
// plotters::SlipWorkingPointX; -1 marks a payload without a working point,
// which takes no part): with more than one working point it runs from the
// smallest abscissa rounded to hundredths minus 0.01 to the largest plus
// 0.01, never beyond 1; otherwise 0..1.
SlipAbscissaRange SlipChartRange(const std::vector<float>& workingX);

// Who draws the slip chart: the two differ in the Russian y-axis title.
enum class SlipChartUse { PropEfficiency, Correction };

// Project prop p (1-based) as the efficiency charts draw it: during a prop
// correction the prop under correction carries the coefficients the
// correction found (records::CorrectionCoefficients), from which its test
// points were computed.  p must be a project prop.
records::PropRecord ChartedProp(int p);

// Copies ChartedProp(p) into records::PropBuffer and its effective
// pitch ratio, pitch / diameter x P, into solvers::SolverState; returns that
// ratio (0 for a prop without a diameter).  p must be a project prop.
double LoadEfficiencyProp(int p);

// Fills the slip chart: 50 points of efficiency (%) against a = 1 - slip,
// one curve for the selected prop (its working points, one per payload, in
// plotters::SlipWorkingPointX/Y and the abscissas fitted to them) or one per
// project prop over 0..1; during a correction the sample tests with a
// positive calculated slip and efficiency as test points; with a selected
// prop, the tests of other props are marked in
// plotters::SlipTestOfOtherProp and header line 1 says what their hollow
// points mean (they sit at their own props' pitch ratios).  False when a
// correction has no such test: nothing is to be drawn and every array is
// released.
bool SlipChartData(SlipChartUse use);

// Releases the curve family, its names and the test arrays.
void ReleaseEfficiencyArrays();

// Fills and draws the slip chart into window `window`, then releases its
// arrays.  Draws nothing when a correction has no test to show.
void EfficiencySlipData(int window = -1);

// One point of the advance chart: the reference prop (0.5 m, 150 kG of
// thrust, fresh water) at a speed, for pitch ratio r and the coefficients of
// `prop`.  Disc area m2, thrust-loading coefficient, slip, relative advance,
// efficiency (a fraction; not finite or not positive ends the curve).
struct AdvanceChartPoint {
    double discArea = 0, thrustLoading = 0, slip = 0, advance = 0, efficiency = 0;
};
AdvanceChartPoint AdvancePoint(const records::PropRecord& prop, double pitchRatio, double speedKmh);

// Fills the advance chart of the selected prop (5 curves of 150 points; a
// curve ends at its first point of non-positive efficiency, the rest -1 in
// x and y) with its texts.  False, with nothing filled, when no project prop
// is selected.
bool AdvanceChartData();

// Fills and draws the advance chart into window `window` (keyWait: redraw on
// every key until Esc), then releases its arrays.  Draws nothing when no
// project prop is selected.
void PropEfficiencyChartData(bool keyWait, int window = -1);

// "Prop-" and the texts of the features the data selection compares, of the
// given prop: material, exhaust (the advance chart's through-hub texts, or
// " surface;" for the series chart of surface-piercing props), blade count
// and, for the advance chart, the pitch group.
enum class FeatureLineKind { Advance, SurfaceSeries };
std::string FeatureHeaderLine(const records::PropRecord& prop, FeatureLineKind kind);
// The titles, axis titles and header of a prop efficiency chart over the
// relative advance for the prop's series, the header's features as `kind`.
void SetEfficiencySeriesTitles(const records::PropRecord& prop, FeatureLineKind kind);

// The text of the first pitch group with the prop's group number, without
// trailing blanks; blank when no group has it.
std::string PitchGroupText(const records::PropRecord& prop);

}  // namespace results
