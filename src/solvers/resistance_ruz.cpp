#include "solvers/resistance_ruz.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/log.h"
#include "core/state.h"
#include "core/status.h"
#include "records/state.h"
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

// The deadrise coefficients: computed from the deadrise at the first speed
// point of a run and kept for the later points (the model has always worked
// so; recomputing them per point would change the results of a run whose
// hull buffer changes meanwhile).
struct DeadriseCoefficients {
    double a = 0, c = 0;  // wetted-length factor
    double d = 0, e = 0;  // trim increment
    bool lengthSet = false;
    bool trimSet = false;
};
DeadriseCoefficients coefficients;

double RoughnessHeight()
{
    const int material = records::HullBuffer.Material;
    if (material < 0 || material >= static_cast<int>(kRoughnessHeight.size()))
        return kRoughnessHeight[0];
    return kRoughnessHeight[static_cast<std::size_t>(material)];
}

int HullBodies()
{
    return records::HullBuffer.HullCount > 0 ? records::HullBuffer.HullCount : 1;
}

}  // namespace

double PlaningLiftFactor(double lambda, double Cv)
{
    return 0.7 * kPi * lambda / (1.0 + 1.4 * lambda) +
           (lambda - 0.4) * lambda * lambda / ((lambda + 0.4) * Cv * Cv);
}

double BilinearTable13x9(double x, double y)
{
    int i = static_cast<int>(std::trunc(x / 0.5));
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

double DeadriseLengthFactor(int k, double deadrise, double Cv, double x)
{
    if (k == 1 || !coefficients.lengthSet) {
        const double s = SinDeg(deadrise);
        coefficients.a = (1.0 - 0.29 * std::pow(s, 0.28)) / CosDeg(deadrise);
        coefficients.c = 1.35 * std::pow(s, 0.44);
        coefficients.lengthSet = true;
    }
    return coefficients.a * (1.0 + coefficients.c * x / Cv);
}

double DeadriseTrimIncrement(int k, double deadrise, double Cv, double lambdaV)
{
    if (k == 1 || !coefficients.trimSet) {
        coefficients.d = 0.15 * std::pow(SinDeg(deadrise), 0.8);
        coefficients.e = CosDeg(deadrise);
        coefficients.trimSet = true;
    }
    const double r = std::sqrt(coefficients.e * lambdaV);
    return coefficients.d / std::pow(Cv, 0.3) * (1.0 - 0.17 * r) / r;
}

double RoughnessAllowance(double V, double Re)
{
    const double h = RoughnessHeight();
    double Rk = h * V / Environment.Water.Viscosity;
    if (Rk < 100)
        return 0;
    Rk = std::min(Rk, 2000.0);
    return 0.0945 * std::pow(std::log10(Rk) - 1.96, 0.7) / std::pow(std::log10(Re), 2.58);
}

double OptimumLcg()
{
    const auto& table = HullProportionTable;
    const double fn = std::clamp(static_cast<double>(SolverState.VolumeFroudeNumber),
                                 table.Froude.front(), table.Froude.back());
    return QuadLookup(kHullProportionRows, table.Froude.data(), table.LcgLength.data(), fn) *
           records::CurrentHull.ChineLength;
}

void Resist(int k, float Vin, std::int8_t& err)
{
    const bool quiet = CalcOptions.QuietBatch || CalcOptions.QuietMounting;
    if (!core::CorrectionMode && !quiet && core::LogEnabled &&
        (k == 1 || k == CalcOptions.SpeedCount)) {
        core::WriteLog("");
        core::WriteLog(" Running Resist...");
    }
    if (!quiet)
        core::ClearGraphicsWindow();
    err = 0;

    const auto& hull = records::HullBuffer;
    const double V = Vin;
    const double rho = Environment.Water.Density;
    const double q = 0.5 * rho * V * V;
    const double Ra = PhysicalConstants.AirDragCoefficient * Environment.Air.Density * 0.5 * V * V *
                      SolverState.BeamSquared;

    const int hulls = HullBodies();
    SolverState.MassPerHull = static_cast<float>(SolverState.BoatMass / hulls);
    SolverState.VolumeFroudeNumber =
        static_cast<float>(VolumeFroude(V, SolverState.MassPerHull, rho));

    double x;
    if (CalcOptions.OptimumCgOn) {
        x = OptimumLcg();
    } else {
        x = SolverState.Xg;
        CgPoint.Frame.x = static_cast<float>(x);
    }

    const double B = hull.BottomBeam;
    SolverState.LcgBeamRatio = static_cast<float>(x / B);
    const double Cv = V / std::sqrt(kG * B);
    SolverState.BeamFroude = static_cast<float>(Cv);

    // Load coefficient of the beam.
    const double CB = SolverState.MassPerHull * kG / (q * B * B);

    // Mean wetted length (beams) that puts the centre of pressure under the
    // centre of gravity.
    const double lambda = BisectTableInverse(SolverState.LcgBeamRatio, Cv, err);
    // Trim of a flat bottom, then the V bottom's wetted length and trim.
    const double tau0 = CB / PlaningLiftFactor(lambda, Cv);
    const double lambdaV =
        lambda * DeadriseLengthFactor(k, hull.MeanDeadrise, Cv, SolverState.LcgBeamRatio);
    const double tau = tau0 + DeadriseTrimIncrement(k, hull.MeanDeadrise, Cv, lambdaV);
    SolverState.Trim = static_cast<float>(tau);  // radians

    SolverState.PressureDrag = static_cast<float>(SolverState.MassPerHull * kG * tau);

    SolverState.WettedArea = static_cast<float>(lambdaV * B * B);
    const double Lw = lambdaV * B;
    const double Re = Lw * V / Environment.Water.Viscosity;
    const double Cf = 0.455 / std::pow(std::log10(Re), 2.58);
    const double dCf = RoughnessAllowance(V, Re);
    SolverState.FrictionDrag = static_cast<float>((Cf + dCf) * q * SolverState.WettedArea);

    const double Rh = static_cast<double>(SolverState.PressureDrag) + SolverState.FrictionDrag;

    // Drag of the drive legs below the water.
    double appendage = 0;
    const int drives = std::min<int>(CalcOptions.DriveCount, static_cast<int>(DriveDisc.size()));
    for (int d = 1; d <= drives; ++d)
        appendage += q * (DriveDisc[d - 1].Depth * 0.0861 * 1000) * 0.0001;
    if (ProjectLeg.PlateArea == 0)
        appendage = 0;
    SolverState.AppendageDrag = static_cast<float>(appendage);

    SolverState.Drag = static_cast<float>((Rh + SolverState.AppendageDrag + Ra) * hulls);
    SolverState.DragPower = static_cast<float>(static_cast<double>(SolverState.Drag) * V);
    SolverState.Xg = static_cast<float>(x);
    SolverState.PorpoisingLimitTrim = static_cast<float>(PorpoisingLimit(hull.MeanDeadrise, CB));
}

}  // namespace solvers
