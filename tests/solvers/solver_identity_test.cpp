// The Drag and Working Points runs of both demo projects, at three mesh
// sizes, with the buoyancy option off and on, give the results of the
// reference (tests/data/solver_reference.txt) bit for bit: every table, the
// final solver state, the placed model, Log.txt, the status lines and the
// progress steps.  The reference was taken before the runs were made fast;
// it holds a hash per piece and a few values in clear.
//
// BOAT_WRITE_SOLVER_REFERENCE=1 writes the reference anew instead of
// comparing (only when the numbers are meant to change).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/status.h"
#include "demo_fixture.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "result_hash.h"
#include "solvers/context.h"

using namespace solvers;

namespace {

const std::string kReference = std::string(BOAT_TEST_DATA_DIR) + "/solver_reference.txt";

struct Case {
    int project;
    int mesh;
    bool buoyancy;
    std::string Name() const
    {
        return std::string(project == 0 ? "runabout" : "deepv") + "/mesh" + std::to_string(mesh) +
               (buoyancy ? "/buoyancy" : "/plain");
    }
};

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    for (int project : {0, 1})
        for (int mesh : {10, 30, 45})
            for (bool buoyancy : {false, true})
                cases.push_back({project, mesh, buoyancy});
    return cases;
}

std::string Hex(std::uint64_t v)
{
    char b[20];
    std::snprintf(b, sizeof b, "%016" PRIx64, v);
    return b;
}

std::string Clear(double v)
{
    char b[40];
    std::snprintf(b, sizeof b, "%.9g", v);
    return b;
}

// One case: Calc > Drag, then Calc > Working Points, as from the menu, with
// the log on; then the numeric cores alone for their progress steps.
std::map<std::string, std::string> RunCase(const Case& c)
{
    std::map<std::string, std::string> out;
    demofixture::SetUpDemoProject(c.project, c.mesh);
    if (::testing::Test::HasFatalFailure())
        return out;
    CalcOptions.BuoyancyOn = c.buoyancy;

    std::string lines;
    core::SetStatusObserver([&lines](bool first, const std::string& text) {
        lines += (first ? "#" : "+") + text + "\n";
    });
    platform::SetMessageBoxHook([&lines](const platform::MessageBoxRequest& r) {
        lines += "box " + r.caption + ": " + r.text + "\n";
        return platform::MsgAnswer::Ok;
    });
    core::LogEnabled = true;
    core::OpenLog();
    Resistance(false);
    for (const auto& [name, hash] : resulthash::All(ProgramContext()))
        out["drag." + name] = Hex(hash);
    core::OkFlag = true;
    core::RunFlag = true;
    WorkingPoint(false);
    core::CloseLog();
    core::LogEnabled = false;
    core::SetStatusObserver({});
    platform::SetMessageBoxHook({});
    for (const auto& [name, hash] : resulthash::All(ProgramContext()))
        out["wp." + name] = Hex(hash);
    std::string log;
    platform::ReadWholeFile("Log.txt", log);
    out["log"] = Hex(resulthash::Text(log));
    out["status"] = Hex(resulthash::Text(lines));

    // A few values in clear, to tell a real change from a broken hash.
    out["clear.failed"] = std::to_string(DragFailedPoints);
    out["clear.drag_50_1"] = Clear(ResistanceTable(50, 1, 1).Drag);
    out["clear.trim_50_1"] = Clear(ResistanceTable(50, 1, 1).Trim);
    out["clear.wp_kmh_1_1"] = Clear(WorkingPointRecord(1, 1).SpeedKmh);
    out["clear.waterline"] = Clear(SolverState.WaterlineHeight);
    out["clear.immersed"] = std::to_string(ImmersedPanelCount);

    // The progress steps of the cores.
    std::string steps;
    RunControl run;
    run.Progress = [&steps](int done, int total) { steps += std::to_string(done) + "/" + std::to_string(total) + " "; };
    SolverContextCopy copy(ProgramContext());
    PrepareDragRun(copy.Context());
    DragRunCore(copy.Context(), run);
    BuildLowSpeedCurves(copy.Context());
    PrepareWorkingPoints(copy.Context());
    WorkingPointsCore(copy.Context(), true, run);
    out["progress"] = Hex(resulthash::Text(steps));
    return out;
}

// The reference: "case key value" per line.
std::map<std::string, std::map<std::string, std::string>> ReadReference()
{
    std::map<std::string, std::map<std::string, std::string>> ref;
    std::ifstream in(kReference);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string name, key, value;
        if (fields >> name >> key >> value)
            ref[name][key] = value;
    }
    return ref;
}

class SolverIdentityTest : public ::testing::Test {
protected:
    void TearDown() override { runfixture::ResetAll(); }
    demofixture::ScratchFolder folder_{"boat_identity"};
};

}  // namespace

TEST_F(SolverIdentityTest, BothDemoProjectsGiveTheReferenceBitForBit)
{
    if (std::getenv("BOAT_WRITE_SOLVER_REFERENCE")) {
        std::ofstream out(kReference);
        out << "# Drag and Working Points of the demo projects: hashes of every result\n"
               "# (FNV-1a over the fields) and a few values in clear.  Written by\n"
               "# solver_identity_test with BOAT_WRITE_SOLVER_REFERENCE=1.\n";
        for (const Case& c : Cases())
            for (const auto& [key, value] : RunCase(c))
                out << c.Name() << " " << key << " " << value << "\n";
        return;
    }
    const auto ref = ReadReference();
    ASSERT_EQ(ref.size(), Cases().size()) << "no reference in " << kReference;
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.Name());
        const auto got = RunCase(c);
        const auto it = ref.find(c.Name());
        ASSERT_NE(it, ref.end());
        EXPECT_EQ(got.size(), it->second.size());
        for (const auto& [key, value] : it->second) {
            const auto g = got.find(key);
            ASSERT_NE(g, got.end()) << key;
            EXPECT_EQ(g->second, value) << key;
        }
    }
}
