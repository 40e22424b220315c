// Program-wide state of the Hull, Motor and Prop menu commands and their
// pickers: the props found in the tests and the props an add dialog returns.
// The pickers' own remembered values live beside them (LastPickedPropName in
// dbcommands/select_prop_dialog.h); this header also holds the library's
// reset.
#pragma once

#include <array>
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

// The series grouping of the test props (FindPropGroups, prop_groups.h),
// kept until the next grouping: the number of groups, the size of the
// largest, and per group (PropGroups[g - 1], LargestGroupSize entries each)
// the record numbers of its member tests in record order, then zeros.  The
// groups stand in increasing order of size.
extern int GroupCount;
extern int LargestGroupSize;
extern std::vector<std::vector<std::int32_t>> PropGroups;
// Tests per pitch-ratio class: class k (PitchRatioHistogram[k - 1]) counts
// P/D from 0.4 + 0.1 k up to 0.5 + 0.1 k, so 0.5 to 2.5 in 20 classes.
inline constexpr int kPitchRatioClasses = 20;
extern std::array<std::int32_t, kPitchRatioClasses> PitchRatioHistogram;

// The project prop picker was closed by Edit: the prop data editor opens
// once it has closed (select_project_prop_dialog.h).
extern bool PropEditRequested;

// Start values of everything above.
void ResetDbCommandsState();

// Registers the program resets of the libraries below and of the database
// commands (platform/state.h): ResetDbCommandsState,
// ResetSelectPropDialogState, ResetSelectProjectPropDialogState,
// ResetAddPropsDialogState and ResetRemovePropState.
void RegisterResets();

}  // namespace dbcommands
