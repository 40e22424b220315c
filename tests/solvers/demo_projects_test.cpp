// The demo projects a fresh working folder gets solve as a user expects:
// every point of the default grid has a running trim, the trims lie within
// 2..6 degrees where the boat planes under its own power, and every demo prop
// meant for the motor's power has a working point within the motor's
// wide-open-throttle range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "demo_fixture.h"
#include "platform/msgbox.h"
#include "solvers/acceleration.h"
#include "solvers/environment.h"
#include "solvers/working_points.h"

using namespace solvers;

namespace {

class DemoProjectsTest : public ::testing::TestWithParam<int> {
protected:
    void TearDown() override
    {
        platform::SetMessageBoxHook({});
        runfixture::ResetAll();
    }
};

}  // namespace

TEST_P(DemoProjectsTest, SolveEveryDefaultPointWithSensibleTrimsAndWorkingPoints)
{
    demofixture::SetUpDemoProject(GetParam());
    ASSERT_FALSE(HasFatalFailure());
    int boxes = 0;
    platform::SetMessageBoxHook([&boxes](const platform::MessageBoxRequest&) {
        ++boxes;
        return platform::MsgAnswer::Ok;
    });
    ASSERT_EQ(CalcOptions.PayloadCount, 5);
    ASSERT_EQ(CalcOptions.SpeedCount, 100);
    WorkingPoint(false);
    EXPECT_EQ(boxes, 0);
    EXPECT_EQ(DragFailedPoints, 0) << "points without a solution";
    EXPECT_TRUE(core::DragDone);
    EXPECT_TRUE(core::WorkingPointsDone);

    const records::MotorRecord& motor = records::CurrentMotor;
    for (int i = 1; i <= ResistanceTable.Payloads(); ++i) {
        SCOPED_TRACE("payload " + std::to_string(i));
        // The planing range the boat reaches: from the minimum planing speed
        // of its mass to its fastest working point.
        const double vmin = MinPlaningSpeed(PayloadList[static_cast<std::size_t>(i - 1)].TotalMass,
                                            records::CurrentHull.ChineLength, records::CurrentHull.BottomBeam,
                                            Environment.Water.Density);
        double vtop = 0;
        for (int p = 1; p <= WorkingPointRecord.Props(); ++p)
            vtop = std::max<double>(vtop, WorkingPointRecord(i, p).Speed);
        int planing = 0;
        for (int k = 1; k <= ResistanceTable.SpeedPoints(); ++k) {
            const PointRecord& r = ResistanceTable(k, i, 1);
            if (r.Speed < vmin || r.Speed > vtop)
                continue;
            ++planing;
            EXPECT_GE(r.Trim, 2.0f) << "at " << r.Speed << " m/s";
            EXPECT_LE(r.Trim, 6.0f) << "at " << r.Speed << " m/s";
        }
        EXPECT_GE(planing, 10);

        for (int p = 1; p <= WorkingPointRecord.Props(); ++p) {
            const records::PropRecord& prop = records::ProjectProps[static_cast<std::size_t>(p - 1)];
            if (motor.MaxPower < prop.MinMotorPower || motor.MaxPower > prop.MaxMotorPower)
                continue;
            SCOPED_TRACE(prop.Name.Utf8());
            const PointRecord& wp = WorkingPointRecord(i, p);
            EXPECT_EQ(wp.Status, 0);
            EXPECT_GE(wp.Rpm, 0.95f * motor.MinRpm);
            EXPECT_LE(wp.Rpm, 1.05f * motor.MaxRpm);
            // From standstill the boat reaches its working point.
            EXPECT_LT(AccelRecord(i, p).StepCount, kAccelerationPointLimit) << wp.SpeedKmh << " km/h";
        }
    }
    // Every prop of both projects is meant for its motor.
    for (const records::PropRecord& prop : records::ProjectProps) {
        EXPECT_LE(prop.MinMotorPower, motor.MaxPower);
        EXPECT_GE(prop.MaxMotorPower, motor.MaxPower);
    }
}

INSTANTIATE_TEST_SUITE_P(Demo, DemoProjectsTest, ::testing::Values(0, 1),
                         [](const auto& info) { return std::string(info.param == 0 ? "Runabout" : "DeepV"); });

// The deep-V cruiser at 4,500 kg, geared 1.96, on the four-blade prop with
// its pitch cut to 290 mm: at the first grid speed its thrust still rises
// with speed (the straight line to rest gives less than that point), and it
// stands there less than 2 % above the resistance of the hump.  From rest the
// boat passes the hump, planes and reaches its working point; any thrust
// below the first point's on the way would hold it on the hump for good.
class DeepVOnTheHumpTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        platform::SetMessageBoxHook({});
        runfixture::ResetAll();
    }
};

TEST_F(DeepVOnTheHumpTest, PlanesFromRestWhereTheFirstGridPointIsRaised)
{
    demofixture::SetUpDemoProject(1);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    platform::SetMessageBoxHook([](const platform::MessageBoxRequest& r) {
        ADD_FAILURE() << r.text;
        return platform::MsgAnswer::Ok;
    });
    const float motors = static_cast<float>(CalcOptions.DriveCount) * records::CurrentMotor.Weight;
    CalcOptions.PayloadCount = 1;
    CalcOptions.PayloadMin = CalcOptions.PayloadMax = 4500 - records::CurrentHull.EmptyWeight - motors;
    records::CurrentMotor.GearRatio = 1.96f;
    records::ProjectProps[1].Pitch = 0.290f;
    records::SelectedProp = 2;
    WorkingPoint(false);

    ASSERT_FLOAT_EQ(PayloadList[0].TotalMass, 4500);
    const PointRecord& wp = WorkingPointRecord(1, 2);
    ASSERT_EQ(wp.Status, 0);
    const PointRecord& first = ResistanceTable(1, 1, 2);
    const PointRecord& second = ResistanceTable(2, 1, 2);
    ASSERT_GT(second.ThrustAvailable, first.ThrustAvailable) << "the first grid point is not raised";
    ASSERT_GT(first.ThrustAvailable, first.Drag);

    const AccelerationRecord& r = AccelRecord(1, 2);
    EXPECT_LT(r.StepCount, kAccelerationPointLimit) << "held at " << r.Speed.back() * 3.6 << " km/h";
    EXPECT_LT(std::fabs(1 - wp.Speed / r.Speed.back()), 0.01);
    EXPECT_GE(*std::max_element(r.Speed.begin(), r.Speed.end()), r.PlaningSpeed);
    EXPECT_LT(r.TimeToPlane, r.TimeToMax);
}
