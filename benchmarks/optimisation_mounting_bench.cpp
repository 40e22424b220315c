// Cost of the mounting optimisation on the demo runabout (5 payloads, 100
// speed points, 1/30 mesh, 4 props, one drive): one computed evaluation of
// the target (a quiet Working Points run with the criterion and the progress
// page), and the whole run with all three quantities, its page drawn into an
// offscreen main window and no pauses.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <utility>

#include "../tests/solvers/run_fixture.h"
#include "core/state.h"
#include "deep_v_fixture.h"
#include "optimisation/mounting_run.h"
#include "optimisation/pattern_search.h"
#include "optimisation/progress_charts.h"
#include "optimisation/run_context.h"
#include "optimisation/state.h"

namespace {

// The project, and the mounting run's copy of it taken afresh (as the run's
// start takes it).
void SetUpRunabout(bool quiet = false)
{
    deepv::ViewWindow();
    runfixture::SetUpDemoProject({1, 2, 3, 4}, runfixture::kFullSize);
    solvers::CalcOptions.QuietMounting = quiet;
    optimisation::MountingRunContext.Take();
    optimisation::MountingProgressPauseMs = 0;
    optimisation::TargetOverride = {};
}

void BM_MountingTarget_DemoRunabout(benchmark::State& state)
{
    SetUpRunabout(true);
    optimisation::MountingOptions = {true, true, true};
    optimisation::SetUpMountingTable();
    for (auto _ : state) {
        // A fresh history, so that every call is computed.
        auto& s = optimisation::MountingSearchState;
        s.FilledRows = 0;
        s.CriterionHistory.fill(0);
        std::fill(s.ParameterHistory.begin(), s.ParameterHistory.end(), 0.0f);
        benchmark::DoNotOptimize(optimisation::MountingTarget());
    }
    solvers::CalcOptions.QuietMounting = false;
    optimisation::MountingRunContext.Release();
}
BENCHMARK(BM_MountingTarget_DemoRunabout)->Unit(benchmark::kMillisecond);

void BM_MountingSearch_DemoRunabout(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        SetUpRunabout();
        optimisation::MountingOptions = {true, true, true};
        core::RunFlag = true;
        state.ResumeTiming();
        optimisation::HJ3();
        benchmark::DoNotOptimize(std::as_const(solvers::SolverState.ShaftAngle));
    }
}
BENCHMARK(BM_MountingSearch_DemoRunabout)->Unit(benchmark::kMillisecond);

}  // namespace
