// The "Select Prop..." picker over the whole prop database (dialog 173 in
// English, 158 in Russian): the names of the live props in a list, the
// details of the highlighted prop in a pane, and on OK the chosen prop's
// record in PropBuffer.
#pragma once

#include "platform/dialog.h"
#include "platform/text.h"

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

// Resets LastPickedPropName (tests).
void ResetSelectPropDialogState();

}  // namespace dbcommands
