// Cost of the resistance models and of the Drag and Working Points runs on
// the demo runabout (5 payloads, 100 speed points, 1/30 mesh, 4 props), and of
// Calc > Drag then Calc > Working Points as the menu runs them, status lines
// and progress box drawn in an offscreen main window.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <utility>

#include "../tests/solvers/run_fixture.h"
#include "core/status.h"
#include "platform/application.h"
#include "platform/frame.h"
#include "solvers/context.h"
#include "solvers/resistance_ruz.h"
#include "solvers/running_trim.h"

namespace {

void SetUpFullDemo()
{
    runfixture::SetUpDemoProject({1, 2, 3, 4}, runfixture::kFullSize);
    solvers::SolverState.BoatMass = 600;
    solvers::SolverState.BeamSquared =
        records::HullBuffer.BottomBeam * records::HullBuffer.BottomBeam;
}

void BM_Resist(benchmark::State& state)
{
    SetUpFullDemo();
    solvers::CalcOptions.DragModel = solvers::DragModelRuz;
    std::int8_t err = 0;
    solvers::Resist(1, 10.0f, err);
    for (auto _ : state) {
        solvers::Resist(2, 10.0f, err);
        benchmark::DoNotOptimize(std::as_const(solvers::SolverState.Drag));
    }
}
BENCHMARK(BM_Resist);

void BM_FindRunningTrim(benchmark::State& state)
{
    SetUpFullDemo();
    std::int8_t err = 0;
    for (auto _ : state) {
        solvers::FindRunningTrim(10.0f, err);
        benchmark::DoNotOptimize(std::as_const(solvers::SolverState.Drag));
    }
}
BENCHMARK(BM_FindRunningTrim)->Unit(benchmark::kMicrosecond);

void BM_DragRun(benchmark::State& state)
{
    SetUpFullDemo();
    for (auto _ : state) {
        solvers::Resistance(false);
        benchmark::DoNotOptimize(std::as_const(solvers::ResistanceTable(1, 1, 1).Drag));
    }
}
BENCHMARK(BM_DragRun)->Unit(benchmark::kMillisecond);

// The Drag run with the buoyant force considered: the water height and the
// buoyancy are found at every trial trim.
void BM_DragRunBuoyancy(benchmark::State& state)
{
    SetUpFullDemo();
    solvers::CalcOptions.BuoyancyOn = true;
    for (auto _ : state) {
        solvers::Resistance(false);
        benchmark::DoNotOptimize(std::as_const(solvers::ResistanceTable(1, 1, 1).Drag));
    }
}
BENCHMARK(BM_DragRunBuoyancy)->Unit(benchmark::kMillisecond);

// Calc > Drag, then Calc > Working Points, from the start of the first to the
// last status line of the second, in the main window of an offscreen frame.
// The offscreen frame of the menu benchmarks, made once.
void EnsureFrame()
{
    static bool frame = false;
    if (!frame) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "boat_benchmarks";
        static char* argv[] = {name, nullptr};
        platform::InitApplication(argc, argv);
        frame = true;
    }
}

void BM_MenuDragThenWorkingPoints(benchmark::State& state)
{
    EnsureFrame();
    SetUpFullDemo();
    platform::OpenChildWindow(core::MainUnit, "...");
    int lines = 0;
    core::SetStatusObserver([&lines](bool, const std::string&) { ++lines; });
    for (auto _ : state) {
        core::OkFlag = true;
        core::RunFlag = true;
        solvers::Resistance(false);
        solvers::WorkingPoint(false);
        benchmark::DoNotOptimize(std::as_const(solvers::WorkingPointRecord(1, 1).Speed));
    }
    core::SetStatusObserver({});
    state.counters["status lines"] = benchmark::Counter(lines, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MenuDragThenWorkingPoints)->Unit(benchmark::kMillisecond);

// The same with the drag stage of Working Points computed again (the Drag
// run kept for reuse forgotten between the two runs), as before the reuse.
void BM_MenuDragThenWorkingPointsComputed(benchmark::State& state)
{
    EnsureFrame();
    SetUpFullDemo();
    platform::OpenChildWindow(core::MainUnit, "...");
    for (auto _ : state) {
        core::OkFlag = true;
        core::RunFlag = true;
        solvers::Resistance(false);
        solvers::ProgramContext().Caches.DragRun.Valid = false;
        solvers::WorkingPoint(false);
        benchmark::DoNotOptimize(std::as_const(solvers::WorkingPointRecord(1, 1).Speed));
    }
}
BENCHMARK(BM_MenuDragThenWorkingPointsComputed)->Unit(benchmark::kMillisecond);

void BM_WorkingPointsRun(benchmark::State& state)
{
    SetUpFullDemo();
    for (auto _ : state) {
        solvers::WorkingPoint(false);
        benchmark::DoNotOptimize(std::as_const(solvers::WorkingPointRecord(1, 1).Speed));
    }
}
BENCHMARK(BM_WorkingPointsRun)->Unit(benchmark::kMillisecond);

// The Working Points run with its drag stage always computed (the Drag run
// kept for reuse forgotten before each run).
void BM_WorkingPointsRunDragComputed(benchmark::State& state)
{
    SetUpFullDemo();
    for (auto _ : state) {
        solvers::ProgramContext().Caches.DragRun.Valid = false;
        solvers::WorkingPoint(false);
        benchmark::DoNotOptimize(std::as_const(solvers::WorkingPointRecord(1, 1).Speed));
    }
}
BENCHMARK(BM_WorkingPointsRunDragComputed)->Unit(benchmark::kMillisecond);

// The Working Points run of the mounting search: quiet, no placement of the
// hull in the water.
void BM_WorkingPointsRunQuiet(benchmark::State& state)
{
    SetUpFullDemo();
    solvers::CalcOptions.QuietBatch = true;
    records::SelectedProp = 1;
    for (auto _ : state) {
        solvers::WorkingPoint(false);
        benchmark::DoNotOptimize(std::as_const(solvers::WorkingPointRecord(1, 1).Speed));
    }
}
BENCHMARK(BM_WorkingPointsRunQuiet)->Unit(benchmark::kMillisecond);

}  // namespace
