// The Prop Data dialog (168 in English, 108 in Russian): the editor of the
// project prop solvers::PropIndex.  Sizes are typed in whole inches with a
// fraction and converted with "=>", or typed in millimetres; the four "For all
// props in the project" boxes carry the series, the blade and material data,
// the power range or a name change over to every project prop, and those
// carry-overs rewrite the database records of the props concerned at once.
// Everything else reaches the database through Prop > Save or Save As, which
// take the typed name from core::EditedPropName.
#pragma once

#include <string>

#include "core/bitext.h"
#include "platform/dialog.h"
#include "records/records.h"

namespace editors {

constexpr int kPropDataDialogEn = 168;
constexpr int kPropDataDialogRu = 108;

// Runs the editor on ProjectProps[PropIndex - 1].  OkFlag true when
// accepted: the entry holds the edits, EditedPropName the typed name, and
// UpgradeNeeded and the entry's Edited mark tell whether the diameter, pitch,
// blades, material, exhaust or name changed.  Cancel (or Abort at the
// pitch/diameter caution) puts the entry back as it was; records rewritten by
// a carry-over stay rewritten.
void PropDataDialog();
// The project prop at solvers::PropIndex, or null when PropIndex names none.
records::PropRecord* PropBeingEdited();
void PropDataCallback(platform::Dialog& dialog, int controlId, int reason);

// Fills the controls of one group from the current prop: 1 the inch fields,
// 2 the millimetre fields, 3 everything else with the enabled states.
void ShowPropData(platform::Dialog& dialog, int part);
// Enabled states for a coaxial (true) or an ordinary prop.
void EnablePropFields(platform::Dialog& dialog, bool coaxial);

// Millimetres as whole inches and a fraction numerator / denominator, both
// at most 100: the first pair, smallest numerator first and for it the
// smallest denominator, within 0.1 % of the size; when none is, the closest
// pair.  A whole number of inches gives 0/1; 0 mm gives 0 0/0.
void InchFraction(double millimetres, int& whole, int& numerator, int& denominator);

// The dialog's error box: the text of the language, captioned "Error", OK
// button, stop icon.
void ShowDialogError(const core::BiText& text);

// Renames project prop i (1-based) to the name (code page 1251), in the
// project list and in PropList, and rewrites its database record.  A name
// that another live database record carries, or a blank one, is refused:
// nothing changes and the result is false (two live records with one name
// could no longer be told apart by the pickers).
bool RenameProjectProp(int i, const std::string& name1251);

// Resets the inch values kept between openings (tests).
void ResetPropDataDialogState();

}  // namespace editors
