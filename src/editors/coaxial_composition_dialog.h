// The Coaxial Prop Composition dialog (259 in English, 260 in Russian): the
// front and the rear prop of a coaxial prop, picked by name from the live
// records of the prop database, and the composition of the current prop from
// the two.
#pragma once

#include "platform/dialog.h"
#include "records/records.h"

namespace editors {

constexpr int kCoaxialCompositionDialogEn = 259;
constexpr int kCoaxialCompositionDialogRu = 260;

// The database records of the last accepted front and rear prop; kept until
// the next accepted choice.
extern records::PropRecord CoaxialFrontProp;
extern records::PropRecord CoaxialRearProp;

// Runs the dialog on the prop being edited (ProjectProps[PropIndex - 1]):
// its CoaxialKey1 (front) and CoaxialKey2 (rear) are preselected, and OK
// stores the new choice there and in CoaxialFrontProp / CoaxialRearProp.
// OkFlag true when both props were chosen.
void CoaxialCompositionDialog();
void CoaxialCompositionCallback(platform::Dialog& dialog, int controlId, int reason);

// Composes the prop from CoaxialFrontProp and CoaxialRearProp: the name
// "front+rear" with the rear name's leading characters that repeat the front
// name left out, the mean diameter, the front pitch, the sum of the power
// ranges, the front prop's blades, material, exhaust and correction data;
// not deleted, not protected.  Key, series, surface-piercing and coaxial
// flags and the component keys stay.
void ComposeCoaxialProp(records::PropRecord& prop);

// Clears the two component copies (tests).
void ResetCoaxialCompositionState();

}  // namespace editors
