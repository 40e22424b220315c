// The "Select Prop..." picker over the whole prop database (dialog 173 in
// English, 158 in Russian): the names of the live props in a list, the
// details of the highlighted prop in a pane, and on OK the chosen prop's
// record in PropBuffer.
#pragma once

#include "platform/dialog.h"
#include "platform/text.h"
#include "records/records.h"

namespace dbcommands {

constexpr int kSelectPropDialogEn = 173;
constexpr int kSelectPropDialogRu = 158;

// Name of the prop whose details the pane showed last (code page 1251,
// blank-padded); the next opening starts with it in the edit field.  Blank
// when the program starts; not saved between runs.
extern platform::FixedText<64> LastPickedPropName;

// Runs the picker.  OkFlag true when the user pressed OK on a name of the
// database (PropBuffer then holds that prop), false on Cancel.  It also fills
// records::Slots.SelectPropDialog, for the replace dialog of the tests
// database.
void SelectPropDialog();
void SelectPropCallback(platform::Dialog& dialog, int controlId, int reason);

// The prop details pane that the prop pickers share: statics 1181 (key),
// 1183 (last update), 1185 (material), 1186 (blade count), 1187 (exhaust),
// 1243 and 1244 (diameter and pitch), 1290 (series) and 1303 (motor power
// range).
inline constexpr int kPropPaneControls[] = {1181, 1183, 1185, 1186, 1187, 1243, 1244, 1290, 1303};
// How the pane writes diameter and pitch: the nominal size and millimetres,
// "14 1/2 (368)", or the nominal size, its decimal inches, the inch mark and
// millimetres, "14 1/2(14.5)\"=368mm" (the Add props dialog).
enum class PaneSizes { Millimetres, InchesAndMillimetres };
// Fills the nine statics from a prop record in the current language.
void FillPropPane(platform::Dialog& dialog, const records::PropRecord& prop,
                  PaneSizes sizes = PaneSizes::Millimetres);
// Sets the nine statics to a single blank.
void ClearPropPane(platform::Dialog& dialog);

// Resets LastPickedPropName (tests).
void ResetSelectPropDialogState();

}  // namespace dbcommands
