#include "solvers/boat_model.h"

#include <gtest/gtest.h>

#include <cmath>

#include "bowrider_fixture.h"
#include "records/state.h"
#include "solvers/drive_layout.h"
#include "solvers/geometry.h"
#include "solvers/panel_mesh.h"
#include "solvers/state.h"

namespace solvers {
namespace {

// The demo's 5.3 m fibreglass bowrider with a 115 hp outboard on one drive.
class BoatModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bowrider::LoadProject();
        SolverState.Xg = 2.0f;
        SolverState.Vcg = 0.5f;
    }

    // One drive with its hinge at (x, y, z).
    static void OneDrive(double x, double y, double z)
    {
        ResizeDriveArrays(1);
        DriveEntry[0].Hinge().Frame = ToCoord3({x, y, z});
    }

    static Coord3 V(int s, int p) { return HullModel.front().Vertex(s, p).Frame; }
};

TEST_F(BoatModelTest, ZeroBeamIsWrittenBackAsBottomBeamOverPointEightFive)
{
    records::CurrentHull.Beam = 0;
    BuildHullModel();
    EXPECT_FLOAT_EQ(records::CurrentHull.Beam, 1.84f / 0.85f);
    EXPECT_FLOAT_EQ(V(1, 3).y, records::CurrentHull.Beam / 2);
    EXPECT_FLOAT_EQ(V(1, 4).y, -records::CurrentHull.Beam / 2);
    EXPECT_EQ(FaceCount, 15);
    EXPECT_EQ(HullModel.size(), 1u);
}

TEST_F(BoatModelTest, SectionsFollowTheMainDimensions)
{
    BuildHullModel();
    const double sheerZ = 0.66 * 2.25 / 2;
    const double t = std::tan(13 * std::acos(-1.0) / 180);
    // Transom: sheer and chine aft of the keel point by tan(transom angle) x height.
    EXPECT_NEAR(V(1, 3).z, sheerZ, 1e-6);
    EXPECT_NEAR(V(1, 3).x, -t * sheerZ, 1e-6);
    const double chineZ = std::tan(16 * std::acos(-1.0) / 180) * 0.92;
    EXPECT_NEAR(V(1, 2).z, chineZ, 1e-6);
    EXPECT_NEAR(V(1, 2).x, -t * chineZ, 1e-6);
    EXPECT_NEAR(V(1, 5).y, -0.92, 1e-6);
    // Midship section at 1.2 chine lengths with the midship deadrise.
    EXPECT_NEAR(V(2, 1).x, 1.2 * 4.55, 1e-5);
    EXPECT_NEAR(V(2, 2).z, std::tan(19 * std::acos(-1.0) / 180) * 0.92, 1e-6);
    EXPECT_NEAR(V(2, 3).z, sheerZ, 1e-6);
    // Bow: keel at 0.9 of the sheer height, sheer at the sheer height, chine
    // at a tenth of the transom chine plus 0.9 of the sheer height.
    EXPECT_NEAR(V(3, 1).x, 1.5 * 4.55, 1e-5);
    EXPECT_NEAR(V(3, 1).z, 0.9 * sheerZ, 1e-6);
    EXPECT_NEAR(V(3, 3).z, sheerZ, 1e-6);
    EXPECT_NEAR(V(3, 2).y, 0.092, 1e-6);
    EXPECT_NEAR(V(3, 2).z, 0.1 * chineZ + 0.9 * sheerZ, 1e-6);
    // Placed copies of the frame, and the centre of gravity point.
    EXPECT_EQ(HullModel.front().Vertex(2, 2).Placed.z, V(2, 2).z);
    EXPECT_FLOAT_EQ(CgPoint.Frame.x, 2.0f);
    EXPECT_FLOAT_EQ(CgPoint.Frame.z, 0.5f);
}

TEST_F(BoatModelTest, MultihullSheerHeightIsAQuarterOfTheBeamOverall)
{
    records::CurrentHullSpecs.SpecHullCount = 2;
    // A picker that read another hull's record leaves its data sheet in the
    // buffer's HullSpecs: the model takes the project's.
    records::HullSpecs.SpecHullCount = 1;
    BuildHullModel();
    EXPECT_NEAR(V(1, 3).z, 0.25 * 2.25, 1e-6);
}

TEST_F(BoatModelTest, FlatBottomTrianglesAreTheAftBottomRectangle)
{
    records::CurrentHull.DeadriseTransom = 0;
    records::CurrentHull.DeadriseMidship = 0;
    records::CurrentHull.TransomAngle = 0;
    BuildHullModel();
    EXPECT_NEAR(FaceTrianglesArea(), 1.84 * 1.2 * 4.55, 1e-4);
}

