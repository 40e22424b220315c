// The "Select Prop" picker over the project's props (dialog 175 in English,
// 112 in Russian): which prop is the selected one, or none (All), so that the
// runs take every prop; Edit selects a prop and opens its data editor once
// the picker has closed.  Only SelectedProp, OkFlag and PropEditRequested
// (dbcommands/state.h) outlive it.
#pragma once

#include <functional>

#include "platform/dialog.h"

namespace dbcommands {

constexpr int kSelectProjectPropDialogEn = 175;
constexpr int kSelectProjectPropDialogRu = 112;

// Runs the picker; afterwards, when it was closed by Edit, runs Prop > Data
// on the prop now selected.
void SelectProjectPropDialog();
void SelectProjectPropCallback(platform::Dialog& dialog, int controlId, int reason);

// True while test records are loaded (Prop > Data needs them).
bool TestRecordsLoaded();

// The editor that Edit opens once the picker has closed: Prop > Data; tests
// put a recorder in its place.
extern std::function<void()> PropEditor;

// Puts PropEditor back (program reset).
void ResetSelectProjectPropDialogState();

}  // namespace dbcommands
