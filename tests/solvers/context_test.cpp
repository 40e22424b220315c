// One solve on a private copy of the solver state: the same tables, bit for
// bit, as the solve on the program-wide state, and the program-wide state not
// touched by a single byte.
#include "solvers/context.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "run_fixture.h"
#include "solvers/running_trim.h"

using namespace solvers;

namespace {

// ---- The object representation of every piece a context refers to.  Taken
// twice from the same objects, it changes only when something wrote them.

template <class T>
void Append(std::string& out, const T& v)
{
    // A type with a vector inside is refused at compile time: its bytes would be pointers, not the
    // elements, and a changed element would go unseen. Such types have overloads of their own
    // below.
    static_assert(std::is_trivially_copyable_v<T>);
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

template <class T>
void Append(std::string& out, const std::vector<T>& v)
{
    // The length goes in before the elements. Without it, an element taken from the end of one
    // array and put at the front of the next could leave the joined string the same.
    Append(out, v.size());
    for (const T& e : v)
        Append(out, e);
}

void Append(std::string& out, const PointTable3& t)
{
    // The dimensions go in first, since the records alone don't tell the shape: 4 payloads x 1
    // prop and 2 x 2 both give four records per speed point. Table indices start at 1.
    Append(out, t.SpeedPoints());
    Append(out, t.Payloads());
    Append(out, t.Props());
    for (int p = 1; p <= t.Props(); ++p)
        for (int i = 1; i <= t.Payloads(); ++i)
            for (int k = 1; k <= t.SpeedPoints(); ++k)
                Append(out, t(k, i, p));
}

void Append(std::string& out, const LowSpeedCurve& c)
{
    Append(out, c.Count);
    for (const auto* v : {&c.Speed, &c.Drag, &c.Thrust, &c.DragPower, &c.FrictionDrag, &c.PressureDrag,
                          &c.Trim, &c.ShaftAngle, &c.WettedArea, &c.DragLiftRatio})
        Append(out, *v);
}

void Append(std::string& out, const AccelerationRecord& a)
{
    Append(out, a.StepCount);
    for (const auto* v : {&a.Time, &a.Speed, &a.Distance, &a.Acceleration, &a.Trim})
        Append(out, *v);
    Append(out, a.TimeToMax);
    Append(out, a.TimeToPlane);
    Append(out, a.PlaningSpeed);
}

// Has to stand below the AccelerationRecord overload: the call on an element sees the overloads
// declared above this point, and later ones only through the namespaces of the element's own type.
// Otherwise the generic Append would be taken and its static_assert would stop the build.
template <class Record>
void Append(std::string& out, const Table2<Record>& t)
{
    Append(out, t.Payloads());
    Append(out, t.Props());
    for (int p = 1; p <= t.Props(); ++p)
        for (int i = 1; i <= t.Payloads(); ++i)
            Append(out, t(i, p));
}

std::string StateBytes(const SolverContext& c)
{
    // A member of SolverContext is watched for stray writes only if it has a line here, so a new
    // member needs one.
    std::string out;
    Append(out, c.SolverState);
    Append(out, c.Environment);
    Append(out, c.PowerFactor);
    Append(out, c.CalcOptions);
    Append(out, c.HullModel);
    Append(out, c.FaceCount);
    Append(out, c.CgPoint);
    Append(out, c.WaterPlane);
    Append(out, c.DriveEntry);
    Append(out, c.DriveDisc);
    Append(out, c.ImmersedDiscPolygon);
    Append(out, c.ProjectLeg);
    Append(out, c.LegSize);
    Append(out, c.PanelArray);
    Append(out, c.PanelCount);
    Append(out, c.ImmersedPanelArray);
    Append(out, c.ImmersedPanelCount);
    Append(out, c.CellSize);
    Append(out, c.MeshDivisions);
    Append(out, c.PressureCentre);
    Append(out, c.HullBuffer);
    Append(out, c.CurrentHullSpecs);
    Append(out, c.MotorBuffer);
    Append(out, c.PropBuffer);
    Append(out, c.CurrentHull);
    Append(out, c.CurrentMotor);
    Append(out, c.ProjectProps);
    Append(out, c.PropCount);
    Append(out, c.SelectedProp);
    Append(out, c.PayloadList);
    Append(out, c.ResistanceTable);
    Append(out, c.WorkingPointRecord);
    // Looped by hand, with the count first as in the vector overload. That overload stands above
    // the one for LowSpeedCurve and would not find it.
    Append(out, c.LowSpeedCurves.size());
    for (const LowSpeedCurve& curve : c.LowSpeedCurves)
        Append(out, curve);
    Append(out, c.BalanceWorkArrays.BalanceRpm);
    Append(out, c.BalanceWorkArrays.BalancePower);
    Append(out, c.AccelRecord);
    Append(out, c.PropIndex);
    Append(out, c.CurrentSlip);
    Append(out, c.DragFailedPoints);
    // Of Caches, these three parts go into the string; a write to another part of it doesn't show
    // as a change.
    Append(out, c.Caches.Deadrise);
    Append(out, c.Caches.Outline);
    Append(out, c.Caches.Spline.Second);
    return out;
}

// ---- Values compared bit for bit, field by field (two separately built
// records need not agree in their padding bytes).

template <class T>
bool SameBits(const T& a, const T& b)
{
    static_assert(std::is_arithmetic_v<T>);
    // Bits rather than ==: 0.0 and -0.0 count as different, and a NaN equals a NaN with the same
    // bits.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SameBits(const Coord3& a, const Coord3& b)
{
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}

template <class T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b)
{
    // Lengths first: the loop runs over a and would read past the end of a shorter b.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!SameBits(a[i], b[i]))
            return false;
    return true;
}

bool SameBits(const PointRecord& a, const PointRecord& b)
{
    // The fields are listed one by one, so a field added to PointRecord is compared only once it
    // has been added here.
    return SameBits(a.Speed, b.Speed) && SameBits(a.Drag, b.Drag) && SameBits(a.DragPower, b.DragPower) &&
           SameBits(a.FrictionDrag, b.FrictionDrag) && SameBits(a.PressureDrag, b.PressureDrag) &&
           SameBits(a.WettedArea, b.WettedArea) && SameBits(a.ResultantPoint, b.ResultantPoint) &&
           SameBits(a.ResultantPointPlaced, b.ResultantPointPlaced) &&
           SameBits(a.ResultantPointView, b.ResultantPointView) && SameBits(a.DragLiftRatio, b.DragLiftRatio) &&
           SameBits(a.ThrustAvailable, b.ThrustAvailable) && SameBits(a.RequiredPower, b.RequiredPower) &&
           SameBits(a.SpeedKmh, b.SpeedKmh) && SameBits(a.Rpm, b.Rpm) &&
           SameBits(a.AvailablePower, b.AvailablePower) && SameBits(a.CgX, b.CgX) && SameBits(a.Trim, b.Trim) &&
           SameBits(a.ShaftAngle, b.ShaftAngle) && SameBits(a.PorpoisingTrim, b.PorpoisingTrim) &&
           SameBits(a.Thrust, b.Thrust) && SameBits(a.FuelRate, b.FuelRate) && SameBits(a.Slip, b.Slip) &&
           SameBits(a.CavitationNumber, b.CavitationNumber) && SameBits(a.PropEfficiency, b.PropEfficiency) &&
           a.Status == b.Status && a.NoWorkingPoint == b.NoWorkingPoint &&
           SameBits(a.BuoyancyForce, b.BuoyancyForce) && SameBits(a.BuoyancyPoint, b.BuoyancyPoint) &&
           SameBits(a.BuoyancyPointPlaced, b.BuoyancyPointPlaced) &&
           SameBits(a.BuoyancyPointView, b.BuoyancyPointView);
}

bool SameBits(const LowSpeedCurve& a, const LowSpeedCurve& b)
{
    return a.Count == b.Count && SameBits(a.Speed, b.Speed) && SameBits(a.Drag, b.Drag) &&
           SameBits(a.Thrust, b.Thrust) && SameBits(a.DragPower, b.DragPower) &&
           SameBits(a.FrictionDrag, b.FrictionDrag) && SameBits(a.PressureDrag, b.PressureDrag) &&
           SameBits(a.Trim, b.Trim) && SameBits(a.ShaftAngle, b.ShaftAngle) &&
           SameBits(a.WettedArea, b.WettedArea) && SameBits(a.DragLiftRatio, b.DragLiftRatio);
}

bool SameBits(const AccelerationRecord& a, const AccelerationRecord& b)
{
    return a.StepCount == b.StepCount && SameBits(a.Time, b.Time) && SameBits(a.Speed, b.Speed) &&
           SameBits(a.Distance, b.Distance) && SameBits(a.Acceleration, b.Acceleration) &&
           SameBits(a.Trim, b.Trim) && SameBits(a.TimeToMax, b.TimeToMax) &&
           SameBits(a.TimeToPlane, b.TimeToPlane) && SameBits(a.PlaningSpeed, b.PlaningSpeed);
}

void ExpectSameTable(const PointTable3& a, const PointTable3& b)
{
    // ASSERT leaves this helper at once, so the loops don't index b outside its dimensions. It
    // doesn't end the calling test, which goes on with its next check.
    ASSERT_EQ(a.SpeedPoints(), b.SpeedPoints());
    ASSERT_EQ(a.Payloads(), b.Payloads());
    ASSERT_EQ(a.Props(), b.Props());
    for (int p = 1; p <= a.Props(); ++p)
        for (int i = 1; i <= a.Payloads(); ++i)
            for (int k = 1; k <= a.SpeedPoints(); ++k)
                EXPECT_TRUE(SameBits(a(k, i, p), b(k, i, p))) << "point " << k << ", payload " << i << ", prop " << p;
}

template <class Record>
void ExpectSameTable(const Table2<Record>& a, const Table2<Record>& b)
{
    ASSERT_EQ(a.Payloads(), b.Payloads());
    ASSERT_EQ(a.Props(), b.Props());
    for (int p = 1; p <= a.Props(); ++p)
        for (int i = 1; i <= a.Payloads(); ++i)
            EXPECT_TRUE(SameBits(a(i, p), b(i, p))) << "payload " << i << ", prop " << p;
}

void ExpectSameDragResults(const SolverContext& copy)
{
    // Compares with the program-wide objects by name, so the program's own run must have finished
    // before the call.
    ExpectSameTable(copy.ResistanceTable, ResistanceTable);
    ASSERT_EQ(copy.PayloadList.size(), PayloadList.size());
    for (std::size_t i = 0; i < PayloadList.size(); ++i) {
        EXPECT_TRUE(SameBits(copy.PayloadList[i].Payload, PayloadList[i].Payload));
        EXPECT_TRUE(SameBits(copy.PayloadList[i].TotalMass, PayloadList[i].TotalMass));
    }
    ASSERT_EQ(copy.LowSpeedCurves.size(), LowSpeedCurves.size());
    for (std::size_t i = 0; i < LowSpeedCurves.size(); ++i)
        EXPECT_TRUE(SameBits(copy.LowSpeedCurves[i], LowSpeedCurves[i])) << "curve " << i + 1;
    EXPECT_EQ(copy.DragFailedPoints, DragFailedPoints);
    EXPECT_TRUE(SameBits(copy.PowerFactor, PowerFactor));
    EXPECT_TRUE(SameBits(copy.CalcOptions.PayloadCgFraction, CalcOptions.PayloadCgFraction));
    EXPECT_TRUE(SameBits(copy.CalcOptions.SpeedMaxKmh, CalcOptions.SpeedMaxKmh));
    EXPECT_TRUE(SameBits(copy.SolverState.Drag, SolverState.Drag));
    EXPECT_TRUE(SameBits(copy.SolverState.Trim, SolverState.Trim));
}

// The full chain of the Working Points run on a context, without its shells.
void SolveWorkingPoints(SolverContext& c, bool full, const RunControl& run = RunControl{})
{
    // The drag part is finished before the working points are prepared. Each step writes into c,
    // so a caller that wants the program's state untouched passes a copy.
    PrepareDragRun(c);
    ASSERT_TRUE(DragRunCore(c, run));
    // Without full the low speed curves are left as they were; QuietTrialOnACopy relies on that.
    if (full)
        BuildLowSpeedCurves(c);
    PrepareWorkingPoints(c);
    WorkingPointsCore(c, full, run);
}

struct ModelCase {
    const char* name;
    std::uint8_t model;
    bool buoyancy;
};

void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.name; }

class SolverContextTest : public ::testing::TestWithParam<ModelCase> {
protected:
    void SetUp() override
    {
        // Two payloads with 16 speed points each, the 32 points that DragRunOnACopy counts. The
        // model and the buoyancy are set after the project, so they hold whatever the set-up
        // leaves in those options.
        runfixture::SetUpDemoProject({1, 2, 3, 4}, {2, 16, 10});
        CalcOptions.DragModel = GetParam().model;
        CalcOptions.BuoyancyOn = GetParam().buoyancy;
    }
};

}  // namespace

