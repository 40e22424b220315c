/*
 * Checks the balance of a motor and prop against a boat's drag, from the thrust at each speed of a
 * grid to the working point where thrust and drag meet. Most tests go through one fixture: its
 * setup fills the global motor, prop and table records, a test changes a few fields, and a helper
 * writes the drag, runs the balance for one column and returns the status. The results are then
 * read back from the same global tables, so each run overwrites the one before. The last test
 * instead compares a direct speed search with the grid balance on the demo project.
 */
#include "solvers/prop_balance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "run_fixture.h"

using namespace solvers;

namespace {

// ResistanceTable counts its points from 1 to kPoints, while BalanceWorkArrays counts from 0,
// hence the k - 1 in the tests that read both.
constexpr int kPoints = 10;

// A balance whose thrust is known in closed form: a flat 50 hp motor curve
// over a wide rpm range, and a prop whose slip does not depend on the thrust
// loading (C4 = 0) and whose efficiency is then 1 - slip (C3 = 1, C0 = 1), so
// the available thrust is A / V.
class PropBalanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CalcOptions.SpeedCount = kPoints;
        CalcOptions.PayloadCount = 1;
        ResizeDriveArrays(1);
        auto& m = records::MotorBuffer;
        m.Transmission = 1;
        m.GearRatio = 1;
        m.CurveStartRpm = 0;
        // Sixteen curve points 1000 rpm apart reach 15000 rpm. The fastest grid point needs only
        // 14 / 0.645 / 0.3 * 60 = 4340 rpm, so by default each point lies within the curve.
        m.CurveRpmStep = 1000;
        m.CurvePower.fill(50);
        m.MaxPower = 50;
        m.MaxRpm = 5000;
        m.FuelRate = 10;
        m.FuelKind = 1;
        auto& p = records::PropBuffer;
        p = records::PropRecord{};
        p.Diameter = 0.3f;
        p.Pitch = 0.3f;
        p.P = 1;
        p.C0 = 1;
        p.C3 = 1;
        p.C4 = 0;
        p.Blades = 3;
        ResistanceTable.Allocate(kPoints, 1, 1);
        WorkingPointRecord.Allocate(1, 1, NewWorkingPointRecord());
        // The speeds run from 5 to 14 m/s in steps of 1.
        for (int k = 1; k <= kPoints; ++k)
            ResistanceTable(k, 1, 1).Speed = static_cast<float>(4 + k);
    }

    // Fills the drag column from a function of the point number (from 1) and its speed, balances
    // it and returns the status. It keeps the speeds and the motor and prop settings, so a test
    // may call it again after changing a field. It does not clear the working point record.
    std::int8_t Balance(const std::function<double(int, double)>& drag)
    {
        for (int k = 1; k <= kPoints; ++k) {
            auto& r = ResistanceTable(k, 1, 1);
            r.Drag = static_cast<float>(drag(k, r.Speed));
            // The power has to follow the drag, because the required power and the fuel rate are
            // worked out from DragPower.
            r.DragPower = static_cast<float>(r.Drag * 9.81 * r.Speed / 1000);
        }
        PropBalanceColumn(1, 1);
        return WorkingPointRecord(1, 1).Status;
    }

    // A reference into the shared table: a value that must outlive the next Balance has to be
    // copied first.
    const PointRecord& Point(int k) { return ResistanceTable(k, 1, 1); }
    const PointRecord& Working() { return WorkingPointRecord(1, 1); }
};

// Without a working point the fields hold -1, which no real speed, rpm or power can be mistaken
// for.
void ExpectNoWorkingPoint(const PointRecord& wp)
{
    EXPECT_TRUE(wp.NoWorkingPoint);
    EXPECT_EQ(wp.SpeedKmh, -1.0f);
    EXPECT_EQ(wp.Rpm, -1.0f);
    EXPECT_EQ(wp.AvailablePower, -1.0f);
}

}  // namespace

