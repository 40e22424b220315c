// The View dialog (202 English, 209 Russian): the control panel of the 3-D
// views.  It shifts and zooms the picture, chooses the preset projection,
// turns the model with three sliders, switches the grid, opens the Colors
// dialog, saves the picture and switches the frame to full screen, and
// redraws the view named by ViewObject after every change.  Opened over a
// view already on the screen; Done sets OkFlag, Escape closes it without
// touching OkFlag.
#pragma once

#include <functional>

namespace platform {
class Dialog;
}

namespace charts {

void ViewDialog();
// The action of one control, then the redraw (boat view with ViewRefresh
// cleared, or motor view) unless the control does not redraw.
void ViewCallback(platform::Dialog& dialog, int controlId, int reason);
// Range -r..r (r = 180 / DegreesPerStep) and positions of the three
// rotation sliders from the user angles.
void ViewDialogRefresh(platform::Dialog& dialog);

}  // namespace charts
