// The upward calls of the editors: routines of the libraries above that the
// editors call.  The app fills them in app::ConnectSlots at start-up; the
// editors reset empties them.
#pragma once

#include <functional>

namespace editors {

struct EditorSlots {
    // The performance chart of the results charts: draws
    // PerformanceCurvePoints (MotorCurvePoints of them) into the main window,
    // at once while ChartDescriptor.NoFurniture is set.  The curve editor
    // calls it after every change of the points.  Empty: no chart is drawn
    // and the editor works without it.
    std::function<void()> ShowPerformanceChart;
};
extern EditorSlots Slots;

// Calls through the slots (or the defaults).
void CallShowPerformanceChart();

}  // namespace editors
