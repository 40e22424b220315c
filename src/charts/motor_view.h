// The motor 3-D view: the drive leg of drive 1 alone, without the hull:
// the thrust arrow, the anti-ventilation plate with its strut, the prop
// disc, the hinge and the surface-piercing dot, with the grid and axis lines
// of the view frame.  The preview of the motor picker and of the drive-leg
// dimensions; the View dialog redraws it when ViewObject is 2.
#pragma once

namespace charts {

// Draws drive 1 from its model positions into pane 3 of the active window
// and sets SelectedDrive to 1.  With no drive built only the page is drawn.
void DrawMotorView();

}  // namespace charts
