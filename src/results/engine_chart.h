// Results > Performance Chart: the current motor's performance curve (power
// at the crank shaft against rpm) in the main window, with a small dialog in
// which the user picks a curve point whose power is shown and whose marker is
// highlighted.  The motor's performance-curve editor calls the same routine
// to redraw its preview; with ChartDescriptor.NoFurniture set it draws at
// once and shows no dialog.
#pragma once

#include <string>

namespace platform {
class Dialog;
}

namespace results {

// Templates of the dialog: Russian and English twins.
constexpr int kEngineChartDialogRu = 147;
constexpr int kEngineChartDialogEn = 179;

// The menu routine and the editors' slot; the argument (the item's check
// state) is not used.  Fills the chart data from PerformanceCurvePoints
// (MotorCurvePoints of them), then draws at once (NoFurniture set) or runs
// EngineChartDialog; the dialog ends with the selection summary.
void ShowPerformanceChart(bool checked);

// The graph dialog: draws the chart and runs until "Done".
void EngineChartDialog();

// The dialog's callback, bound to the point list (1192), the check boxes
// "Smooth" (1076) and "Points" (1093), "FS" (1264), "Save" (1104), "?"
// (1121) and "Done" (2); the reason is not used.
void EngineChartCallback(platform::Dialog& dialog, int controlId, int reason);

// The number among the plotted points (those with power above 0, in curve
// order) of curve point `listPoint` (1-based, as list 1192 numbers them); 0
// when that point has no power or is outside the curve.
int PlottedCurvePoint(int listPoint);

// The tag of the chart: "Atm. power factor: 98.50%" for a factor of 0.985.
std::string PowerFactorTag(float powerFactor, bool english);

}  // namespace results