TEST_F(BoatModelTest, DiscWhollyBelowTheBottomTracesIsWhollyImmersed)
{
    BuildHullModel();
    // A starboard drive hung far below the keel.
    OneDrive(0, 0.6, -0.5);
    BuildDriveGeometry(records::CurrentMotor.Leg);
    const DriveDiscRecord& disc = DriveDisc[0];
    EXPECT_NEAR(disc.DiscArea, std::acos(-1.0) * 0.1778 * 0.1778, 2e-3);
    EXPECT_EQ(disc.ImmersedArea, disc.DiscArea);
    EXPECT_EQ(disc.ImmersedPointCount, 0);
    double lowest = 1e9;
    for (const ModelPoint& p : disc.Rims) lowest = std::min<double>(lowest, p.Frame.z);
    EXPECT_FLOAT_EQ(disc.Depth, static_cast<float>(-lowest));
}

// A prop raised above the bottom's extension behind the transom (a leg
// hung with a negative hinge-to-prop Z) has no part in the water: the
// disc is not cut by the vee, and none of it is immersed.
TEST_F(BoatModelTest, DiscWhollyAboveTheBottomTracesIsNotImmersed)
{
    struct Case {
        const char* name;
        double y, z;   // the hinge, m; the leg size L hangs the prop 0.61 m below it
    };
    for (const Case& c : {Case{"centre line", 0.0, 0.61 + 0.5}, Case{"starboard", 0.6, 0.61 + 0.6},
                          Case{"port", -0.6, 0.61 + 0.6}}) {
        SCOPED_TRACE(c.name);
        BuildHullModel();
        OneDrive(0, c.y, c.z);
        BuildDriveGeometry(records::CurrentMotor.Leg);
        const DriveDiscRecord& disc = DriveDisc[0];
        EXPECT_NEAR(disc.DiscArea, std::acos(-1.0) * 0.1778 * 0.1778, 2e-3);
        EXPECT_EQ(disc.ImmersedArea, 0.0f);
        EXPECT_EQ(disc.ImmersedPointCount, 0);
        double lowest = 1e9;
        for (const ModelPoint& p : disc.Rims) lowest = std::min<double>(lowest, p.Frame.z);
        EXPECT_FLOAT_EQ(disc.Depth, static_cast<float>(-lowest));
        EXPECT_LT(disc.Depth, 0.0f);
    }
}

TEST_F(BoatModelTest, DiscAroundTheKeelIsClippedByTheBottomVee)
{
    BuildHullModel();
    // Centre-line drive with its propeller centre a little below the keel.
    OneDrive(0, 0, 0.55);
    BuildDriveGeometry(records::CurrentMotor.Leg);
    const DriveDiscRecord& disc = DriveDisc[0];
    EXPECT_GT(disc.ImmersedArea, 0.3f * disc.DiscArea);
    EXPECT_LT(disc.ImmersedArea, disc.DiscArea);
    EXPECT_GE(disc.ImmersedPointCount, 3);
    EXPECT_LE(disc.ImmersedPointCount, kImmersedPolygonSize);
    EXPECT_GT(disc.Depth, 0.0f);
    // The polygon lies on the disc: its x is that of the propeller centre
    // (the leg is untrimmed).
    EXPECT_NEAR(ImmersedDiscPolygon[0][0].Frame.x, DriveEntry[0].PropCentre().Frame.x, 1e-5);
}

TEST_F(BoatModelTest, DiscCentredOnTheKeelKeepsWhatLiesBelowEitherTrace)
{
    // Behind the transom the water surface is the extension of the aft
    // bottom: the vee z = tan(16 deg) |y| through the keel point.  A disc
    // centred on the keel keeps everything below either arm of the vee, the
    // disc less the sector of 180 - 2 x 16 degrees above it.
    BuildHullModel();
    OneDrive(0, 0, 0.61);  // leg size L: the propeller centre on the keel point
    BuildDriveGeometry(records::CurrentMotor.Leg);
    const DriveDiscRecord& disc = DriveDisc[0];
    const double r = 0.3556 / 2, beta = 16 * std::acos(-1.0) / 180;
    EXPECT_NEAR(disc.ImmersedArea, r * r * (std::acos(-1.0) / 2 + beta), 0.01 * r * r);
    EXPECT_NEAR(disc.Depth, r, 1e-6);  // the bottom of the disc, below the keel point
    // The outline starts with the upper crossing of the starboard arm, the
    // keel point and the upper crossing of the port arm.
    const DiscPolygon& outline = ImmersedDiscPolygon[0];
    EXPECT_NEAR(outline[0].Frame.y, r * std::cos(beta), 2e-3);
    EXPECT_NEAR(outline[0].Frame.z, r * std::sin(beta), 2e-3);
    EXPECT_NEAR(outline[1].Frame.y, 0, 1e-6);
    EXPECT_NEAR(outline[1].Frame.z, 0, 1e-6);
    EXPECT_NEAR(outline[2].Frame.y, -r * std::cos(beta), 2e-3);
    EXPECT_NEAR(outline[2].Frame.z, r * std::sin(beta), 2e-3);
}

