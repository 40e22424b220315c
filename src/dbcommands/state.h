// Program-wide state of the Hull, Motor and Prop menu commands and their
// pickers: the props found in the tests and the props an add dialog returns.
// The pickers' own remembered values live beside them (LastPickedPropName in
// dbcommands/select_prop_dialog.h); this header also holds the library's
// reset.
#pragma once

#include <cstdint>
#include <vector>

namespace dbcommands {

// Built by Prop > Find In Tests, read by the "Add Props..." picker: entry i is
// a prop key found in the tests of the project's motor and the number of
// those tests made with it.  FoundPropCount entries of each are in use.
extern std::vector<std::int32_t> FoundPropKeys;
extern std::vector<std::int32_t> FoundPropTestCounts;
extern int FoundPropCount;

// What an add dialog returns when accepted: the prop database record
// numbers of the chosen props, in list order (ChosenPropCount in use).  The
// Remove Prop dialog returns the keys of the chosen project props here.
extern std::vector<std::int32_t> ChosenProps;
extern int ChosenPropCount;

// Start values of everything above.
void ResetDbCommandsState();

// Registers the program resets of the libraries below and of the database
// commands (platform/state.h): ResetDbCommandsState,
// ResetSelectPropDialogState, ResetAddPropsDialogState and
// ResetRemovePropState.
void RegisterResets();

}  // namespace dbcommands
