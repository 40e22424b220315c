// The "Hull..." picker over the hull database (dialog 159 in English, 154 in
// Russian): the names of the live hulls in a sorted list and, for the
// highlighted hull, its key, last update, type, bottom material, length and
// empty weight in metric (EU) or imperial (US) units.  A picker never edits a
// record: on Select the chosen hull is left in the hull record buffer
// (HullBuffer with HullSpecs); CurrentHull is not touched.
#pragma once

#include "platform/dialog.h"

namespace dbcommands {

constexpr int kSelectHullDialogEn = 159;
constexpr int kSelectHullDialogRu = 154;

// Runs the picker.  OkFlag true with the chosen hull in the buffer, false on
// Cancel (or when the dialog cannot be shown).
void SelectHullDialog();
void SelectHullCallback(platform::Dialog& dialog, int controlId, int reason);
// Writes the weight and length of the hull in the buffer, with their unit
// labels, into the open dialog: kg and m with eu, lb and ft without.
void ShowHullWeightLength(platform::Dialog& dialog, bool eu);

}  // namespace dbcommands
