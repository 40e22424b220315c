// Sorting the props of the sea-trial tests into series ("groups") for Tests >
// Find Prop Series: two tests share a group when their props match under the
// test-selection switches (records::PropMatchesSelection).  The results live
// in dbcommands/state.h (GroupCount, LargestGroupSize, PropGroups,
// PitchRatioHistogram).
#pragma once

#include <cstdint>
#include <vector>

namespace dbcommands {

// Groups the live tests of the open tests database (TestUnit, TestRecordCount
// records) and counts them by pitch-ratio class; longestName gets the largest
// trimmed length of the grouped tests' prop names.  Each test record is read
// once.  Deleted, empty and unreadable records take no part, nor does a test
// whose prop has no diameter or does not match itself (a zero pitch under a
// size check), which would open a group without members.  Writes four status
// lines.
void FindPropGroups(int& longestName);

// Stable insertion sort of values, in place: a positive direction sorts into
// decreasing order, a negative one into increasing order, 0 keeps the order.
// index[k] is the 1-based position, before sorting, of the value now at k.
// Equal values are never swapped; a value that is not a number stops the
// shifting of the value being placed.
void SortWithIndex(std::int8_t direction, std::vector<float>& values, std::vector<int>& index);

}  // namespace dbcommands