TEST_F(PropBalanceTest, ThrustIsTheClosedFormHyperbola)
{
    Balance([](int, double v) { return 2 * v * v; });
    // The constant slip is 0.3548, so A = 50 * 75 * 0.6452 * 0.98 = 2371. The thrust then falls
    // from 474 at 5 m/s to 169 at 14 m/s.
    const double slip = 1 - 1 / 1.55;
    const double A = 50 * 75 * (1 - slip) * 0.98;
    for (int k = 1; k <= kPoints; ++k) {
        EXPECT_NEAR(Point(k).ThrustAvailable, A / Point(k).Speed, 1e-3) << k;
        EXPECT_NEAR(Point(k).Slip, slip, 1e-6);
        EXPECT_NEAR(Point(k).Rpm, Point(k).Speed / (1 - slip) / 0.3 * 60, 1e-2);
        EXPECT_FLOAT_EQ(Point(k).SpeedKmh, Point(k).Speed * 3.6f);
    }
}

TEST_F(PropBalanceTest, OneCrossingGivesTheWorkingPointOfTheTwoLines)
{
    ASSERT_EQ(Balance([](int, double v) { return 2 * v * v; }), 0);
    // The highest point whose drag does not exceed its thrust, and the next.
    int i = kPoints;
    // Status 0 was asserted first, so there is a crossing: the loop stops before it runs below
    // point 1. The drag of 392 at the top exceeds the thrust of 169, so point i + 1 exists too.
    while (Point(i).Drag > Point(i).ThrustAvailable)
        --i;
    const auto& a = Point(i);
    const auto& b = Point(i + 1);
    const double st = (b.ThrustAvailable - a.ThrustAvailable) / (b.Speed - a.Speed);
    const double sd = (b.Drag - a.Drag) / (b.Speed - a.Speed);
    // Both curves are taken as straight between the two points. At 10 m/s thrust is 237.1 and drag
    // 200, at 11 m/s they are 215.5 and 242, so the lines meet at 10 + 37.1 / (42 + 21.5) = 10.58
    // m/s, with a thrust of about 224.5.
    const double vw = a.Speed + (a.ThrustAvailable - a.Drag) / (sd - st);
    const double tw = a.Drag + sd * (vw - a.Speed);
    EXPECT_FALSE(Working().NoWorkingPoint);
    EXPECT_NEAR(Working().Speed, vw, 1e-4);
    EXPECT_NEAR(Working().SpeedKmh, vw * 3.6, 1e-3);
    EXPECT_NEAR(Working().Thrust, tw, 1e-2);
    EXPECT_NEAR(Working().Rpm, vw / (1 / 1.55) / 0.3 * 60, 1.0);
    EXPECT_GT(Working().FuelRate, 0.0f);
    EXPECT_GT(Working().CavitationNumber, 0.0f);
}

