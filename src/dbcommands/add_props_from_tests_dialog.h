// The "Add Props..." picker of Prop > Find In Tests (dialog 161 in English,
// 107 in Russian): the props found in the tests of the project's motor, each
// line its test count, "x " and its name, with the details of the clicked
// prop in a pane; Add hands the chosen props' record numbers back.
#pragma once

#include "platform/dialog.h"

namespace dbcommands {

constexpr int kAddPropsFromTestsDialogEn = 161;
constexpr int kAddPropsFromTestsDialogRu = 107;

// Lists FoundPropKeys (the keys the prop database holds) with their
// FoundPropTestCounts and runs the dialog.  OkFlag true after Add:
// ChosenProps and ChosenPropCount then hold the prop database record numbers
// of the selected props in list order (possibly none); false after Cancel.
void AddPropsFromTestsDialog();
void AddPropsFromTestsCallback(platform::Dialog& dialog, int controlId, int reason);

}  // namespace dbcommands
