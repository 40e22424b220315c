#include "solvers/acceleration.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

#include "records/state.h"
#include "solvers/context.h"
#include "solvers/environment.h"
#include "solvers/geometry.h"
#include "solvers/physical_constants.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"

namespace solvers {

namespace {

// The acceleration, m/s2, of a boat at speed v, m/s, whose thrust and
// resistance give a: at rest a resistance above the thrust holds the boat
// where it is (it does not move astern), so it does not accelerate at all.
double HeldAtRest(double v, double a)
{
    return v <= 0 && a < 0 ? 0.0 : a;
}

}  // namespace

void Acceleration(SolverContext& ctx)
{
    const int payload = ctx.SolverState.PayloadIndex;
    const int prop = ctx.PropIndex;
    if (payload < 1 || payload > ctx.AccelRecord.Payloads() || prop < 1 || prop > ctx.AccelRecord.Props())
        return;
    AccelerationRecord& rec = ctx.AccelRecord(payload, prop);

    const auto& hull = ctx.HullBuffer;
    const double payloadMass =
        payload <= static_cast<int>(ctx.PayloadList.size()) ? ctx.PayloadList[static_cast<std::size_t>(payload - 1)].Payload : 0.0;
    const double m = ctx.CalcOptions.DriveCount * static_cast<double>(ctx.MotorBuffer.Weight) +
                     hull.EmptyWeight + payloadMass;
    ctx.SolverState.BoatMass = static_cast<float>(m);
    rec.PlaningSpeed = static_cast<float>(
        MinPlaningSpeed(m, hull.ChineLength, hull.BottomBeam, ctx.Environment.Water.Density));

    // Work table: the low-speed curve's points below the first grid speed,
    // then the grid points, so that the speeds increase.
    std::vector<double> ws, wt, wd, wtrim;
    if (payload <= static_cast<int>(ctx.LowSpeedCurves.size())) {
        const LowSpeedCurve& c = ctx.LowSpeedCurves[static_cast<std::size_t>(payload - 1)];
        const std::size_t count = std::min({static_cast<std::size_t>(std::max(c.Count, 0)), c.Speed.size(),
                                            c.Thrust.size(), c.Drag.size(), c.Trim.size()});
        for (std::size_t j = 0; j < count; ++j) {
            ws.push_back(c.Speed[j]);
            wt.push_back(c.Thrust[j] * kG);
            wd.push_back(c.Drag[j] * kG);
            wtrim.push_back(c.Trim[j]);
        }
    }
    if (payload <= ctx.ResistanceTable.Payloads() && prop <= ctx.ResistanceTable.Props()) {
        for (int k = 1; k <= ctx.ResistanceTable.SpeedPoints(); ++k) {
            const PointRecord& R = ctx.ResistanceTable(k, payload, prop);
            ws.push_back(R.Speed);
            wt.push_back(R.ThrustAvailable * kG);
            wd.push_back(R.Drag * kG);
            wtrim.push_back(R.Trim);
        }
    }
    const int M = static_cast<int>(ws.size());
    // Three lookups a step over speeds that rise (the usual table) go by
    // binary search; any other table by the scan.
    bool ascending = true;
    for (int j = 1; j < M && ascending; ++j)
        ascending = ws[static_cast<std::size_t>(j - 1)] < ws[static_cast<std::size_t>(j)];
    auto lookup = [&](const std::vector<double>& y, double v) {
        return ascending ? QuadLookupAscending(M, ws.data(), y.data(), v) : QuadLookup(M, ws.data(), y.data(), v);
    };

    double target = 0;
    if (payload <= ctx.WorkingPointRecord.Payloads() && prop <= ctx.WorkingPointRecord.Props())
        target = ctx.WorkingPointRecord(payload, prop).Speed;

    rec.Time.assign(1, 0.0f);
    rec.Speed.assign(1, 0.0f);
    rec.Distance.assign(1, 0.0f);
    rec.Trim.assign(1, 0.0f);
    rec.Acceleration.assign(1, M > 0 && m > 0 ? static_cast<float>(HeldAtRest(0.0, (wt[0] - wd[0]) / m)) : 0.0f);
    rec.StepCount = 1;
    rec.Time.reserve(1024);
    rec.Speed.reserve(1024);
    rec.Distance.reserve(1024);
    rec.Trim.reserve(1024);
    rec.Acceleration.reserve(1024);

    int n = 1;
    int planing = 0;
    while (true) {
        double T = 0, D = 0, trim = 0;
        if (M > 0) {
            if (n == 1) {
                T = wt[0];
                D = wd[0];
                trim = wtrim[0];
            } else {
                const double v = rec.Speed.back();
                T = lookup(wt, v);
                D = lookup(wd, v);
                trim = lookup(wtrim, v);
            }
        }
        ctx.SolverState.Drag = static_cast<float>(D);
        const double a = HeldAtRest(rec.Speed.back(), m > 0 ? (T - D) / m : 0.0);
        const double dv = kAccelerationTimeStep * a;
        const double ds = kAccelerationTimeStep * rec.Speed.back();
        // A boat slowing down comes to rest; it is never driven astern.
        double next = rec.Speed.back() + dv;
        if (next < 0)
            next = 0;

        rec.Time.push_back(static_cast<float>(n * kAccelerationTimeStep));
        rec.Speed.push_back(static_cast<float>(next));
        rec.Distance.push_back(static_cast<float>(rec.Distance.back() + ds));
        rec.Acceleration.push_back(static_cast<float>(a));
        rec.Trim.push_back(static_cast<float>(trim));
        ++n;

        const double v = rec.Speed.back();
        if (std::fabs(1 - target / v) < 0.01)
            break;
        if (planing == 0 && !(v < rec.PlaningSpeed))
            planing = n;
        if (n > kAccelerationPointLimit) {
            std::cout << " Looping in Acceleration sub" << std::endl;
            break;
        }
    }

    rec.StepCount = n;
    rec.TimeToMax = rec.Time.back();
    rec.TimeToPlane = planing > 0 ? rec.Time[static_cast<std::size_t>(planing - 1)] : rec.TimeToMax;
}

// ---- The same routines on the program-wide state

void Acceleration()
{
    Acceleration(ProgramContext());
}

}  // namespace solvers
