// Tests > Find Prop Series: the props of the sea-trial tests sorted into
// series of props that share the chosen features (sizes not compared), and
// the series written to "Batch Log.txt" in the current folder: each member
// with its test record, sizes, features and pitch group, then the tests
// counted by pitch ratio.
#pragma once

namespace seatrials {

inline constexpr const char* kBatchLogFile = "Batch Log.txt";

// The menu routine; the argument (the item's check state) is not used.
void Batches(bool checked);

}  // namespace seatrials
