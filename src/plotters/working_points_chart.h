// The working-points map: for every prop of the project (or the one chosen) a
// curve through its working points over the payloads, maximum rpm across and
// maximum speed up, with circle markers, the payload and a second label at
// each point, the motor's recommended rpm bounds and the sea-trial tests of
// the chosen prop.
//
// The Working Points chart dialog (and the Text box redraw) sets
// solvers::PropIndex, NoFurniture, the display switches, PointLabelKind and
// ChartTestList, then calls WorkingPointsChart; the set-up fills the texts and
// curve arrays from the result tables, calls PlotWorkingPoints and releases
// the arrays again.
#pragma once

#include <string>

#include "charts/state.h"

namespace plotters {

// The set-up: texts of both languages, CurveX (rpm), CurveY (speed in the
// chosen unit) and CurveNames, M payloads by N props; then the plot, then
// the arrays released.
void WorkingPointsChart();

// Draws the map from the program's chart descriptor and curve arrays into
// the active window.
void PlotWorkingPoints();

// The map drawn from the given descriptor and arrays into the window (a
// negative unit: the active one).  Curve c shows prop c, or prop `propIndex`
// alone when that is not 0: the point labels read its records.
void DrawWorkingPointsMap(const charts::ChartDescriptorRecord& chart, const charts::ChartCurveArraysRecord& arrays,
                          int propIndex, int window);

// The data ranges of the map after widening and rounding to the steps.
struct WorkingPointsLayout {
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    double xstep = 0, ystep = 0;
    std::int8_t xminor = 0, yminor = 0;
};
WorkingPointsLayout WorkingPointsRanges(const charts::ChartDescriptorRecord& chart,
                                        const charts::ChartCurveArraysRecord& arrays);

// The payload label at a point ("500kg" / "500кг") and the second label that
// PointLabelKind chooses for payload `payload` of prop `prop` (empty when the
// kind has none there or the tables have no such entry).
std::string PayloadLabel(float payloadKg);
std::string WorkingPointLabel(int kind, int payload, int prop);

}  // namespace plotters
