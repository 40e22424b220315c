// Prop > Remove: props taken out of the project and, when the user asks, out
// of the prop database as well.  The "Remove Prop" dialog (249 in English,
// 250 in Russian) lists the project's props; a prop that leaves the database
// and is used by sea-trial tests first gets a replacement from the "Select
// Prop..." picker, and every such test is rewritten to refer to it.
#pragma once

#include "platform/dialog.h"
#include "records/records.h"

namespace dbcommands {

constexpr int kRemovePropDialogEn = 249;
constexpr int kRemovePropDialogRu = 250;

// The dialog's "remove from the database as well" box, copied on OK and
// Remove all; false again when the command ends.
extern bool RemoveFromDatabase;
// The replacement prop chosen for the tests of a prop that leaves the
// database: a copy of the picker's prop, since every test read reloads
// PropBuffer with that test's own prop.
extern records::PropRecord ReplacementProp;

// The menu command (its argument, the item's check state, is not used).
void RemoveProp(bool checked = false);
// Runs the dialog.  OkFlag true after OK or Remove all (ChosenProps then holds
// the keys of the chosen project props, zeros behind the last one), false
// after Cancel.
void RemovePropDialog();
void RemovePropCallback(platform::Dialog& dialog, int controlId, int reason);

// Start values of RemoveFromDatabase and ReplacementProp.
void ResetRemovePropState();

}  // namespace dbcommands
