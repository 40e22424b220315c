// Window > Save Image (also the Save button of the chart and view dialogs):
// saves the picture of the focused window as a bitmap file in Pictures.
#pragma once

namespace core {

// Afterwards the viewport goes back to the chart pane last selected
// (Slots.RestorePaneViewport).
void SaveImage(bool checked);

}  // namespace core
