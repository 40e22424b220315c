// Program-wide state of the chart plotters: the chart choices that the
// Results chart dialogs (a library above) set and the plotters read.  The
// chart descriptor, the curve arrays and SelectedCurvePoint are the chart
// framework's (charts/state.h).  This header also holds the library's reset.
#pragma once

#include <array>
#include <cstdint>
#include <string>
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

// Texts of the prop chart, refilled at every drawing: [language 1..2][row
// 1..15] (1 Russian, 2 English; UTF-8, no trailing blanks).
extern std::array<std::array<std::string, 16>, 3> PropChartTextTable;
// The fuel units of the prop chart by language: [language][1] fuel per
// distance, [language][2] distance per fuel; and the fuel per hour.
extern std::array<std::array<std::string, 3>, 3> FuelDistanceUnits;
extern std::array<std::string, 3> FuelRateUnits;

// The performance-curves chart: the 14 nominal pitch ratios 0.7..2.0 of its
// curves ([k - 1] is curve k), the 150 relative advances of its points, and
// the table of its curves, kept from one drawing to the next and recomputed
// only when charts::ViewRefresh is set: per curve k and point i the prop
// efficiency (a fraction), Kt and Kq, 0 where the slip is not positive.
constexpr int kPitchRatioCount = 14;
constexpr int kPropCurvePoints = 150;
extern const std::array<float, kPitchRatioCount> PitchRatioSteps;
extern std::array<float, kPropCurvePoints> PropCurveAdvance;
struct PropCurveTableRecord {
    std::array<std::array<float, kPropCurvePoints>, kPitchRatioCount> Efficiency{};
    std::array<std::array<float, kPropCurvePoints>, kPitchRatioCount> Kt{};
    std::array<std::array<float, kPropCurvePoints>, kPitchRatioCount> Kq{};
};
extern PropCurveTableRecord PropCurveTable;
// The colours of the 14 curves, made when all 14 are drawn and kept, so that
// a curve drawn alone keeps its colour.
extern std::array<std::int32_t, kPitchRatioCount> PropCurveColours;

// Start values of everything above.
void ResetPlottersState();

// Registers the program resets of the libraries below and of the plotters
// (platform/state.h).
void RegisterResets();

}  // namespace plotters
