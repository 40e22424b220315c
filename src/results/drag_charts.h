// Results > Thrustline Drag: the resistance of the last Drag run as a speed
// chart of the drag force, the drag power or the drag-to-lift ratio, for
// every payload at once or for one, with its option dialog that redraws on
// every change.
#pragma once

#include <cstdint>

namespace platform {
class Dialog;
}

namespace results {

// Templates of the option dialog: Russian and English twins.
constexpr int kDragChartDialogRu = 142;
constexpr int kDragChartDialogEn = 180;

// Modes of the builders.
constexpr std::int8_t kDragOnePayload = 1;
constexpr std::int8_t kDragEveryPayload = 2;

// The menu routine; the argument (the item's check state) is not used.
// Draws the drag force of every payload, runs the dialog, then releases the
// chart arrays and rewrites the status lines.
void ShowThrustlineDrag(bool checked);

// Opens the option dialog modally over the chart already built.
void DragChartDialog();

// The dialog's one callback; the reason is not used.
void DragChartCallback(platform::Dialog& dialog, int controlId, int reason);

// The builders fill the series arrays and the texts of the chart
// descriptor.  Mode kDragOnePayload draws payload `payload` (1-based; a
// payload outside the run's list gives an empty chart), kDragEveryPayload
// one curve per payload (`payload` unused); rows past a payload's own
// points hold -1, which the plotter skips.
//   ThrustlineDragData: drag in kG (one payload: friction, friction +
//                       pressure, total);
//   DragPowerData:      total drag x speed / 75, hp;
//   DragLiftData:       the drag-to-lift ratio.
void ThrustlineDragData(std::int8_t mode, int payload);
void DragPowerData(std::int8_t mode, int payload);
void DragLiftData(std::int8_t mode, int payload);

}  // namespace results