TEST_P(SolverContextTest, RunningTrimOnACopy)
{
    // FindRunningTrim is called here without PrepareDragRun, so the mass and the squared beam are
    // set by hand. They are written before the snapshot and the copy: both solves start from them,
    // and they don't count as a change.
    SolverState.BoatMass = 600;
    SolverState.BeamSquared = records::HullBuffer.BottomBeam * records::HullBuffer.BottomBeam;
    const std::string before = StateBytes(ProgramContext());

    SolverContextCopy copy(ProgramContext());
    SolverContext& c = copy.Context();
    std::int8_t errCopy = 0;
    FindRunningTrim(c, 10.0f, errCopy);
    // Checked before the program's own solve below, which writes this state itself.
    EXPECT_EQ(StateBytes(ProgramContext()), before) << "the program-wide state was written";
    EXPECT_NE(StateBytes(c), before) << "the copy was not written";

    std::int8_t err = 0;
    FindRunningTrim(10.0f, err);
    EXPECT_EQ(errCopy, err);
    EXPECT_TRUE(SameBits(c.SolverState.Trim, SolverState.Trim));
    EXPECT_TRUE(SameBits(c.SolverState.Drag, SolverState.Drag));
    EXPECT_TRUE(SameBits(c.SolverState.PressureDrag, SolverState.PressureDrag));
    EXPECT_TRUE(SameBits(c.SolverState.WettedArea, SolverState.WettedArea));
    EXPECT_TRUE(SameBits(c.SolverState.Buoyancy, SolverState.Buoyancy));
    EXPECT_TRUE(SameBits(c.SolverState.WaterlineHeight, SolverState.WaterlineHeight));
    EXPECT_TRUE(SameBits(c.SolverState.Xcp, SolverState.Xcp));
    EXPECT_EQ(c.ImmersedPanelCount, ImmersedPanelCount);
}

