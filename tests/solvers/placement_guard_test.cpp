// The trials of the running-trim search place only what the moment balance
// reads; the whole model is placed at the last trial when the outermost
// placement guard ends, also when a run ends half-way by an exception.  The
// model is then placed exactly as by the plain search, which places it whole
// at every trial.
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <vector>

#include "result_hash.h"
#include "run_fixture.h"
#include "solvers/context.h"
#include "solvers/panel_mesh.h"
#include "solvers/running_trim.h"
#include "solvers/state.h"

using namespace solvers;

namespace {

struct Placed {
    std::uint64_t placement = 0, state = 0, resistance = 0;
};

Placed Snapshot(const SolverContext& c)
{
    return {resulthash::Placement(c), resulthash::State(c), resulthash::Resistance(c)};
}

// A Drag run whose progress report throws after `points` points.
Placed DragRunStoppedAfter(int points, bool buoyancy, bool plain)
{
    runfixture::SetUpDemoProject({1, 2}, {2, 16, 10});
    CalcOptions.BuoyancyOn = buoyancy;
    SolverContextCopy copy(ProgramContext());
    SolverContext& c = copy.Context();
    c.Caches.Placement.PlaceEveryTrial = plain;
    RunControl run;
    run.Progress = [points](int done, int) {
        if (done >= points)
            throw std::runtime_error("stopped");
    };
    PrepareDragRun(c);
    EXPECT_THROW(DragRunCore(c, run), std::runtime_error);
    EXPECT_EQ(c.Caches.Placement.Guards, 0);
    EXPECT_FALSE(c.Caches.Placement.Pending);
    return Snapshot(c);
}

class PlacementGuardTest : public ::testing::TestWithParam<bool> {
protected:
    void TearDown() override { runfixture::ResetAll(); }
};

}  // namespace

TEST_P(PlacementGuardTest, ARunStoppedHalfWayLeavesTheModelPlacedAtItsLastTrial)
{
    const bool buoyancy = GetParam();
    const Placed fast = DragRunStoppedAfter(12, buoyancy, false);
    const Placed plain = DragRunStoppedAfter(12, buoyancy, true);
    EXPECT_EQ(fast.placement, plain.placement);
    EXPECT_EQ(fast.state, plain.state);
    EXPECT_EQ(fast.resistance, plain.resistance);
    // Stopped elsewhere, the model stands elsewhere.
    EXPECT_NE(DragRunStoppedAfter(20, buoyancy, false).placement, fast.placement);
}

TEST_P(PlacementGuardTest, ASearchAloneAndOneWithinAGuardPlaceTheModelAtTheEnd)
{
    runfixture::SetUpDemoProject({1}, {1, 8, 10});
    CalcOptions.BuoyancyOn = GetParam();
    SolverState.BoatMass = 600;
    SolverState.BeamSquared = records::HullBuffer.BottomBeam * records::HullBuffer.BottomBeam;

    SolverContextCopy plainCopy(ProgramContext());
    SolverContext& plain = plainCopy.Context();
    plain.Caches.Placement.PlaceEveryTrial = true;
    std::int8_t err = 0;
    FindRunningTrim(plain, 10.0f, err);

    // Alone: placed when the search ends.
    SolverContextCopy aloneCopy(ProgramContext());
    SolverContext& alone = aloneCopy.Context();
    FindRunningTrim(alone, 10.0f, err);
    EXPECT_EQ(resulthash::Placement(alone), resulthash::Placement(plain));
    EXPECT_EQ(resulthash::State(alone), resulthash::State(plain));

    // Within a guard: nothing of the mesh is placed until the guard ends.
    SolverContextCopy guardedCopy(ProgramContext());
    SolverContext& guarded = guardedCopy.Context();
    const std::uint64_t before = resulthash::Placement(guarded);
    {
        PlacementGuard guard(guarded);
        FindRunningTrim(guarded, 10.0f, err);
        EXPECT_TRUE(guarded.Caches.Placement.Pending);
        EXPECT_EQ(guarded.ImmersedPanelCount, 0);
        EXPECT_NE(resulthash::Placement(guarded), before) << "the centre of gravity is placed";
    }
    EXPECT_FALSE(guarded.Caches.Placement.Pending);
    EXPECT_GT(guarded.ImmersedPanelCount, 0);
    EXPECT_EQ(resulthash::Placement(guarded), resulthash::Placement(plain));
    EXPECT_EQ(resulthash::State(guarded), resulthash::State(plain));
}

