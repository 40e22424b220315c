// The series chart: every curve of one series of the series arrays against a
// common abscissa, optionally smoothed, with hollow markers at the data
// points, the sea-trial test points with their labels and the
// standard-deviation tag (drag, slip, data-correlation charts and the
// deviation histogram); and its payload twin, which draws series 1 (maximum
// rpm, with the motor's recommended rpm bounds) or 2 (maximum speed) against
// payload.
//
// Both run on the user-interface thread and on the correction worker: the
// ranges, window and scales of a drawing are values of that call.
#pragma once

#include <cstdint>

#include "charts/state.h"

namespace plotters {

// Series 1 of SeriesY in the active window (curves only when SeriesSelector
// is 0 or less or 1).
void PlotSeriesChart();
// The one series (1 or 2) of SeriesY in the active window.
void PlotPayloadChart(std::int8_t series);

// The ranges of a series chart: the data ranges after widening, and the
// axes after rounding out to whole steps.
struct SeriesChartScales {
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;          // after widening
    float axisXmin = 0, axisXmax = 0, axisYmin = 0, axisYmax = 0;
    double xstep = 0.0, ystep = 0.0;
    std::int8_t xminor = 0, yminor = 0;
};
SeriesChartScales ComputeSeriesChartScales(const charts::ChartDescriptorRecord& descriptor,
                                           const charts::ChartCurveArraysRecord& arrays, int series,
                                           bool payloadChart);

// The drawing of both: series `series` of the arrays into the window unit
// (negative: the active window).  payloadChart picks the payload chart's
// differences (y range of the selected curve, double width, tag `series`,
// rpm bounds with series 1).  Writes the minor divisions into the
// descriptor (and the framework's, which the grid reads).
void DrawSeriesChart(charts::ChartDescriptorRecord& descriptor, const charts::ChartCurveArraysRecord& arrays,
                     int series, bool payloadChart, int window);

}  // namespace plotters
