// The LCG dialog (251 English, 253 Russian): the payload's centre of gravity
// placed along the hull with a slider, in percent of the hull length from
// the transom, and the boat's overall longitudinal centre of gravity that
// follows, in millimetres.  Every slider position taken is stored at once in
// CalcOptions.PayloadCgFraction and SolverState.Xg and stays whichever way
// the dialog is closed (the options dialog keeps the backup).
#pragma once

namespace platform {
class Dialog;
}
namespace solvers {
struct SolverContext;
}

namespace editors {

constexpr int kLcgDialogEn = 251;
constexpr int kLcgDialogRu = 253;

// The masses and positions of the balance of payload, empty hull and motors
// (kG, m from the transom) for the mean payload of the payload range.
struct MassBalanceFigures {
    double PayloadMean = 0;   // (PayloadMin + PayloadMax) / 2
    double HullMass = 0;      // empty equipped hull
    double HullLcg = 0;
    double MotorsMass = 0;    // DriveCount x the motor's weight
    double MotorsX = 0;       // drive 1's motor point (0 without drives)
    double HullLength = 0;
};
MassBalanceFigures CurrentMassBalance();
// The same figures of a solver context (a run's copy of the project).
MassBalanceFigures MassBalanceOf(const solvers::SolverContext& ctx);

// The payload fraction at which the mean payload gives the current Xg; a
// zero payload or hull length keeps the fraction held now.
double PayloadFractionOfXg();

// Whether the options' X field, whole millimetres of six digits and no sign,
// shows an overall centre of gravity of xg metres from the transom (motors
// hung behind it can pull the balance behind it); otherwise the box that
// names the field and its range 0 .. 999999.
bool CgXShowable(double xg);
void ShowCgXOutOfRange();

// Runs the dialog; OkFlag true after OK, false after Cancel.  A slider
// position whose centre of gravity the X field cannot show is refused with
// CgXShowable's box and the slider goes back: nothing is stored.
void EditLcg();
void LcgCallback(platform::Dialog& dialog, int controlId, int reason);

}  // namespace editors
