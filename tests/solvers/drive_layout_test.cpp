#include "solvers/drive_layout.h"

#include <gtest/gtest.h>

#include <cmath>

#include "bowrider_fixture.h"
#include "records/state.h"
#include "solvers/boat_model.h"
#include "solvers/state.h"

namespace solvers {
namespace {

constexpr double kD = bowrider::kPropDiameter;  // diameter of the project's first propeller

class DriveLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bowrider::LoadProject();
        BuildHullModel();
    }

    static void ExpectArraysSized(int n)
    {
        EXPECT_EQ(CalcOptions.DriveCount, n);
        EXPECT_EQ(static_cast<int>(DriveEntry.size()), n);
        EXPECT_EQ(static_cast<int>(DriveDisc.size()), n);
        EXPECT_EQ(static_cast<int>(ImmersedDiscPolygon.size()), n);
    }
    static double HingeY(int j) { return DriveEntry[static_cast<std::size_t>(j - 1)].Hinge().Frame.y; }
};

TEST_F(DriveLayoutTest, DefaultLayoutHasOneDriveOnTheTransom)
{
    CalcOptions.DriveCount = 0;
    ResizeDriveArrays(0);
    CreateDefaultLayout();
    ExpectArraysSized(1);
    EXPECT_EQ(ProjectLeg.LegPropZ, records::CurrentMotor.Leg.LegPropZ);
    EXPECT_FLOAT_EQ(ProjectLeg.HingePropX, 0.35f);
    EXPECT_FLOAT_EQ(ProjectLeg.PlateArea, 0.056f);
    const Coord3 h = DriveEntry[0].Hinge().Frame;
    const double z = 0.61 - 0.7 * kD;
    EXPECT_NEAR(h.z, z, 1e-6);
    EXPECT_EQ(h.y, 0.0f);
    EXPECT_NEAR(h.x, -std::tan(13 * std::acos(-1.0) / 180) * z, 1e-6);
    EXPECT_EQ(DriveDisc[0].ImmersedPointCount, 1);
    EXPECT_EQ(UnpairedDrive(), 0);
}

TEST_F(DriveLayoutTest, TransomInclinationComesFromTheProjectHull)
{
    // The hinge goes on the transom of the project's hull, whatever another
    // hull read by a picker has left in the record buffer.
    records::CurrentHull.TransomAngle = 0;
    records::HullBuffer.TransomAngle = 30;
    CreateDefaultLayout();
    EXPECT_EQ(DriveEntry[0].Hinge().Frame.x, 0.0f);
    records::CurrentHull.TransomAngle = 20;
    records::HullBuffer.TransomAngle = 0;
    DefaultHinge(1);
    const double z = 0.61 - 0.7 * kD;
    EXPECT_NEAR(DriveEntry[0].Hinge().Frame.x, -std::tan(20 * std::acos(-1.0) / 180) * z, 1e-6);
}

TEST_F(DriveLayoutTest, ThreeDrivesFromTwoCopiesOfTheFirst)
{
    CreateDefaultLayout();
    AddDrive(1);
    AddDrive(1);
    ExpectArraysSized(3);
    EXPECT_NEAR(HingeY(1), 0, 1e-7);
    EXPECT_NEAR(HingeY(2), -2 * kD, 1e-6);
    EXPECT_NEAR(HingeY(3), 2 * kD, 1e-6);
    for (int j = 2; j <= 3; ++j) {
        EXPECT_EQ(DriveEntry[static_cast<std::size_t>(j - 1)].Hinge().Frame.x, DriveEntry[0].Hinge().Frame.x);
        EXPECT_EQ(DriveEntry[static_cast<std::size_t>(j - 1)].Hinge().Frame.z, DriveEntry[0].Hinge().Frame.z);
    }
    EXPECT_EQ(UnpairedDrive(), 0);
}

TEST_F(DriveLayoutTest, AddedDiscIsACopyOnTheCentreLine)
{
    CreateDefaultLayout();
    DriveEntry[0].Hinge().Frame.y = 0.2f;
    BuildDriveGeometry(records::CurrentMotor.Leg);
    AddDrive(1);
    for (const ModelPoint& p : DriveDisc[1].Rims) EXPECT_EQ(p.Frame.y, 0.0f);
    EXPECT_EQ(DriveDisc[1].Rim(36).Frame.z, DriveDisc[0].Rim(36).Frame.z);
    EXPECT_EQ(DriveDisc[1].DiscArea, DriveDisc[0].DiscArea);
}

TEST_F(DriveLayoutTest, RemovingDriveOneOfFourRespacesTheRest)
{
    CreateDefaultLayout();
    for (int i = 0; i < 3; ++i) AddDrive(1);
    ExpectArraysSized(4);
    EXPECT_NEAR(HingeY(1), kD, 1e-6);
    EXPECT_NEAR(HingeY(4), -3 * kD, 1e-6);
    RemoveDrive(1);
    ExpectArraysSized(3);
    EXPECT_NEAR(HingeY(1), 0, 1e-7);
    EXPECT_NEAR(HingeY(2), -2 * kD, 1e-6);
    EXPECT_NEAR(HingeY(3), 2 * kD, 1e-6);
}

