// The file calls of the commands that move every trial, over a working
// folder of 5 000 and 50 000 trials (trials_fixture.h), and their time: on a
// network share or a USB stick each call costs 1-5 ms, so the calls should
// grow with the bytes a command moves, not with its records.
//  - Tests > Open Database with its test.bak copy;
//  - Hull > Save of a renamed hull (the hull database opened again, the
//    hull's trials relinked) and Prop > Save of a renamed prop (its trials
//    relinked);
//  - Tests > Update Database (the trials rebuilt into temp.dat);
//  - Tests > Histogram with its classes written back into test.dat.
// The "calls" counter is platform::FileCalls over one run of the command.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/state.h"
#include "dbcommands/record_commands.h"
#include "dbcommands/save_prop.h"
#include "platform/files.h"
#include "records/slots.h"
#include "records/state.h"
#include "records/testdb_base.h"
#include "records/testdb_commands.h"
#include "records/testdb_links.h"
#include "seatrials/histograms.h"
#include "seatrials/test_sample.h"
#include "trials_fixture.h"

namespace {

void Trials(benchmark::internal::Benchmark* b)
{
    // Every iteration starts from the grown test.dat, which takes longer
    // than most commands: a fixed number of them.
    b->Arg(5000)->Arg(50000)->ArgName("trials")->Iterations(5)->Unit(benchmark::kMillisecond);
}

std::unique_ptr<trials::TrialsFolder> Grow(benchmark::State& state, const char* name)
{
    return trials::GrownFolderForCommands(state, name);
}

// The grown test.dat and its backup, put back outside the timing; opened
// when the command works on an open database.
void FreshTests(benchmark::State& state, trials::TrialsFolder& folder, bool open)
{
    state.PauseTiming();
    folder.RestoreTestDat();
    if (open)
        records::OpenTestBase();
    state.ResumeTiming();
}

// The calls of the last run, as the benchmark's counter.
class CallCount {
public:
    void Start() { start_ = platform::FileCalls(); }
    void Stop() { calls_ = platform::FileCalls() - start_; }
    void Report(benchmark::State& state) const { state.counters["calls"] = static_cast<double>(calls_); }

private:
    std::int64_t start_ = 0;
    std::int64_t calls_ = 0;
};

void BM_FileCallsOpenDatabase(benchmark::State& state)
{
    const auto folder = Grow(state, "boat_calls_open");
    if (!folder)
        return;
    CallCount calls;
    for (auto _ : state) {
        FreshTests(state, *folder, false);
        calls.Start();
        records::OpenTestDatabase(false);
        calls.Stop();
        benchmark::DoNotOptimize(records::TestList.Count());
    }
    if (!core::OkFlag)
        state.SkipWithError("the database did not open");
    calls.Report(state);
}
BENCHMARK(BM_FileCallsOpenDatabase)->Apply(Trials);

void BM_FileCallsHullSaveRenamed(benchmark::State& state)
{
    const auto folder = Grow(state, "boat_calls_hull");
    if (!folder)
        return;
    // No to "Create a new record?": the hull is saved under its new name.
    platform::SetMessageBoxHook([](const platform::MessageBoxRequest& r) {
        return r.buttons == platform::MsgButtons::YesNo ? platform::MsgAnswer::No : platform::MsgAnswer::Ok;
    });
    CallCount calls;
    int round = 0;
    for (auto _ : state) {
        FreshTests(state, *folder, true);
        records::TestSampleCount = static_cast<int>(records::TestSample.size());
        core::OkFlag = true;
        records::ReadHullRecord(2);
        records::CurrentHull = records::HullBuffer;
        records::CurrentHullSpecs = records::HullSpecs;
        core::HullLoaded = true;
        core::HullSaved = false;
        core::EditedHullName = "Renamed hull " + std::to_string(++round);
        calls.Start();
        dbcommands::HullSave();
        calls.Stop();
        benchmark::DoNotOptimize(records::TestRecordCount);
    }
    if (!core::HullSaved)
        state.SkipWithError("the hull was not saved");
    calls.Report(state);
}
BENCHMARK(BM_FileCallsHullSaveRenamed)->Apply(Trials);

void BM_FileCallsPropSaveRenamed(benchmark::State& state)
{
    const auto folder = Grow(state, "boat_calls_prop");
    if (!folder)
        return;
    platform::SetMessageBoxHook([](const platform::MessageBoxRequest& r) {
        return r.buttons == platform::MsgButtons::YesNo ? platform::MsgAnswer::No : platform::MsgAnswer::Ok;
    });
    CallCount calls;
    int round = 0;
    for (auto _ : state) {
        FreshTests(state, *folder, true);
        core::OkFlag = true;
        records::ReadPropRecord(2);
        records::ProjectProps = {records::PropBuffer};
        records::PropCount = 1;
        records::SelectedProp = 1;
        core::PropLoaded = true;
        core::PropSaved = false;
        core::EditedPropName = "Renamed prop " + std::to_string(++round);
        calls.Start();
        dbcommands::SaveProp();
        calls.Stop();
        benchmark::DoNotOptimize(records::TestRecordCount);
    }
    if (!core::PropSaved)
        state.SkipWithError("the prop was not saved");
    calls.Report(state);
}
BENCHMARK(BM_FileCallsPropSaveRenamed)->Apply(Trials);

void BM_FileCallsUpdateDatabase(benchmark::State& state)
{
    const auto folder = Grow(state, "boat_calls_update");
    if (!folder)
        return;
    CallCount calls;
    for (auto _ : state) {
        FreshTests(state, *folder, false);
        calls.Start();
        records::UpdateTestDatabase(false);
        calls.Stop();
        benchmark::DoNotOptimize(records::TestSampleCount);
    }
    if (!core::OkFlag)
        state.SkipWithError("the update failed");
    calls.Report(state);
}
BENCHMARK(BM_FileCallsUpdateDatabase)->Apply(Trials);

void BM_FileCallsHistogramWriteBack(benchmark::State& state)
{
    const auto folder = Grow(state, "boat_calls_histo");
    if (!folder)
        return;
    const trials::LiveHistogramSample sample;
    CallCount calls;
    for (auto _ : state) {
        FreshTests(state, *folder, true);
        calls.Start();
        seatrials::Histo(false);
        calls.Stop();
        benchmark::DoNotOptimize(records::TestSample.data());
    }
    if (!core::OkFlag)
        state.SkipWithError("the histogram failed");
    calls.Report(state);
}
BENCHMARK(BM_FileCallsHistogramWriteBack)->Apply(Trials);

}  // namespace
