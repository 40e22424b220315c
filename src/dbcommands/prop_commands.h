// The Prop menu commands that move props from the tests into the project,
// choose the selected prop and set the protection of prop records: Find In
// Tests, Select and Protection.  The menu passes each item's check state,
// which they do not use.
#pragma once

#include "platform/dialog.h"

namespace dbcommands {

// The protection dialog exists in Russian only and is shown in both
// languages.
constexpr int kPropProtectionDialog = 155;

// Prop > Find In Tests: reloads TestSample with every live test (keys
// replaced by positions), collects the props of the tests made with the
// project's motor that the project lacks, and appends those the user picks
// in the "Add Props..." dialog.  Ends with "Props found: n".
void PropFindInTests(bool checked = false);

// Prop > Select: chooses the selected prop of the project (or none).
void PropSelect(bool checked = false);

// Prop > Protection: toggles the protection of the selected prop, of every
// prop of the project, or of every record of the prop database.
void PropProtection(bool checked = false);
void PropProtectionCallback(platform::Dialog& dialog, int controlId, int reason);

}  // namespace dbcommands
