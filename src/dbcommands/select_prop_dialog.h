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

// Fills the details pane (statics 1181, 1183, 1185, 1186, 1187, 1243, 1244,
// 1290, 1303) with the prop: key, last update, material, blades, exhaust,
// diameter and pitch as inches with the millimetres in brackets, series and
// power range.  Shared by the pickers that show the same pane.
void FillPropDetailsPane(platform::Dialog& dialog, const records::PropRecord& prop);

// Resets LastPickedPropName (tests).
void ResetSelectPropDialogState();

}  // namespace dbcommands
