// The selection summary written into the main window after every change of
// the project: the used test, the current hull, motor and props and the
// selected prop, each name followed by "*" when it has unsaved changes.
#pragma once

namespace app {

// Registered as core::ShowSelection at start-up.
void ShowSelectionNow();

}  // namespace app
