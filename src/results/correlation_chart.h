// The data correlation chart: how well the calculation reproduces a sample
// of sea trials for one quantity (boat speed or crank-shaft rpm).  Every test
// of TestSample with a calculated value is a point at (measured, measured /
// calculated); a reference line at 1 spans the measured and calculated
// values, and a tag gives the sample's relative standard deviation.  A small
// option dialog picks one test or shows the test numbers.
//
// The payload series calls it on the user-interface thread, the end of a
// prop correction on its worker thread: the chart is drawn on the calling
// thread into that thread's active window, the dialog runs on the
// user-interface thread, and its redraws go to the caller's window by number.
#pragma once

namespace platform {
class Dialog;
}

namespace results {

// Templates of the option dialog: Russian and English twins.
constexpr int kCorrelationChartDialogRu = 145;
constexpr int kCorrelationChartDialogEn = 185;

// Quantities of the chart.
constexpr int kCorrelationSpeed = 1;
constexpr int kCorrelationRpm = 2;

// Builds the chart of quantity q (kCorrelationSpeed or kCorrelationRpm)
// from TestSample, draws it and runs the dialog until Done; the chart arrays
// are released on return.  Returns at once, drawing nothing, when every test
// failed (a test flagged CalcFailed or CalcError, or with a negative
// calculated value: no working point) or no test point has a measured value.
void ShowDataCorrelation(int q);

// The dialog over the chart already built in window `window` (the caller's
// window, which the callback redraws).
void CorrelationChartDialog(int window);

// The dialog's callback (the reason is not used); it runs on the
// user-interface thread and redraws into `window`.
void CorrelationChartCallback(platform::Dialog& dialog, int controlId, int reason, int window);

// The chart data of quantity q alone, without drawing: false (and the arrays
// released) when there is nothing to draw.
bool CorrelationChartData(int q);

}  // namespace results
