#include "solvers/drag_run.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "core/bitext.h"
#include "core/help.h"
#include "core/log.h"
#include "core/menus.h"
#include "core/state.h"
#include "core/status.h"
#include "platform/fortran_format.h"
#include "platform/msgbox.h"
#include "platform/numerics.h"
#include "records/record_ranges.h"
#include "solvers/project_ranges.h"
#include "records/state.h"
#include "solvers/boat_model.h"
#include "solvers/context.h"
#include "solvers/environment.h"
#include "solvers/geometry.h"
#include "solvers/mass_balance.h"
#include "solvers/panel_mesh.h"
#include "solvers/physical_constants.h"
#include "solvers/resistance_ruz.h"
#include "solvers/result_tables.h"
#include "solvers/running_trim.h"
#include "solvers/slots.h"
#include "solvers/state.h"

namespace solvers {

int DragFailedPoints = 0;

namespace {

constexpr double kDegPerRad = 57.3;  // the drag run's own conversion of the RUZ trim

// Controls of the drag-model dialog.
constexpr int kDragModelRussian = 216;
constexpr int kDragModelEnglish = 217;
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdHelp = 1121;
constexpr int kIdRuz = 1269;
constexpr int kIdSavitsky = 1270;
constexpr int kIdPorpoising = 1367;
constexpr int kIdBuoyancy = 1368;

constexpr core::BiText kProgressTitle{"Сопротивление...", "Running drag..."};
constexpr core::BiText kDragDone{" Сопротивление рассчитано", " Drag done"};
constexpr core::BiText kSavitskySelected{" Выбрана модель Савитски", " Savitsky`s model is selected"};
constexpr core::BiText kPorpoisingOn{" Учёт дельфинирования ВКЛЮЧЁН", " Porpoising detection is ON"};
constexpr core::BiText kPorpoisingOff{" Учёт дельфинирования ВЫКЛЮЧЕН", " Porpoising detection is OFF"};
constexpr core::BiText kBuoyancyOn{" Учёт выталкивающей силы ВКЛЮЧЁН", " Buoyant force consideration is ON"};
constexpr core::BiText kBuoyancyOff{" Учёт выталкивающей силы ВЫКЛЮЧЕН", " Buoyant force consideration is OFF"};
constexpr core::BiText kRuzSelected{" Выбрана модель RUR", " RUZ model is selected"};
constexpr core::BiText kTooFewSpeeds{"Число точек скорости должно быть не меньше 2.",
                                     "The number of speed points must be at least 2."};
constexpr core::BiText kNoPayloads{"Число загрузок должно быть не меньше 1.",
                                   "The number of payloads must be at least 1."};

// A failed point takes the results of the point before it, but keeps its own
// grid speed: two equal speeds in a column would break every lookup by speed.
void CopyResults(PointRecord& to, const PointRecord& from)
{
    const float speed = to.Speed;
    to = from;
    to.Speed = speed;
}

// Defined values of a failed first point: no resistance, the options'
// centre of gravity and shaft angle, no porpoising limit, no lift.
void FailedFirstPoint(SolverContext& ctx, PointRecord& r)
{
    const float speed = r.Speed;
    r = PointRecord{};
    r.Speed = speed;
    r.CgX = ctx.SolverState.Xg;
    r.ShaftAngle = ctx.SolverState.ShaftAngle;
    r.PorpoisingTrim = 1e8f;
    r.DragLiftRatio = 1e8f;
}

void WriteLogBlock(SolverContext& ctx)
{
    using platform::FormatF;
    using platform::FormatE;
    using platform::FormatI;
    const auto& hull = ctx.CurrentHull;
    const auto& motor = ctx.CurrentMotor;
    core::WriteLog("");
    core::WriteLog(" Hull:  " + platform::Cp1251ToUtf8(hull.Name.View()));
    core::WriteLog(" Motor:   " + motor.Name.Utf8() + "(" + FormatI(ctx.CalcOptions.DriveCount, 2) + ")");
    core::WriteLog(" Trimot:  " + FormatF(ctx.SolverState.ShaftAngle, 9, 2));
    core::WriteLog(" VCG:  " + FormatF(ctx.SolverState.Vcg, 9, 3));
    core::WriteLog(std::string(" Water: Sea ") + (ctx.Environment.Water.Sea ? "T" : "F") + ", Temp. " +
                   FormatI(ctx.Environment.Water.Temperature, 2));
    core::WriteLog(" Air: Temp. " + FormatI(ctx.Environment.Air.Temperature, 3) + ", Pres. " +
                   FormatI(ctx.Environment.Air.Pressure, 3) + ", RH " + FormatI(ctx.Environment.Air.Humidity, 3) + "%");
    for (int i = 1; i <= ctx.ResistanceTable.Payloads(); ++i) {
        core::WriteLog("");
        core::WriteLog(" Payload, kG: " + FormatF(ctx.PayloadList[static_cast<std::size_t>(i - 1)].Payload, 9, 0));
        if (ctx.CalcOptions.BuoyancyOn)
            core::WriteLog(" V, m/s        Xg, m     R, kG     Trim,°   Wet, m2   FA, kG    XFA, m");
        else
            core::WriteLog(" V, m/s        Xg, m     R, kG     Trim,°   Wet, m2");
        for (int k = 1; k <= ctx.ResistanceTable.SpeedPoints(); ++k) {
            const PointRecord& r = ctx.ResistanceTable(k, i, 1);
            std::string row = " " + FormatF(r.Speed, 9, 3) + " " + FormatF(r.CgX, 9, 3) + " " +
                              FormatF(r.Drag, 9, 1) + " " + FormatE(r.Trim, 9, 3) + " " +
                              FormatF(r.WettedArea, 9, 3);
            if (ctx.CalcOptions.BuoyancyOn)
                row += " " + FormatF(r.BuoyancyForce, 9, 3) + " " + FormatF(r.BuoyancyPoint.x, 9, 3);
            core::WriteLog(row);
        }
    }
}


}  // namespace

// The resistance curves of every payload from standstill to the last of five
// grid points (Thrust stays empty for the Working Points run).
void BuildLowSpeedCurves(SolverContext& ctx)
{
    ctx.LowSpeedCurves.assign(static_cast<std::size_t>(ctx.ResistanceTable.Payloads()), LowSpeedCurve{});
    const int N = ctx.ResistanceTable.SpeedPoints();
    const double standstillArea = FaceTrianglesArea(ctx);
    for (int i = 1; i <= ctx.ResistanceTable.Payloads(); ++i) {
        LowSpeedCurve& c = ctx.LowSpeedCurves[static_cast<std::size_t>(i - 1)];
        if (N < 1)
            continue;
        const int k0 = LowSpeedFirstPoint(ctx, i);
        const int first = std::max(1, k0 - 1);
        const int last = std::min(N, k0 + 3);
        std::vector<double> x{0.0};
        std::vector<double> drag{0.0}, power{0.0}, friction{0.0}, pressure{0.0}, ratio{0.0},
            trim{0.0}, wetted{standstillArea};
        for (int k = first; k <= last; ++k) {
            const PointRecord& r = ctx.ResistanceTable(k, i, 1);
            x.push_back(r.Speed);
            drag.push_back(r.Drag);
            power.push_back(r.DragPower);
            friction.push_back(r.FrictionDrag);
            pressure.push_back(r.PressureDrag);
            ratio.push_back(r.DragLiftRatio);
            trim.push_back(r.Trim);
            wetted.push_back(r.WettedArea);
        }
        std::vector<float> xo;
        ResampleEleven(x, drag, c.Speed, c.Drag);
        ResampleEleven(x, power, xo, c.DragPower);
        ResampleEleven(x, friction, xo, c.FrictionDrag);
        ResampleEleven(x, pressure, xo, c.PressureDrag);
        ResampleEleven(x, ratio, xo, c.DragLiftRatio);
        ResampleEleven(x, trim, xo, c.Trim);
        ResampleEleven(x, wetted, xo, c.WettedArea);
        c.ShaftAngle.assign(11, ctx.ResistanceTable(1, i, 1).ShaftAngle);
        const float firstSpeed = ctx.ResistanceTable(1, i, 1).Speed;
        c.Count = static_cast<int>(std::count_if(c.Speed.begin(), c.Speed.end(),
                                                 [&](float s) { return s < firstSpeed; }));
    }
}

int LowSpeedFirstPoint(SolverContext& ctx, int payload)
{
    const int N = ctx.ResistanceTable.SpeedPoints();
    for (int k = 2; k <= N; ++k)
        if (ctx.ResistanceTable(k, payload, 1).Drag > 0)
            return k;
    return 2;
}

void ResampleEleven(const std::vector<double>& x, const std::vector<double>& y,
                    std::vector<float>& xo, std::vector<float>& yo)
{
    xo.assign(11, 0.0f);
    yo.assign(11, 0.0f);
    const std::size_t n = std::min(x.size(), y.size());
    if (n < 2)
        return;
    if (n == 6) {
        // Six points resample to exactly eleven.
        std::vector<double> xs, ys;
        if (SplineResample(std::span<const double>(x.data(), 6), std::span<const double>(y.data(), 6), xs, ys) &&
            xs.size() == 11 && ys.size() == 11) {
            for (std::size_t i = 0; i < 11; ++i) {
                xo[i] = static_cast<float>(xs[i]);
                yo[i] = static_cast<float>(ys[i]);
            }
        }
        return;
    }
    // A short grid: the same spline evaluated at eleven points.
    const std::vector<double> xs(x.begin(), x.begin() + static_cast<long>(n));
    const std::vector<double> ys(y.begin(), y.begin() + static_cast<long>(n));
    const platform::CubicSpline spline =
        platform::SplineFit(xs, ys, platform::SplineEnd::FirstDerivative, 0.0, platform::SplineEnd::NotAKnot, 0.0);
    if (!spline.valid)
        return;
    for (int i = 0; i < 11; ++i) {
        const double xi = i * xs.back() / 10.0;
        xo[static_cast<std::size_t>(i)] = static_cast<float>(xi);
        yo[static_cast<std::size_t>(i)] = static_cast<float>(platform::SplineValue(spline, xi));
    }
}

void PrepareDragRun(SolverContext& ctx)
{
    ctx.ImmersedPanelCount = 0;
    ctx.HullBuffer = ctx.CurrentHull;
}

bool DragRunCore(SolverContext& ctx, const RunControl& run)
{
    if (ctx.CalcOptions.SpeedCount < 2 || ctx.CalcOptions.PayloadCount < 1)
        return false;

    // The model is placed once, at the last trial of the run.
    PlacementGuard placement(ctx);
    const int payloads = ctx.CalcOptions.PayloadCount;
    const int N = ctx.CalcOptions.SpeedCount;
    const int columns = ctx.PropCount > 0 ? ctx.PropCount : 1;
    ctx.PayloadList.assign(static_cast<std::size_t>(payloads), PayloadEntry{});
    ctx.ResistanceTable.Release();
    ctx.ResistanceTable.Allocate(N, payloads, columns);
    ctx.DragFailedPoints = 0;

    for (int i = 1; i <= payloads; ++i) {
        PayloadEntry& e = ctx.PayloadList[static_cast<std::size_t>(i - 1)];
        if (payloads > 1)
            e.Payload = static_cast<float>(ctx.CalcOptions.PayloadMin +
                                           (i - 1) * static_cast<double>(ctx.CalcOptions.PayloadMax - ctx.CalcOptions.PayloadMin) /
                                               (payloads - 1));
        else
            e.Payload = ctx.CalcOptions.PayloadMin;
    }

    AirProperties(ctx.Environment.Air.Temperature, ctx.Environment.Air.Humidity, ctx.Environment.Air.Pressure,
                  ctx.Environment.Air.Density, ctx.PowerFactor);
    WaterProperties(ctx.Environment.Water.Temperature, ctx.Environment.Water.Sea, ctx.Environment.Water.Density,
                    ctx.Environment.Water.Viscosity, ctx.Environment.Water.VapourPressure);

    int done = 0;
    const int total = payloads * N;
    const int stride = total / 30 + 1;
    int counter = 0;

    const auto& hull = ctx.CurrentHull;
    const auto& motor = ctx.CurrentMotor;
    const int hulls = ctx.HullBuffer.HullCount > 0 ? ctx.HullBuffer.HullCount : 1;
    const double motorsWeight = ctx.CalcOptions.DriveCount * static_cast<double>(motor.Weight);
    const double motorX = ctx.DriveEntry.empty() ? 0.0 : ctx.DriveEntry.front().MotorPoint().Frame.x;
    const bool savitsky = ctx.CalcOptions.DragModel == DragModelSavitsky;

    for (int i = 1; i <= payloads; ++i) {
        ctx.SolverState.PayloadIndex = i;
        PayloadEntry& e = ctx.PayloadList[static_cast<std::size_t>(i - 1)];
        ctx.SolverState.BoatMass = static_cast<float>(motorsWeight + hull.EmptyWeight + e.Payload);
        e.TotalMass = ctx.SolverState.BoatMass;
        SpeedGrid(ctx);
        ctx.CalcOptions.PayloadCgFraction = static_cast<float>(
            PayloadCgFromOverall(e.Payload, ctx.SolverState.Xg, hull.Lcg, motorX, hull.EmptyWeight, motorsWeight,
                                 hull.Length, ctx.CalcOptions.PayloadCgFraction));

        for (int k = 1; k <= N; ++k) {
            ctx.SolverState.SpeedIndex = k;
            PointRecord& R = ctx.ResistanceTable(k, i, 1);
            std::int8_t err = 0;
            Rotation rows{};
            if (savitsky) {
                FindRunningTrim(ctx, R.Speed, err);
                R.Trim = ctx.SolverState.Trim;
                rows = RotationMatrix(0, R.Trim, 0);
                if (ctx.CalcOptions.BuoyancyOn && k > 1) {
                    R.BuoyancyForce = hulls * ctx.SolverState.Buoyancy;
                    R.BuoyancyPoint = {ctx.SolverState.BuoyancyCentreX, 0.0f, ctx.SolverState.BuoyancyCentreZ};
                    R.BuoyancyPointPlaced = ToCoord3(TransformPoint(
                        rows, Point3{R.BuoyancyPoint.x, R.BuoyancyPoint.y, R.BuoyancyPoint.z}));
                }
            } else {
                Resist(ctx, k, R.Speed, err);
                R.Trim = static_cast<float>(ctx.SolverState.Trim * kDegPerRad);
            }

            const double drag = ctx.SolverState.Drag;
            if (err == 0 && drag > 0 && std::isfinite(drag)) {
                R.Drag = static_cast<float>(drag / kG);
                R.DragPower = static_cast<float>(ctx.SolverState.DragPower * 0.001);
                // Every stored field is the whole boat's: the RUZ model gives
                // the pressure drag of one hull, the moment balance of all.
                R.PressureDrag = static_cast<float>((savitsky ? 1 : hulls) * ctx.SolverState.PressureDrag / kG);
                R.FrictionDrag = static_cast<float>(hulls * ctx.SolverState.FrictionDrag / kG);
                R.WettedArea = static_cast<float>(hulls * ctx.SolverState.WettedArea);
                R.CgX = ctx.SolverState.Xg;
                R.PorpoisingTrim = ctx.SolverState.PorpoisingLimitTrim;
                R.ShaftAngle = ctx.SolverState.ShaftAngle;
                if (savitsky) {
                    R.DragLiftRatio = ctx.SolverState.PlaningLift > 0
                                          ? static_cast<float>(drag / ctx.SolverState.PlaningLift)
                                          : 1e8f;
                    R.ResultantPoint = {ctx.SolverState.Xcp, 0.0f, ctx.SolverState.Zcp};
                    R.ResultantPointPlaced = ToCoord3(TransformPoint(
                        rows, Point3{R.ResultantPoint.x, R.ResultantPoint.y, R.ResultantPoint.z}));
                } else {
                    // The RUZ model has no normal force and no centre of
                    // pressure: the ratio is to the boat's weight, and there is
                    // no point.
                    const double weight = ctx.SolverState.BoatMass * kG;
                    R.DragLiftRatio = weight > 0 ? static_cast<float>(drag / weight) : 1e8f;
                    R.ResultantPoint = Coord3{};
                    R.ResultantPointPlaced = Coord3{};
                }
            } else {
                ++ctx.DragFailedPoints;
                if (k > 1)
                    CopyResults(R, ctx.ResistanceTable(k - 1, i, 1));
                else
                    FailedFirstPoint(ctx, R);
            }

            ++done;
            if (++counter >= stride) {
                run.Report(done, total);
                counter = 0;
            }
        }

        if (ctx.CalcOptions.BuoyancyOn && N >= 3) {
            // The first point's buoyancy is extrapolated from points 2 and 3.
            PointRecord& p1 = ctx.ResistanceTable(1, i, 1);
            const PointRecord& p2 = ctx.ResistanceTable(2, i, 1);
            const PointRecord& p3 = ctx.ResistanceTable(3, i, 1);
            p1.BuoyancyForce = 2 * p2.BuoyancyForce - p3.BuoyancyForce;
            p1.BuoyancyPoint = {2 * p2.BuoyancyPoint.x - p3.BuoyancyPoint.x, 0.0f,
                                2 * p2.BuoyancyPoint.z - p3.BuoyancyPoint.z};
            p1.BuoyancyPointPlaced = {2 * p2.BuoyancyPointPlaced.x - p3.BuoyancyPointPlaced.x, 0.0f,
                                      2 * p2.BuoyancyPointPlaced.z - p3.BuoyancyPointPlaced.z};
        }
    }

    for (int p = 2; p <= columns; ++p)
        for (int i = 1; i <= payloads; ++i)
            for (int k = 1; k <= N; ++k)
                ctx.ResistanceTable(k, i, p) = ctx.ResistanceTable(k, i, 1);
    return true;
}

namespace {

// The run of an optimisation's trial: no dialog, progress, status line, log
// line or low-speed curves.
void QuietDragRun(SolverContext& ctx)
{
    core::DragDone = false;
    PrepareDragRun(ctx);
    if (!DragRunCore(ctx, RunControl{}))
        core::OkFlag = false;
}

// ---- The reuse of the last menu Drag run by the drag stage of Working Points
//
// The run is a function of the context it starts from, and every value it
// writes is written before it is read (the payload position aside, below):
// started again from the state it left, it leaves exactly that state.  So a
// Working Points run whose drag stage finds the context bit for bit as the
// last menu Drag run left it (nothing edited, no dialog value changed, no
// other run since) keeps that state and only repeats what the run showed:
// its log lines and its progress steps.  Every stored value, the placed
// model, Log.txt and the status lines stay those of a run computed again.
// Only the planing model is reused: the RUZ model also clears the graphics
// window at each point.

template <class T>
bool SameBits(const T& a, const T& b)
{
    static_assert(std::is_trivially_copyable_v<T>);
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

template <class T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b)
{
    static_assert(std::is_trivially_copyable_v<T>);
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

bool SameTable(const PointTable3& a, const PointTable3& b)
{
    if (a.SpeedPoints() != b.SpeedPoints() || a.Payloads() != b.Payloads() || a.Props() != b.Props())
        return false;
    for (int p = 1; p <= a.Props(); ++p)
        for (int i = 1; i <= a.Payloads(); ++i)
            for (int k = 1; k <= a.SpeedPoints(); ++k)
                if (!SameBits(a(k, i, p), b(k, i, p)))
                    return false;
    return true;
}

bool LogOn()
{
    return core::LogEnabled && core::LogUnit != 0;
}

bool ReusableModel(const SolverContext& ctx)
{
    return ctx.CalcOptions.DragModel == DragModelSavitsky && !QuietRun(ctx);
}

// Keeps the state the run left (its log lines and progress steps are kept
// while it runs).
void KeepDragRun(SolverContext& ctx, DragRunRecord& r)
{
    r.LogOn = LogOn();
    // The run ends with the payload position of its last payload; without a
    // payload or a hull length that is the value it started from.
    r.CgFractionOwn = !ctx.PayloadList.empty() && ctx.PayloadList.back().Payload != 0 && ctx.CurrentHull.Length != 0;
    r.SolverState = ctx.SolverState;
    r.Environment = ctx.Environment;
    r.PowerFactor = ctx.PowerFactor;
    r.CalcOptions = ctx.CalcOptions;
    r.HullModel = ctx.HullModel;
    r.FaceCount = ctx.FaceCount;
    r.CgPoint = ctx.CgPoint;
    r.WaterPlane = ctx.WaterPlane;
    r.DriveEntry = ctx.DriveEntry;
    r.DriveDisc = ctx.DriveDisc;
    r.ImmersedDiscPolygon = ctx.ImmersedDiscPolygon;
    r.ProjectLeg = ctx.ProjectLeg;
    r.LegSize = ctx.LegSize;
    r.PanelArray = ctx.PanelArray;
    r.PanelCount = ctx.PanelCount;
    r.ImmersedPanelArray = ctx.ImmersedPanelArray;
    r.ImmersedPanelCount = ctx.ImmersedPanelCount;
    r.CellSize = ctx.CellSize;
    r.MeshDivisions = ctx.MeshDivisions;
    r.PressureCentre = ctx.PressureCentre;
    r.HullBuffer = ctx.HullBuffer;
    r.CurrentHullSpecs = ctx.CurrentHullSpecs;
    r.MotorBuffer = ctx.MotorBuffer;
    r.CurrentHull = ctx.CurrentHull;
    r.CurrentMotor = ctx.CurrentMotor;
    r.PropCount = ctx.PropCount;
    r.PayloadList = ctx.PayloadList;
    r.ResistanceTable = ctx.ResistanceTable;
    r.DragFailedPoints = ctx.DragFailedPoints;
    r.Deadrise = ctx.Caches.Deadrise;
    r.Outline = ctx.Caches.Outline;
    r.Spline = ctx.Caches.Spline;
    r.Mtot = ctx.Caches.Mtot;
    r.Valid = true;
}

// Whether the context is bit for bit as the kept run left it, but for what
// the run sets before reading: the immersed-cell count (0 from
// PrepareDragRun), the boat mass (set at the start of every payload; the
// calculation-options dialog sets it when it opens) and a payload position
// that the run's end does not depend on.
bool SameAsKeptRun(const SolverContext& ctx, const DragRunRecord& r)
{
    if (!r.Valid || !ReusableModel(ctx) || r.LogOn != LogOn())
        return false;
    CalcOptionsRecord options = ctx.CalcOptions;
    if (r.CgFractionOwn)
        options.PayloadCgFraction = r.CalcOptions.PayloadCgFraction;
    SolverStateRecord state = ctx.SolverState;
    state.BoatMass = r.SolverState.BoatMass;
    return SameBits(options, r.CalcOptions) && SameBits(state, r.SolverState) &&
           SameBits(ctx.Environment, r.Environment) && SameBits(ctx.PowerFactor, r.PowerFactor) &&
           SameBits(ctx.HullModel, r.HullModel) && ctx.FaceCount == r.FaceCount &&
           SameBits(ctx.CgPoint, r.CgPoint) && SameBits(ctx.WaterPlane, r.WaterPlane) &&
           SameBits(ctx.DriveEntry, r.DriveEntry) && SameBits(ctx.DriveDisc, r.DriveDisc) &&
           SameBits(ctx.ImmersedDiscPolygon, r.ImmersedDiscPolygon) && SameBits(ctx.ProjectLeg, r.ProjectLeg) &&
           ctx.LegSize == r.LegSize && SameBits(ctx.PanelArray, r.PanelArray) && ctx.PanelCount == r.PanelCount &&
           SameBits(ctx.ImmersedPanelArray, r.ImmersedPanelArray) && SameBits(ctx.CellSize, r.CellSize) &&
           ctx.MeshDivisions == r.MeshDivisions && SameBits(ctx.PressureCentre, r.PressureCentre) &&
           SameBits(ctx.HullBuffer, r.HullBuffer) && SameBits(ctx.CurrentHullSpecs, r.CurrentHullSpecs) &&
           SameBits(ctx.MotorBuffer, r.MotorBuffer) && SameBits(ctx.CurrentHull, r.CurrentHull) &&
           SameBits(ctx.CurrentMotor, r.CurrentMotor) && ctx.PropCount == r.PropCount &&
           SameBits(ctx.PayloadList, r.PayloadList) && SameTable(ctx.ResistanceTable, r.ResistanceTable) &&
           ctx.DragFailedPoints == r.DragFailedPoints && SameBits(ctx.Caches.Deadrise, r.Deadrise) &&
           SameBits(ctx.Caches.Outline, r.Outline) && SameBits(ctx.Caches.Spline.Second, r.Spline.Second) &&
           SameBits(ctx.Caches.Mtot, r.Mtot);
}

// The numeric core of the menu run: computed, or the kept run repeated.
void MenuDragCore(SolverContext& ctx, const RunControl& run, bool reuseKept)
{
    DragRunRecord& kept = ctx.Caches.DragRun;
    const int total = ctx.CalcOptions.PayloadCount * ctx.CalcOptions.SpeedCount;
    if (reuseKept && SameAsKeptRun(ctx, kept)) {
        ctx.ImmersedPanelCount = kept.ImmersedPanelCount;
        ctx.CalcOptions.PayloadCgFraction = kept.CalcOptions.PayloadCgFraction;
        ctx.SolverState.BoatMass = kept.SolverState.BoatMass;
        for (const std::string& line : kept.LogLines)
            core::WriteLog(line);
        for (int done : kept.ProgressDone)
            run.Report(done, total);
        ++kept.Reuses;
        return;
    }
    kept.Valid = false;
    kept.LogLines.clear();
    kept.ProgressDone.clear();
    RunControl keeping;
    keeping.Progress = [&kept, &run](int done, int all) {
        kept.ProgressDone.push_back(done);
        run.Report(done, all);
    };
    {
        core::LogRecorder recorder(kept.LogLines);
        DragRunCore(ctx, keeping);
    }
    if (ReusableModel(ctx))
        KeepDragRun(ctx, kept);
}

// Calc > Drag for the user; reuseKept: the drag stage of Working Points.
void MenuDragRun(SolverContext& ctx, bool reuseKept)
{
    if (core::LogEnabled) {
        core::WriteLog("");
        core::WriteLog("Running Resistance...");
    }
    core::DragDone = false;
    PrepareDragRun(ctx);
    // A hull or motor record of impossible values (and for Working Points a
    // prop's) is refused before the dialogs, so that the user meets one
    // message, not a warning of the drive layout's dialog and two dialogs
    // more first; the planing model would run on it and report a result
    // made of overflow or NaN.
    if (!records::ProjectRecordsInRange(reuseKept) || !records::ProjectHullGivesSpeedRange() ||
        !ProjectValuesInRange()) {
        core::OkFlag = false;
        return;
    }

    CallDrivesDialog();
    if (!core::OkFlag)
        return;
    CallCalcOptionsDialog();
    if (!core::OkFlag)
        return;
    if (ctx.CalcOptions.SpeedCount < 2 || ctx.CalcOptions.PayloadCount < 1) {
        // The speed grid needs two points at least, the run one payload.
        platform::ShowMessageBox(
            std::string(core::Tr(ctx.CalcOptions.SpeedCount < 2 ? kTooFewSpeeds : kNoPayloads)) + " ",
            std::string(core::Tr(core::kErrorCaption)) + " ", platform::MsgButtons::Ok, platform::MsgIcon::Stop);
        core::OkFlag = false;
        return;
    }

    const std::string title(core::Tr(kProgressTitle));
    core::ShowProgress(title, 0, 0, 0);
    core::ShowProgress(title, 1000, 1, 1);
    RunControl run;
    run.Progress = [&title](int done, int total) { core::ShowProgress(title, total, done, 1); };
    MenuDragCore(ctx, run, reuseKept);
    core::ShowProgress(title, 1, 1, 1);
    core::ClearGraphicsWindow();

    BuildLowSpeedCurves(ctx);

    const int total = ctx.CalcOptions.PayloadCount * ctx.CalcOptions.SpeedCount;
    if (ctx.DragFailedPoints > 0) {
        core::AddStatusLine(0, DragErrorsLine);
        const std::string count = std::to_string(ctx.DragFailedPoints) + " / " + std::to_string(total);
        core::AddStatusLine(0, core::Tr(" Точек без решения: " + count, " Points without a solution: " + count));
    } else {
        core::DragDone = true;
        core::AddStatusLine(0, kDragDone);
    }
    core::UpdateMenus();

    if (core::LogEnabled) {
        WriteLogBlock(ctx);
        core::WriteLog("");
        core::WriteLog("...Done Resistance");
    }
}

}  // namespace

void Resistance(bool /*checkState*/)
{
    SolverContext& ctx = ProgramContext();
    if (QuietRun(ctx))
        QuietDragRun(ctx);
    else
        MenuDragRun(ctx, false);
}

void WorkingPointsDragStage()
{
    SolverContext& ctx = ProgramContext();
    if (QuietRun(ctx))
        QuietDragRun(ctx);
    else
        MenuDragRun(ctx, true);
}

void SelectDragModel(bool /*checkState*/)
{
    const std::uint8_t savedModel = CalcOptions.DragModel;
    const bool savedPorpoising = CalcOptions.PorpoisingOn;
    const bool savedBuoyancy = CalcOptions.BuoyancyOn;

    platform::Dialog dlg;
    dlg.Init(core::Language == 2 ? kDragModelEnglish : kDragModelRussian);
    const bool savitsky = CalcOptions.DragModel == DragModelSavitsky;
    dlg.SetLogical(kIdRuz, CalcOptions.DragModel == DragModelRuz);
    dlg.SetLogical(kIdSavitsky, savitsky);
    dlg.Enable(kIdPorpoising, savitsky);
    dlg.Enable(kIdBuoyancy, savitsky);
    dlg.SetLogical(kIdPorpoising, savitsky && CalcOptions.PorpoisingOn);
    dlg.SetLogical(kIdBuoyancy, savitsky && CalcOptions.BuoyancyOn);
    for (int id : {kIdOk, kIdCancel, kIdHelp, kIdRuz, kIdSavitsky})
        dlg.SetCallback(id, DragModelCallback);
    // A dialog that cannot run acts as Cancel.
    core::OkFlag = false;
    dlg.RunModal();
    dlg.Release();

    if (!core::OkFlag) {
        CalcOptions.DragModel = savedModel;
        CalcOptions.PorpoisingOn = savedPorpoising;
        CalcOptions.BuoyancyOn = savedBuoyancy;
    }
    core::UpdateMenus();

    if (CalcOptions.DragModel == DragModelSavitsky) {
        core::ShowStatus(kSavitskySelected);
        core::AddStatusLine(0, CalcOptions.PorpoisingOn ? kPorpoisingOn : kPorpoisingOff);
        core::AddStatusLine(0, CalcOptions.BuoyancyOn ? kBuoyancyOn : kBuoyancyOff);
    } else {
        core::ShowStatus(kRuzSelected);
    }
}

void DragModelCallback(platform::Dialog& dlg, int id, int /*reason*/)
{
    if (platform::MessageBoxOpen)
        return;
    switch (id) {
    case kIdHelp:
        core::HelpTopic = "/Dialog/dragmodel.htm";
        core::ShowHelp();
        break;
    case kIdCancel:
        core::OkFlag = false;
        dlg.Exit(kIdCancel);
        break;
    case kIdOk:
        if (dlg.Logical(kIdSavitsky)) {
            CalcOptions.DragModel = DragModelSavitsky;
            CalcOptions.PorpoisingOn = dlg.Logical(kIdPorpoising);
            CalcOptions.BuoyancyOn = dlg.Logical(kIdBuoyancy);
        } else {
            CalcOptions.DragModel = DragModelRuz;
            CalcOptions.PorpoisingOn = false;
            CalcOptions.BuoyancyOn = false;
        }
        core::OkFlag = true;
        dlg.Exit(kIdOk);
        break;
    case kIdRuz:
    case kIdSavitsky: {
        const bool savitsky = dlg.Logical(kIdSavitsky);
        dlg.Enable(kIdPorpoising, savitsky);
        dlg.Enable(kIdBuoyancy, savitsky);
        dlg.SetLogical(kIdPorpoising, savitsky && CalcOptions.PorpoisingOn);
        dlg.SetLogical(kIdBuoyancy, savitsky && CalcOptions.BuoyancyOn);
        break;
    }
    default:
        break;
    }
}

void ResetDragRunState()
{
    DragFailedPoints = 0;
}

int LowSpeedFirstPoint(int payload)
{
    return LowSpeedFirstPoint(ProgramContext(), payload);
}

}  // namespace solvers
