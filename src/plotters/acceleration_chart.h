// The acceleration chart: one quantity of the acceleration run of one
// payload and prop against time (kind 7 speed, 8 acceleration in g,
// 9 distance, 15 trim), optionally smoothed, with the chart text box.
#pragma once

#include <vector>

#include "charts/state.h"
#include "solvers/result_tables.h"

namespace plotters {

// Draws ChartKind's quantity of the run of (SolverState.PayloadIndex,
// PropIndex) in the active window.  Any other kind draws nothing.
void PlotAcceleration();

// Whether the kind is one of the acceleration chart's (7, 8, 9, 15).
bool IsAccelerationChartKind(int kind);

// The chart texts for the kind and the payload and prop (1-based): title,
// axis titles and the four header lines, in the current language.
void FillAccelerationTexts(charts::ChartDescriptorRecord& descriptor, int kind, int payload, int prop);

// The charted values of the run for the kind: times (s) and the quantity in
// its unit.
void AccelerationValues(const solvers::AccelerationRecord& run, int kind, std::vector<float>& x,
                        std::vector<float>& y);

// The ranges of the chart after widening and rounding.
struct AccelerationScales {
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;          // after widening
    float axisXmin = 0, axisXmax = 0, axisYmin = 0, axisYmax = 0;
    double xstep = 0.0, ystep = 0.0;
    std::int8_t xminor = 0, yminor = 0;
};
AccelerationScales ComputeAccelerationScales(const std::vector<float>& x, const std::vector<float>& y);

// The drawing: the page (title, header, caption), the curve of (x, y)
// (smoothed with SmoothCurve when the setting is on) and its markers, in the
// window unit (negative: the active one).  The text box is the caller's.
void DrawAccelerationChart(charts::ChartDescriptorRecord& descriptor, const std::vector<float>& x,
                           std::vector<float> y, int window);

}  // namespace plotters