TEST_F(DriveLayoutTest, TheOnlyDriveIsNeverRemovedAndBadNumbersAreIgnored)
{
    CreateDefaultLayout();
    RemoveDrive(1);
    ExpectArraysSized(1);
    AddDrive(0);
    AddDrive(5);
    RemoveDrive(3);
    ExpectArraysSized(1);
}

TEST_F(DriveLayoutTest, MirrorAndUnpairedDrives)
{
    ResizeDriveArrays(3);
    DriveEntry[0].Hinge().Frame.y = 0.0f;
    DriveEntry[1].Hinge().Frame.y = 0.00004f;  // paired with the centre-line drive
    DriveEntry[2].Hinge().Frame.y = 0.5f;
    EXPECT_EQ(MirrorDrive(2, 0.00004), 1);
    EXPECT_EQ(MirrorDrive(1, 0.0), 2);
    EXPECT_EQ(MirrorDrive(3, 0.5), 0);
    EXPECT_EQ(UnpairedDrive(), 3);
    DriveEntry[2].Hinge().Frame.y = -0.00004f;  // pairs with drive 1 too
    EXPECT_EQ(UnpairedDrive(), 0);
    ResizeDriveArrays(1);
    DriveEntry[0].Hinge().Frame.y = 0.3f;  // a single drive has no partner to miss
    EXPECT_EQ(UnpairedDrive(), 0);
}

TEST_F(DriveLayoutTest, InboardDefaultHingeIgnoresTheLegSize)
{
    CreateDefaultLayout();
    AddDrive(1);
    // The project's motor is an inboard; a stern drive read by a picker
    // sits in the record buffer and must not count.
    records::CurrentMotor.Transmission = 1;
    records::MotorBuffer.Transmission = 3;
    LegSize = 3;
    DefaultHinge(2);
    for (int j = 1; j <= 2; ++j) {
        const Coord3 h = DriveEntry[static_cast<std::size_t>(j - 1)].Hinge().Frame;
        EXPECT_NEAR(h.x, 0.35 + kD, 1e-6);
        EXPECT_NEAR(h.z, -0.7 * kD, 1e-6);
    }
    EXPECT_NEAR(HingeY(1), kD, 1e-6);
    EXPECT_NEAR(HingeY(2), -kD, 1e-6);

    // And the other way round: a stern drive in the project, an inboard in
    // the buffer, gives the transom rule of the leg size.
    records::CurrentMotor.Transmission = 3;
    records::MotorBuffer.Transmission = 1;
    DefaultHinge(1);
    EXPECT_NEAR(DriveEntry[0].Hinge().Frame.z, ProjectLeg.LegPropZ[2] - 0.7 * kD, 1e-6);
}

TEST_F(DriveLayoutTest, PlateHeightIsMeasuredUntrimmed)
{
    CreateDefaultLayout();
    ProjectLeg.HingePropX = 0.4f;
    ProjectLeg.LegPropZ[1] = 0.65f;
    SolverState.ShaftAngle = 5;
    const double h = UpdateDriveGeometry();
    const double hingeZ = DriveEntry[0].Hinge().Frame.z;
    // Untrimmed plate: PlateH above the propeller centre.
    EXPECT_NEAR(h, hingeZ - 0.65 + 0.18, 1e-5);
    EXPECT_FLOAT_EQ(SolverState.ShaftAngle, 5.0f);
    // The geometry left behind is the trimmed one: the propeller has swung
    // about the hinge.
    const Coord3 pc = DriveEntry[0].PropCentre().Frame;
    EXPECT_GT(std::fabs(pc.z - (hingeZ - 0.65)), 1e-3);
    // The project's leg values went into the motor's block; the other sizes stay.
    EXPECT_FLOAT_EQ(records::CurrentMotor.Leg.HingePropX, 0.4f);
    EXPECT_FLOAT_EQ(records::CurrentMotor.Leg.LegPropZ[1], 0.65f);
    EXPECT_FLOAT_EQ(records::CurrentMotor.Leg.LegPropZ[0], 0.48f);
}

TEST_F(DriveLayoutTest, NoPlateAreaNoPlateHeight)
{
    CreateDefaultLayout();
    ProjectLeg.PlateArea = 0;
    EXPECT_EQ(UpdateDriveGeometry(), 0.0);
}

TEST_F(DriveLayoutTest, WithoutPropellersEveryDriveSitsOnTheCentreLine)
{
    records::ProjectProps.clear();
    records::PropCount = 0;
    CreateDefaultLayout();
    AddDrive(1);
    ExpectArraysSized(2);
    EXPECT_EQ(HingeY(1), 0.0);
    EXPECT_EQ(HingeY(2), 0.0);
    EXPECT_NEAR(DriveEntry[0].Hinge().Frame.z, 0.61, 1e-6);
}

}  // namespace
}  // namespace solvers