TEST_F(BoatModelTest, StarboardDiscIsCutByTheStarboardTraceAlone)
{
    // A starboard propeller that does not reach the keel: the part below the
    // starboard arm z = tan(16 deg) y is a circular segment.
    BuildHullModel();
    const double yc = 0.3, zc = 0.05;
    OneDrive(0.35, yc, zc + 0.61);
    BuildDriveGeometry(records::CurrentMotor.Leg);
    const DriveDiscRecord& disc = DriveDisc[0];
    const double r = 0.3556 / 2, beta = 16 * std::acos(-1.0) / 180;
    const double h = -std::sin(beta) * yc + std::cos(beta) * zc;  // centre above the trace
    ASSERT_LT(std::fabs(h), r);
    EXPECT_NEAR(disc.ImmersedArea, r * r * std::acos(h / r) - h * std::sqrt(r * r - h * h), 0.01 * r * r);
    // Depth: from the middle of the cut down to the bottom of the disc.
    EXPECT_NEAR(disc.Depth, r - h * std::cos(beta), 2e-3);
    EXPECT_GT(disc.ImmersedPointCount, 2);
}

TEST_F(BoatModelTest, WithoutAHullModelTheWholeDiscCounts)
{
    // The drive geometry built before any hull: no bottom to clip the disc
    // by, so the whole disc counts as immersed (not the values of before).
    OneDrive(0, 0, 0.61);
    DriveDisc[0].DiscArea = DriveDisc[0].ImmersedArea = 7.0f;
    BuildDriveGeometry(records::CurrentMotor.Leg);
    const DriveDiscRecord& disc = DriveDisc[0];
    const double r = 0.3556 / 2;
    EXPECT_NEAR(disc.DiscArea, std::acos(-1.0) * r * r, 0.01 * r * r);
    EXPECT_EQ(disc.ImmersedArea, disc.DiscArea);
    EXPECT_NEAR(disc.Depth, r, 1e-6);
}

TEST_F(BoatModelTest, ThrustLineMeetsTheTransom)
{
    BuildHullModel();
    // Propeller centre 0.29 m above the keel: the horizontal thrust line
    // meets the inclined transom there.
    OneDrive(0, 0, 0.9);
    BuildDriveGeometry(records::CurrentMotor.Leg);
    const Coord3 q = DriveEntry[0].ThrustHullPoint().Frame;
    EXPECT_NEAR(q.z, 0.29, 1e-5);
    EXPECT_NEAR(q.x, -std::tan(13 * std::acos(-1.0) / 180) * 0.29, 1e-5);
    // Its disc, 0.18 m across around that centre, lies wholly above the
    // keel point and the bottom's vee: out of the water.
    EXPECT_EQ(DriveDisc[0].ImmersedArea, 0.0f);
}

TEST_F(BoatModelTest, QuietRunTakesTheWholeDiscAndKeepsThePointCount)
{
    BuildHullModel();
    OneDrive(0, 0, 0.55);
    BuildDriveGeometry(records::CurrentMotor.Leg);
    const int points = DriveDisc[0].ImmersedPointCount;
    CalcOptions.QuietBatch = true;
    BuildDriveGeometry(records::CurrentMotor.Leg);
    EXPECT_EQ(DriveDisc[0].ImmersedArea, DriveDisc[0].DiscArea);
    EXPECT_EQ(DriveDisc[0].ImmersedPointCount, points);
}

