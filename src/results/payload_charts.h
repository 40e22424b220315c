// Results > Payload Chart and Results > Slip: quantities of the working
// points against the payload, one curve per project prop.  The payload chart
// shows the maximum crank-shaft rpm or the maximum speed, the slip chart the
// relative prop slip in percent.  While a payload series is on, the payloads
// are its sea-trial tests, which the charts add as numbered points with the
// series' standard deviations as curve tags.  Each keeps its option dialog
// open until Done, redrawing on every change.
#pragma once

namespace platform {
class Dialog;
}

namespace results {

// Templates of the option dialogs: Russian and English twins.
constexpr int kPayloadChartDialogRu = 143;
constexpr int kPayloadChartDialogEn = 182;
constexpr int kSlipChartDialogRu = 144;
constexpr int kSlipChartDialogEn = 184;

// The menu routines; the argument (the item's check state) is not used.
// With a single payload they show a warning and draw nothing; otherwise they
// build the chart, run the dialog, release the chart arrays and rewrite the
// selection summary.
void ShowPayloadChart(bool checked);
void ShowSlipChart(bool checked);

// The builders behind the menu routines: the series arrays, the test points
// and the texts of the chart descriptor.  Payload i and prop c read only
// what the working-point table holds; a payload without a working point
// keeps -1 (rpm, speed x unit factor; slip).
void PayloadChartData();
void SlipChartData();

// The option dialogs over the chart already built, and their callbacks (the
// reason is not used).
void PayloadChartDialog();
void PayloadChartCallback(platform::Dialog& dialog, int controlId, int reason);
void SlipChartDialog();
void SlipChartCallback(platform::Dialog& dialog, int controlId, int reason);

// The next placing of the standard-deviation tag when "St. Dev." is
// switched on: centred (0), right (1), left (-1), centred again.
int NextTagAlignment(int alignment);

}  // namespace results