TEST_F(PropBalanceTest, StatusTable)
{
    const double slip = 1 - 1 / 1.55;
    const double A = 50 * 75 * (1 - slip) * 0.98;  // thrust = A / V
    struct Case {
        const char* name;
        std::function<double(int, double)> drag;
        int status;
    };
    // The thrusts at points 1 to 6 are about 474, 395, 339, 296, 263 and 237. In the first case
    // the drag is therefore below at point 1, above at 2 and 3, below at 4 and 5 and above from 6
    // on: it overtakes the thrust twice, which gives status 3. The second case also crosses
    // repeatedly but starts with the drag above, and that decides for status 1.
    const std::vector<Case> cases{
        {"two crossings", [](int k, double) { return (k == 2 || k == 3) ? 500.0 : (k == 4 || k == 5) ? 200.0 : k == 1 ? 100.0 : 1000.0; }, 3},
        {"two crossings, drag above at the lowest speed",
         [](int k, double) { return k == 1 ? 1000.0 : k == 2 ? 100.0 : k == 3 ? 1000.0 : k == 4 ? 100.0 : 1000.0; }, 1},
        {"thrust never above drag", [](int, double) { return 1000.0; }, 1},
        {"thrust always above drag", [](int, double) { return 10.0; }, 2},
        {"equal at the lowest speed, drag above at the top",
         [A](int k, double v) { return k == 1 ? A / v : 1000.0; }, 1},
        {"equal at the lowest speed, drag below at the top",
         [A](int k, double v) { return k == 1 ? A / v : 10.0; }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh record for each case, so that neither a status nor a -1 left by the case before
        // can satisfy the checks.
        WorkingPointRecord.Allocate(1, 1, NewWorkingPointRecord());
        const std::int8_t status = Balance(c.drag);
        EXPECT_EQ(status, c.status);
        ExpectNoWorkingPoint(Working());
    }
}

TEST_F(PropBalanceTest, EqualAtTheLowestSpeedIsNotBelow)
{
    // Make drag and thrust bit-equal at the first point.
    Balance([](int, double) { return 1000.0; });
    // With C4 = 0 the thrust does not depend on the drag, so the thrust of this first run comes
    // out the same in the second and can serve as its drag. The closed form A / v might differ
    // from it in the last bit.
    const float t1 = Point(1).ThrustAvailable;
    const std::int8_t status = Balance([t1](int k, double) { return k == 1 ? t1 : 1000.0; });
    ASSERT_EQ(Point(1).Drag, Point(1).ThrustAvailable);
    EXPECT_EQ(status, 1);
}

TEST_F(PropBalanceTest, CoaxialPropDoublesThePropCount)
{
    // Two coaxial props share the thrust, so each carries half. A drag of 3 v² on the pair must
    // give the same slip as 1.5 v² on a single prop.
    auto& p = records::PropBuffer;
    p.C3 = 0.9f;
    p.C4 = 1.0f;  // slip now grows with the thrust loading
    p.Coaxial = true;
    Balance([](int, double v) { return 3 * v * v; });
    std::vector<float> coaxial;
    for (int k = 1; k <= kPoints; ++k)
        coaxial.push_back(Point(k).Slip);
    // The coaxial slips were copied out above because this second balance overwrites the table.
    p.Coaxial = false;
    Balance([](int, double v) { return 1.5 * v * v; });
    for (int k = 1; k <= kPoints; ++k)
        EXPECT_NEAR(Point(k).Slip, coaxial[static_cast<std::size_t>(k - 1)], 1e-6) << k;
}

TEST_F(PropBalanceTest, ExtrapolatedRpmKeepsTheUnextrapolatedPower)
{
    auto& m = records::MotorBuffer;
    m.CurveRpmStep = 250;  // top of the curve 3750 rpm
    for (int k = 0; k < 16; ++k)
        m.CurvePower[static_cast<std::size_t>(k)] = 10 + 0.01f * (k * 250.0f);  // linear: 10 + rpm / 100
    auto& p = records::PropBuffer;
    p.C3 = 0.9f;
    p.C4 = 1.0f;
    Balance([](int, double v) { return 0.05 * v * v * v * v; });  // slip grows with speed

    int above = 0;
    for (int k = 1; k <= kPoints; ++k) {
        const auto& r = Point(k);
        // The rpm that follows directly from the point's speed and slip. AvailablePower belongs to
        // this rpm, whereas BalancePower belongs to the stored Rpm, which past the curve's top is
        // an extrapolation.
        const double unextrapolated = r.Speed / (1 - r.Slip) / 0.3 * 60;
        EXPECT_NEAR(r.AvailablePower, 10 + unextrapolated / 100, 1e-3) << k;
        EXPECT_NEAR(BalanceWorkArrays.BalancePower[static_cast<std::size_t>(k - 1)], 10 + r.Rpm / 100.0, 1e-3);
        if (unextrapolated > 3750) {
            ++above;
            // The slip grows with speed, so the true rpm climbs faster than a straight line and
            // the extrapolated one falls short of it.
            EXPECT_LT(r.Rpm, unextrapolated - 1) << k;
        }
    }
    // Proves that some points did lie past the curve; otherwise the loop would have checked no
    // extrapolation.
    EXPECT_GT(above, 0);
}

// A curve that falls towards its top rpm runs below 0 where its
// approximation is carried past it: the motor delivers no power there, and
// no thrust, never less.
TEST_F(PropBalanceTest, PowerPastAFallingCurveIsZeroNotBelow)
{
    auto& m = records::MotorBuffer;
    m.CurveRpmStep = 250;  // top of the curve 3750 rpm
    // The last curve point, at 3750 rpm, still has 2.5 hp, so the power turns negative only where
    // the curve is carried on beyond 4000 rpm.
    for (int k = 0; k < 16; ++k)
        m.CurvePower[static_cast<std::size_t>(k)] = 40 - 0.01f * (k * 250.0f);  // linear: 40 - rpm / 100, 0 at 4000
    auto& p = records::PropBuffer;
    p.C3 = 0.9f;
    p.C4 = 1.0f;
    Balance([](int, double v) { return 0.05 * v * v * v * v; });  // slip grows with speed

    int pastZero = 0, balancePastZero = 0;
    for (int k = 1; k <= kPoints; ++k) {
        SCOPED_TRACE(k);
        const auto& r = Point(k);
        const double unextrapolated = r.Speed / (1 - r.Slip) / 0.3 * 60;
        const double curve = 40 - unextrapolated / 100;
        const double balanceCurve = 40 - r.Rpm / 100.0;
        EXPECT_NEAR(r.AvailablePower, std::max(0.0, curve), 1e-3);
        EXPECT_NEAR(BalanceWorkArrays.BalancePower[static_cast<std::size_t>(k - 1)], std::max(0.0, balanceCurve), 1e-3);
        EXPECT_GE(r.ThrustAvailable, 0.0f);
        pastZero += curve < 0;
        balancePastZero += balanceCurve < 0;
    }
    // Both counts must be positive, or the limit at 0 would not have been put to the test for each
    // of the two powers.
    EXPECT_GT(pastZero, 0);
    EXPECT_GT(balancePastZero, 0);
}

// The working point's power is read from the points' powers by a parabola,
// which dips below them next to a point whose power is 0: it is 0 there too,
// not less.  The constant slip puts the points at 310 rpm per m/s (1550 to
// 4340 rpm); the curve, to 4050 rpm, falls to 0 at 4061 rpm, just past
// point 9, and a drag of 0.4 times point 9's thrust crosses the thrust 0.6
// of the way to point 10.
TEST_F(PropBalanceTest, TheWorkingPointBesideAPointWithoutPowerHasNoPowerBelowZero)
{
    auto& m = records::MotorBuffer;
    m.CurveRpmStep = 270;  // top of the curve 4050 rpm
    for (int k = 0; k < 16; ++k)
        m.CurvePower[static_cast<std::size_t>(k)] = 0.05f * (4061 - k * 270.0f);
    const double slip = 1 - 1 / 1.55;
    // Point 9 runs at 13 * 310 = 4030 rpm, where the curve gives 0.05 * 31 = 1.55 hp and the
    // thrust is 5.65. The drag is 2.26 throughout. Between 5.65 at 13 m/s and 0 at 14 m/s the
    // thrust falls to 2.26 after 0.6 of the step, at 13.6 m/s.
    const double point9 = 0.05 * (4061 - 13 / (1 - slip) / 0.3 * 60) * 75 * (1 - slip) * 0.98 / 13;
    ASSERT_EQ(Balance([point9](int, double) { return 0.4 * point9; }), 0);
    EXPECT_EQ(Point(kPoints).AvailablePower, 0.0f);
    EXPECT_NEAR(Working().Speed, 13.6, 1e-3);
    EXPECT_EQ(Working().AvailablePower, 0.0f);
}

TEST_F(PropBalanceTest, FewerThanTwoPointsInRangeSkipsTheExtrapolation)
{
    auto& m = records::MotorBuffer;
    m.CurveRpmStep = 80;  // top 1200 rpm: only the first point lies in range
    const std::int8_t status = Balance([](int, double v) { return 2 * v * v; });
    EXPECT_EQ(status, 2);
    ExpectNoWorkingPoint(Working());
    // Fewer than two points define no line, so the rpm must stay finite and keep the value given
    // by speed and slip, 4340 at the last point.
    for (int k = 1; k <= kPoints; ++k)
        EXPECT_TRUE(std::isfinite(Point(k).Rpm)) << k;
    EXPECT_NEAR(Point(kPoints).Rpm, Point(kPoints).Speed / (1 / 1.55) / 0.3 * 60, 1e-2);
}

TEST_F(PropBalanceTest, PartLoadTableIsExtrapolatedLinearly)
{
    EXPECT_DOUBLE_EQ(PartLoadFuelFactor(0.5), 0.917);
    // Below the table the line through loads 0.156 and 0.182 is carried on, giving about 1.826 at
    // 0.1. Above full load the line through 0.842 and 1.0 gives about 1.066 at 1.2.
    EXPECT_NEAR(PartLoadFuelFactor(0.1), 1.354 + (1.135 - 1.354) / (0.182 - 0.156) * (0.1 - 0.156), 1e-12);
    EXPECT_NEAR(PartLoadFuelFactor(1.2), 0.948 + (1.0 - 0.948) / (1.0 - 0.842) * (1.2 - 0.842), 1e-12);
}

TEST_F(PropBalanceTest, FuelDensityByFuelKind)
{
    EXPECT_DOUBLE_EQ(FuelDensity(1), 0.725);
    // Kinds outside the usual range, such as -1 and 100, take the same density as the others
    // instead of failing.
    for (int kind : {0, 2, 3, -1, 100})
        EXPECT_DOUBLE_EQ(FuelDensity(kind), 0.84) << kind;
}

TEST_F(PropBalanceTest, FuelRateOfAGridPoint)
{
    Balance([](int, double v) { return 2 * v * v; });
    const auto& r = Point(3);
    const double load = r.RequiredPower / 50.0;
    // The rate per horsepower at full load, 10 / 50, is scaled by the part-load factor and the
    // required power, then divided by the density to give a volume. At 7 m/s the drag is 98 and
    // the required power about 14.5, a load of 0.29.
    EXPECT_NEAR(r.FuelRate, 10.0 / 50 * PartLoadFuelFactor(load) * r.RequiredPower / 0.725, 1e-4);
    EXPECT_NEAR(r.RequiredPower, r.DragPower / ((1 / 1.55) * 0.98 * 0.736), 1e-3);
}

TEST_F(PropBalanceTest, CavitationNumberByHand)
{
    SolverState.PropDepth = 0.2f;
    // The pressure is 101308 + 1957 = 103265 at 0.2 m depth. The tip speed is 37.7 m/s at 40
    // revolutions per second; its square and that of the 10 m/s advance add to 1521, so the number
    // is about 0.136.
    const double ps = 760 * 133.3 + 997.3 * 9.81 * 0.2;
    const double tip = 3.14159 * 0.3 * 40;
    EXPECT_NEAR(CavitationNumber(10, 40), ps / (0.5 * 997.3 * (tip * tip + 100)), 1e-6);
}

TEST_F(PropBalanceTest, TransmissionZeroGivesNoThrustAndNoDivision)
{
    records::MotorBuffer.Transmission = 0;
    const std::int8_t status = Balance([](int, double v) { return 2 * v * v; });
    // A thrust of 0 lies below the drag at each speed, hence status 1. The required power is set
    // to 0, as dividing by an efficiency of 0 would give infinity.
    EXPECT_EQ(status, 1);
    ExpectNoWorkingPoint(Working());
    for (int k = 1; k <= kPoints; ++k) {
        EXPECT_EQ(Point(k).ThrustAvailable, 0.0f);
        EXPECT_EQ(Point(k).RequiredPower, 0.0f);
    }
    EXPECT_EQ(TransmissionEfficiencyOf(7), 0.0f);
    EXPECT_FLOAT_EQ(TransmissionEfficiencyOf(2), 0.95f);
}

TEST_F(PropBalanceTest, SurfacePiercingPointWithoutABalanceIsMarkedFailed)
{
    records::PropBuffer.SurfacePiercing = true;
    DriveDisc[0].ImmersedArea = 0.035f;
    // Point 4 asks for a thrust no prop speed of the search range gives.
    Balance([](int k, double) { return k == 4 ? 1e7 : 150.0; });
    EXPECT_EQ(Point(4).Rpm, 0.0f);
    EXPECT_EQ(Point(4).ThrustAvailable, 0.0f);
    EXPECT_EQ(BalanceWorkArrays.BalanceRpm[3], 0.0f);
    // The failure stays with its own point: the neighbours still find their balance.
    for (int k : {3, 5})
        EXPECT_GT(Point(k).Rpm, 0.0f) << k;
}

TEST_F(PropBalanceTest, QuietBalanceStopsWhenTheRunIsStopped)
{
    CalcOptions.QuietBatch = true;
    core::RunFlag = false;
    const std::int8_t status = Balance([](int, double v) { return 2 * v * v; });
    // Status 0 alone does not prove a working point here. The untouched thrust of 0 and the speed
    // of -1 show that the balance stopped before doing its work.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Point(1).ThrustAvailable, 0.0f);
    EXPECT_EQ(Working().SpeedKmh, -1.0f);
}

TEST(BalanceSpeedTest, FindsTheWorkingPointOfTheGridBalance)
{
    runfixture::SetUpDemoProject({2});
    CalcOptions.QuietBatch = true;  // no placement: quick
    records::SelectedProp = 1;
    // Has to run first: it supplies both the reference working point and the resistance table
    // whose first and last speeds bound the search below.
    WorkingPoint(false);
    const PointRecord& wp = WorkingPointRecord(1, 1);
    ASSERT_EQ(wp.Status, 0);

    // Loads the payload, prop and motor of the grid's first column into the shared state, so that
    // the direct search treats the same case.
    SolverState.BoatMass = PayloadList[0].TotalMass;
    const auto& prop = records::ProjectProps[0];
    records::PropBuffer = prop;
    records::MotorBuffer = records::CurrentMotor;
    SolverState.EffectivePitchRatio = prop.Pitch * prop.P / prop.Diameter;
    std::array<float, 16> rpmAxis{};
    for (int k = 0; k < 16; ++k)
        rpmAxis[static_cast<std::size_t>(k)] = records::CurrentMotor.CurveStartRpm + k * records::CurrentMotor.CurveRpmStep;
    // The power starts negative and rising starts true, the opposite of what is expected, so the
    // checks fail if the search leaves them unset.
    float speed = 0, rpm = 0, loading = 0, eff = 0, power = -5;
    bool rising = true;
    BalanceSpeed(1, 1, prop.Pitch * prop.P, 0.785f * prop.Diameter * prop.Diameter, rpmAxis,
                 ResistanceTable(1, 1, 1).Speed, ResistanceTable(CalcOptions.SpeedCount, 1, 1).Speed, speed, rpm,
                 loading, eff, power, rising);
    // The grid interpolates between its points while the search works at the speed itself, so the
    // two agree only to within 2 %.
    EXPECT_NEAR(speed, wp.Speed, 0.02 * wp.Speed);
    EXPECT_NEAR(rpm, wp.Rpm, 0.02 * wp.Rpm);
    EXPECT_GT(power, 0.0f);
    EXPECT_FALSE(rising);  // the trim falls with speed on the plane
    // CurrentSlip is shared state and must belong to the returned speed and rpm. The rpm over 60
    // and the gear ratio gives the prop's turns per second, and times the pitch the speed it would
    // make without slip.
    EXPECT_NEAR(CurrentSlip, 1 - speed / (rpm / 60 / records::CurrentMotor.GearRatio * prop.Pitch * prop.P), 1e-5);
}