TEST_F(BoatModelTest, LegPointsFollowTheHinge)
{
    BuildHullModel();
    OneDrive(-0.1, 0, 0.6);
    BuildDriveGeometry(records::CurrentMotor.Leg);
    const DriveEntryRecord& e = DriveEntry[0];
    // Leg size L: 0.61 below and 0.35 aft of the hinge.
    EXPECT_NEAR(e.PropCentre().Frame.x, -0.45, 1e-6);
    EXPECT_NEAR(e.PropCentre().Frame.z, -0.01, 1e-6);
    EXPECT_NEAR(e.ThrustEnd().Frame.x, -0.45 + 1.25 * 1.8, 1e-5);
    // Plate: width area / length, corners 13, 14 on +y, at H above the axis.
    const double w = 0.056 / 0.29;
    EXPECT_NEAR(e.Point(13).Frame.y, w / 2, 1e-6);
    EXPECT_NEAR(e.Point(15).Frame.y, -w / 2, 1e-6);
    EXPECT_NEAR(e.Point(13).Frame.x, -0.48, 1e-6);
    EXPECT_NEAR(e.Point(14).Frame.x, -0.48 + 0.29, 1e-6);
    EXPECT_NEAR(e.Point(16).Frame.z, -0.01 + 0.18, 1e-6);
    // Outboard gearcase: the motor halfway between hinge and propeller.
    EXPECT_NEAR(e.MotorPoint().Frame.x, (-0.1 - 0.45) / 2, 1e-6);
    EXPECT_NEAR(e.MotorPoint().Frame.z, 0.6, 1e-6);
    // Shaft angle 0: the offset is the height of the CG above the propeller.
    EXPECT_NEAR(SolverState.ThrustLineOffset, 0.5 + 0.01, 1e-5);
    EXPECT_NEAR(SolverState.PropDepth, 0.01, 1e-6);
}

TEST_F(BoatModelTest, ShaftAngleTurnsTheLegAboutTheHinge)
{
    BuildHullModel();
    OneDrive(0, 0, 0.6);
    SolverState.ShaftAngle = 90;
    BuildDriveGeometry(records::CurrentMotor.Leg);
    // (-0.35, -0.61) relative to the hinge becomes (0.61, -0.35).
    EXPECT_NEAR(DriveEntry[0].PropCentre().Frame.x, 0.61, 1e-6);
    EXPECT_NEAR(DriveEntry[0].PropCentre().Frame.z, 0.6 - 0.35, 1e-6);
    EXPECT_NEAR(DriveEntry[0].Hinge().Frame.z, 0.6, 1e-7);
    // The thrust line is vertical: a defined offset, no NaN.
    EXPECT_TRUE(std::isfinite(SolverState.ThrustLineOffset));
}

TEST_F(BoatModelTest, MirroredDrivesGiveTheSameOffset)
{
    BuildHullModel();
    SolverState.ShaftAngle = 4;
    OneDrive(0, 0.3, 0.6);
    BuildDriveGeometry(records::CurrentMotor.Leg);
    const float single = SolverState.ThrustLineOffset;
    ResizeDriveArrays(2);
    DriveEntry[0].Hinge().Frame = ToCoord3({0, 0.3, 0.6});
    DriveEntry[1].Hinge().Frame = ToCoord3({0, -0.3, 0.6});
    BuildDriveGeometry(records::CurrentMotor.Leg);
    EXPECT_NEAR(SolverState.ThrustLineOffset, single, 1e-6);
    // The two discs are mirror images: the same immersed area.
    EXPECT_NEAR(DriveDisc[0].ImmersedArea, DriveDisc[1].ImmersedArea, 1e-6);
}

TEST_F(BoatModelTest, DegenerateInputsGiveDefinedResults)
{
    BuildHullModel();
    OneDrive(0, 0, 0.6);
    records::ProjectProps.clear();  // no propellers: radius 0
    records::PropCount = 0;
    records::HullBuffer.Lcg = 0;    // no LCG: the thrust line keeps its direction
    records::MotorBuffer.Transmission = 7;
    records::LegDimensions leg = records::CurrentMotor.Leg;
    leg.PlateL = 0;
    BuildDriveGeometry(leg);
    EXPECT_FLOAT_EQ(leg.PlateL, 1e-4f);  // the default is written back into the block
    const DriveDiscRecord& disc = DriveDisc[0];
    EXPECT_EQ(disc.DiscArea, 0.0f);
    EXPECT_TRUE(std::isfinite(disc.ImmersedArea));
    EXPECT_TRUE(std::isfinite(SolverState.ThrustLineOffset));
    EXPECT_GT(DriveEntry[0].ThrustEnd().Frame.x, DriveEntry[0].PropCentre().Frame.x);
    EXPECT_FLOAT_EQ(DriveEntry[0].MotorPoint().Frame.x, 0.0f);  // unknown type: at the hinge
}

