// The chart text box: the values of the shown payload, propeller and point
// written over a picture, the lines chosen by ChartKind at the time of the
// call (1 the flow model, 2 thrustline drag, 5 thrust and drag, 6 engine
// power, 7/8/9/15 acceleration; none for the other kinds).  The boat view and
// the acceleration, thrust-and-drag and performance charts call it last.
#pragma once

namespace charts {

// Builds TextBoxLines in both languages and draws those of the current
// language in "Viewport text" inside the box of TextBoxSettings (a quarter of
// the window wide, half of it high).  Draws nothing and changes nothing
// while the box is hidden, the payload or propeller index is outside the
// project's, the shown point is outside the result tables, or (kinds 5 to 9
// and 15) the pair has no working point.  Otherwise it leaves the viewport on
// the box.  Kinds 5 and 6 recompute the payload centre of gravity from the
// boat's and store it in CalcOptions.PayloadCgFraction.
void DrawChartTextBox();

}  // namespace charts
