// The bottom pressure map of the boat view: the wetted panels coloured by
// their relative pressure in ten bands (red the highest, purple the
// lowest), quadrilateral cells spanned between the centres of neighbouring
// wetted panels, and the legend in pane 7.  The boat view runs the
// preparation while ViewRefresh is set, draws the cells over the hull and
// the legend after the drives; the cells are kept between drawings
// (PressureCells, charts/state.h).
#pragma once

#include <array>
#include <cstdint>

namespace charts {

// The band colours 1..10 ([0] unused), the same in every colour scheme.
extern const std::array<std::int32_t, 11> PressureColours;

// PressureBounds and PressureStep for pressures from minimum to maximum:
// the bounds lie on multiples of the step (a tenth of the range) below the
// maximum.  Equal pressures give the maximum and zeros.
void PressureLevels(float minimum, float maximum);

// The first band k with bound k + 1 < pressure <= bound k; 0 when none.
int PressureBand(float pressure);

// The preparation: every immersed panel gets the "Water" colour; with the
// map shown also the levels, the panel and cell band colours, the "Please
// wait ..." notice and the cells found anew, and ViewRefresh is cleared.
// Needs the pane-3 view frame set up and CenterOfPressure run.
void PreparePressureMap(bool showMap);

// The kept cells at their panels' view positions: filled when they face
// the viewer, outlined otherwise.
void DrawPressureCells();

// The legend in pane 7: title, maximum, the ten colour boxes with the
// bounds between them, and the number of wetted panels.  CurrentPane is
// not changed.
void DrawPressureLegend();

}  // namespace charts