// No drives, or drive entries the options do not count: nothing is built or
// written, neither the drives nor the offset of the thrust line nor the leg's
// default plate length.
TEST_F(BoatModelTest, NoDrivesNoGeometry)
{
    BuildHullModel();
    for (const bool entryLeft : {false, true}) {
        SCOPED_TRACE(entryLeft ? "an entry the options do not count" : "no entries");
        ResizeDriveArrays(0);
        if (entryLeft) {
            OneDrive(0, 0, 0.6);
            CalcOptions.DriveCount = 0;
        }
        SolverState.ThrustLineOffset = 7;
        records::LegDimensions leg = records::CurrentMotor.Leg;
        leg.PlateL = 0;
        BuildDriveGeometry(leg);
        EXPECT_EQ(SolverState.ThrustLineOffset, 7.0f);
        EXPECT_EQ(leg.PlateL, 0.0f);
        EXPECT_EQ(DriveEntry.size(), entryLeft ? 1u : 0u);
        if (entryLeft) {
            EXPECT_EQ(DriveDisc[0].DiscArea, 0.0f);
            EXPECT_EQ(DriveEntry[0].PropCentre().Frame.x, 0.0f);
            EXPECT_EQ(DriveEntry[0].PropCentre().Frame.z, 0.0f);
        }
    }
}

TEST_F(BoatModelTest, LegReadsTheHullAndMotorRecordBuffers)
{
    // The drawn thrust line and the motor position come from the record
    // buffers, which other commands may have filled with another record: the
    // callers load the project's hull and motor into them first.
    BuildHullModel();
    OneDrive(0, 0, 0.6);
    records::HullBuffer.Lcg = 3.0f;
    records::MotorBuffer.Transmission = 1;
    BuildDriveGeometry(records::CurrentMotor.Leg);
    EXPECT_NEAR(DriveEntry[0].ThrustEnd().Frame.x - DriveEntry[0].PropCentre().Frame.x, 1.25 * 3.0, 1e-5);
    EXPECT_FLOAT_EQ(DriveEntry[0].MotorPoint().Frame.x, 0.0f);  // direct drive: at the hinge
    records::HullBuffer = records::CurrentHull;
    records::MotorBuffer = records::CurrentMotor;
    BuildDriveGeometry(records::CurrentMotor.Leg);
    EXPECT_NEAR(DriveEntry[0].ThrustEnd().Frame.x - DriveEntry[0].PropCentre().Frame.x, 1.25 * 1.8, 1e-5);
    EXPECT_NEAR(DriveEntry[0].MotorPoint().Frame.x, -0.35 / 2, 1e-6);
}

TEST_F(BoatModelTest, WaterlineCutsTheAftBottomFace)
{
    BuildHullModel();
    bool failed = false;
    SolverState.WettedArea = 1.0f;
    PlaceHull(0.0, failed);
    for (ModelPoint& c : WaterPlane.Corner) c.Frame.z = 0.1f;
    WaterPlanePolygon();
    WaterlineOnFaces();
    const HullFace& face1 = HullModel.front().Face(1);
    EXPECT_TRUE(face1.Cut);
    EXPECT_EQ(face1.NeighbourFace[0], 10);  // across the transom edge
    EXPECT_EQ(face1.NeighbourFace[1], 12);  // across the diagonal to the midship chine
    EXPECT_NEAR(face1.WaterlinePoint[0].Placed.z, 0.1, 1e-5);
    EXPECT_NEAR(face1.WaterlinePoint[1].Placed.z, 0.1, 1e-5);
    EXPECT_FALSE(HullModel.front().Face(9).Cut);  // the deck is never examined
}

TEST_F(BoatModelTest, WaterPlaneRectangleAroundTheBoat)
{
    WaterPlanePolygon();
    EXPECT_NEAR(WaterPlane.Corner[0].Frame.x, 1.875 * 4.55, 1e-5);
    EXPECT_NEAR(WaterPlane.Corner[0].Frame.y, 0.625 * 1.84 / 0.85, 1e-6);
    EXPECT_NEAR(WaterPlane.Corner[1].Frame.x, -0.375 * 4.55, 1e-5);
    EXPECT_NEAR(WaterPlane.Corner[2].Frame.y, -0.625 * 1.84 / 0.85, 1e-6);
    EXPECT_EQ(WaterPlane.Corner[3].Placed.x, WaterPlane.Corner[3].Frame.x);
    // A level rectangle: the plane's normal is vertical.
    EXPECT_EQ(WaterPlane.Plane[0], 0.0f);
    EXPECT_EQ(WaterPlane.Plane[1], 0.0f);
    EXPECT_NE(WaterPlane.Plane[2], 0.0f);
}

}  // namespace
}  // namespace solvers
