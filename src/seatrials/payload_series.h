// Tests > Payload Series: the project's boat computed at the payload and
// conditions of each of its sea trials, compared with what was measured.
#pragma once

namespace seatrials {

// Chart windows of the two correlation charts (speed, rpm); opened by the
// first series, reused by the next.
inline constexpr int kSpeedCorrelationUnit = 17;
inline constexpr int kRpmCorrelationUnit = 18;

// Menu routine of the check item; the argument is not used.  Each call
// switches PayloadSeriesMode: on, it takes the tests of exactly the project's
// hull, motor, selected prop and number of drives, computes them, shows the
// statistics and the correlation charts; off, it only clears
// SelectedTestIndex.
void PayloadSeries(bool checked);

// Computes every test of TestSample as a payload of its own (one column of
// the result tables per test) with the selected prop, writes the calculated
// speed, rpm and slips into the sample, and the statistics into TestSigma
// and the status lines.  A test without a working point gets CalcKMH and
// CalcRPM -1 and CalcFailed.  False when the drag of a test could not be
// computed: the run stops there, with a status line that says so, and
// nothing of the statistics is written.
bool PayloadSeriesRun();

}  // namespace seatrials
