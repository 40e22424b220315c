// The drag stage of Calc > Working Points takes the results of the Calc > Drag
// run before it when nothing has changed since.  Whatever changed, what the
// Working Points run leaves (every result, the placed model, the solver
// state, Log.txt, the status lines) must be the same bits as when its drag
// stage computes the run again.
#include "solvers/drag_run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "core/log.h"
#include "core/state.h"
#include "core/status.h"
#include "platform/files.h"
#include "result_hash.h"
#include "run_fixture.h"
#include "solvers/context.h"
#include "solvers/panel_mesh.h"

using namespace solvers;

namespace {

struct Outcome {
    std::map<std::string, std::uint64_t> hashes;
    std::string log;
    std::string lines;
    int reuses = 0;
};

// Calc > Drag, `between`, then Calc > Working Points, with the log on;
// computeAgain forgets the Drag run first, so that the drag stage computes.
Outcome DragThenWorkingPoints(const std::function<void()>& before, const std::function<void()>& between,
                              bool computeAgain)
{
    runfixture::SetUpDemoProject();
    before();
    Outcome out;
    core::SetStatusObserver([&out](bool first, const std::string& text) {
        out.lines += (first ? "#" : "+") + text + "\n";
    });
    core::LogEnabled = true;
    core::OpenLog();
    Resistance(false);
    between();
    DragRunRecord& kept = ProgramContext().Caches.DragRun;
    if (computeAgain)
        kept.Valid = false;
    const int reusesBefore = kept.Reuses;
    core::OkFlag = true;
    core::RunFlag = true;
    WorkingPoint(false);
    core::CloseLog();
    core::LogEnabled = false;
    core::SetStatusObserver({});
    out.reuses = kept.Reuses - reusesBefore;
    out.hashes = resulthash::All(ProgramContext());
    platform::ReadWholeFile("Log.txt", out.log);
    return out;
}

struct Case {
    const char* name;
    std::function<void()> before;   // at set-up, before Calc > Drag
    std::function<void()> between;  // between the two runs
    bool reused;                    // the drag stage takes the Drag run
};

TEST(DragStageReuse, SameBitsAsComputedAgainAndReusedOnlyWhenNothingChanged)
{
    const auto none = [] {};
    const Case cases[] = {
        {"nothing changed", none, none, true},
        {"nothing changed, buoyancy on", [] { CalcOptions.BuoyancyOn = true; }, none, true},
        // Values the run sets before it reads them, as the options dialog
        // leaves them when it opens.
        {"boat mass and payload position set anew",
         none,
         [] {
             SolverState.BoatMass = 1234;
             CalcOptions.PayloadCgFraction = 0.25f;
         },
         true},
        {"hull empty weight", none, [] { records::CurrentHull.EmptyWeight += 15; }, false},
        {"water temperature", none, [] { Environment.Water.Temperature += 5; }, false},
        {"shaft angle", none, [] { SolverState.ShaftAngle += 0.5f; }, false},
        {"centre of gravity", none, [] { SolverState.Xg += 0.05f; }, false},
        {"speed points", none, [] { CalcOptions.SpeedCount += 2; }, false},
        {"buoyancy switched on", none, [] { CalcOptions.BuoyancyOn = true; }, false},
        {"mesh divisions", none, [] { MeshDivisions = 12; BuildPanels(); }, false},
        {"hinge height",
         none,
         [] {
             DriveEntry[0].Hinge().Frame.z += 0.02f;
             BuildDriveGeometry(ProjectLeg);
         },
         false},
        // The RUZ model is always computed again.
        {"RUZ model", [] { CalcOptions.DragModel = DragModelRuz; }, none, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome reused = DragThenWorkingPoints(c.before, c.between, false);
        const Outcome computed = DragThenWorkingPoints(c.before, c.between, true);
        EXPECT_EQ(reused.reuses, c.reused ? 1 : 0);
        EXPECT_EQ(computed.reuses, 0);
        EXPECT_EQ(reused.hashes, computed.hashes);
        EXPECT_EQ(reused.log, computed.log);
        EXPECT_EQ(reused.lines, computed.lines);
        EXPECT_FALSE(reused.log.empty());
    }
}

// A Working Points run between: whether or not its drag stage reuses, the
// second run leaves what a computed one leaves.
TEST(DragStageReuse, WorkingPointsTwice)
{
    const auto none = [] {};
    const auto workingPoints = [] {
        core::OkFlag = true;
        core::RunFlag = true;
        WorkingPoint(false);
    };
    const Outcome reused = DragThenWorkingPoints(none, workingPoints, false);
    const Outcome computed = DragThenWorkingPoints(none, workingPoints, true);
    EXPECT_EQ(reused.hashes, computed.hashes);
    EXPECT_EQ(reused.log, computed.log);
    EXPECT_EQ(reused.lines, computed.lines);
}

}  // namespace
