// Results > Working Points: the charts of the computed working points (thrust
// and drag of one prop, engine power against rpm, the map of every prop's
// working points, the acceleration run of one payload and prop) in the main
// window, with the option dialog that chooses the function, payload, prop and
// display switches and redraws on every change.
#pragma once

namespace platform {
class Dialog;
}

namespace results {

// Templates of the option dialog: Russian and English twins.
constexpr int kWorkingPointsDialogRu = 242;
constexpr int kWorkingPointsDialogEn = 243;

// The menu routine; the argument (the item's check state) is not used.  Runs
// the dialog, then rewrites the selection summary over the chart.
void ShowWorkingPoints(bool checked);

// Sets up the dialog, draws the map of every prop, runs the dialog modally
// until "Done".
void WorkingPointsChartDialog();

// The dialog's one callback; the reason is not used.
void WorkingPointsChartCallback(platform::Dialog& dialog, int controlId, int reason);

// Enables, greys and checks the controls that belong to the function chosen
// (the first checked of Thrust, Power, Map, Acceleration) and sets the
// display switches it starts with.
void WorkingPointsChartRefresh(platform::Dialog& dialog);

// Reloads the test the project was made from (key core::SelectedTestKey)
// into records::TestBuffer from the open tests database: the first live
// record with that key.  No such record (or no database open): the buffer is
// cleared, so that the chart never names another test as the project's.
void ReloadProjectTest();

}  // namespace results
