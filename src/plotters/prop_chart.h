// The prop chart: one prop along its load curve, from the lowest speed of the
// grid up to its working point, for one of nine quantities against the
// crank-shaft rpm or the speed over the ground, with or against a water
// current (plotters::CurrentSpeed).
//
// The Prop Chart dialog sets solvers::PropIndex, CurveSelector (the payload,
// 0 all), SeriesSelector (= the function), ArgumentIsSpeed, CurrentSpeed,
// ShowMarkers, SmoothCurves and NoFurniture, then calls PlotPropChart for one
// prop or PlotPropChartAll for every prop at one payload.
#pragma once

#include "charts/state.h"

namespace plotters {

// The nine quantities (the function index, also the third index of SeriesY
// and of YAxisTitles).
enum PropChartFunction : int {
    kEngineLoad = 0,         // % of the power available at the working point
    kFuelPerDistance = 1,    // l/km, gallons per mile or per nautical mile
    kDistancePerFuel = 2,    // km/l, miles or nautical miles per gallon
    kGroundSpeed = 3,        // in the chosen speed unit
    kSlip = 4,
    kRelativeAdvance = 5,    // metres per prop revolution / D
    kCavitationNumber = 6,
    kFuelRate = 7,           // l/h, or US gallons per hour with mph and knots
    kPropEfficiency = 8,
};

// One prop (solvers::PropIndex), one curve per payload.
void PlotPropChart(int function);
// Every prop with a working point at payload CurveSelector, one curve each;
// leaves CurveSelector at 0.
void PlotPropChartAll(int function);
// The texts of the chart for a payload index (0 none) and a prop index (0
// none): PropChartTextTable, FuelDistanceUnits, FuelRateUnits and the
// descriptor's titles, axis titles, tags and header lines.
void PropChartTexts(int payload, int prop);

// Builds the curve arrays of the chart into `arrays` (CurveX, SeriesY with
// the function index 0..8, CurveNames) and draws it into the window (a
// negative unit: the active one).  allProps: one curve per prop at payload
// chart.CurveSelector.  False when nothing was drawn (a chosen payload whose
// curve is empty keeps the picture there was).
bool DrawPropChart(charts::ChartDescriptorRecord& chart, charts::ChartCurveArraysRecord& arrays, int function,
                   bool allProps, int window);

// Steps of the drawing before the plot: the curve arrays of the chart built
// into `arrays` (CurveX; SeriesY with the function index 0..8; CurveNames)
// from the Drag and Working Points tables, and the texts (PropChartTexts).
// allProps: one curve per prop with a working point at payload
// chart.CurveSelector, which is then set to 0; false (nothing built) when
// that payload does not exist.
bool BuildPropChartCurves(charts::ChartDescriptorRecord& chart, charts::ChartCurveArraysRecord& arrays, bool allProps);

// Litres per US gallon, and the distance-per-fuel factor of each speed unit
// (km/l to miles per gallon and nautical miles per gallon).
constexpr double kLitresPerGallon = 3.785;
double DistanceFuelFactor(int speedUnits);

}  // namespace plotters
