// Results > Trim and Results > Flow Model: how the hull floats and runs.
//
// Trim draws the running attitude of the last Drag run against speed (trim,
// shaft-keel angle or wetted area) for every payload or one, with its option
// dialog.  Flow Model shows the boat's 3-D view: with drag results the draft
// view (the hull placed at the trim and wetted area of a chosen payload and
// grid speed, the pressure map, the text box, the View dialog); without them
// the 3-D scheme of hull and drives with the View dialog alone.
#pragma once

#include <cstdint>

namespace platform {
class Dialog;
}

namespace results {

// Templates: Russian and English twins.
constexpr int kAttitudeChartDialogRu = 233;
constexpr int kAttitudeChartDialogEn = 235;
constexpr int kDraftViewDialogEn = 203;
constexpr int kDraftViewDialogRu = 204;

// Modes of the builders.
constexpr std::int8_t kAttitudeOnePayload = 1;
constexpr std::int8_t kAttitudeEveryPayload = 2;

// Menu routines; the argument (the item's check state) is not used.
void ShowTrim(bool checked);
void ShowFlowModel(bool checked);

// The attitude chart's series arrays and texts for the quantity in
// SeriesSelector (1 trim, 2 shaft-keel angle, 3 wetted area); all three
// series are filled, each curve's low-speed points first, then the grid
// points of prop 1.  kAttitudeOnePayload builds payload `payload` (1-based;
// outside the run's list: an empty chart); kAttitudeEveryPayload one curve
// per payload, rows past a payload's own points holding -1.
void WettedAreaData(std::int8_t mode, int payload);
void WettedAreaChartDialog();
void WettedAreaChartCallback(platform::Dialog& dialog, int controlId, int reason);

// The draft view's title, header, curve names and grid speeds (SeriesX,
// speed point x payload); kAttitudeEveryPayload is the form Flow Model uses,
// kAttitudeOnePayload gives the column of `payload` alone.
void DraftData(std::int8_t mode, int payload);
void DraftViewDialog();
void DraftViewCallback(platform::Dialog& dialog, int controlId, int reason);

// Places the hull at the trim and wetted area of resistance record
// (point, payload, prop 1); with the buoyancy option on, the record takes
// the buoyancy and its centre from the placement.  False (nothing placed)
// when the record lies outside the table or the placement fails.
bool PlaceDraftHull(int payload, int point);

}  // namespace results
