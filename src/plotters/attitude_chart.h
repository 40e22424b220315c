// The attitude chart: trim, shaft-keel angle or wetted area against speed,
// one curve per payload (or the curve of one payload), from the series
// arrays the Trim command fills.  On the trim chart the stretches at or
// above the porpoising-limit trim are thin dashed lines.
#pragma once

#include <vector>

#include "charts/state.h"

namespace plotters {

// Draws series SeriesSelector of the series arrays in the active window.
void PlotAttitudeChart();

// What the chart needs of the resistance results, per payload (entry p - 1
// is payload p): its low-speed point count and the porpoising-limit trim of
// each speed-grid point.  A curve of payload p ends after count + grid
// points.
struct AttitudeLimits {
    std::vector<int> lowSpeedCount;
    std::vector<std::vector<float>> porpoisingTrim;
};
AttitudeLimits BuildAttitudeLimits();

// The ranges of the chart after widening and rounding.
struct AttitudeScales {
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    double xstep = 0.0, ystep = 0.0;
    std::int8_t xminor = 0, yminor = 0;
};
AttitudeScales ComputeAttitudeScales(const charts::ChartDescriptorRecord& descriptor,
                                     const charts::ChartCurveArraysRecord& arrays, const AttitudeLimits& limits);

// The drawing into the window unit (negative: the active one).
void DrawAttitudeChart(charts::ChartDescriptorRecord& descriptor, const charts::ChartCurveArraysRecord& arrays,
                       const AttitudeLimits& limits, int window);

}  // namespace plotters
