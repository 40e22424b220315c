// The buoyancy option on both demo projects (1/30 mesh, 5 payloads x 100
// speeds): the Drag run with the option gives a physical answer wherever the
// run without it does, close to it where the boat planes, and depending on
// neither the search's path nor the centre of buoyancy's own moment.
//
// A point is valid where the run without the option solves with its mean
// wetted length within the chine length.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/log.h"
#include "demo_fixture.h"
#include "platform/files.h"
#include "result_hash.h"
#include "solvers/context.h"
#include "solvers/drag_run.h"
#include "solvers/physical_constants.h"
#include "solvers/running_trim.h"

using namespace solvers;

namespace {

// One speed point solved alone.
struct PointSolve {
    std::int8_t err = 0;
    float trim = 0, drag = 0, buoyancy = 0;
};

// The speed point (k, i) of the context's last run solved from a fresh
// state: a copy of the context as the run began, with no cache of the run.
PointSolve SolveAlone(const SolverContext& start, const PointTable3& table, const std::vector<PayloadEntry>& payloads,
                      int k, int i, bool buoyancy, const RunningTrimSeams& seams = {})
{
    SolverContextCopy copy(start);
    SolverContext& c = copy.Context();
    c.Caches = SolverCaches{};
    c.Caches.TrimSearch = seams;
    c.CalcOptions.BuoyancyOn = buoyancy;
    PrepareDragRun(c);
    c.SolverState.BoatMass = payloads[static_cast<std::size_t>(i - 1)].TotalMass;
    PointSolve s;
    FindRunningTrim(c, table(k, i, 1).Speed, s.err);
    s.trim = c.SolverState.Trim;
    s.drag = static_cast<float>(c.SolverState.Drag / kG);
    const int hulls = c.HullBuffer.HullCount > 0 ? c.HullBuffer.HullCount : 1;
    s.buoyancy = hulls * c.SolverState.Buoyancy;
    return s;
}

// The Drag run from the menu with the log on: its table and Log.txt.
struct MenuRun {
    PointTable3 table;
    std::vector<PayloadEntry> payloads;
    std::vector<std::string> log;
    int failedPoints = 0;
};

MenuRun RunFromMenu(bool buoyancy, bool centreAtPrismatic)
{
    CalcOptions.BuoyancyOn = buoyancy;
    ProgramContext().Caches.TrimSearch.BuoyancyAtPrismaticCentre = centreAtPrismatic;
    std::filesystem::remove("Log.txt");
    core::LogEnabled = true;
    core::OpenLog();
    core::OkFlag = true;
    core::RunFlag = true;
    Resistance(false);
    core::CloseLog();
    core::LogEnabled = false;
    MenuRun run{ResistanceTable, PayloadList, {}, DragFailedPoints};
    std::string text;
    platform::ReadWholeFile("Log.txt", text);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        run.log.push_back(line);
    }
    return run;
}

struct Demo {
    int project;
    const char* name;
    bool solvesEveryPoint;  // with the option, also where the run without it is not valid
};

const Demo kDemos[] = {{0, "runabout", true}, {1, "deepv", false}};

class BuoyancyOptionTest : public ::testing::TestWithParam<Demo> {
protected:
    void SetUp() override { demofixture::SetUpDemoProject(GetParam().project, 30); }
    void TearDown() override { runfixture::ResetAll(); }
    demofixture::ScratchFolder folder_{"boat_buoyancy"};
};

}  // namespace

