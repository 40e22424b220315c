#include "solvers/panel_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "records/state.h"
#include "run_fixture.h"
#include "solvers/boat_model.h"
#include "solvers/state.h"

namespace solvers {
namespace {

// The demo's 4.5 m riveted aluminium runabout.
class PanelMeshTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        records::CurrentHull = runfixture::DemoHull();
        records::CurrentHullSpecs.SpecHullCount = 1;
        records::HullBuffer = records::CurrentHull;
        SolverState.Xg = 1.6f;
        SolverState.Vcg = 0.45f;
    }
};

TEST_F(PanelMeshTest, MeshIsMirroredExactly)
{
    BuildHullModel();
    ASSERT_GT(PanelCount, 0);
    ASSERT_EQ(PanelCount % 2, 0);
    ASSERT_EQ(static_cast<int>(PanelArray.size()), PanelCount);
    const int half = PanelCount / 2;
    for (int i = 0; i < half; ++i) {
        const Panel& port = PanelArray[static_cast<std::size_t>(i)];
        const Panel& starboard = PanelArray[static_cast<std::size_t>(half + i)];
        ASSERT_TRUE(port.Face == 3 || port.Face == 7 || port.Face == 13);
        EXPECT_EQ(starboard.X, port.X);
        EXPECT_EQ(starboard.Y, -port.Y);
        EXPECT_EQ(starboard.Z, port.Z);
        EXPECT_EQ(starboard.Face, port.Face == 3 ? 1 : port.Face == 7 ? 5 : 12);
    }
    // The port faces come in the order 3, 7, 13 and every cell lies on the
    // port side of the keel (within one cell of the outline).
    EXPECT_EQ(PanelArray.front().Face, 3);
    EXPECT_EQ(PanelArray[static_cast<std::size_t>(half - 1)].Face, 13);
    for (int i = 0; i < half; ++i) EXPECT_LE(PanelArray[static_cast<std::size_t>(i)].Y, CellSize * 1.5f);
}

TEST_F(PanelMeshTest, CellsLieOnTheirFace)
{
    // With an upright transom the flattening of each meshed (port) face is
    // exact (an inclined transom tilts the local frame of face 3 slightly out
    // of the face), so every cell lies on the plane through the face's first
    // three vertices.  The starboard cells are mirror images (the fore bottom
    // quadrilaterals are not plane, so they are not checked against face 5).
    records::CurrentHull.TransomAngle = 0;
    BuildHullModel();
    const HullBody& body = HullModel.front();
    for (int i = 0; i < PanelCount / 2; i += 37) {
        const Panel& cell = PanelArray[static_cast<std::size_t>(i)];
        const std::array<Point3, 3> face{ToPoint3(body.FaceVertex(cell.Face, 1).Frame),
                                         ToPoint3(body.FaceVertex(cell.Face, 2).Frame),
                                         ToPoint3(body.FaceVertex(cell.Face, 3).Frame)};
        EXPECT_NEAR(PointPlaneDistance(face, {cell.X, cell.Y, cell.Z}), 0, 1e-5) << "cell " << i << " face " << cell.Face;
    }
}

TEST_F(PanelMeshTest, ChangedMeshDivisionsChangeTheCellSize)
{
    BuildHullModel();
    const float coarse = CellSize;
    const int coarseCount = PanelCount;
    ASSERT_GT(coarse, 0.0f);
    MeshDivisions = 60;
    BuildPanels();
    EXPECT_NEAR(CellSize, coarse / 2, 1e-6);
    EXPECT_GT(PanelCount, 3 * coarseCount);
    // A new hull takes a cell size of its own.
    records::CurrentHull.BottomBeam = 2.0f;
    BuildHullModel();
    EXPECT_GT(CellSize, coarse / 2);
}

TEST_F(PanelMeshTest, PlaceHullBracketsTheTargetWithinTheHeightTolerance)
{
    BuildHullModel();
    const double cellArea = static_cast<double>(CellSize) * CellSize;
    auto areaAt = [&](double h) {
        SolverState.WaterlineHeight = static_cast<float>(h);
        ImmersedPanels();
        return ImmersedPanelCount * cellArea;
    };
    for (double target : {0.8, 1.5, 2.5}) {
        for (double trim : {2.0, 4.0, 6.0}) {
            SolverState.WettedArea = static_cast<float>(target);
            bool failed = true;
            PlaceHull(trim, failed);
            EXPECT_FALSE(failed);
            const double h = SolverState.WaterlineHeight;
            const double found = ImmersedPanelCount * cellArea;
            EXPECT_NEAR(found, target, 0.02 * target) << "target " << target << ", trim " << trim;
            // The water height is within the 1 mm bisection tolerance of the
            // height at which the immersed cells reach the target.
            EXPECT_LE(areaAt(h - 0.001), target) << "target " << target << ", trim " << trim;
            EXPECT_GT(areaAt(h + 0.001), target) << "target " << target << ", trim " << trim;
        }
    }
}

