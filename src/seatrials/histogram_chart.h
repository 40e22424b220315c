// The deviation histogram of one quantity as a chart: the share of the
// tests per class of the measured-to-calculated ratio, drawn as a step
// outline by the series plotter in a child window of its own, with the test
// selection, the number of tests, the standard deviation and the expected
// value in its legend.
#pragma once

#include <cstdint>
#include <string>

namespace seatrials {

// Child windows of the histograms: speed and rpm.
constexpr int kSpeedHistogramWindow = 22;
constexpr int kRpmHistogramWindow = 23;

// Draws the histogram that TestHistograms left in the histogram state for
// quantity 1 (speed) or 2 (rpm) into its window.  Draws nothing when no
// sample test has a calculation, when the bins hold no test, or for any
// other quantity (planing power, 3, has no data in this program).  The
// window's canvas takes the size of the page the chart is laid out for (the
// main window's drawing extent), so that every pane of the chart shows in it.
// True when a chart was drawn.
bool DrawHistogram(std::int8_t quantity);

// The four header lines of the chart (index 1..4; [0] unused) and the curve
// legend, from the data selection, the project and the N tests counted.
struct HistogramLegend {
    std::string Lines[5];
    std::string Curve;
};
HistogramLegend HistogramLegendFor(std::int8_t quantity, int tests, double expectedValue);

}  // namespace seatrials
