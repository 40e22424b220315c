// Results > Screen Text: the "View Results" dialog, in which the user picks
// the payload, the prop and the cruising speed of the results text page,
// which is written when the dialog closes, however it closed.
#pragma once

namespace platform {
class Dialog;
}

namespace results {

// Templates of the dialog: Russian and English twins.
constexpr int kViewResultsDialogRu = 266;
constexpr int kViewResultsDialogEn = 267;

// The menu routine; the argument (the item's check state) is not used.
// Writes SolverState.PayloadIndex, solvers::PropIndex and, on OK,
// solvers::CruiseSpeed, then the page of that payload and prop.
void ViewResultsDialog(bool checked);

// The dialog's callback, bound to OK (1), the prop list (1142) and the
// payload list (1143); the reason is not used.
void ViewResultsCallback(platform::Dialog& dialog, int controlId, int reason);

// The range of the cruising speed of a payload and prop, km/h: from the
// lowest speed of its grid to its working-point speed, or to the highest
// grid speed when the pair has no working point.  `exists` is false when the
// result tables do not hold the pair (no grid: nothing to bound).
struct CruiseRange {
    float low = 0;
    float high = 0;
    bool exists = false;
};
CruiseRange CruiseSpeedRange(int payload, int prop);

}  // namespace results