TEST_F(PanelMeshTest, ImmersedCellsPairWithColumnNegated)
{
    BuildHullModel();
    SolverState.WettedArea = 1.5f;
    bool failed = false;
    PlaceHull(4.0, failed);
    ASSERT_GT(ImmersedPanelCount, 0);
    ASSERT_EQ(ImmersedPanelCount % 2, 0);
    const int half = ImmersedPanelCount / 2;
    for (int i = 0; i < half; ++i) {
        const ImmersedPanel& port = ImmersedPanelArray[static_cast<std::size_t>(i)];
        const ImmersedPanel& starboard = ImmersedPanelArray[static_cast<std::size_t>(half + i)];
        EXPECT_EQ(starboard.Column, -port.Column);
        EXPECT_EQ(starboard.Row, port.Row);
        EXPECT_EQ(starboard.Y, -port.Y);
        EXPECT_LE(port.ZPlaced, SolverState.WaterlineHeight);
    }
}

TEST_F(PanelMeshTest, ImmersionRuleAtTheWaterAndAtZero)
{
    PanelArray.assign(3, Panel{});
    PanelArray[0].ZPlaced = 0.10f;    // exactly at the water height: immersed
    PanelArray[1].ZPlaced = 0.00005f; // within 1e-4 of 0: never immersed
    PanelArray[2].ZPlaced = 0.10001f; // above the water
    PanelArray[0].Face = 3;
    PanelCount = 3;
    SolverState.WaterlineHeight = 0.10f;
    ImmersedPanels();
    ASSERT_EQ(ImmersedPanelCount, 1);
    EXPECT_EQ(ImmersedPanelArray[0].ZPlaced, 0.10f);
}

TEST_F(PanelMeshTest, BuoyancyOfTheImmersedColumns)
{
    BuildHullModel();
    CalcOptions.BuoyancyOn = true;
    SolverState.WettedArea = 2.0f;
    bool failed = false;
    PlaceHull(3.0, failed);
    ASSERT_GT(ImmersedPanelCount, 0);
    double depthSum = 0, moment = 0;
    for (const ImmersedPanel& c : ImmersedPanelArray) {
        depthSum += SolverState.WaterlineHeight - c.ZPlaced;
        moment += (SolverState.WaterlineHeight - c.ZPlaced) * c.XPlaced;
    }
    const double expected = depthSum * CellSize * CellSize * Environment.Water.Density;
    EXPECT_NEAR(SolverState.Buoyancy, expected, 1e-3 * expected);
    EXPECT_NEAR(SolverState.BuoyancyCentreX, moment / depthSum, 1e-4);
    CalcOptions.BuoyancyOn = false;
    PlaceHull(3.0, failed);
    EXPECT_EQ(SolverState.Buoyancy, 0.0f);
}

TEST_F(PanelMeshTest, NoWettedAreaLeavesNoCentreOfBuoyancy)
{
    BuildHullModel();
    CalcOptions.BuoyancyOn = true;
    SolverState.WettedArea = 0;
    bool failed = false;
    PlaceHull(0.0, failed);
    EXPECT_LT(SolverState.WaterlineHeight, 0.002f);
    EXPECT_LE(ImmersedPanelCount * CellSize * CellSize, 0.05f);
    if (ImmersedPanelCount == 0) {
        EXPECT_EQ(SolverState.BuoyancyCentreX, 0.0f);
        EXPECT_EQ(SolverState.BuoyancyCentreZ, 0.0f);
    }
    EXPECT_TRUE(std::isfinite(SolverState.Buoyancy));
}

TEST_F(PanelMeshTest, QuietRunSkipsThePlacement)
{
    BuildHullModel();
    SolverState.WettedArea = 1.5f;
    bool failed = false;
    PlaceHull(4.0, failed);
    const float h = SolverState.WaterlineHeight;
    const int count = ImmersedPanelCount;
    CalcOptions.QuietBatch = true;
    SolverState.WettedArea = 3.0f;
    PlaceHull(6.0, failed);
    EXPECT_EQ(SolverState.WaterlineHeight, h);
    EXPECT_EQ(ImmersedPanelCount, count);
    // The centre of gravity is still placed at the new trim.
    EXPECT_NEAR(CgPoint.Placed.z, 1.6 * std::sin(6 * std::acos(-1.0) / 180) + 0.45 * std::cos(6 * std::acos(-1.0) / 180),
                1e-5);
}

