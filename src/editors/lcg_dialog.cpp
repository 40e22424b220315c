/*
 * Couples a payload position slider to the boat's overall centre of gravity. On opening, the
 * payload fraction is worked back from the current Xg; after that each accepted slider position
 * runs the balance forwards, from fraction to Xg. Both directions take their masses and arms from
 * the same balance figures, so they stay inverse to each other. The fraction and Xg live in shared
 * solver state, not in the dialog.
 */
#include "editors/lcg_dialog.h"

#include <cmath>
#include <string>

#include "core/bitext.h"
#include "core/help.h"
#include "core/state.h"
#include "editors/field_limits.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "records/state.h"
#include "solvers/context.h"
#include "solvers/mass_balance.h"
#include "solvers/state.h"

namespace editors {

namespace {

constexpr int kPercentText = 1162;
constexpr int kSlider = 1481;
constexpr int kOverallText = 1482;
constexpr int kHelp = 1121;

const core::BiText kXField{"Координаты ЦТ: X, мм", "CG coordinates: X, mm"};
constexpr long long kMaxCgMillimetres = 999999;

// Whole number, halves away from zero; a value that is no number at all
// (it cannot come from the balance, whose divisions are guarded) shows 0.
long long Whole(double value)
{
    // llround has no defined result for NaN or infinity, hence the test first.
    return std::isfinite(value) ? std::llround(value) : 0;
}

}  // namespace

// The sign is tested before rounding: -0.0004 m is refused although it would round to 0, while
// 999.9994 m rounds to 999999 and passes.
bool CgXShowable(double xg)
{
    // NaN fails both comparisons.
    return xg >= 0 && std::llround(1000.0 * xg) <= kMaxCgMillimetres;
}

void ShowCgXOutOfRange()
{
    ShowOutOfRange(kXField, "0", std::to_string(kMaxCgMillimetres));
}

MassBalanceFigures CurrentMassBalance()
{
    return MassBalanceOf(solvers::ProgramContext());
}

MassBalanceFigures MassBalanceOf(const solvers::SolverContext& ctx)
{
    MassBalanceFigures f;
    const auto& options = ctx.CalcOptions;
    f.PayloadMean = (static_cast<double>(options.PayloadMin) + options.PayloadMax) / 2.0;
    f.HullMass = ctx.CurrentHull.EmptyWeight;
    f.HullLcg = ctx.CurrentHull.Lcg;
    f.HullLength = ctx.CurrentHull.Length;
    f.MotorsMass = options.DriveCount * static_cast<double>(ctx.CurrentMotor.Weight);
    // front() on an empty container is undefined, so the empty case is taken first.
    f.MotorsX = ctx.DriveEntry.empty() ? 0.0 : ctx.DriveEntry.front().MotorPoint().Frame.x;
    return f;
}

double PayloadFractionOfXg()
{
    const MassBalanceFigures f = CurrentMassBalance();
    return solvers::PayloadCgFromOverall(f.PayloadMean, solvers::SolverState.Xg, f.HullLcg, f.MotorsX, f.HullMass,
                                         f.MotorsMass, f.HullLength, solvers::CalcOptions.PayloadCgFraction);
}

void LcgCallback(platform::Dialog& dialog, int controlId, int /*reason*/)
{
    if (platform::MessageBoxOpen)
        return;
    switch (controlId) {
    case kSlider: {
        const int p = dialog.Int(kSlider);
        // The same float goes into the balance and into CalcOptions, so the stored Xg belongs
        // exactly to the stored fraction: position 37 gives 0.37 of the hull length.
        const float fraction = static_cast<float>(p * 0.01);
        const MassBalanceFigures f = CurrentMassBalance();
        const double xg =
            solvers::CombinedCg(f.PayloadMean, fraction * f.HullLength, f.HullLcg, f.MotorsX, f.HullMass, f.MotorsMass);
        if (!CgXShowable(xg)) {
            // The slider goes back to the position last taken.
            dialog.SetInt(kSlider, static_cast<int>(Whole(100.0 * solvers::CalcOptions.PayloadCgFraction)),
                          platform::DlgPosition);
            ShowCgXOutOfRange();
            return;
        }
        dialog.SetText(kPercentText, std::to_string(p) + ".%");
        // Stored only after the range check, and together with Xg, so a refused position leaves
        // the old pair intact.
        solvers::CalcOptions.PayloadCgFraction = fraction;
        solvers::SolverState.Xg = static_cast<float>(xg);
        dialog.SetText(kOverallText, std::to_string(Whole(1000.0 * solvers::SolverState.Xg)));
        return;
    }
    case kHelp:
        core::HelpTopic = "/Dialog/calc.htm#03";
        core::ShowHelp();
        return;
    case 1:
        core::OkFlag = true;
        dialog.Exit(1);
        return;
    case 2:
        core::OkFlag = false;
        dialog.Exit(2);
        return;
    default:
        return;
    }
}

void EditLcg()
{
    platform::Dialog dialog;
    dialog.Init(core::Language == 2 ? kLcgDialogEn : kLcgDialogRu);
    dialog.SetInt(kSlider, 0, platform::DlgRangeMin);
    dialog.SetInt(kSlider, 100, platform::DlgRangeMax);
    dialog.SetInt(kSlider, 1, platform::DlgSmallStep);
    dialog.SetInt(kSlider, 10, platform::DlgBigStep);
    dialog.SetInt(kSlider, 10, platform::DlgTickFreq);

    // Overwrites the held fraction before the slider is touched, and Cancel does not undo it here.
    solvers::CalcOptions.PayloadCgFraction = static_cast<float>(PayloadFractionOfXg());
    const double percent = 100.0 * solvers::CalcOptions.PayloadCgFraction;
    // Only the display is rounded: a fraction of 0.437 puts the slider at 44, yet 0.437 stays
    // stored until a slider position is taken.
    dialog.SetInt(kSlider, static_cast<int>(Whole(percent)), platform::DlgPosition);
    dialog.SetText(kPercentText, std::to_string(Whole(percent)) + ".%");
    dialog.SetText(kOverallText, std::to_string(Whole(1000.0 * solvers::SolverState.Xg)) + ".");

    for (int id : {1, 2, kHelp, kSlider})
        dialog.SetCallback(id, LcgCallback);
    // A dialog that cannot be shown counts as cancelled.
    const int code = dialog.RunModal();
    dialog.Release();
    // The exit code has the last word over the flag set in the callback: anything but 1 is a
    // cancel.
    core::OkFlag = code == 1;
}

}  // namespace editors
