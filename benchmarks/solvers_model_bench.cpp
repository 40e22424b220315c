// Cost of the panel mesh and of placing the hull at a trim, for the demo
// hulls.  PlaceHull runs at every trial trim of the running-trim search, so
// its cost sets the pace of the Drag run.
#include <benchmark/benchmark.h>

#include <array>

#include "records/state.h"
#include "solvers/boat_model.h"
#include "solvers/panel_mesh.h"
#include "solvers/state.h"

namespace {

struct DemoHull {
    float bottomBeam, chineLength, lcg, deadriseMidship, deadriseTransom, transomAngle, length,
        beamOverall, beam;
};

// The four hulls of the demo data.
constexpr std::array<DemoHull, 4> kDemoHulls{{
    {1.52f, 3.85f, 1.45f, 14, 11, 12, 4.50f, 1.92f, 1.92f},
    {1.84f, 4.55f, 1.80f, 19, 16, 13, 5.30f, 2.25f, 2.25f},
    {2.02f, 5.15f, 2.05f, 18, 15, 12, 6.00f, 2.42f, 2.42f},
    {2.20f, 6.05f, 2.35f, 22, 20, 14, 7.00f, 2.60f, 2.60f},
}};

void LoadHull(int index)
{
    records::ResetRecordsState();
    solvers::ResetSolversState();
    const DemoHull& d = kDemoHulls[static_cast<std::size_t>(index)];
    records::HullRecord& h = records::CurrentHull;
    h.HullCount = 1;
    h.BottomBeam = d.bottomBeam;
    h.ChineLength = d.chineLength;
    h.Lcg = d.lcg;
    h.DeadriseMidship = d.deadriseMidship;
    h.DeadriseTransom = d.deadriseTransom;
    h.MeanDeadrise = (d.deadriseMidship + d.deadriseTransom) / 2;
    h.TransomAngle = d.transomAngle;
    h.Length = d.length;
    h.BeamOverall = d.beamOverall;
    h.Beam = d.beam;
    records::CurrentHullSpecs.SpecHullCount = 1;
    records::HullBuffer = h;
    solvers::SolverState.Xg = d.lcg;
    solvers::SolverState.Vcg = 0.4f;
}

void BM_BuildPanels(benchmark::State& state)
{
    LoadHull(static_cast<int>(state.range(0)));
    solvers::BuildHullModel();
    for (auto _ : state) {
        solvers::BuildPanels();
        benchmark::DoNotOptimize(solvers::PanelCount);
    }
    state.counters["panels"] = solvers::PanelCount;
}
BENCHMARK(BM_BuildPanels)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_PlaceHull(benchmark::State& state)
{
    const int index = static_cast<int>(state.range(0));
    LoadHull(index);
    solvers::BuildHullModel();
    const DemoHull& d = kDemoHulls[static_cast<std::size_t>(index)];
    // A planing wetted area: about a third of the bottom.
    solvers::SolverState.WettedArea = 0.35f * d.bottomBeam * d.chineLength;
    solvers::CalcOptions.BuoyancyOn = true;
    bool failed = false;
    for (auto _ : state) {
        solvers::PlaceHull(4.0, failed);
        benchmark::DoNotOptimize(solvers::ImmersedPanelCount);
    }
    state.counters["immersed"] = solvers::ImmersedPanelCount;
}
BENCHMARK(BM_PlaceHull)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
