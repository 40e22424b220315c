// The prop efficiency charts drawn from the curve family (CurveX, CurveY) a
// data routine filled: efficiency against relative advance per member of a
// prop series (PlotPropSeries; -1 marks a missing point), and efficiency
// against slip per prop, all curves on the abscissas of the first, with the
// working points of the selected prop and the sea-trial tests
// (PlotSlipEfficiency).
//
// Both may hold the picture in a key loop: every key typed redraws the plot,
// Esc (or a cancelled wait) ends it; LastKey keeps the last key.  The
// correction's worker draws them too (key loop off): every range, window and
// scale of a drawing lives in the call.
#pragma once

#include <vector>

#include "charts/state.h"

namespace plotters {

void PlotPropSeries(bool keyLoop);
void PlotSlipEfficiency(bool showTests, bool reversed, bool keyLoop);

// Per test point of the slip chart (entry i - 1 for test i): the test was
// run with another prop than the one whose curve is drawn.  Its point comes
// from that prop's own pitch ratio, so it need not lie on the curve: it is
// drawn hollow (element 3 inside a black rim) instead of filled black.  The
// slip chart's data routine fills it with the test arrays; tests beyond its
// length are the drawn prop's own.
extern std::vector<bool> SlipTestOfOtherProp;

// Which of the two charts.
enum class EfficiencyChart { Series, Slip };

// The chart drawn from the given descriptor and arrays into the window (a
// negative unit: the active one).  The slip chart reads its working points
// from SlipWorkingPointX/Y.  With keyLoop the call returns on Esc or a
// cancelled key wait, writing each key into chart.LastKey.
void DrawEfficiencyChart(charts::ChartDescriptorRecord& chart, const charts::ChartCurveArraysRecord& arrays,
                         EfficiencyChart kind, bool showTests, bool reversed, bool keyLoop, int window);

}  // namespace plotters
