// Prop > Save and Prop > Save As: project props back to the prop database.
// Prop > Save rewrites the selected prop's own record; at the end of a prop
// correction (CorrectionMode set) the same routine spreads the fitted
// coefficients over every unprotected database prop of the corrected prop's
// series and reloads the project's unprotected props.  Also the key of every
// new hull, motor, prop and test record.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace dbcommands {

// Prop > Save; in correction mode OkFlag tells the correction run whether
// the user agreed to update the series (true) or declined or cancelled.
// Called from the correction's worker thread at the end of its run.
void SaveProp();
// SaveProp at the end of a prop correction, with beforeWrite (when given)
// run once the series is planned and before its first record is written;
// its false writes nothing (OkFlag false, as declined).
void SaveCorrectedProp(const std::function<bool()>& beforeWrite);
// The menu callback (the check state is not used).
inline void SavePropCommand(bool /*checked*/) { SaveProp(); }

// Prop > Save As: the project prop at solvers::PropIndex as a new record
// with a new key and the name typed in the prop editor.
void PropSaveAs(bool checked = false);

// Removes the last prop of the project's list; no prop is selected after.
void DropLastProjectProp();

// The smallest positive integer that is not among keys[0..n-1] (the live
// records' keys) nor among taken (the keys the backup holds for records the
// disk lost or a write may have damaged, which the live list leaves free):
// the key of a new record.  A removed record's key is free again.  1 when
// n <= 0 and nothing is taken; never above n + taken.size() + 1.
std::int32_t NewRecordId(int n, const std::vector<std::int32_t>& keys, const std::vector<std::int32_t>& taken = {});
// The keys no new record of the database open on the unit may take though
// no live record has them: those of the records its backup holds.
std::vector<std::int32_t> HeldKeysOf(int unit);

}  // namespace dbcommands
