// The boat 3-D view: the hull bodies as depth-sorted facets with their
// edges, the water plane and the wetted points, the bottom pressure map,
// the coordinate grid and axis lines, the centres of gravity, pressure and
// buoyancy and the drive hinges with a small legend, every drive's thrust
// arrow, anti-ventilation plate and prop disc with its immersed part, and
// the chart text box.  Everything is redrawn from the boat model, the drag
// results and the view state at every call, into pane 3 of the active
// window.
#pragma once

#include <vector>

namespace charts {

void DrawBoatView();

// Lateral offsets (m) of the n hull bodies of a boat whose outer bodies'
// centres lie (n - 1) spacing / 2 from the centre line: 0, -s, +s, -2s, ...
// for odd n, -s/2, +s/2, -3s/2, +3s/2, ... for even n.
std::vector<double> HullBodyOffsets(int n, double spacing);

}  // namespace charts
