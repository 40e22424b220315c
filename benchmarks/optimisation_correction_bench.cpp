// The prop correction of the demo runabout's prop 2 over its sea trials of
// the demo data: one computed evaluation of the target over the sample, and
// the whole search with its final evaluation.  The result-window pauses are
// 0; the progress page draws into an offscreen main window.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "core/state.h"
#include "optimisation/correction_run.h"
#include "optimisation/pattern_search.h"
#include "optimisation/state.h"
#include "platform/application.h"
#include "platform/frame.h"
#include "records/databases.h"
#include "records/demo_data.h"
#include "records/record_io.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "records/testdb_base.h"
#include "seatrials/test_sample.h"
#include "solvers/state.h"

namespace {

// The default fit values: C0, C1, C2, C3, C4, P with their ranges and steps.
constexpr optimisation::FitVariableRecord kDefaults[6] = {
    {0.5f, 1.2f, 2.0f, 0.05f},      {-1.0f, -0.48f, 1.0f, 0.05f}, {-0.5f, 0.243f, 0.5f, 0.05f},
    {0.7f, 0.958f, 0.9999f, 0.01f}, {0.25f, 1.0f, 1.5f, 0.05f},   {1.0f, 1.1f, 1.3f, 0.05f}};

bool Load(const records::RecordList& list, void (*reader)(int), std::int32_t key)
{
    const int pos = list.Find(key);
    if (pos == 0)
        return false;
    core::OkFlag = true;
    reader(list.RecordNumbers[static_cast<std::size_t>(pos - 1)]);
    return core::OkFlag;
}

// The demo data in a fresh folder, the runabout with its three props, prop 2
// selected, and the correction's sample of its trials.  False with a reason
// when any of it cannot be had.
bool SetUpDemoCorrection(std::string& reason)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "boat_benchmarks";
    static char* argv[] = {name, nullptr};
    platform::InitApplication(argc, argv);
    if (!platform::ChildWindowExists(core::MainUnit))
        platform::OpenChildWindow(core::MainUnit, "bench");

    const std::filesystem::path work = std::filesystem::temp_directory_path() / "boat_correction_bench";
    std::filesystem::remove_all(work);
    if (!records::WriteDemoData(BOAT_DEMO_DIR, work.string(), reason))
        return false;
    std::filesystem::current_path(work);
    records::OpenHullBase();
    records::OpenMotorBase();
    records::OpenPropBase();
    const records::DemoProjectSpec& runabout = records::DemoProjects().front();
    if (!Load(records::HullList, records::ReadHullRecord, runabout.Hull) ||
        !Load(records::MotorList, records::ReadMotorRecord, runabout.Motor)) {
        reason = "the demo runabout cannot be read";
        return false;
    }
    records::CurrentHull = records::HullBuffer;
    records::CurrentMotor = records::MotorBuffer;
    records::ProjectProps.clear();
    for (std::int32_t key : runabout.Props) {
        if (!Load(records::PropList, records::ReadPropRecord, key)) {
            reason = "a demo prop cannot be read";
            return false;
        }
        records::ProjectProps.push_back(records::PropBuffer);
    }
    records::PropCount = static_cast<int>(records::ProjectProps.size());
    records::SelectedProp = 2;

    records::TestDbName = records::kTestDbFile;
    records::TestDbPath = core::FolderPaths.Test + records::kTestDbFile;
    records::RefComparePending = false;
    records::TestBackupPending = false;
    records::OpenTestBase();
    if (!core::OkFlag) {
        reason = "the demo tests cannot be opened";
        return false;
    }
    // The selection of the command: every test of a prop of this structure.
    records::DataSelectionSettings& s = records::DataSelection;
    s.AnyTest = true;
    s.AnyMotor = true;
    s.CurrentMotorOnly = false;
    s.AnyHull = true;
    s.StructureOnly = true;
    s.SizeAndStructure = false;
    s.SizeFuzziness = 0;
    records::PropBuffer = records::ProjectProps[1];
    seatrials::SelectTestsForProp();
    if (!core::OkFlag || records::TestSampleCount < 2) {
        reason = "no demo sample for the runabout's prop 2";
        return false;
    }

    core::CorrectionMode = true;
    solvers::CalcOptions.SpeedMinDivisor = 2;
    solvers::CalcOptions.SpeedMaxFactor = 2;
    optimisation::ResultWindowPauseMs = 0;
    optimisation::SlipChartPauseMs = 0;
    for (std::size_t k = 0; k < 6; ++k) {
        optimisation::FitVariables.Records[k] = kDefaults[k];
        optimisation::FitVariables.Fit[k] = true;
    }
    optimisation::FitVariables.FitBySpeed = true;
    optimisation::FitVariables.FitByRpm = true;
    optimisation::TakeCorrectionContext();
    return true;
}

void BM_CorrectionTarget_DemoProp2(benchmark::State& state)
{
    std::string reason;
    if (!SetUpDemoCorrection(reason)) {
        state.SkipWithError(reason.c_str());
        return;
    }
    core::RunFlag = true;
    float criterion = 0;
    for (auto _ : state) {
        // A fresh run: the history answers no repeated trial.
        optimisation::PrepareCorrectionRun();
        criterion = optimisation::PropCorrectionTarget();
        benchmark::DoNotOptimize(std::as_const(criterion));
    }
    state.counters["tests"] = records::TestSampleCount;
    state.counters["criterion"] = criterion;
    core::RunFlag = false;
    optimisation::ReleaseCorrectionContext();
}
BENCHMARK(BM_CorrectionTarget_DemoProp2)->Unit(benchmark::kMillisecond);

void BM_PropCorrectionSearch_DemoProp2(benchmark::State& state)
{
    std::string reason;
    if (!SetUpDemoCorrection(reason)) {
        state.SkipWithError(reason.c_str());
        return;
    }
    core::RunFlag = true;
    for (auto _ : state) {
        optimisation::PrepareCorrectionRun();
        optimisation::PatternSearchForCorrection();
        // Read only: GCC 12 at -O3 writes a non-const float operand of
        // DoNotOptimize back from a stack slot it never filled, which put a
        // NaN into the program's final criterion.
        benchmark::DoNotOptimize(std::as_const(optimisation::SearchState.FinalCriterion));
    }
    if (!std::isfinite(optimisation::SearchState.FinalCriterion))
        state.SkipWithError("the search ended without a finite criterion");
    state.counters["tests"] = records::TestSampleCount;
    state.counters["evaluations"] = optimisation::SearchState.EvaluationCount;
    state.counters["criterion"] = optimisation::SearchState.FinalCriterion;
    core::RunFlag = false;
    optimisation::ReleaseCorrectionContext();
}
BENCHMARK(BM_PropCorrectionSearch_DemoProp2)->Unit(benchmark::kMillisecond);

}  // namespace
