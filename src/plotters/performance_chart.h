// The performance chart: crankshaft power against rpm for one prop of the
// project, one load curve per payload (the power the prop takes along the
// speed grid up to a little beyond its working point) and the motor's
// available-power curve, with markers, the recommended rpm bounds, the
// working point of the chosen payload and the chart text box.  The same
// plotter draws the motor's performance curve alone (chart kind 14).
#pragma once

#include "charts/state.h"

namespace plotters {

// Fills the curve arrays and the texts for PropIndex and CurveSelector from
// the result tables, draws them with PlotPerformance in the active window
// and releases the arrays.
void PerformanceChart();
// Draws the curve family of the chart arrays in the active window.
void PlotPerformance();

// The set-up's work: CurveX/CurveY (rpm, hp) of the P load curves and the
// motor curve (curve P + 1), CurveNames, the counts and the texts of prop
// `prop`.
void FillPerformanceChart(charts::ChartDescriptorRecord& descriptor, charts::ChartCurveArraysRecord& arrays,
                          int prop);

// The working point marked on the chart (the chosen payload's), if any.
struct PerformanceWorkingPoint {
    bool shown = false;
    float rpm = 0.0f;
    float power = 0.0f;   // hp available at the crank shaft
};
PerformanceWorkingPoint ChosenWorkingPoint(const charts::ChartDescriptorRecord& descriptor, int prop);

// The ranges of the chart after widening and rounding.
struct PerformanceScales {
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    double xstep = 0.0, ystep = 0.0;
    std::int8_t xminor = 0, yminor = 0;
};
PerformanceScales ComputePerformanceScales(const charts::ChartDescriptorRecord& descriptor,
                                           const charts::ChartCurveArraysRecord& arrays);

// The drawing into the window unit (negative: the active one).  Switches the
// SmoothCurves setting off when the curves have fewer than three points.
void DrawPerformanceChart(charts::ChartDescriptorRecord& descriptor, const charts::ChartCurveArraysRecord& arrays,
                          const PerformanceWorkingPoint& workingPoint, int window);

}  // namespace plotters