TEST_P(SolverContextTest, DragRunOnACopy)
{
    const std::string before = StateBytes(ProgramContext());
    SolverContextCopy copy(ProgramContext());
    SolverContext& c = copy.Context();
    int reports = 0, lastDone = 0, lastTotal = 0;
    RunControl run;
    // The three counters are captured by reference and have to outlive the run.
    run.Progress = [&](int done, int total) {
        ++reports;
        lastDone = done;
        lastTotal = total;
    };
    PrepareDragRun(c);
    ASSERT_TRUE(DragRunCore(c, run));
    BuildLowSpeedCurves(c);
    EXPECT_EQ(StateBytes(ProgramContext()), before) << "the program-wide state was written";
    // 2 payloads x 16 points, reported every 32 / 30 + 1 = 2 points.
    EXPECT_EQ(reports, 16);
    EXPECT_EQ(lastDone, 32);
    EXPECT_EQ(lastTotal, 32);

    // Comes after the byte check, since it writes the program-wide tables; OkFlag is checked
    // before they serve as the expected results.
    Resistance(false);
    ASSERT_TRUE(core::OkFlag);
    ExpectSameDragResults(c);
}

TEST_P(SolverContextTest, WorkingPointsOnACopy)
{
    const std::string before = StateBytes(ProgramContext());
    SolverContextCopy copy(ProgramContext());
    SolverContext& c = copy.Context();
    // full is true because ExpectSameDragResults compares the low speed curves as well.
    SolveWorkingPoints(c, true);
    EXPECT_EQ(StateBytes(ProgramContext()), before) << "the program-wide state was written";

    WorkingPoint(false);
    ExpectSameDragResults(c);
    ExpectSameTable(c.WorkingPointRecord, WorkingPointRecord);
    ExpectSameTable(c.AccelRecord, AccelRecord);
    EXPECT_TRUE(SameBits(c.BalanceWorkArrays.BalanceRpm, BalanceWorkArrays.BalanceRpm));
    EXPECT_TRUE(SameBits(c.BalanceWorkArrays.BalancePower, BalanceWorkArrays.BalancePower));
    EXPECT_TRUE(SameBits(c.CurrentSlip, CurrentSlip));
    EXPECT_EQ(c.PropIndex, PropIndex);
    EXPECT_TRUE(c.SolverState.WorkingPointsComputed);
}

