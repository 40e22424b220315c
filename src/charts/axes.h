// The plot pane of a 2-D chart: round-number axis steps with their minor
// divisions, the shaded plot area with its major and dotted minor grid, the
// axis numbers (never crowded, never repeated) with the axis titles, and the
// steps of the page every plotter goes through before it draws its curves.
//
// While these routines draw, the plot pane is the viewport and the window
// coordinates are the plot's data units, y upward; PaneUnitScale holds the
// data units per pixel across and up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace charts {

// ---- Steps ----------------------------------------------------------------

// The major step for an axis spanning `range` (5 to 20 steps across it) and
// the number of minor divisions per step (20, 10, 5 or 2) that gives about 30
// minor intervals over the range.  A range that is not a positive finite
// number counts as a unit range, so there is always a positive step.
double AxisStep(float range, std::int8_t& minor);
// The largest multiple of step not above value, and the smallest not below.
// A step that is not positive leaves the value as it is.
float StepFloor(float step, float value);
float StepCeil(float step, float value);

// ---- Axis numbers -----------------------------------------------------------

// The number format for the fractional part of an axis step: "(F8.3)" below
// 0.01, "(F8.2)" below 0.1, "(F8.1)" below 1, else "(F8.0)", blank-padded to
// 56 characters.
std::string AxisNumberFormat(float value);
// The decimals the axis numbers of a step are written with: 0 for a whole
// step (so that 10000 and more fit the eight places), else those of
// AxisNumberFormat of the step's fractional part.
int AxisNumberDecimals(double step);
// A value written as F8.d and trimmed ("0.3", "10000"; eight asterisks when
// it does not fit).
std::string AxisNumberText(double value, int decimals);

// One number that an axis shows: its text and its value on the axis.
struct AxisLabel {
    std::string text;
    double value = 0.0;
};
// The numbers of the values vmin, vmin + step, ... up to vmax (1 - v when
// reversed): the first is written, then every stride-th (a stride of 0 or 1
// writes every value); a text equal to the last one written is not written
// again, and the counting restarts from it as if it had been.
std::vector<AxisLabel> AxisLabels(double step, double vmin, double vmax, bool reversed, int stride);

// The numbers under the x axis, centred on their ticks, with the title below
// them; charHeight gets the pixel height of the chart font they use.
void DrawXAxisNumbers(const std::string& title, double step, float& charHeight, float xmin, float xmax,
                      float yAxis, bool reversed);
// The numbers beside a y axis (series 1 left of the plot, any other series
// right of it) and the title turned upright along it.
void DrawYAxisNumbers(std::int8_t series, const std::string& title, double step, float& charHeight, float xmin,
                      float xmax, float ymin, float ymax);

// ---- Grid -------------------------------------------------------------------

// The plot area filled with "Diagram backgroung", the solid major lines and
// the dotted minor lines (MinorDivisions 3 across, 1 up) in "Grid" and its
// lighter shade, and the border.
void DrawChartGrid(float xmin, float xmax, float ymin, float ymax, double xstep, double ystep);

// ---- Page skeleton ----------------------------------------------------------

// A data range made fit for an axis.  Near-flat ranges (their span within
// 5 % of their mean) are widened to min x 0.95 .. max x 1.05.  An empty range
// (min above max, as a search over no point leaves it, or not finite) becomes
// 0 .. 1; a range still without span gets a unit span around its value.
void WidenChartRange(float& min, float& max);
// The two rules it applies, for charts that widen in their own way: the
// near-flat test |2 (max - min) / (max + min)| <= 0.05 (a range whose ends
// add up to 0 is not near-flat), and the unit-range rule (an empty or not
// finite range becomes 0 .. 1, a range without span one unit wide around its
// value; other ranges stay).
bool NearFlat(float min, float max);
void ApplyUnitRange(float& min, float& max);
// One axis of the plot: its step and minor divisions, the range out to whole
// steps, a negative lower end raised to 0.
void ScaleChartAxis(float& min, float& max, double& step, std::int8_t& minor);

// The page around the plot: panes, the page cleared in "Viewport
// background", title and header, and unless NoFurniture the stamp with the
// legend in the curve colours and the caption.
void DrawChartPage(const std::vector<std::int32_t>& curveColours);

// Fractions of the x and y ranges left free beside the plot: left, right,
// below and above.
struct PlotMargins {
    double left = 0.0;
    double right = 0.0;
    double bottom = 0.0;
    double top = 0.0;
};
// Makes the plot pane (pane 3) current with the data window over it (the
// ranges widened by the margins) and sets PaneUnitScale; the background
// colour becomes "Diagram text" and the text-output font step 7 is chosen,
// whose pixel height is given back for the plotter's own texts.
void StartPlotPane(float xmin, float xmax, float ymin, float ymax, const PlotMargins& margins,
                   std::int16_t& textHeight);

}  // namespace charts
