// Results > Prop Chart: one quantity of the computed prop and boat
// performance (engine load, fuel per distance or per hour, distance per fuel,
// speed, slip, advance, cavitation number, prop efficiency) against speed or
// rpm, for one prop at every payload or every prop at one payload, with or
// against a water current; its option dialog redraws on every change.
#pragma once

namespace platform {
class Dialog;
}

namespace results {

// Templates of the option dialog: Russian and English twins.
constexpr int kPropChartDialogRu = 219;
constexpr int kPropChartDialogEn = 220;

// The menu routine; the argument (the item's check state) is not used.  Opens
// on the speed against rpm of the first prop with a working point, runs the
// dialog until "Done", then rewrites the selection summary over the chart.
// With no such prop (and none selected) the prop list holds "All" alone and
// nothing is drawn until a payload is chosen.
void PropChartDialog(bool checked);

// The dialog's one callback; the reason is not used.
void PropChartCallback(platform::Dialog& dialog, int controlId, int reason);

}  // namespace results
