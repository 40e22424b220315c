// The performance curves of the selected prop: the thrust coefficient Kt
// (pane 6), the torque coefficient Kq (pane 7) and the efficiency in per cent
// (pane 8) against the relative advance J, one curve per chosen nominal pitch
// ratio 0.7..2.0 (PitchRatioShown), computed from the prop's slip model.
// With one pitch ratio chosen, the sea-trial tests whose prop has that pitch
// ratio are added with the Kt, Kq and J of the last correction.
//
// The performance-curves dialog copies the selected project prop into
// records::PropBuffer, sets PitchRatioShown, ShowMarkers ("Points"),
// ShowIndexes and AutoScale, and charts::ViewRefresh for the first drawing.
#pragma once

#include <cstdint>
#include <vector>

#include "charts/state.h"
#include "records/records.h"

namespace plotters {

void PlotPropCurves();

// The page drawn into the window (a negative unit: the active one) from the
// given descriptor switches, the test arrays going into `arrays`.
void DrawPropCurves(charts::ChartDescriptorRecord& chart, charts::ChartCurveArraysRecord& arrays, int window);

// Recomputes PropCurveAdvance and PropCurveTable for the chosen curves from
// the slip model of records::PropBuffer, the nominal pitch ratios times the
// pitch factor.
void ComputePropCurves(float pitchFactor);

// A test drawn on the chart: J, then Kt, Kq and the efficiency in per cent
// from the values the last correction stored, and its key.
struct PropCurveTestPoint {
    double j = 0;
    double value[3] = {0, 0, 0};
    std::int32_t key = 0;
};
// The tests of TestSample drawn on the curve of nominal pitch ratio
// PitchRatioSteps[curve] (curve 0..13), in sample order.
std::vector<PropCurveTestPoint> PropCurveTests(int curve);

// The ranges of plot q (0 Kt, 1 Kq, 2 efficiency in per cent) after the
// widening and the steps (the x range is not rounded to its step).  single:
// the one curve drawn (0..13), or -1 when several are.
struct PropCurvesLayout {
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    double xstep = 0, ystep = 0;
    std::int8_t xminor = 0, yminor = 0;
};
PropCurvesLayout PropCurvesRanges(int q, int single, const std::vector<PropCurveTestPoint>& tests, bool autoScale);
// The data window of plot q over its pane: the ranges with the margins.
void PropCurvesWindow(int q, const PropCurvesLayout& layout, double& x1, double& y1, double& x2, double& y2);

// Whether test record `test` is drawn on the curve of nominal pitch ratio
// `pitchRatio`: a correction found its working point (Kt, Kq and J above 0),
// its prop has a diameter, and its pitch / diameter lies within 5 %.
bool PropCurveTestShown(const records::TestRecord& test, float pitchRatio);

}  // namespace plotters
