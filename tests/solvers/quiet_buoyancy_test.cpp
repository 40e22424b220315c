// A quiet trim search with the buoyancy option (the trial of an
// optimisation) places the hull it solves: its water height, buoyancy and
// centre of buoyancy are those of its own immersed cells at its own trim,
// whatever cells and water height an earlier placement left in the context,
// of this hull at another trim, of another hull, or none at all.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "demo_fixture.h"
#include "records/state.h"
#include "solvers/context.h"
#include "solvers/panel_mesh.h"
#include "solvers/running_trim.h"
#include "solvers/state.h"

using namespace solvers;

namespace {

// What the trial leaves that the runs read.
struct TrialResult {
    std::int8_t err = 0;
    float trim = 0, drag = 0, buoyancy = 0, centreX = 0, centreZ = 0, waterline = 0;
    int immersed = 0;
};

// What an earlier placement left: its immersed cells and water height.
struct Leftover {
    std::vector<ImmersedPanel> cells;
    float waterline = 0;
    float centreX = 0;
};

// The demo runabout (1/10 mesh) at 600 kg with the option on; a quiet trim
// search at 12 m/s on a copy of the program's context that holds what an
// earlier placement left.
TrialResult QuietTrial(const Leftover& left)
{
    SolverContextCopy copy(ProgramContext());
    SolverContext& c = copy.Context();
    c.CalcOptions.QuietBatch = true;
    c.ImmersedPanelArray = left.cells;
    c.ImmersedPanelCount = static_cast<int>(left.cells.size());
    c.SolverState.WaterlineHeight = left.waterline;
    c.SolverState.BuoyancyCentreX = left.centreX;
    TrialResult r;
    FindRunningTrim(c, 12.0f, r.err);
    r.trim = c.SolverState.Trim;
    r.drag = c.SolverState.Drag;
    r.buoyancy = c.SolverState.Buoyancy;
    r.centreX = c.SolverState.BuoyancyCentreX;
    r.centreZ = c.SolverState.BuoyancyCentreZ;
    r.waterline = c.SolverState.WaterlineHeight;
    r.immersed = c.ImmersedPanelCount;
    return r;
}

void SetUpRunabout()
{
    demofixture::SetUpDemoProject(0, 10);
    CalcOptions.BuoyancyOn = true;
    SolverState.BoatMass = 600;
    records::HullBuffer = records::CurrentHull;
}

// A full placement of the current project's hull at trim degrees with the
// wetted area given: what it leaves.
Leftover PlacedAt(double trim, float wettedArea)
{
    SolverState.WettedArea = wettedArea;
    bool failed = false;
    PlaceHull(trim, failed);
    return {ImmersedPanelArray, SolverState.WaterlineHeight, SolverState.BuoyancyCentreX};
}

}  // namespace

TEST(QuietBuoyancy, TheTrimSearchPlacesTheHullItSolvesWhateverAnEarlierPlacementLeft)
{
    // The cells of the deep-V cruiser placed at 4 degrees.
    demofixture::SetUpDemoProject(1, 10);
    ASSERT_FALSE(HasFatalFailure());
    CalcOptions.BuoyancyOn = true;
    const Leftover deepV = PlacedAt(4, 6.0f);
    ASSERT_GT(deepV.cells.size(), 0u);

    SetUpRunabout();
    ASSERT_FALSE(HasFatalFailure());
    const TrialResult none = QuietTrial(Leftover{});
    ASSERT_EQ(none.err, 0);
    // Its own cells: some immersed, the centre of buoyancy on the hull
    // behind its chine's end.
    EXPECT_GT(none.immersed, 0);
    EXPECT_GT(none.buoyancy, 0.0f);
    EXPECT_GT(none.centreX, 0.0f);
    EXPECT_LT(none.centreX, records::CurrentHull.ChineLength);

    const Leftover runaboutAt8 = PlacedAt(8, 2.0f);
    struct Case {
        const char* name;
        Leftover left;
    } cases[] = {{"the runabout at 8 degrees", runaboutAt8}, {"the deep-V cruiser", deepV}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const TrialResult r = QuietTrial(k.left);
        EXPECT_EQ(r.err, none.err);
        EXPECT_EQ(r.trim, none.trim);
        EXPECT_EQ(r.drag, none.drag);
        EXPECT_EQ(r.buoyancy, none.buoyancy);
        EXPECT_EQ(r.centreX, none.centreX);
        EXPECT_EQ(r.centreZ, none.centreZ);
        EXPECT_EQ(r.waterline, none.waterline);
        EXPECT_EQ(r.immersed, none.immersed);
    }

    // The same cells a full placement of the found trim gives them.
    SolverContextCopy full(ProgramContext());
    SolverContext& c = full.Context();
    std::int8_t err = 0;
    FindRunningTrim(c, 12.0f, err);
    EXPECT_EQ(c.SolverState.Trim, none.trim);
    EXPECT_EQ(c.SolverState.WaterlineHeight, none.waterline);
    EXPECT_EQ(c.SolverState.BuoyancyCentreX, none.centreX);
    EXPECT_EQ(c.ImmersedPanelCount, none.immersed);
}