INSTANTIATE_TEST_SUITE_P(Buoyancy, PlacementGuardTest, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "On" : "Off"); });

namespace {

// The water height and buoyancy of one placement of a small mirrored mesh:
// by the whole placement, or by a trial within a guard.
struct Floating {
    float water = 0, buoyancy = 0, centreX = 0, centreZ = 0;
};

Floating FloatAt(const std::vector<Panel>& port, double trim, bool trial)
{
    runfixture::ResetAll();
    records::CurrentHull.BottomBeam = 1.0f;  // water heights up to 0.39 m
    CalcOptions.BuoyancyOn = true;
    CellSize = 0.1f;
    SolverState.WettedArea = 0.07f;  // three and a half cells a side
    PanelArray = port;
    for (const Panel& p : port) {
        Panel mirror = p;
        mirror.Y = -p.Y;
        PanelArray.push_back(mirror);
    }
    PanelCount = static_cast<int>(PanelArray.size());
    SolverContext& c = ProgramContext();
    if (trial) {
        PlacementGuard guard(c);
        PlaceTrial(c, trim);
        return {SolverState.WaterlineHeight, SolverState.Buoyancy, SolverState.BuoyancyCentreX,
                SolverState.BuoyancyCentreZ};
    }
    bool failed = false;
    PlaceHull(c, trim, failed);
    return {SolverState.WaterlineHeight, SolverState.Buoyancy, SolverState.BuoyancyCentreX,
            SolverState.BuoyancyCentreZ};
}

Panel Cell(float x, float y, float z)
{
    Panel p;
    p.X = x;
    p.Y = y;
    p.Z = z;
    p.Face = 3;
    return p;
}

class TrialBuoyancyTest : public ::testing::Test {
protected:
    void TearDown() override { runfixture::ResetAll(); }
};

}  // namespace

// A trial finds, bit for bit, what the whole placement finds: with cells on
// the keel line and below zero, and with a cell whose y is not finite (its
// placed height is then no number and it never immerses).
TEST_F(TrialBuoyancyTest, ATrialFloatsTheMeshAsTheWholePlacementDoes)
{
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<Panel> cells = {Cell(0.0f, 0.2f, 0.0f),   Cell(1.0f, 0.2f, 0.06f), Cell(2.0f, 0.3f, 0.12f),
                                      Cell(0.5f, 0.5f, 0.20f),  Cell(-0.5f, 0.2f, -0.03f), Cell(1.5f, 0.4f, 0.09f),
                                      Cell(3.0f, 0.2f, 0.30f),  Cell(0.8f, 0.6f, 0.25f)};
    std::vector<Panel> infinite = cells;
    infinite.push_back(Cell(0.2f, inf, 0.05f));
    struct Case {
        const char* name;
        const std::vector<Panel>* port;
        double trim;
    };
    for (const Case& k : {Case{"finite", &cells, 0.0}, Case{"finite", &cells, 4.0},
                          Case{"infinite y", &infinite, 4.0}}) {
        const Floating whole = FloatAt(*k.port, k.trim, false);
        const Floating trial = FloatAt(*k.port, k.trim, true);
        EXPECT_GT(whole.buoyancy, 0.0f) << k.name << " at " << k.trim;
        EXPECT_EQ(trial.water, whole.water) << k.name << " at " << k.trim;
        EXPECT_EQ(trial.buoyancy, whole.buoyancy) << k.name << " at " << k.trim;
        EXPECT_EQ(trial.centreX, whole.centreX) << k.name << " at " << k.trim;
        EXPECT_EQ(trial.centreZ, whole.centreZ) << k.name << " at " << k.trim;
    }
}
