// The Hull Data dialog (274 English, 273 Russian): the project hull's data
// sheet (CurrentHullSpecs) in EU units (kG, m) or US units (lb, ft, in) on
// the left, the calculation data of CurrentHull (kG, m, degrees) on the
// right.  "Load defaults" derives the calculation data from the data sheet,
// "Calculate" sizes the optimum hull for a design speed, Apply takes the
// calculation column, rebuilds the hull model and redraws the boat behind
// the dialog, and enables OK.
//
// The typed Type text goes to core::EditedHullName; the hull's own name is
// never changed here.  Cancel puts back everything the dialog wrote: the
// hull, its data sheet, the read buffers' copies, the centre of gravity, the
// boat mass, the design speed and the edited name, and rebuilds the model.
// The drag and working-points results stay cleared either way: the model
// was placed anew for the view.
#pragma once

namespace platform {
class Dialog;
}

namespace editors {

constexpr int kHullDataDialogEn = 274;
constexpr int kHullDataDialogRu = 273;

// Runs the dialog.  OkFlag true after OK, false after Cancel.  After OK the
// hull's edited mark and core::UpgradeNeeded tell whether the hull changed
// (beam, beam overall and mean deadrise are not compared).  Ends with
// ShowSelection.
void EditHullData();
void HullDataCallback(platform::Dialog& dialog, int controlId, int reason);

// Reads a number field (ReadNumberField, which shows "Input Error" itself)
// and stores value x factor into target.  Returns 1 when the text is no
// number, and target is then left as it was; 0 otherwise.
int ReadScaledField(platform::Dialog& dialog, int controlId, float& target, double factor);

// Labels of the data-sheet column in EU or US units and its eight numbers.
// A number field keeps the value it shows (decimals its text does not show
// included) only while its text is exactly the text put into it here or by
// the dialog: any other text, the same rounded text typed too, is read.
void ShowHullSpecs(platform::Dialog& dialog, bool eu);
// Labels of the calculation column and its twelve numbers (design speed in
// km/h included), kept as the data sheet's are.
void ShowHullCalcData(platform::Dialog& dialog);

}  // namespace editors
