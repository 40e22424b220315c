// The waterline bisection on a hull record that no boat has: a bottom
// breadth of infinity starts the bracket infinitely tall, one of 1e30 m so
// tall that the midpoint of two neighbouring doubles is one of them, and a
// NaN beam or chine length gives faces of no size.  Each placement must end
// (here within 20 s of CPU time, in a child process, so that a hang fails the test
// instead of stopping the run) and never convert NaN to an integer (the
// sanitizers end the child with status 1).
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "records/state.h"
#include "run_fixture.h"
#include "solvers/boat_model.h"
#include "solvers/context.h"
#include "solvers/panel_mesh.h"
#include "solvers/state.h"
#include "support/child_process.h"

namespace solvers {
namespace {

// A placement takes well under a second of CPU time; a search that never
// ends spends this (s).
constexpr double kChildCpuSeconds = 20.0;

enum class Field { BottomBeam, Beam, ChineLength };

struct AbsurdHull {
    const char* name;
    Field field;
    float value;
};

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

const AbsurdHull kHulls[] = {
    {"bottom breadth +inf", Field::BottomBeam, kInf},
    {"bottom breadth 1e30", Field::BottomBeam, 1e30f},
    {"bottom breadth NaN", Field::BottomBeam, kNaN},
    {"beam NaN", Field::Beam, kNaN},
    {"beam +inf", Field::Beam, kInf},
    {"chine length NaN", Field::ChineLength, kNaN},
    {"chine length +inf", Field::ChineLength, kInf},
};

void SetField(records::HullRecord& hull, Field field, float value)
{
    switch (field) {
    case Field::BottomBeam: hull.BottomBeam = value; break;
    case Field::Beam: hull.Beam = value; hull.BeamOverall = value; break;
    case Field::ChineLength: hull.ChineLength = value; break;
    }
}

class WaterlineSearchEndTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        records::CurrentHullSpecs.SpecHullCount = 1;
        SolverState.Xg = 1.6f;
        SolverState.Vcg = 0.45f;
        SolverState.WettedArea = 1.5f;
        CalcOptions.BuoyancyOn = GetParam();
    }
    void TearDown() override { CalcOptions.BuoyancyOn = false; }
};

// The whole placement and the trial placement of the trim search (with the
// buoyancy option the trial bisects the port half of the mesh on its own).
TEST_P(WaterlineSearchEndTest, EveryPlacementOfAnAbsurdHullEnds)
{
    for (const AbsurdHull& h : kHulls) {
        SCOPED_TRACE(h.name);
        const std::string end = testsupport::EndInChild([&h] {
            records::CurrentHull = runfixture::DemoHull();
            SetField(records::CurrentHull, h.field, h.value);
            records::HullBuffer = records::CurrentHull;
            BuildHullModel();
            bool failed = false;
            PlaceHull(4.0, failed);
            {
                PlacementGuard guard(ProgramContext());
                PlaceTrial(ProgramContext(), 3.0);
            }
            return true;
        }, kChildCpuSeconds);
        EXPECT_EQ(end, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Buoyancy, WaterlineSearchEndTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

}  // namespace
}  // namespace solvers
