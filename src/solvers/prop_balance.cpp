/*
 * Balances prop thrust against hull drag and derives motor rpm, slip, efficiency, power and fuel
 * from it. PropBalanceColumn copies one payload and prop column out of the resistance table and
 * hands it to PropBalance, which balances each speed point, writes the results back into the table
 * and then looks for the speed where available thrust falls to the drag. BalanceSpeed finds such a
 * speed by bisection instead, running the resistance model at each trial speed. Both pass
 * intermediate values through SolverState in the context, so the order of the calls matters. The
 * overloads at the end run on the program-wide context.
 */
#include "solvers/prop_balance.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/state.h"
#include "records/state.h"
#include "solvers/context.h"
#include "solvers/environment.h"
#include "solvers/geometry.h"
#include "solvers/panel_mesh.h"
#include "solvers/physical_constants.h"
#include "solvers/resistance_ruz.h"
#include "solvers/result_tables.h"
#include "solvers/running_trim.h"
#include "solvers/state.h"

namespace solvers {

// The same 0.3 is written by ResetPropBalanceState, so the two literals must change together. The
// balances below store their latest slip in the member of this name in the context they are given.
float CurrentSlip = 0.3f;

namespace {

// Metric horsepower: 75 kG m/s times 9.81 is 735.75 W, which agrees with the 0.736 kW of the next
// constant. Changing one without the other would set thrust and required power at odds.
constexpr double kKgMPerHp = 75.0;   // kG m/s per hp
constexpr double kKwPerHp = 0.736;
constexpr double kPaPerMmHg = 133.3;
// Largest number of halvings of the surface-piercing rpm search.
constexpr int kMaxRevSteps = 10001;

// The motor's performance curve: 16 rpms and powers (hp).  Its power at an
// rpm is the three-point approximation of the curve, carried on past the
// curve's ends; where that falls below 0 (a curve falling towards its top
// rpm, turned far past it by a high gear or a small prop) the motor
// delivers nothing, and its power is 0.
struct MotorCurve {
    // Ascending for a positive rpm step, and rpm[15] is the end of the range, which Top returns. A
    // start of 1000 with a step of 400 gives 1000 + 15 * 400 = 7000.
    std::array<double, 16> rpm{};
    std::array<double, 16> power{};

