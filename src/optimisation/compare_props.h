// Calc > Compare Props: from a measured speed and rpm of one project prop,
// the speed and rpm another project prop would give on the same boat.  Both
// props are balanced against the current resistance results at every
// payload; the measured values are scaled by the ratios of the calculated
// speeds and rpms.  State in ComparePropsState (optimisation/state.h).
#pragma once

namespace platform {
class Dialog;
}

namespace optimisation {

// Templates of the dialog (twins with the same control ids).
constexpr int kComparePropsDialogRu = 312;
constexpr int kComparePropsDialogEn = 313;

// Menu routine; the item's check state is not used.
void ComparePropsDialog(bool checked);

// Apply, Done and "?" of the dialog; the reason is not used.
void ComparePropsCallback(platform::Dialog& dialog, int controlId, int reason);

// Balances the two chosen props at every payload and, when both have a
// working point at some payload, sets the estimate Speed2 and Rpm2 from the
// last such payload.  Without one the estimate keeps its previous values.
void CompareProps();

}  // namespace optimisation
