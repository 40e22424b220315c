// The two dialogs over the test selection settings records::DataSelection:
//
// - the feature dialog "Выделять по признакам" (200, one Russian template
//   shown in both languages): which prop features must agree when props are
//   compared.  The Tests commands run it through records::Slots.Design before
//   they select or group tests; the data selection dialog runs it from its
//   "Признаки" button.
// - "Data Selection Options" (187 English, 139 Russian): every switch of the
//   test kind, hull, motor and prop groups and the size tolerance level.  No
//   command opens it yet.
//
// Both leave core::OkFlag true when accepted and false when cancelled, and a
// cancel puts back what they had changed.
#pragma once

#include "platform/dialog.h"

namespace results {

constexpr int kDesignDialog = 200;
constexpr int kDataSelectionDialogEn = 187;
constexpr int kDataSelectionDialogRu = 139;

// The feature dialog; logs its choice when logging is on.
void Design();
void DesignCallback(platform::Dialog& dialog, int controlId, int reason);

// The data selection dialog.  The level combo's items 1..4 are stored as
// SizeFuzziness 1..4; 4 ("Отсутствует") compares no size.
void DataSelectionDialog();
void DataSelectionCallback(platform::Dialog& dialog, int controlId, int reason);

}  // namespace results