TEST_F(PanelMeshTest, PressureIsZeroAtTrimZeroAndOnTheStagnationLine)
{
    BuildHullModel();
    SolverState.WettedArea = 1.5f;
    bool failed = false;
    PlaceHull(0.0, failed);
    ASSERT_GT(ImmersedPanelCount, 0);
    SolverState.Trim = 0;
    CenterOfPressure();
    for (const ImmersedPanel& c : ImmersedPanelArray) EXPECT_EQ(c.Pressure, 0.0f);
    EXPECT_EQ(PressureCentre.X, 0.0f);
    EXPECT_EQ(PressureCentre.Z, 0.0f);

    PlaceHull(4.0, failed);
    SolverState.Trim = 4;
    CenterOfPressure();
    double sum = 0;
    for (const ImmersedPanel& c : ImmersedPanelArray) {
        EXPECT_TRUE(std::isfinite(c.Pressure));
        EXPECT_GE(c.Pressure, 0.0f);
        sum += c.Pressure;
    }
    EXPECT_GT(sum, 0);
    EXPECT_GT(PressureCentre.X, 0.0f);
    EXPECT_EQ(PressureCentre.Y, 0.0f);
    // The forward end of the wetted keel lies on the stagnation line.
    std::size_t keel = 0;
    for (std::size_t i = 0; i < ImmersedPanelArray.size(); ++i)
        if (ImmersedPanelArray[i].X > ImmersedPanelArray[keel].X) keel = i;
    const ImmersedPanel& front = ImmersedPanelArray[keel];
    if (std::fabs(front.Y) < CellSize) {
        BottomPressure(1, ImmersedPanelArray[0], std::fabs(static_cast<double>(ImmersedPanelArray[0].Y)));
        EXPECT_EQ(BottomPressure(2, front, 0.0), 0.0);
    }
}

// Without a hull the mesh of the hull before is gone: no panels, and a
// placement immerses none.
TEST_F(PanelMeshTest, NoHullNoMesh)
{
    BuildHullModel();
    SolverState.WettedArea = 1.5f;
    bool failed = true;
    PlaceHull(3.0, failed);
    ASSERT_GT(PanelCount, 0);
    ASSERT_GT(ImmersedPanelCount, 0);

    HullModel.clear();
    BuildPanels();
    EXPECT_EQ(PanelCount, 0);
    EXPECT_TRUE(PanelArray.empty());
    failed = true;
    PlaceHull(3.0, failed);
    EXPECT_FALSE(failed);
    EXPECT_EQ(ImmersedPanelCount, 0);
    EXPECT_TRUE(ImmersedPanelArray.empty());
}

// Projections of hand-made faces: a triangle through (1, 0, 0), (0, 2, 0)
// and (0, 0, 3), and a 2 x 1.41 m rectangle rising at 45 degrees to starboard.
TEST_F(PanelMeshTest, FaceProjectedAreasOfKnownFaces)
{
    HullModel.assign(1, HullBody{});
    HullBody& body = HullModel.front();
    const std::array<Coord3, 4> corners = {Coord3{1, 0, 0}, Coord3{0, 2, 0}, Coord3{0, 0, 3}, Coord3{2, 0, 0}};
    for (int p = 1; p <= 4; ++p) body.Vertex(1, p).Frame = corners[static_cast<std::size_t>(p - 1)];
    body.Vertex(2, 1).Frame = {0, 0, 0};
    body.Vertex(2, 2).Frame = {2, 1, 1};
    body.Vertex(2, 3).Frame = {0, 1, 1};
    // Placed positions are not the hull frame's and must not count.
    for (auto& section : body.Vertices)
        for (auto& point : section) point.Placed = {9, 9, 9};

    HullFace& triangle = body.Face(4);
    triangle.VertexCount = 3;
    triangle.SectionIndex = {1, 1, 1, 0, 0};
    triangle.PointIndex = {1, 2, 3, 0, 0};
    HullFace& ramp = body.Face(15);
    ramp.VertexCount = 4;
    ramp.SectionIndex = {2, 1, 2, 2, 0};
    ramp.PointIndex = {1, 4, 2, 3, 0};

    const auto t = FaceProjectedAreas(4);
    EXPECT_NEAR(t[0], 3.0, 1e-12);   // onto y-z: legs 2 and 3
    EXPECT_NEAR(t[1], 1.5, 1e-12);   // onto x-z: legs 1 and 3
    EXPECT_NEAR(t[2], 1.0, 1e-12);   // onto x-y: legs 1 and 2
    const auto r = FaceProjectedAreas(15);
    EXPECT_NEAR(r[0], 0.0, 1e-12);   // seen end-on from ahead
    EXPECT_NEAR(r[1], 2.0, 1e-12);
    EXPECT_NEAR(r[2], 2.0, 1e-12);

    for (int f : {0, 16}) EXPECT_EQ(FaceProjectedAreas(f), (std::array<double, 3>{0, 0, 0})) << f;
    HullModel.clear();
    EXPECT_EQ(FaceProjectedAreas(4), (std::array<double, 3>{0, 0, 0}));
}

}  // namespace
}  // namespace solvers
