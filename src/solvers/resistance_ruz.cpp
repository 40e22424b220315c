/*
 * Estimates the calm-water resistance of a planing hull at one speed. Resist turns the centre of
 * gravity into a mean wetted length by inverting the centre-of-pressure table, gets trim from the
 * lift formula, corrects both for deadrise, then sums pressure, friction, drive-leg and air drag.
 * Inputs and results pass through SolverState in the solver context, where the deadrise
 * coefficients are also cached between calls. A sweep over speeds must therefore start with k = 1,
 * which refreshes that cache. The overloads at the end run the same code on ProgramContext().
 */
#include "solvers/resistance_ruz.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/log.h"
#include "core/state.h"
#include "core/status.h"
#include "records/state.h"
#include "solvers/context.h"
#include "solvers/environment.h"
#include "solvers/geometry.h"
#include "solvers/physical_constants.h"
#include "solvers/state.h"

namespace solvers {

namespace {

// Distance of the centre of pressure from the transom in bottom beams, over
// the mean wetted length in beams (columns, lambda = 0.5 .. 6.5) and the beam
// Froude number (rows, Cv = 0.5 .. 4.5); both steps 0.5.
constexpr std::array<std::array<double, 13>, 9> kCentreOfPressureTable{{
    {0, 0.35, 0.75, 1.048, 1.265, 1.466, 1.655, 1.84, 1.99, 2.136, 2.276, 2.397, 2.491},
    {0, 0.35, 0.75, 1.088, 1.373, 1.616, 1.822, 2.013, 2.181, 2.34, 2.497, 2.635, 2.756},
    {0, 0.35, 0.75, 1.12, 1.466, 1.75, 1.979, 2.18, 2.369, 2.54, 2.714, 2.866, 3.007},
    {0, 0.35, 0.75, 1.12, 1.5, 1.812, 2.105, 2.341, 2.55, 2.731, 2.911, 3.073, 3.204},
    {0, 0.36, 0.75, 1.118, 1.479, 1.839, 2.161, 2.446, 2.675, 2.876, 3.065, 3.25, 3.414},
    {0, 0.375, 0.75, 1.134, 1.479, 1.832, 2.209, 2.518, 2.8, 3.04, 3.261, 3.465, 3.667},
    {0, 0.38, 0.75, 1.129, 1.486, 1.841, 2.228, 2.556, 2.866, 3.13, 3.37, 3.592, 3.808},
    {0, 0.38, 0.75, 1.12, 1.49, 1.85, 2.24, 2.586, 2.917, 3.202, 3.457, 3.696, 3.922},
    {0, 0.38, 0.75, 1.12, 1.5, 1.87, 2.25, 2.623, 2.973, 3.27, 3.55, 3.809, 4.046},
}};

// Roughness height (m) by the hull's bottom material: 0 no rigid bottom,
// 1 fibreglass, 2 welded metal, 3 riveted metal, 4 plywood.
constexpr std::array<double, 5> kRoughnessHeight{1e-4, 5e-6, 2e-5, 4e-5, 5e-5};

double RoughnessHeight(SolverContext& ctx)
{
    const int material = ctx.HullBuffer.Material;
    // A material outside the table gets the entry for no rigid bottom instead of reading past the
    // array.
    if (material < 0 || material >= static_cast<int>(kRoughnessHeight.size()))
        return kRoughnessHeight[0];
    return kRoughnessHeight[static_cast<std::size_t>(material)];
}

int HullBodies(SolverContext& ctx)
{
    // A count of zero or less is taken as one hull, so that Resist can divide the boat mass by it.
    return ctx.HullBuffer.HullCount > 0 ? ctx.HullBuffer.HullCount : 1;
}

}  // namespace

double PlaningLiftFactor(double lambda, double Cv)
{
    // The second term fades with the square of Cv and changes sign at lambda = 0.4. At lambda = 0
    // the whole factor is 0, and Resist divides by it; the bisection's midpoint stays above 0.
    return 0.7 * kPi * lambda / (1.0 + 1.4 * lambda) +
           (lambda - 0.4) * lambda * lambda / ((lambda + 0.4) * Cv * Cv);
}

double BilinearTable13x9(double x, double y)
{
    int i = static_cast<int>(std::trunc(x / 0.5));
    // The cell index is clamped but the fraction is not, so points off the grid are extrapolated
    // linearly from the edge cell. For x = 1.2, i = 2 and tx = 0.4, between the columns for 1.0
    // and 1.5; for x = 0.25, i is raised to 1 and tx = -0.5.
    i = std::max(1, std::min(i, 12));
    int j = static_cast<int>(std::trunc(y / 0.5));
    j = std::max(1, std::min(j, 8));
    const double tx = (x - 0.5 * i) / 0.5;
    const double ty = (y - 0.5 * j) / 0.5;
    // T(a, b): lambda = 0.5 a, Cv = 0.5 b.
    auto T = [](int a, int b) { return kCentreOfPressureTable[b - 1][a - 1]; };
    return (1 - tx) * (1 - ty) * T(i, j) + tx * (1 - ty) * T(i + 1, j) +
           (1 - tx) * ty * T(i, j + 1) + tx * ty * T(i + 1, j + 1);
}

// Works because the table rises with lambda in every row. The interval 0 to 6 halves until it is
// under 0.01, which takes ten steps (6 / 1024 = 0.0059). A target beyond the range ends close to 0
// or 6.
double BisectTableInverse(double target, double Cv, std::int8_t& err)
{
    err = 0;
    double lo = 0, hi = 6, mid = 0;
    do {
        mid = (lo + hi) / 2;
        if (BilinearTable13x9(mid, Cv) < target)
            lo = mid;
        else
            hi = mid;
    } while (!(hi - lo < 0.01));
    return mid;
}

double DeadriseLengthFactor(SolverContext& ctx, int k, double deadrise, double Cv, double x)
{
    DeadriseCoefficients& coefficients = ctx.Caches.Deadrise;
    // The coefficients depend on deadrise alone, so they are kept for the rest of a speed sweep; a
    // changed deadrise takes effect only at k = 1. Deadrise must not be negative because of the
    // fractional powers. At zero deadrise a = 1 and c = 0, which leaves the flat-bottom length
    // unchanged.
    if (k == 1 || !coefficients.lengthSet) {
        const double s = SinDeg(deadrise);
        coefficients.a = (1.0 - 0.29 * std::pow(s, 0.28)) / CosDeg(deadrise);
        coefficients.c = 1.35 * std::pow(s, 0.44);
        coefficients.lengthSet = true;
    }
    return coefficients.a * (1.0 + coefficients.c * x / Cv);
}

double DeadriseTrimIncrement(SolverContext& ctx, int k, double deadrise, double Cv, double lambdaV)
{
    DeadriseCoefficients& coefficients = ctx.Caches.Deadrise;
    // Has its own flag, so either deadrise function may be called first. Zero deadrise gives d = 0
    // and no added trim.
    if (k == 1 || !coefficients.trimSet) {
        coefficients.d = 0.15 * std::pow(SinDeg(deadrise), 0.8);
        coefficients.e = CosDeg(deadrise);
        coefficients.trimSet = true;
    }
    // lambdaV must be above zero, since r is a divisor below.
    const double r = std::sqrt(coefficients.e * lambdaV);
    return coefficients.d / std::pow(Cv, 0.3) * (1.0 - 0.17 * r) / r;
}

double RoughnessAllowanceLog(SolverContext& ctx, double V, double log10Re)
{
    const double h = RoughnessHeight(ctx);
    double Rk = h * V / ctx.Environment.Water.Viscosity;
    // Below this limit the roughness adds nothing. The cutoff also keeps the base of the power
    // positive, as log10(100) - 1.96 = 0.04. With a height of 2e-5 m, 10 m/s and a viscosity of
    // 1e-6 m2/s, Rk is 200 and the allowance applies; at 5e-6 m it is 50 and the result is 0.
    if (Rk < 100)
        return 0;
    Rk = std::min(Rk, 2000.0);
    return 0.0945 * std::pow(std::log10(Rk) - 1.96, 0.7) / std::pow(log10Re, 2.58);
}

double RoughnessAllowance(SolverContext& ctx, double V, double Re)
{
    return RoughnessAllowanceLog(ctx, V, std::log10(Re));
}

double OptimumLcg(SolverContext& ctx)
{
    const auto& table = HullProportionTable;
    // Reads the Froude number from SolverState, so Resist stores it before calling here. The clamp
    // keeps the lookup inside the table.
    const double fn = std::clamp(static_cast<double>(ctx.SolverState.VolumeFroudeNumber),
                                 table.Froude.front(), table.Froude.back());
    return QuadLookup(kHullProportionRows, table.Froude.data(), table.LcgLength.data(), fn) *
           ctx.CurrentHull.ChineLength;
}

// Vin must be above zero, because the load coefficient, the deadrise corrections and the Reynolds
// number all depend on it as a divisor or inside a logarithm. BoatMass and BeamSquared must be set
// beforehand.
void Resist(SolverContext& ctx, int k, float Vin, std::int8_t& err)
{
    const bool quiet = ctx.CalcOptions.QuietBatch || ctx.CalcOptions.QuietMounting;
    if (!core::CorrectionMode && !quiet && core::LogEnabled &&
        (k == 1 || k == ctx.CalcOptions.SpeedCount)) {
        core::WriteLog("");
        core::WriteLog(" Running Resist...");
    }
    if (!quiet)
        core::ClearGraphicsWindow();
    err = 0;

    const auto& hull = ctx.HullBuffer;
    const double V = Vin;
    const double rho = ctx.Environment.Water.Density;
    const double q = 0.5 * rho * V * V;
    // Air drag for one hull; the total is multiplied by the number of hulls at the end.
    const double Ra = PhysicalConstants.AirDragCoefficient * ctx.Environment.Air.Density * 0.5 * V * V *
                      ctx.SolverState.BeamSquared;

    const int hulls = HullBodies(ctx);
    ctx.SolverState.MassPerHull = static_cast<float>(ctx.SolverState.BoatMass / hulls);
    ctx.SolverState.VolumeFroudeNumber =
        static_cast<float>(VolumeFroude(V, ctx.SolverState.MassPerHull, rho));

    double x;
    if (ctx.CalcOptions.OptimumCgOn) {
        x = OptimumLcg(ctx);
    } else {
        x = ctx.SolverState.Xg;
        ctx.CgPoint.Frame.x = static_cast<float>(x);
    }

    const double B = hull.BottomBeam;
    ctx.SolverState.LcgBeamRatio = static_cast<float>(x / B);
    const double Cv = V / std::sqrt(kG * B);
    ctx.SolverState.BeamFroude = static_cast<float>(Cv);

    // Load coefficient of the beam.
    const double CB = ctx.SolverState.MassPerHull * kG / (q * B * B);

    // Mean wetted length (beams) that puts the centre of pressure under the
    // centre of gravity.
    const double lambda = BisectTableInverse(ctx.SolverState.LcgBeamRatio, Cv, err);
    // Trim of a flat bottom, then the V bottom's wetted length and trim.
    const double tau0 = CB / PlaningLiftFactor(lambda, Cv);
    const double lambdaV =
        lambda * DeadriseLengthFactor(ctx, k, hull.MeanDeadrise, Cv, ctx.SolverState.LcgBeamRatio);
    const double tau = tau0 + DeadriseTrimIncrement(ctx, k, hull.MeanDeadrise, Cv, lambdaV);
    ctx.SolverState.Trim = static_cast<float>(tau);  // radians

    // Weight times trim in radians, the small-angle form of weight times tan(trim).
    ctx.SolverState.PressureDrag = static_cast<float>(ctx.SolverState.MassPerHull * kG * tau);

    ctx.SolverState.WettedArea = static_cast<float>(lambdaV * B * B);
    const double Lw = lambdaV * B;
    const double Re = Lw * V / ctx.Environment.Water.Viscosity;
    // Smooth-plate turbulent friction (Prandtl-Schlichting) on the wetted length; the roughness
    // allowance is added to it.
    const double Cf = 0.455 / std::pow(std::log10(Re), 2.58);
    const double dCf = RoughnessAllowance(ctx, V, Re);
    ctx.SolverState.FrictionDrag = static_cast<float>((Cf + dCf) * q * ctx.SolverState.WettedArea);

    const double Rh = static_cast<double>(ctx.SolverState.PressureDrag) + ctx.SolverState.FrictionDrag;

    // Drag of the drive legs below the water.
    double appendage = 0;
    // Limits the loop to the discs that exist, whatever DriveCount says.
    const int drives = std::min<int>(ctx.CalcOptions.DriveCount, static_cast<int>(ctx.DriveDisc.size()));
    for (int d = 1; d <= drives; ++d)
        appendage += q * (ctx.DriveDisc[d - 1].Depth * 0.0861 * 1000) * 0.0001;
    if (ctx.ProjectLeg.PlateArea == 0)
        appendage = 0;
    ctx.SolverState.AppendageDrag = static_cast<float>(appendage);

    ctx.SolverState.Drag = static_cast<float>((Rh + ctx.SolverState.AppendageDrag + Ra) * hulls);
    // Newtons times m/s, so the power is in watts.
    ctx.SolverState.DragPower = static_cast<float>(static_cast<double>(ctx.SolverState.Drag) * V);
    // With the optimum centre of gravity on, this replaces the previous Xg, and a later call with
    // it off starts from this value unless Xg is set again.
    ctx.SolverState.Xg = static_cast<float>(x);
    ctx.SolverState.PorpoisingLimitTrim = static_cast<float>(PorpoisingLimit(ctx, hull.MeanDeadrise, CB));
}

// ---- The same routines on the program-wide state

double DeadriseLengthFactor(int k, double deadrise, double Cv, double x)
{
    return DeadriseLengthFactor(ProgramContext(), k, deadrise, Cv, x);
}

double DeadriseTrimIncrement(int k, double deadrise, double Cv, double lambdaV)
{
    return DeadriseTrimIncrement(ProgramContext(), k, deadrise, Cv, lambdaV);
}

double RoughnessAllowance(double V, double Re)
{
    return RoughnessAllowance(ProgramContext(), V, Re);
}

double OptimumLcg()
{
    return OptimumLcg(ProgramContext());
}

void Resist(int k, float Vin, std::int8_t& err)
{
    // Shares the program context's deadrise cache with the two deadrise overloads above.
    Resist(ProgramContext(), k, Vin, err);
}

}  // namespace solvers
