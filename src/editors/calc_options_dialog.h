// The Options dialog (167 English, 111 Russian) shown before a drag run:
// the payloads (a range of loads or one given boat weight), the centre of
// gravity of the loaded boat and the water and air of the calculation.
//
// It edits the live values (CalcOptions, PayloadRangeMode, the working water
// and air, SolverState's Xg, Vcg, Zg, BoatMass and Vmin) and keeps a backup
// that Cancel restores.  Apply checks the fields, recomputes the water, the
// minimum planing speed, the centre of gravity and the boat model, and
// redraws the boat behind the dialog.  After OK the working water and air
// become the project's, and, unless a propeller correction is being
// prepared, the Additional Parameters dialog follows (OkFlag is then its
// answer; the options stay accepted either way).
#pragma once

namespace platform {
class Dialog;
}

namespace editors {

constexpr int kCalcOptionsDialogEn = 167;
constexpr int kCalcOptionsDialogRu = 111;

void CalcOptionsDialog();
void CalcOptionsCallback(platform::Dialog& dialog, int controlId, int reason);
// Enables the payload-range controls in range mode and the boat-weight
// controls otherwise.
void EnableControlGroup(platform::Dialog& dialog);

}  // namespace editors
