// Program-wide state of the chart plotters: the chart choices that the
// Results chart dialogs (a library above) set and the plotters read.  The
// chart descriptor, the curve arrays and SelectedCurvePoint are the chart
// framework's (charts/state.h).  This header also holds the library's reset.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace plotters {

// The second label at the points of the working-points map: 1 none, 2 prop
// efficiency, 3 time to top speed, 4 time to plane, 5 maximum acceleration,
// 6 distance, 7 porpoising.
extern std::int32_t PointLabelKind;
// Draw the motor's recommended rpm bounds on the rpm charts.
extern bool ShowRpmLimits;
// Positions (1-based) in records::TestSample of the tests drawn on the
// working-points map; empty when the dialog's "Tests" box is off.
extern std::vector<std::int32_t> ChartTestList;
// Speed of a water current for the prop chart, km/h: positive with the
// current, negative against it, 0 none.
extern float CurrentSpeed;
// Which of the 14 pitch-ratio curves the performance-curves chart draws
// (PitchRatioShown[k - 1] is curve k; at least one true).  Project > Open
// shows them all.
extern std::array<bool, 14> PitchRatioShown;
// The working point of each payload on the slip charts (entry p - 1 is
// payload p), filled by the slip-chart data routines beside the test arrays.
extern std::vector<float> SlipWorkingPointX;
extern std::vector<float> SlipWorkingPointY;

// Start values of everything above.
void ResetPlottersState();

// Registers the program resets of the libraries below and of the plotters
// (platform/state.h).
void RegisterResets();

}  // namespace plotters
