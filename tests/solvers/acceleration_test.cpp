#include "solvers/acceleration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "run_fixture.h"

using namespace solvers;

namespace {

// A boat of 600 kg (100 kg payload, 400 kg hull, one 100 kg motor) whose
// thrust exceeds its drag by a constant 100 kG at every speed: a constant
// acceleration of 100 x 9.81 / 600 m/s2.
class AccelerationTest : public ::testing::Test {
protected:
    static constexpr double kA = 100 * 9.81 / 600;

    void SetUp() override
    {
        ResizeDriveArrays(1);
        records::MotorBuffer.Weight = 100;
        records::HullBuffer.EmptyWeight = 400;
        records::HullBuffer.ChineLength = 4;
        records::HullBuffer.BottomBeam = 1.5f;
        PayloadList = {PayloadEntry{100, 600}};
        SolverState.PayloadIndex = 1;
        PropIndex = 1;
        Grid(4);
    }

    // A grid of n points from 3 m/s and a low-speed curve with two points
    // below it.
    void Grid(int n)
    {
        ResistanceTable.Allocate(n, 1, 1);
        for (int k = 1; k <= n; ++k) {
            auto& r = ResistanceTable(k, 1, 1);
            r.Speed = static_cast<float>(2 + k);
            r.ThrustAvailable = 200;
            r.Drag = 100;
            r.Trim = 4;
        }
        LowSpeedCurve c;
        c.Count = 2;
        for (int j = 0; j < 11; ++j) {
            c.Speed.push_back(static_cast<float>(j) * 0.6f);
            c.Thrust.push_back(300);
            c.Drag.push_back(200);
            c.Trim.push_back(static_cast<float>(j));
        }
        LowSpeedCurves = {c};
        WorkingPointRecord.Allocate(1, 1, NewWorkingPointRecord());
        AccelRecord.Allocate(1, 1);
    }

    const AccelerationRecord& Record() { return AccelRecord(1, 1); }
};

}  // namespace

TEST_F(AccelerationTest, FirstPointsOfTheRun)
{
    WorkingPointRecord(1, 1).Speed = 6;
    Acceleration();
    const auto& r = Record();
    ASSERT_GE(r.StepCount, 3);
    EXPECT_EQ(r.Time[0], 0.0f);
    EXPECT_EQ(r.Speed[0], 0.0f);
    EXPECT_NEAR(r.Acceleration[0], kA, 1e-5);
    EXPECT_FLOAT_EQ(r.Time[1], 0.1f);
    EXPECT_NEAR(r.Speed[1], 0.1 * kA, 1e-6);
    EXPECT_EQ(r.Acceleration[1], r.Acceleration[0]);
    EXPECT_EQ(r.Distance[1], 0.0f);
    // The trim of a point is the one at the speed of the point before it.
    EXPECT_EQ(r.Trim[1], 0.0f);
    EXPECT_FLOAT_EQ(SolverState.BoatMass, 600.0f);
    EXPECT_EQ(static_cast<int>(r.Time.size()), r.StepCount);
    EXPECT_EQ(static_cast<int>(r.Acceleration.size()), r.StepCount);
}

TEST_F(AccelerationTest, StopsWithinOnePercentOfTheWorkingPointSpeed)
{
    WorkingPointRecord(1, 1).Speed = 6;
    Acceleration();
    const auto& r = Record();
    EXPECT_LT(std::fabs(1 - 6 / r.Speed.back()), 0.01);
    EXPECT_GE(std::fabs(1 - 6 / r.Speed[static_cast<std::size_t>(r.StepCount - 2)]), 0.01);
    EXPECT_EQ(r.TimeToMax, r.Time.back());
    // Each step advances by the speed of the point before it.
    const double n = r.StepCount;
    EXPECT_NEAR(r.Distance.back(), 0.01 * kA * (n - 1) * (n - 2) / 2, 1e-3);
}

TEST_F(AccelerationTest, TargetReachedAtTheFirstStepGivesTwoPoints)
{
    WorkingPointRecord(1, 1).Speed = static_cast<float>(0.1 * kA);
    Acceleration();
    EXPECT_EQ(Record().StepCount, 2);
    EXPECT_EQ(Record().Time.size(), 2u);
}