TEST_P(BuoyancyOptionTest, GivesAPhysicalAnswerCloseToTheRunWithoutIt)
{
    // Every point solves without the option, so its table tells the valid
    // points.
    const MenuRun plain = RunFromMenu(false, false);
    ASSERT_EQ(plain.failedPoints, 0);
    SolverContextCopy start(ProgramContext());
    const MenuRun on = RunFromMenu(true, false);
    const PointTable3& t = on.table;
    const int N = t.SpeedPoints();
    ASSERT_EQ(N, 100);
    ASSERT_EQ(t.Payloads(), 5);
    if (GetParam().solvesEveryPoint) {
        EXPECT_EQ(on.failedPoints, 0);
    }
    const double chine = records::CurrentHull.ChineLength;
    const int hulls = records::HullBuffer.HullCount > 0 ? records::HullBuffer.HullCount : 1;
    // m of mean wetted length per m2 of the table's wetted area
    const double wettedLengthPerArea = CosDeg(records::HullBuffer.MeanDeadrise) / records::HullBuffer.BottomBeam / hulls;

    int validPoints = 0;
    for (int i = 1; i <= t.Payloads(); ++i) {
        SCOPED_TRACE("payload " + std::to_string(i));
        const double mass = on.payloads[static_cast<std::size_t>(i - 1)].TotalMass;
        std::vector<bool> valid(static_cast<std::size_t>(N + 1), false);
        std::vector<int> validSpeeds;
        for (int k = 1; k <= N; ++k) {
            SCOPED_TRACE("point " + std::to_string(k));
            const PointSolve alone = SolveAlone(start.Context(), t, on.payloads, k, i, true);
            valid[static_cast<std::size_t>(k)] = plain.table(k, i, 1).WettedArea * wettedLengthPerArea <= chine;
            if (valid[static_cast<std::size_t>(k)])
                validSpeeds.push_back(k);
            // The deep-V may fail where the run without the option is not
            // valid.
            if (GetParam().solvesEveryPoint || valid[static_cast<std::size_t>(k)]) {
                EXPECT_EQ(alone.err, 0);
            }
            // The buoyancy is a share of the weight, never more than it.
            EXPECT_GT(t(k, i, 1).Drag, 0.0f);
            EXPECT_LE(t(k, i, 1).BuoyancyForce, 0.65 * mass);
            EXPECT_GE(t(k, i, 1).BuoyancyForce, 0.0f);
            // Each point depends on nothing the run's earlier points left.
            if (alone.err == 0) {
                EXPECT_EQ(alone.trim, t(k, i, 1).Trim);
                EXPECT_EQ(alone.drag, t(k, i, 1).Drag);
                if (k > 1) {
                    EXPECT_EQ(alone.buoyancy, t(k, i, 1).BuoyancyForce);
                }
            }
            if (!valid[static_cast<std::size_t>(k)])
                continue;
            ++validPoints;
            // Nor on the search's bounds.
            const PointSolve lower = SolveAlone(start.Context(), t, on.payloads, k, i, true, {20, false});
            EXPECT_EQ(lower.err, 0);
            EXPECT_NEAR(lower.trim, alone.trim, 0.03);
            // Smooth over the speed.
            if (k > 1 && valid[static_cast<std::size_t>(k - 1)]) {
                const PointRecord& a = t(k - 1, i, 1);
                const PointRecord& b = t(k, i, 1);
                EXPECT_LE(std::fabs(b.Trim / a.Trim - 1), 0.04);
                EXPECT_LE(std::fabs(b.Drag / a.Drag - 1), 0.04);
            }
        }
        // Planing, the buoyancy's share vanishes; at the first speed it
        // lowers drag and trim a little.
        ASSERT_GE(validSpeeds.size(), 10u);
        for (std::size_t j = validSpeeds.size() - 10; j < validSpeeds.size(); ++j) {
            const int k = validSpeeds[j];
            EXPECT_LE(std::fabs(t(k, i, 1).Drag / plain.table(k, i, 1).Drag - 1), 0.02) << k;
            EXPECT_LE(std::fabs(t(k, i, 1).Trim - plain.table(k, i, 1).Trim), 0.15) << k;
        }
        if (valid[1]) {
            const double dragChange = t(1, i, 1).Drag / plain.table(1, i, 1).Drag - 1;
            const double trimChange = t(1, i, 1).Trim - plain.table(1, i, 1).Trim;
            EXPECT_GE(dragChange, -0.16);
            EXPECT_LE(dragChange, 0.0);
            EXPECT_GE(trimChange, -1.8);
            EXPECT_LE(trimChange, 0.0);
        }
    }
    EXPECT_GT(validPoints, 250);
}

TEST_P(BuoyancyOptionTest, CentreOfBuoyancyAtThePrismaticCentreGivesTheRunWithoutIt)
{
    // With the hydrostatic share left where the prismatic hull carries it,
    // the option changes nothing but the buoyancy figures themselves.
    const MenuRun plain = RunFromMenu(false, false);
    const MenuRun moved = RunFromMenu(true, true);
    const PointTable3& a = plain.table;
    const PointTable3& b = moved.table;
    ASSERT_EQ(a.SpeedPoints(), b.SpeedPoints());
    ASSERT_EQ(a.Payloads(), b.Payloads());
    bool buoyancyShown = false;
    for (int i = 1; i <= a.Payloads(); ++i)
        for (int k = 1; k <= a.SpeedPoints(); ++k) {
            resulthash::Hash ha, hb;
            ha.Members(a(k, i, 1), a(k, i, 1).Speed, a(k, i, 1).NoWorkingPoint);
            hb.Members(b(k, i, 1), b(k, i, 1).Speed, b(k, i, 1).NoWorkingPoint);
            EXPECT_EQ(ha.Result(), hb.Result()) << "point " << k << " payload " << i;
            buoyancyShown = buoyancyShown || b(k, i, 1).BuoyancyForce > 0;
        }
    EXPECT_TRUE(buoyancyShown);

    // Log.txt: the same lines, but for the buoyancy columns of the table
    // (its heading's two names, two fields of ten characters in a row).
    ASSERT_EQ(plain.log.size(), moved.log.size());
    int buoyancyColumns = 0;
    for (std::size_t j = 0; j < plain.log.size(); ++j) {
        const std::string& p = plain.log[j];
        const std::string& m = moved.log[j];
        if (m == p)
            continue;
        EXPECT_EQ(m.substr(0, p.size()), p) << "line " << j;
        const std::string extra = m.substr(std::min(p.size(), m.size()));
        EXPECT_TRUE(extra == "   FA, kG    XFA, m" || extra.size() == 20) << "line " << j << ": " << m;
        ++buoyancyColumns;
    }
    EXPECT_EQ(buoyancyColumns, a.Payloads() * (a.SpeedPoints() + 1));
}

INSTANTIATE_TEST_SUITE_P(Demos, BuoyancyOptionTest, ::testing::ValuesIn(kDemos),
                         [](const ::testing::TestParamInfo<Demo>& info) { return std::string(info.param.name); });