    explicit MotorCurve(const records::MotorRecord& m)
    {
        for (int k = 0; k < 16; ++k) {
            rpm[k] = m.CurveStartRpm + k * static_cast<double>(m.CurveRpmStep);
            power[k] = m.CurvePower[k];
        }
    }
    // Takes the rpms from the caller instead of the record's start and step; BalanceSpeed uses
    // this form. The powers still come from the record, so axis[k] must be the rpm of
    // CurvePower[k].
    MotorCurve(const std::array<float, 16>& axis, const records::MotorRecord& m)
    {
        for (int k = 0; k < 16; ++k) {
            rpm[k] = axis[k];
            power[k] = m.CurvePower[k];
        }
    }
    double Top() const { return rpm[15]; }
    double PowerAt(double r) const { return std::max(0.0, QuadLookup(16, rpm.data(), power.data(), r)); }
};

bool StrictlyAscending(const std::vector<double>& x)
{
    // The negated comparison also rejects NaN, which compares false with everything. An empty list
    // is refused below, while a single value passes.
    for (std::size_t i = 1; i < x.size(); ++i)
        if (!(x[i] > x[i - 1]))
            return false;
    return !x.empty();
}

double Lookup(const std::vector<double>& x, const std::vector<double>& y, double at)
{
    return QuadLookup(static_cast<int>(x.size()), x.data(), y.data(), at);
}

// Payload and prop count from 1. Outside the table the result is null, and PropBalance then still
// fills the resistance table and SolverState but writes no working-point record.
PointRecord* WorkingRecord(SolverContext& ctx, int payload, int prop)
{
    if (payload < 1 || payload > ctx.WorkingPointRecord.Payloads() || prop < 1 ||
        prop > ctx.WorkingPointRecord.Props())
        return nullptr;
    return &ctx.WorkingPointRecord(payload, prop);
}

void MarkNoWorkingPoint(PointRecord* wp)
{
    if (!wp)
        return;
    // Only these three fields carry the -1 mark; the others keep whatever an earlier run left in
    // them, so a reader must test the mark or the status first.
    wp->SpeedKmh = -1;
    wp->Rpm = -1;
    wp->AvailablePower = -1;
}

}  // namespace

// An index outside the table gives 0, which the callers take as no power reaching the prop:
// available thrust becomes 0, and PropBalance leaves the required power at 0 instead of dividing
// by it.
float TransmissionEfficiencyOf(int transmission)
{
    if (transmission < 0 || transmission >= static_cast<int>(TransmissionEfficiencyTable.size()))
        return 0.0f;
    return TransmissionEfficiencyTable[static_cast<std::size_t>(transmission)];
}

double PartLoadFuelFactor(double load)
{
    return QuadLookup(static_cast<int>(kPartLoadLoad.size()), kPartLoadLoad.data(),
                      kPartLoadFactor.data(), load);
}

double FuelDensity(int fuelKind)
{
    // In kg per litre. Kind 1 gives 0.725 and every other value gives 0.84, so a new fuel kind
    // would silently get the second density.
    return fuelKind == 1 ? 0.725 : 0.84;
}

// Static pressure at the prop less vapour pressure, over the dynamic pressure of the blade tip's
// resultant speed. Speed is in m/s and n in prop revolutions per second, not motor rpm. With 760
// mmHg, depth 0.5 m, density 1000, vapour pressure 1700 Pa, diameter 0.3 m, n = 40 and 15 m/s:
// (101308 + 4905 - 1700) / (500 * (37.7^2 + 15^2)) is about 0.127.
double CavitationNumber(SolverContext& ctx, double speed, double n)
{
    const double rho = ctx.Environment.Water.Density;
    const double staticPressure =
        ctx.Environment.Air.Pressure * kPaPerMmHg + rho * kG * ctx.SolverState.PropDepth;
    const double tip = kPi * ctx.PropBuffer.Diameter * n;
    const double resultant2 = tip * tip + speed * speed;
    // At standstill with the prop stopped there is no dynamic pressure to divide by, so the number
    // is given as 0.
    if (resultant2 <= 0)
        return 0;
    return (staticPressure - ctx.Environment.Water.VapourPressure) / (0.5 * rho * resultant2);
}

// Status 0 means a working point was found. 1 means thrust is short: no drives, drag above thrust
// at the top speed, or no usable crossing. 2 means thrust still covers the drag at the top speed,
// or fewer than three points lie in the motor's rpm range. 3 means several crossings. PayloadIndex
// and PropIndex must be set beforehand, since they choose the column written; drag is in kG,
// dragPower in kW and speed in m/s.
void PropBalance(SolverContext& ctx, const std::atomic<bool>& runFlag, std::int8_t& status,
                 std::span<const float> drag, std::span<const float> dragPower,
                 std::span<const float> speed)
{
    status = 0;
    auto& motor = ctx.MotorBuffer;
    const auto& prop = ctx.PropBuffer;
    const double TE = TransmissionEfficiencyOf(motor.Transmission);
    motor.TransmissionEfficiency = static_cast<float>(TE);

    const int payload = ctx.SolverState.PayloadIndex;
    const int column = ctx.PropIndex;
    PointRecord* wp = WorkingRecord(ctx, payload, column);

    const MotorCurve curve(motor);
    const int drives = ctx.CalcOptions.DriveCount;
    if (drives < 1) {
        // No motor drives a prop: no thrust at all.
        status = 1;
        MarkNoWorkingPoint(wp);
        return;
    }
    // A coaxial drive counts as two discs sharing the load, so two such drives give four. Power is
    // multiplied by drives and not by props, because each motor turns both.
    const int props = drives * (prop.Coaxial ? 2 : 1);
    const double effPitch = static_cast<double>(prop.Pitch) * prop.P;
    const double D = prop.Diameter;
    // Stored in single precision and read back, so the lookups here use the same rounded ratio
    // that BalanceSpeed later takes from SolverState.
    ctx.SolverState.EffectivePitchRatio = static_cast<float>(effPitch / D);
    const double epr = ctx.SolverState.EffectivePitchRatio;
    const double discArea = 0.785 * D * D;
    const double rho = ctx.Environment.Water.Density;
    const double G = motor.GearRatio;
    // Power of all drives together in hp, at motor rpm. RequiredPower below is also a total, so
    // the two can be divided to give the load.
    auto availablePower = [&](double r) { return curve.PowerAt(r) * ctx.PowerFactor * drives; };

    // The shortest of the three spans and the table limits the loop, so no index passes the end of
    // any of them; a negative table size counts as 0.
    const int N = static_cast<int>(std::min({drag.size(), dragPower.size(), speed.size(),
                                             static_cast<std::size_t>(std::max(0, ctx.ResistanceTable.SpeedPoints()))}));
    auto point = [&](int i) -> PointRecord& { return ctx.ResistanceTable(i, payload, column); };
    for (int i = 1; i <= N; ++i)
        point(i).Rpm = 0;

    // Points whose balance failed (the surface-piercing search found no prop
    // speed) take no part in the working-point search.
    std::vector<char> failed(static_cast<std::size_t>(N), 0);
    std::vector<double> pointRpm(static_cast<std::size_t>(N), 0.0);
    std::vector<double> pointEff(static_cast<std::size_t>(N), 0.0);
    // Speed and rpm of the points within the motor's rpm range, from which the
    // rpm of a point above the range is extrapolated.
    std::vector<double> rangeSpeed, rangeRpm;

    double meanImmersed = 0;
    if (prop.SurfacePiercing) {
        double sum = 0;
        const int discs = std::min<int>(drives, static_cast<int>(ctx.DriveDisc.size()));
        for (int d = 0; d < discs; ++d)
            sum += ctx.DriveDisc[static_cast<std::size_t>(d)].ImmersedArea;
        meanImmersed = sum / drives;
    }

    for (int i = 1; i <= N; ++i) {
        // The flag is polled only in a quiet batch; an ordinary run goes through all its points.
        if (ctx.CalcOptions.QuietBatch && !runFlag)
            return;  // Stop during an optimisation
        const double V = speed[static_cast<std::size_t>(i - 1)];
        const double Dr = drag[static_cast<std::size_t>(i - 1)];
        double slip = 0, eff = 0, n = 0;
        bool ok = true;
        if (!prop.SurfacePiercing) {
            // Drag comes in kG and the loading formula needs newtons, hence the factor kG.
            // BalanceSpeed has no such factor because the drag it reads is compared directly with
            // a thrust in newtons.
            const double T = kG * Dr;
            const double loading = T / (props * 0.5 * rho * V * V * discArea);
            slip = SlipFromThrustLoading(ctx, loading, epr);
            ctx.CurrentSlip = static_cast<float>(slip);
            eff = PropEfficiencyFromSlip(ctx, slip, epr);
            // Slip is 1 - V / (n * effPitch), solved here for n. With V = 15, slip 0.25 and an
            // effective pitch of 0.5 m, n = 15 / 0.375 = 40 per second, and a gear ratio of 2
            // makes that 40 * 60 * 2 = 4800 motor rpm.
            n = V / ((1 - slip) * effPitch);
            ctx.SolverState.Rpm = static_cast<float>(n * 60 * G);
        } else {
            // The search runs from 0.2 to 1.2 times the motor's maximum rpm, converted to prop
            // revolutions per second. At 6000 rpm and a gear ratio of 2 that is 10 to 60.
            double lo = 0.2 * motor.MaxRpm / (G * 60), hi = 6 * lo;
            const double pd = prop.Pitch / D;
            bool converged = false;
            for (int step = 0; step < kMaxRevSteps; ++step) {
                n = (lo + hi) / 2;
                // Thrust coefficient each prop must reach at this n, taken over the immersed disc
                // area only. It falls with the square of n, so a prop delivering less than this
                // has to turn faster, which is why lo moves up below.
                const double required = (kG * Dr / props) / (rho * n * n * D * D * meanImmersed);
                const double J = V * CosDeg(ctx.SolverState.ShaftAngle) / (n * D);
                double kt = 0, kq10 = 0;
                eff = OpenWaterEfficiency(ctx, J, pd, kt, kq10);
                // If kt is 0 the quotient is infinite or NaN and the test fails, so the search
                // goes on. If no n within the bounds fits, the loop runs to its step limit and the
                // point is marked as failed.
                if (std::fabs(1 - required / kt) < 0.0001) {
                    converged = true;
                    break;
                }
                if (kt < required)
                    lo = n;
                else
                    hi = n;
            }
            slip = 1 - V / (n * effPitch);
            ctx.CurrentSlip = static_cast<float>(slip);
            ok = converged;
            if (ok)
                ctx.SolverState.Rpm = static_cast<float>(n * 60 * G);
        }

        PointRecord& R = point(i);
        // The hull's values are read from prop column 1 and copied into this column, so column 1
        // must hold them before any other column is balanced.
        const PointRecord& hullPoint = ctx.ResistanceTable(i, payload, 1);
        R.CgX = hullPoint.CgX;
        R.Trim = hullPoint.Trim;
        R.ShaftAngle = hullPoint.ShaftAngle;
        R.PorpoisingTrim = hullPoint.PorpoisingTrim;
        R.SpeedKmh = static_cast<float>(V * 3.6);

        // A slip of exactly 1 divides by zero in the submerged branch and gives an infinite rpm;
        // the finite test catches that along with a NaN.
        if (!ok || !std::isfinite(static_cast<double>(ctx.SolverState.Rpm))) {
            // No prop speed delivers the thrust within the motor's range: the
            // point has no balance.
            failed[static_cast<std::size_t>(i - 1)] = 1;
            R.Rpm = 0;
            R.ThrustAvailable = 0;
            R.RequiredPower = 0;
            R.AvailablePower = 0;
            R.Slip = 0;
            R.PropEfficiency = 0;
            R.CavitationNumber = 0;
            R.FuelRate = 0;
            continue;
        }

        // Taken at the balanced rpm, so it must come before the extrapolation below changes
        // SolverState.Rpm.
        const double Pa = availablePower(ctx.SolverState.Rpm);
        // Horsepower to thrust in kG: 100 hp with a prop efficiency of 0.6 and a transmission
        // efficiency of 0.95 at 15 m/s gives 100 * 75 * 0.57 / 15 = 285 kG.
        R.ThrustAvailable = static_cast<float>(Pa * kKgMPerHp * eff * TE / V);
        const double transmitted = eff * TE;
        // Without transmission efficiency no power reaches the prop; the
        // required power is then left at 0 rather than infinite.
        R.RequiredPower = transmitted > 0
                              ? static_cast<float>(dragPower[static_cast<std::size_t>(i - 1)] /
                                                   (transmitted * kKwPerHp))
                              : 0.0f;

        if (ctx.SolverState.Rpm <= curve.Top()) {
            rangeSpeed.push_back(V);
            rangeRpm.push_back(ctx.SolverState.Rpm);
        } else if (rangeSpeed.size() >= 2) {
            // Replaces only the rpm. Slip, efficiency, available power and cavitation number stay
            // those of the balanced n. With fewer than two points in range so far, the computed
            // rpm is kept.
            ctx.SolverState.Rpm = static_cast<float>(Lookup(rangeSpeed, rangeRpm, V));
        }

        R.Rpm = ctx.SolverState.Rpm;
        R.Slip = static_cast<float>(slip);
        R.PropEfficiency = static_cast<float>(eff);
        R.AvailablePower = static_cast<float>(Pa);  // before any extrapolation
        R.CavitationNumber = static_cast<float>(CavitationNumber(ctx, V, n));
        pointRpm[static_cast<std::size_t>(i - 1)] = R.Rpm;
        pointEff[static_cast<std::size_t>(i - 1)] = eff;
    }

    // Three points are what the quadratic lookups need. Since each of them also has a balance, the
    // lists built below hold at least three entries, and the accesses to vd[0] and vd[M - 1] rely
    // on that.
    if (rangeSpeed.size() < 3) {
        status = 2;
        MarkNoWorkingPoint(wp);
        return;
    }

    // Fuel and the balance arrays.
    const double density = FuelDensity(motor.FuelKind);
    // Sized for all N points and zeroed, so a failed point reads as 0 while the indices still
    // match the speed points. The lists on the next line skip failed points and have their own
    // numbering.
    ctx.BalanceWorkArrays.BalanceRpm.assign(static_cast<std::size_t>(N), 0.0f);
    ctx.BalanceWorkArrays.BalancePower.assign(static_cast<std::size_t>(N), 0.0f);
    std::vector<double> vs, vd, vt, vr, ve;  // the points with a balance
    for (int i = 1; i <= N; ++i) {
        if (failed[static_cast<std::size_t>(i - 1)])
            continue;
        PointRecord& R = point(i);
        // Evaluated at the stored rpm, which may be the extrapolated one, so above the motor's
        // range it can differ from R.AvailablePower.
        const double power = availablePower(R.Rpm);
        ctx.BalanceWorkArrays.BalanceRpm[static_cast<std::size_t>(i - 1)] = R.Rpm;
        ctx.BalanceWorkArrays.BalancePower[static_cast<std::size_t>(i - 1)] = static_cast<float>(power);
        if (power > 0 && motor.MaxPower > 0) {
            const double factor = PartLoadFuelFactor(R.RequiredPower / power);
            // The motor's fuel rate per hp, corrected for part load, times the power required;
            // dividing by the density turns mass into volume.
            R.FuelRate = static_cast<float>(motor.FuelRate / motor.MaxPower * factor *
                                            R.RequiredPower / density);
        } else {
            R.FuelRate = 0;
        }
        vs.push_back(speed[static_cast<std::size_t>(i - 1)]);
        vd.push_back(drag[static_cast<std::size_t>(i - 1)]);
        vt.push_back(R.ThrustAvailable);
        vr.push_back(pointRpm[static_cast<std::size_t>(i - 1)]);
        ve.push_back(pointEff[static_cast<std::size_t>(i - 1)]);
    }
    const int M = static_cast<int>(vs.size());

    // Crossings of drag and available thrust, scanning from the top speed down.
    int changes = 0;
    // Counts the neighbouring pairs where the sign of drag minus thrust changes. One change is the
    // normal case, with thrust in surplus below the working point and short above it.
    for (int i = M - 1; i >= 1; --i) {
        const bool above = vd[static_cast<std::size_t>(i)] > vt[static_cast<std::size_t>(i)];
        const bool belowAbove = vd[static_cast<std::size_t>(i - 1)] > vt[static_cast<std::size_t>(i - 1)];
        if (above != belowAbove)
            ++changes;
    }
    if (changes > 1)
        status = 3;

    double Vw = 0, Tw = 0;
    // Needs surplus thrust at the lowest speed and a deficit at the highest, which ensures that
    // the downward scan stops at a valid i below M - 1. Otherwise the else branch sets the status
    // anew, replacing a 3 set above.
    if (vd[0] < vt[0] && vd[static_cast<std::size_t>(M - 1)] > vt[static_cast<std::size_t>(M - 1)]) {
        int i = M - 1;
        while (i >= 0 && vd[static_cast<std::size_t>(i)] > vt[static_cast<std::size_t>(i)])
            --i;
        // i is the highest point whose drag does not exceed its thrust; i + 1 exists.
        const Line2 thrustLine = LineThroughPoints({vs[static_cast<std::size_t>(i)], vt[static_cast<std::size_t>(i)]},
                                                   {vs[static_cast<std::size_t>(i + 1)], vt[static_cast<std::size_t>(i + 1)]});
        const Line2 dragLine = LineThroughPoints({vs[static_cast<std::size_t>(i)], vd[static_cast<std::size_t>(i)]},
                                                 {vs[static_cast<std::size_t>(i + 1)], vd[static_cast<std::size_t>(i + 1)]});
        // Both curves are taken as straight between the two points. With drag 200 and 220 and
        // thrust 230 and 210 at 14 and 15 m/s, the surplus goes from 30 to -10, so the lines meet
        // at 14.75 m/s and 215 kG.
        Point2 w;
        if (IntersectLines(thrustLine, dragLine, w)) {
            Vw = w.x;
            Tw = w.y;
        } else if (status == 0) {
            status = 1;
        }
    } else {
        status = vd[static_cast<std::size_t>(M - 1)] > vt[static_cast<std::size_t>(M - 1)] ? 1 : 2;
    }
    if (status != 0) {
        MarkNoWorkingPoint(wp);
        return;
    }

    const double Rw = Lookup(vs, vr, Vw);
    const double effW = Lookup(vs, ve, Vw);
    // Written as a negation so that a NaN speed is refused as well as zero or a negative one.
    if (!(Vw > 0)) {
        status = 1;
        MarkNoWorkingPoint(wp);
        return;
    }

    // Fields interpolated at the working-point rpm (by speed should the rpm not
    // rise with the speed, where a lookup by rpm has no meaning).
    std::vector<double> cg, trim, shaft, porp, avail, wet;
    // Skips the same failed points as the loop that filled vs and vr, so that all these lists stay
    // parallel for the lookups.
    for (int i = 1; i <= N; ++i) {
        if (failed[static_cast<std::size_t>(i - 1)])
            continue;
        const PointRecord& R = point(i);
        cg.push_back(R.CgX);
        trim.push_back(R.Trim);
        shaft.push_back(R.ShaftAngle);
        porp.push_back(R.PorpoisingTrim);
        avail.push_back(R.AvailablePower);
        wet.push_back(R.WettedArea);
    }
    const bool byRpm = StrictlyAscending(vr);
    const std::vector<double>& abscissa = byRpm ? vr : vs;
    const double at = byRpm ? Rw : Vw;

    // Set even when the column has no working-point record; WorkingPointPower further down is set
    // only when there is one.
    ctx.SolverState.Vmax = static_cast<float>(Vw);
    ctx.SolverState.WorkingPointRpm = static_cast<float>(Rw);
    if (!wp)
        return;
    wp->Speed = static_cast<float>(Vw);
    wp->SpeedKmh = static_cast<float>(Vw * 3.6);
    wp->Rpm = static_cast<float>(Rw);
    wp->Thrust = static_cast<float>(Tw);
    wp->PropEfficiency = static_cast<float>(effW);
    wp->CgX = static_cast<float>(Lookup(abscissa, cg, at));
    wp->Trim = static_cast<float>(Lookup(abscissa, trim, at));
    wp->ShaftAngle = static_cast<float>(Lookup(abscissa, shaft, at));
    wp->PorpoisingTrim = static_cast<float>(Lookup(abscissa, porp, at));
    // The points' powers are never below 0, nor is the power between them.
    wp->AvailablePower = static_cast<float>(std::max(0.0, Lookup(abscissa, avail, at)));
    wp->WettedArea = static_cast<float>(Lookup(abscissa, wet, at));
    ctx.SolverState.WorkingPointPower = wp->AvailablePower;
    wp->CavitationNumber = static_cast<float>(CavitationNumber(ctx, Vw, Rw / (60 * G)));
    const double powerAtRw = availablePower(Rw);
    if (powerAtRw > 0 && motor.MaxPower > 0)
        wp->FuelRate = static_cast<float>(motor.FuelRate / motor.MaxPower *
                                          (wp->AvailablePower / powerAtRw) * wp->AvailablePower /
                                          density);
    else
        wp->FuelRate = 0;
    // Motor rpm goes back to prop revolutions per second first: 4800 / 2 / 60 = 40, times 0.5 m is
    // 20 m/s, so 15 m/s means a slip of 0.25.
    wp->Slip = static_cast<float>(1 - Vw / (Rw / G / 60 * effPitch));
}

void PropBalanceColumn(SolverContext& ctx, const std::atomic<bool>& runFlag, int payload, int prop)
{
    // PropBalance learns its column only through these two indices, so they must be set before the
    // call. They keep their values afterwards. Payload and prop must lie within the resistance
    // table, as the loop below reads it unchecked.
    ctx.SolverState.PayloadIndex = payload;
    ctx.PropIndex = prop;
    const int N = ctx.ResistanceTable.SpeedPoints();
    std::vector<float> drag(static_cast<std::size_t>(N)), power(static_cast<std::size_t>(N)),
        speed(static_cast<std::size_t>(N));
    for (int k = 1; k <= N; ++k) {
        const PointRecord& R = ctx.ResistanceTable(k, payload, prop);
        drag[static_cast<std::size_t>(k - 1)] = R.Drag;
        power[static_cast<std::size_t>(k - 1)] = R.DragPower;
        speed[static_cast<std::size_t>(k - 1)] = R.Speed;
    }
    std::int8_t status = 0;
    PropBalance(ctx, runFlag, status, drag, power, speed);
    if (payload >= 1 && payload <= ctx.WorkingPointRecord.Payloads() && prop >= 1 &&
        prop <= ctx.WorkingPointRecord.Props()) {
        PointRecord& wp = ctx.WorkingPointRecord(payload, prop);
        // Stored here because PropBalance hands the status back only through its argument. Any
        // status above 0 also raises NoWorkingPoint.
        wp.Status = status;
        wp.NoWorkingPoint = status > 0;
    }
}

// SolverState.EffectivePitchRatio must be set before the call, since it is read here and not
// derived from pitch. The speed range is not tested for holding a balance: if thrust exceeds drag
// throughout, the result closes on highSpeed, and in the opposite case on lowSpeed.
void BalanceSpeed(SolverContext& ctx, std::int8_t motors, std::int8_t props, float pitch,
                  float discArea, const std::array<float, 16>& rpmAxis, float lowSpeed,
                  float highSpeed, float& speed, float& rpm, float& thrustLoading,
                  float& efficiency, float& power, bool& trimRising)
{
    auto& motor = ctx.MotorBuffer;
    const double TE = TransmissionEfficiencyOf(motor.Transmission);
    motor.TransmissionEfficiency = static_cast<float>(TE);
    const MotorCurve curve(rpmAxis, motor);
    const double rho = ctx.Environment.Water.Density;
    const double epr = ctx.SolverState.EffectivePitchRatio;
    const double G = motor.GearRatio;

    // Either model leaves its drag and trim in SolverState, where the code below reads them. They
    // must be read before the next call overwrites them.
    auto resistance = [&](double V, int step) {
        std::int8_t err = 0;
        if (ctx.CalcOptions.DragModel == DragModelSavitsky)
            FindRunningTrim(ctx, static_cast<float>(V), err);
        else
            Resist(ctx, step, static_cast<float>(V), err);
    };

    // The model is placed once, at the last trial of the search.
    PlacementGuard placement(ctx);
    double lo = lowSpeed, hi = highSpeed;
    int step = 0;
    double V = 0, availPower = 0;
    bool converged = false;
    while (true) {
        ++step;
        V = (lo + hi) / 2;
        resistance(V, step);
        const double drag = ctx.SolverState.Drag;
        const double loading = drag / (props * 0.5 * rho * V * V * discArea);
        const double slip = SlipFromThrustLoading(ctx, loading, epr);
        ctx.CurrentSlip = static_cast<float>(slip);
        const double eff = PropEfficiencyFromSlip(ctx, slip, epr);
        const double r = V / (1 - slip) / pitch * 60 * G;
        availPower = curve.PowerAt(r) * ctx.PowerFactor * motors;
        const double availThrust = kG * kKgMPerHp * availPower * eff * TE / V;
        // Surplus thrust means the boat can go faster, so the lower bound moves up. This presumes
        // that the surplus shrinks as the speed rises.
        if (availThrust > drag)
            lo = V;
        else
            hi = V;
        // Written at every step, so without convergence the caller gets the values of the last
        // trial. Power is set only after convergence.
        speed = static_cast<float>(V);
        rpm = static_cast<float>(r);
        thrustLoading = static_cast<float>(loading);
        efficiency = static_cast<float>(eff);
        // Stops when the range is narrower than 0.1 % of its middle. From 5 to 25 m/s closing on
        // 15, that takes 11 halvings, as 20 / 2048 = 0.0098 is below 0.015.
        if (2 * std::fabs(hi - lo) / (hi + lo) < 0.001) {
            converged = true;
            break;
        }
        // With lo at 0 and only hi moving, the relative width stays at 2 however small the range
        // gets, so this limit is what ends the loop.
        if (step > 1000)
            break;
    }
    if (!converged) {
        trimRising = true;
        return;
    }
    power = static_cast<float>(availPower);
    // Only the sign of the trim change matters, so the RUZ model's radians
    // serve as well as degrees.
    resistance(0.99 * V, step + 1);
    const double trimLow = ctx.SolverState.Trim;
    resistance(1.01 * V, step + 2);
    const double trimHigh = ctx.SolverState.Trim;
    // The divisor is the distance between the two speeds, 1.01 V - 0.99 V. SolverState.Trim is
    // left at its value for 1.01 V, not for the balance speed returned.
    trimRising = (trimHigh - trimLow) / (0.02 * V) > 0;
}

void ResetPropBalanceState()
{
    CurrentSlip = 0.3f;
}

// ---- The same routines on the program-wide state

double CavitationNumber(double speed, double n)
{
    return CavitationNumber(ProgramContext(), speed, n);
}

void PropBalance(std::int8_t& status, std::span<const float> drag, std::span<const float> dragPower,
                 std::span<const float> speed)
{
    // Passes the program-wide stop flag, which PropBalance looks at only during a quiet batch.
    PropBalance(ProgramContext(), core::RunFlag, status, drag, dragPower, speed);
}

void PropBalanceColumn(int payload, int prop)
{
    PropBalanceColumn(ProgramContext(), core::RunFlag, payload, prop);
}

void BalanceSpeed(std::int8_t motors, std::int8_t props, float pitch, float discArea,
                  const std::array<float, 16>& rpmAxis, float lowSpeed, float highSpeed,
                  float& speed, float& rpm, float& thrustLoading, float& efficiency,
                  float& power, bool& trimRising)
{
    BalanceSpeed(ProgramContext(), motors, props, pitch, discArea, rpmAxis, lowSpeed, highSpeed,
                 speed, rpm, thrustLoading, efficiency, power, trimRising);
}

}  // namespace solvers