// The trial of an optimisation: quiet, on its own copy; the tables are those
// of the quiet run on the program-wide state.
TEST_P(SolverContextTest, QuietTrialOnACopy)
{
    // Set before the snapshot and the copy, so that the trial and the program's run are both
    // quiet.
    CalcOptions.QuietMounting = true;
    const std::string before = StateBytes(ProgramContext());
    SolverContextCopy copy(ProgramContext());
    SolveWorkingPoints(copy.Context(), false);
    EXPECT_EQ(StateBytes(ProgramContext()), before) << "the program-wide state was written";

    WorkingPoint(false);
    ExpectSameTable(copy.Context().ResistanceTable, ResistanceTable);
    ExpectSameTable(copy.Context().WorkingPointRecord, WorkingPointRecord);
    EXPECT_TRUE(copy.Context().LowSpeedCurves.empty());
}

// Three cases for each of the four TEST_P tests give 12 tests. The case name becomes the end of
// the test name, as in DragRunOnACopy/Ruz, so it must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Models, SolverContextTest,
                         ::testing::Values(ModelCase{"Savitsky", DragModelSavitsky, false},
                                           ModelCase{"SavitskyBuoyancy", DragModelSavitsky, true},
                                           ModelCase{"Ruz", DragModelRuz, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The deadrise coefficients of the RUZ model are kept per context: a copy set
// up for another hull does not change the program's run.
TEST(SolverContextCaches, RuzCoefficientsAreKeptPerContext)
{
    runfixture::SetUpDemoProject({1}, {1, 8, 10});
    CalcOptions.DragModel = DragModelRuz;
    SolverState.BoatMass = 600;
    SolverState.BeamSquared = records::HullBuffer.BottomBeam * records::HullBuffer.BottomBeam;
    std::int8_t err = 0;
    // Point 1 and then point 2 is the undisturbed sequence; the drag after point 2 is the
    // reference.
    Resist(1, 8.0f, err);
    Resist(2, 10.0f, err);
    const float expected = SolverState.Drag;

    // Point 1 is repeated to bring the program back to where it stood before point 2. The copy
    // then solves its own point 1 with a mean deadrise of 24. Coefficients shared by the two
    // contexts would now be those of the other hull, and the program's point 2 would miss the
    // expected drag.
    Resist(1, 8.0f, err);
    SolverContextCopy copy(ProgramContext());
    copy.Context().HullBuffer.MeanDeadrise = 24;
    Resist(copy.Context(), 1, 8.0f, err);
    Resist(2, 10.0f, err);
    EXPECT_TRUE(SameBits(SolverState.Drag, expected));
    // The copy must differ at the same point and speed; a deadrise without effect on the drag
    // would let the check above pass for nothing.
    Resist(copy.Context(), 2, 10.0f, err);
    EXPECT_NE(copy.Context().SolverState.Drag, expected);
}

// A quiet balance stops at the run flag its caller hands it, not at the
// program's: a trial stopped on its own leaves Stop > Now alone.
TEST(SolverContextStop, QuietBalanceStopsAtTheGivenFlag)
{
    runfixture::SetUpDemoProject({1, 2}, {1, 12, 10});
    CalcOptions.QuietBatch = true;
    records::SelectedProp = 1;
    std::atomic<bool> trialRuns{false};
    RunControl stopped;
    // RunControl holds the address of the flag, not its value, so trialRuns can be switched later
    // and must outlive both runs. It is false from the start: the trial is stopped before it
    // begins.
    stopped.RunFlag = &trialRuns;

    SolverContextCopy copy(ProgramContext());
    // The helper asserts that the drag run succeeds, so the lowered flag must not fail that part;
    // it is the balance that stops.
    SolveWorkingPoints(copy.Context(), false, stopped);
    // A speed of -1 with status 0 is what the record holds when the balance has not reached it.
    EXPECT_EQ(copy.Context().WorkingPointRecord(1, 1).SpeedKmh, -1.0f) << "balanced after the stop";
    EXPECT_EQ(copy.Context().WorkingPointRecord(1, 1).Status, 0);
    EXPECT_TRUE(core::RunFlag);

    // The same RunControl now lets the balance run. It works on a fresh copy, as the first one
    // already holds the tables of the stopped run.
    trialRuns = true;
    SolverContextCopy running(ProgramContext());
    SolveWorkingPoints(running.Context(), false, stopped);
    EXPECT_GT(running.Context().WorkingPointRecord(1, 1).SpeedKmh, 0.0f);
}
