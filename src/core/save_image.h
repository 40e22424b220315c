// Window > Save Image (also the Save button of the chart and view dialogs):
// saves the picture of the focused window as a bitmap file in Pictures.
#pragma once

#include <functional>

namespace core {

void SaveImage(bool checked);

// Gives the viewport back to the chart pane last selected, after the whole
// window was saved; the chart framework fills it at start-up.
void SetRestorePaneViewport(std::function<void()> routine);

}  // namespace core
