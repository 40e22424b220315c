#include "solvers/running_trim.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <string>

#include "core/log.h"
#include "core/state.h"
#include "platform/fortran_format.h"
#include "records/state.h"
#include "solvers/context.h"
#include "solvers/environment.h"
#include "solvers/geometry.h"
#include "solvers/panel_mesh.h"
#include "solvers/physical_constants.h"
#include "solvers/resistance_ruz.h"
#include "solvers/state.h"

namespace solvers {

namespace {

// Lift and drag coefficients of an anti-ventilation plate over its angle of
// attack (deg).
constexpr std::array<double, 16> kPlateAngle{0, 2, 4, 6, 8, 10, 15, 20, 25, 30, 40, 50, 60, 70, 80, 90};
constexpr std::array<double, 16> kPlateLift{0,    0.34, 0.61, 0.73, 0.78, 0.81, 0.85, 0.89,
                                            1.00, 1.11, 1.18, 1.17, 1.00, 0.70, 0.36, 0};
constexpr std::array<double, 16> kPlateDrag{0,    0.03, 0.05, 0.08, 0.11, 0.14, 0.24, 0.34,
                                            0.50, 0.65, 1.00, 1.38, 1.73, 2.00, 2.10, 2.11};

// The lift coefficient's fixed-point iteration converges in a few dozen
// steps for any real hull; the cap only stops a degenerate input (a
// negative or non-finite coefficient) from looping for ever.
constexpr int kMaxLiftIterations = 1000;

int HullBodies(SolverContext& ctx)
{
    return ctx.HullBuffer.HullCount > 0 ? ctx.HullBuffer.HullCount : 1;
}

// The wetted-length bisection of Mtot: lambda in 0.1..10 beams halved until
// the interval is below 1e-4, moving up while
//   tau^1.1 (0.012 lambda^0.5 + 0.0055 lambda^2.5 / Cv^2) < CL0.
// Only the decisions matter (lambda is the last midpoint), so each is taken
// from the same comparison squared, tau^2.2 lambda (0.012 + 0.0055 lambda^2 /
// Cv^2)^2 < CL0^2, which needs no power function; within 1e-12 of a tie the
// comparison is made exactly as written, so that every decision is the one
// the written form takes.
double WettedLengthBisection(double tau11, double Cv, double CL0)
{
    const double cv2 = Cv * Cv;
    auto exactBelow = [&](double lambda) {
        return tau11 * (0.012 * std::sqrt(lambda) + 0.0055 * std::pow(lambda, 2.5) / cv2) < CL0;
    };
    // The squared form holds for positive, finite terms only.
    const bool squared = CL0 > 0 && tau11 > 0 && cv2 > 0 && std::isfinite(CL0) && std::isfinite(tau11) &&
                         std::isfinite(cv2);
    const double tau22 = tau11 * tau11;
    const double cl02 = CL0 * CL0;
    // One division for the whole search; its rounding is far inside the tie
    // band.
    const double k = 0.0055 / cv2;
    double lo = 0.1, hi = 10, lambda = 0;
    do {
        lambda = (lo + hi) / 2;
        bool below;
        if (squared) {
            const double bracket = 0.012 + k * lambda * lambda;
            const double lhs = tau22 * lambda * bracket * bracket;
            below = std::fabs(lhs - cl02) <= 1e-12 * cl02 ? exactBelow(lambda) : lhs < cl02;
        } else {
            below = exactBelow(lambda);
        }
        if (below)
            lo = lambda;
        else
            hi = lambda;
    } while (!(std::fabs(hi - lo) < 1e-4));
    return lambda;
}

std::string F(double v, int d) { return platform::FormatF(v, 9, d); }
std::string E(double v) { return platform::FormatE(v, 9, 3); }

}  // namespace

double Mtot(SolverContext& ctx, int count, float Vin, float tauIn, bool* converged)
{
    const bool logBlock = !QuietRun(ctx) && core::LogEnabled && count == 0;
    if (logBlock) {
        core::WriteLog("");
        core::WriteLog(" Runnint Mtot...");
    }

    const auto& hull = ctx.HullBuffer;
    const double V = Vin;
    const double tau = tauIn;
    const double b = hull.MeanDeadrise;
    const double e = ctx.SolverState.ShaftAngle;
    const double B = hull.BottomBeam;
    const double rho = ctx.Environment.Water.Density;

    ctx.SolverState.Trim = tauIn;
    TrimFunctions& trig = ctx.Caches.Trim;
    TrimFunctionsOf(trig, tau);
    const double sinT = trig.Sin, cosT = trig.Cos, tanT = trig.Tan, tau11 = trig.Pow11;

    ctx.SolverState.MassPerHull = static_cast<float>(ctx.SolverState.BoatMass / HullBodies(ctx));
    const double W = ctx.SolverState.MassPerHull * kG;
    const double Cv = V / std::sqrt(kG * B);
    const double q = 0.5 * V * V * rho;

    // Forces of the anti-ventilation plates.
    const int drives = std::min<int>(ctx.CalcOptions.DriveCount, static_cast<int>(ctx.DriveEntry.size()));
    const double plateArea = ctx.ProjectLeg.PlateArea;
    double sinTE = 0, cl = 0, cd = 0;
    auto plateValues = [&](double& sine, double& lift, double& drag) {
        sine = SinDeg(tau + e);
        const double alpha = std::fabs(tau + e);
        lift = QuadLookupAscending(16, kPlateAngle.data(), kPlateLift.data(), alpha);
        drag = QuadLookupAscending(16, kPlateAngle.data(), kPlateDrag.data(), alpha);
    };
    if (trig.GridIndex > 0) {
        MtotTrimValues& tv = ctx.Caches.MtotTrim;
        if (!tv.Valid || std::bit_cast<std::uint32_t>(tv.ShaftAngle) !=
                             std::bit_cast<std::uint32_t>(ctx.SolverState.ShaftAngle)) {
            tv.Grid.assign(kTrimGridSize, {});
            tv.ShaftAngle = ctx.SolverState.ShaftAngle;
            tv.Valid = true;
        }
        MtotTrimValues::Entry& en = tv.Grid[static_cast<std::size_t>(trig.GridIndex)];
        if (!en.Known) {
            plateValues(en.SinTE, en.Cl, en.Cd);
            en.Known = true;
        }
        sinTE = en.SinTE;
        cl = en.Cl;
        cd = en.Cd;
    } else {
        plateValues(sinTE, cl, cd);
    }
    const double sign = (tau + e < 0) ? -1.0 : 1.0;
    const double F1 = sign * cl * q * plateArea * ctx.CalcOptions.DriveCount;
    double F2 = cd * q * plateArea * ctx.CalcOptions.DriveCount;

    const Rotation R = RotationAboutY(cosT, sinT);

    // The mean plate point and the drag of the legs.
    double sx = 0, sy = 0, sz = 0, appendage = 0;
    for (int d = 1; d <= drives; ++d) {
        const Coord3& p = ctx.DriveEntry[d - 1].Point(kPlateFront).Placed;
        sx += p.x;
        sy += p.y;
        sz += p.z;
        if (d <= static_cast<int>(ctx.DriveDisc.size()))
            appendage += q * (ctx.DriveDisc[d - 1].Depth * 0.0861 * 1000) * 0.0001;
    }
    const double xP = drives > 0 ? sx / drives : 0.0;
    const double zP = drives > 0 ? sz / drives : 0.0;
    if (plateArea == 0)
        appendage = 0;
    ctx.SolverState.AppendageDrag = static_cast<float>(appendage);
    F2 += ctx.SolverState.AppendageDrag;

    // Levers of the plate forces.
    const double dx = ctx.CgPoint.Placed.x - xP;
    const double dz = ctx.CgPoint.Placed.z - zP;

    // What does not depend on the trim is kept for the speed point: the lift
    // coefficients, the porpoising limit and the deadrise trigonometry.
    MtotPointValues& pv = ctx.Caches.Mtot;
    const bool porpoisingOn = ctx.CalcOptions.PorpoisingOn;
    if (!(pv.Valid && pv.V == Vin && pv.MassPerHull == ctx.SolverState.MassPerHull &&
          pv.BottomBeam == hull.BottomBeam && pv.MeanDeadrise == hull.MeanDeadrise &&
          pv.ShaftAngle == ctx.SolverState.ShaftAngle && pv.WaterDensity == rho && pv.PorpoisingOn == porpoisingOn)) {
        pv.V = Vin;
        pv.MassPerHull = ctx.SolverState.MassPerHull;
        pv.BottomBeam = hull.BottomBeam;
        pv.MeanDeadrise = hull.MeanDeadrise;
        pv.ShaftAngle = ctx.SolverState.ShaftAngle;
        pv.WaterDensity = rho;
        pv.PorpoisingOn = porpoisingOn;
        pv.CLb = W / (q * B * B);
        // Lift coefficient of a flat bottom from that of the V bottom:
        // CLb = CL0 - 0.0065 b CL0^0.6, by fixed-point iteration.
        bool ok = false;
        double x = 0, xNext = 0;
        for (int it = 0; it < kMaxLiftIterations; ++it) {
            xNext = 0.0065 * b * std::pow(x, 0.6) + pv.CLb;
            if (std::fabs(xNext - x) < 1e-5) {
                ok = std::isfinite(xNext);
                break;
            }
            x = xNext;
        }
        pv.CL0 = xNext;
        pv.Converged = ok;
        pv.PorpoisingLimit = PorpoisingLimit(ctx, b, pv.CLb);
        pv.TanDeadrise = TanDeg(b);
        pv.CosDeadrise = CosDeg(b);
        pv.CosShaft = CosDeg(e);
        pv.Valid = true;
    }
    const double CL0 = pv.CL0;
    if (converged)
        *converged = pv.Converged;

    // Mean wetted length (beams): CL0 = tau^1.1 (0.012 lambda^0.5 + 0.0055 lambda^2.5 / Cv^2).
    const double lambda = WettedLengthBisection(tau11, Cv, CL0);

    // Mean bottom velocity.
    const double u = 0.012 * std::sqrt(lambda) * tau11;
    const double w = 0.0065 * b * std::pow(u, 0.6);
    double r = 1.0 - (u - w) / (lambda * cosT);
    if (r < 0)
        r = 1;
    ctx.SolverState.BottomVelocityRatio = static_cast<float>(std::sqrt(r));
    const double Vm = ctx.SolverState.BottomVelocityRatio * V;

    // Friction.
    const double Re = Vm * lambda * B / ctx.Environment.Water.Viscosity;
    const double logRe = std::log10(Re);
    const double Cf = 0.075 / std::pow(logRe - 2, 2);
    const double dCf = RoughnessAllowanceLog(ctx, Vm, logRe);
    ctx.SolverState.WettedArea = static_cast<float>(lambda * B * B / pv.CosDeadrise);
    const double Df = 0.5 * rho * Vm * Vm * ctx.SolverState.WettedArea * (Cf + dCf);
    ctx.SolverState.FrictionDrag = static_cast<float>(Df);

    // The lift coefficient above already holds the buoyant lift (its
    // lambda^2.5 / Cv^2 term), so the whole weight is carried by the planing
    // force also with the buoyancy option on: no buoyancy is subtracted here.
    const double T = ((W - F1) * sinT + Df + F2 * cosT) / pv.CosShaft;
    ctx.SolverState.Thrust = static_cast<float>(T);
    ctx.SolverState.HullDrag = static_cast<float>(W * tanT + Df / cosT + F2);

    // Levers of the normal force and the friction.
    const double Cp = 0.75 - 1.0 / (5.21 * Cv * Cv / (lambda * lambda) + 2.39);
    const double c = ctx.SolverState.Xg - Cp * lambda * B;
    const double a = ctx.SolverState.Vcg - 0.25 * B * pv.TanDeadrise;

    const double N = (W + Df * sinT - F1 - T * sinTE) / cosT;
    ctx.SolverState.PlaningLift = static_cast<float>(N);

    // The buoyancy option.  Of the normal force N, the share that the lift
    // coefficient's hydrostatic term carries is
    //   Bh = N 0.0055 lambda^2 / (0.012 Cv^2 + 0.0055 lambda^2)
    // (the ratio of that term to the whole bracket; lambda^0.5 cancels).  The
    // prismatic hull behind the formula carries it at its own centre of
    // buoyancy, a third of the mean wetted length from the transom, and the
    // centre of pressure Cp blends it in there.  The real hull carries it at
    // the centre of buoyancy of its immersed panels, so the option moves Bh
    // from lambda B / 3 to that centre: Mb = eb Bh, with eb = lambda B / 3 -
    // BuoyancyCentreX, in the sign of Ml = c N (an upward force aft of the
    // centre of gravity counts positive).  The forces stay Savitsky's.  The panels' own
    // buoyancy is not used as a force: at his wetted area it is several times
    // his hydrostatic share, and no consistent mix of the two balances.
    //
    // eb is taken along the keel, in the hull frame, as c is: lambda B / 3 is
    // measured along the keel from the transom, while BuoyancyCentreX is the
    // x of the placed hull (the hull frame turned by the trim about the
    // transom keel point); it is taken as it stands, the small rotation of a
    // planing trim apart.
    //
    // Buoyancy then holds Bh, in kG as stored; with the option off it stays
    // 0 and the moment has no buoyancy term.
    double Mb = 0;
    if (ctx.CalcOptions.BuoyancyOn) {
        const double share = 0.0055 * lambda * lambda / (0.012 * Cv * Cv + 0.0055 * lambda * lambda);
        const double Bh = N * share;
        ctx.SolverState.Buoyancy = static_cast<float>(Bh / kG);
        const double prismaticCentre = lambda * B / 3;
        const double centre =
            ctx.Caches.TrimSearch.BuoyancyAtPrismaticCentre ? prismaticCentre : ctx.SolverState.BuoyancyCentreX;
        const double eb = prismaticCentre - centre;
        Mb = eb * Bh;
    }

    const double Mt = -T * ctx.SolverState.ThrustLineOffset;
    const double Ml = c * N;
    const double Mr = a * Df;
    const double Mav = F1 * dx + F2 * dz;
    const double M = Mt + Ml + Mr + Mav + Mb;

    ctx.SolverState.PorpoisingLimitTrim = static_cast<float>(pv.PorpoisingLimit);

    // Centre of pressure: the resultant of the hull's force at the rotated
    // centre of pressure of the bottom and of the plate forces at the mean
    // plate point.
    const Point3 cp = TransformPoint(R, Point3{Cp * lambda * B, 0, 0.25 * B * pv.TanDeadrise});
    const double H = W * cosT - Df * sinT;
    const double H2 = Df * cosT + W * sinT;
    const double kx = (H != 0) ? F1 / H + 1 : 0;
    const double kz = (H2 != 0) ? F2 / H2 + 1 : 0;
    ctx.SolverState.Xcp = static_cast<float>(kx != 0 ? xP + (cp.x - xP) / kx : xP);
    ctx.SolverState.Zcp = static_cast<float>(kz != 0 ? zP + (cp.z - zP) / kz : zP);

    if (logBlock) {
        core::WriteLog(" Dis=" + F(ctx.SolverState.MassPerHull, 2) + " Trimot=" + F(e, 2) +
                       " V=" + F(V, 2) + " kph=" + F(V * 3.6, 2));
        core::WriteLog(" Tr=" + F(tau, 2) + " Lam=" + F(lambda, 2) + " Wt=" +
                       F(ctx.SolverState.WettedArea, 2));
        core::WriteLog(" Por=" + F(ctx.SolverState.PorpoisingLimitTrim, 2));
        core::WriteLog(" Cn=" + F(c, 3) + " Ad=" + F(a, 3) + " F=" +
                       F(ctx.SolverState.ThrustLineOffset, 3) + " Hx=" + F(dx, 3) + " Hz=" + F(dz, 3));
        core::WriteLog(" Resf=" + E(ctx.SolverState.FrictionDrag) + " Thrust=" + E(T) +
                       " Lift=" + E(N));
        core::WriteLog(" Angle=" + E(e) + " DD%A=" + E(plateArea) + " Q=" + E(q) + " Rz=" +
                       E(F1) + " Rx=" + E(F2));
        core::WriteLog(" Xcp, m=" + E(ctx.SolverState.Xcp) + " Zcp, m=" + E(ctx.SolverState.Zcp));
        core::WriteLog(" Xcg, m=" + E(ctx.CgPoint.Placed.x) + " Zcg, m=" + E(ctx.CgPoint.Placed.z));
        core::WriteLog(" Mt=" + E(Mt) + " Ml=" + E(Ml) + " Mr=" + E(Mr) + " Mav=" + E(Mav) +
                       " Mtot=" + E(M));
        core::WriteLog(" ...done Mtot");
    }
    return M;
}

void FindRunningTrim(SolverContext& ctx, float Vin, std::int8_t& err)
{
    err = 0;
    // The trials place only what Mtot reads; the whole model is placed at
    // the last trial when the outermost guard ends.
    PlacementGuard placement(ctx);
    const double upper = ctx.Caches.TrimSearch.UpperTrim;
    const bool buoyancy = ctx.CalcOptions.BuoyancyOn;
    double lo = 0, hi = upper, mid = 0;
    int count = 0;
    bool converged = true;
    do {
        ++count;
        mid = (lo + hi) / 2;
        // With the buoyancy option the placement needs the wetted area of
        // this trim (it depends on the speed and the trim alone): Mtot gives
        // it, the hull is placed with it, and Mtot again, with the centre of
        // buoyancy, centre of gravity and plate points of that placement,
        // gives the moment that decides.
        if (buoyancy)
            Mtot(ctx, count, Vin, static_cast<float>(mid));
        PlaceTrial(ctx, mid);
        bool ok = true;
        const double M = Mtot(ctx, count, Vin, static_cast<float>(mid), &ok);
        converged = converged && ok;
        if (M < 0)
            lo = mid;
        else
            hi = mid;
    } while (!(std::fabs(lo - hi) < 0.01));

    if (core::LogEnabled && !QuietRun(ctx))
        Mtot(ctx, 0, Vin, static_cast<float>(mid));

    if (!converged) {
        err = 2;
        return;
    }
    if (std::fabs(lo - 0) < 0.001 || std::fabs(hi - upper) < 0.001) {
        err = 1;
        return;
    }

    const double V = Vin;
    const int hulls = HullBodies(ctx);
    const double Ra = PhysicalConstants.AirDragCoefficient * ctx.Environment.Air.Density * 0.5 * V * V *
                      ctx.SolverState.BeamSquared;
    ctx.SolverState.Drag = static_cast<float>((ctx.SolverState.HullDrag + Ra) * hulls);
    ctx.SolverState.PressureDrag = static_cast<float>(
        (static_cast<double>(ctx.SolverState.HullDrag) - ctx.SolverState.FrictionDrag) * hulls);
    ctx.SolverState.DragPower = static_cast<float>(static_cast<double>(ctx.SolverState.Drag) * V);
    ctx.SolverState.Trim = static_cast<float>(mid);
}

// ---- The same routines on the program-wide state

double Mtot(int count, float Vin, float tauIn, bool* converged)
{
    return Mtot(ProgramContext(), count, Vin, tauIn, converged);
}

void FindRunningTrim(float Vin, std::int8_t& err)
{
    FindRunningTrim(ProgramContext(), Vin, err);
}

}  // namespace solvers
