// Helpers shared by the chart plotters: reading the curve arrays without
// stepping outside them, data ranges over the valid points, the spline
// resampling of a smoothed curve, the motor's rpm bound lines, the modified
// mark after a record name and the window a plotter draws into.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "charts/axes.h"
#include "charts/state.h"

namespace plotters {

// ---- Reading the arrays -----------------------------------------------------

// Missing point: the value the data routines store where a curve has none.
constexpr float kMissing = -1.0f;

// The element (i, j, k) of the array, or kMissing when the index lies outside
// the allocated extents: a count that some writer set larger than the arrays
// draws less, never reads foreign memory.
float ArrayValue(const charts::RealArray& array, int i, int j = 1, int k = 1);
// The count capped by the extent of the array along dim (1..3): 0 for an
// array not allocated, never below 0.
int CappedCount(int count, const charts::RealArray& array, int dim);

// ---- Ranges -----------------------------------------------------------------

// The smallest and largest value taken in; empty (min above max) until one
// is, which charts::WidenChartRange turns into a unit range.
struct ValueRange {
    float min = std::numeric_limits<float>::max();
    float max = -std::numeric_limits<float>::max();
    void Take(float value);
    bool Empty() const { return min > max; }
};

// The near-flat test and the unit-range rule are the charts' (axes.h).
using charts::ApplyUnitRange;
using charts::NearFlat;

// ---- Smoothing ----------------------------------------------------------------

// The points of a curve resampled for drawing it smoothed: the not-a-knot
// spline through (x, y) evaluated at `count` evenly spaced abscissas from the
// smallest to the largest x.  False, and both outputs empty, when the spline
// cannot be made (fewer than two points or two equal abscissas): the caller
// then draws the curve's raw segments.
bool SplineResample(const std::vector<double>& x, const std::vector<double>& y, int count,
                    std::vector<double>& xs, std::vector<double>& ys);

// ---- Rpm bounds -----------------------------------------------------------------

// The two ends of the motor's recommended rpm range as pairs of dashed
// vertical lines (mask 0xEEEE) halfGap apart either side of each end, the
// lower in element 19 and the upper in element 20, from ymin to ymax.  With
// eachLine a line of a pair is left out alone when it falls outside
// xmin..xmax; without it a pair is drawn when its end lies inside.  The
// line style is solid again afterwards.
void DrawVerticalRpmBounds(std::int32_t lowerColour, std::int32_t upperColour, float lowerRpm, float upperRpm,
                           double halfGap, float xmin, float xmax, float ymin, float ymax, bool eachLine);
// The same across the plot (rpm on the y axis), from xmin to xmax; an end
// below ymin is not drawn.
void DrawHorizontalRpmBounds(std::int32_t lowerColour, std::int32_t upperColour, float lowerRpm, float upperRpm,
                             double halfGap, float xmin, float xmax, float ymin);

// ---- Texts ------------------------------------------------------------------------

// "*" after the name of a record with unsaved changes, else a blank.
const char* ModifiedMark(bool edited);

// ---- Target window ------------------------------------------------------------------

// Makes the window the calling thread's drawing target (a negative unit
// keeps the active one).  False when there is no such window: nothing is
// drawn then.
bool ActivatePlotWindow(int unit);

// ---- Cut texts ----------------------------------------------------

// The first `count` characters of a UTF-8 text (a sequence stays whole).
std::string CutCharacters(const std::string& text, std::size_t count);

}  // namespace plotters