TEST_F(AccelerationTest, PlaningSpeedReached)
{
    WorkingPointRecord(1, 1).Speed = 12;
    Acceleration();
    const auto& r = Record();
    const double ps = MinPlaningSpeed(600, 4, 1.5, Environment.Water.Density);
    EXPECT_NEAR(r.PlaningSpeed, ps, 1e-5);
    ASSERT_LT(r.PlaningSpeed, 12.0f);
    const auto first = std::find_if(r.Speed.begin(), r.Speed.end(), [&](float s) { return !(s < r.PlaningSpeed); });
    ASSERT_NE(first, r.Speed.end());
    EXPECT_EQ(r.TimeToPlane, r.Time[static_cast<std::size_t>(first - r.Speed.begin())]);
    EXPECT_LT(r.TimeToPlane, r.TimeToMax);
}

TEST_F(AccelerationTest, PlaningSpeedNeverReached)
{
    WorkingPointRecord(1, 1).Speed = static_cast<float>(6 * 0.1 * kA);  // below the planing speed
    Acceleration();
    EXPECT_EQ(Record().TimeToPlane, Record().TimeToMax);
}

TEST_F(AccelerationTest, WithoutATargetTheRunEndsAtItsStepLimit)
{
    // No working point: the target speed 0 is never approached.
    Acceleration();
    const auto& r = Record();
    EXPECT_EQ(r.StepCount, 10001);
    EXPECT_EQ(r.Time.size(), 10001u);
    EXPECT_FLOAT_EQ(r.TimeToMax, 1000.0f);
    EXPECT_TRUE(std::isfinite(r.Speed.back()));
}

TEST_F(AccelerationTest, ShortGridsAreNeverReadPastTheirEnd)
{
    for (int n : {1, 2, 3}) {
        SCOPED_TRACE(n);
        Grid(n);
        LowSpeedCurves[0].Count = 20;  // more than the curve holds
        WorkingPointRecord(1, 1).Speed = 5;
        Acceleration();
        EXPECT_GE(Record().StepCount, 2);
        EXPECT_TRUE(std::isfinite(Record().Speed.back()));
    }
}

// A boat whose resistance at rest exceeds its thrust does not move: it is
// held at rest, with no acceleration, until the step limit ends the run
// with its line on the standard output.
TEST_F(AccelerationTest, ThrustAtRestBelowTheResistanceLeavesTheBoatAtRest)
{
    for (float& t : LowSpeedCurves[0].Thrust)
        t = 150;   // below the curve's 200 kG
    WorkingPointRecord(1, 1).Speed = 6;
    ::testing::internal::CaptureStdout();
    Acceleration();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), " Looping in Acceleration sub\n");
    const auto& r = Record();
    EXPECT_EQ(r.StepCount, 10001);
    EXPECT_FLOAT_EQ(r.TimeToMax, 1000.0f);
    for (std::size_t i = 0; i < r.Speed.size(); ++i) {
        ASSERT_EQ(r.Speed[i], 0.0f) << i;
        ASSERT_EQ(r.Distance[i], 0.0f) << i;
        ASSERT_EQ(r.Acceleration[i], 0.0f) << i;
    }
}

// A resistance that climbs steeply just above rest stops the boat within a
// step: it comes to rest and is never driven astern.
TEST_F(AccelerationTest, ABoatSlowingDownComesToRest)
{
    LowSpeedCurve& c = LowSpeedCurves[0];
    for (std::size_t j = 1; j < c.Drag.size(); ++j)
        c.Drag[j] = 20000;
    WorkingPointRecord(1, 1).Speed = 6;
    Acceleration();
    const auto& r = Record();
    ASSERT_GT(r.Speed[1], 0.0f);
    EXPECT_EQ(r.Speed[2], 0.0f);
    EXPECT_LT(r.Acceleration[2], 0.0f);
    EXPECT_GE(*std::min_element(r.Speed.begin(), r.Speed.end()), 0.0f);
}
