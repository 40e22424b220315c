// The commands that rewrite many tests in place, with and without their
// write-ahead note (second argument 1 or 0, records::WriteAheadNotes), over
// years of sea trials (10 000 and 50 000 trials in a grown working folder,
// trials_fixture.h):
//  - Tests > Histogram with its classes written back into test.dat (every
//    live test changes);
//  - Prop > Save of a renamed prop, its tests relinked;
//  - Prop > Remove of a prop used in tests, its tests moved to another prop.
// Each iteration starts from the grown test.dat, so every one changes what
// it writes (the histogram every live trial).  The note should cost about a
// tenth of its command or less.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/state.h"
#include "dbcommands/remove_prop.h"
#include "dbcommands/save_prop.h"
#include "dbcommands/select_prop_dialog.h"
#include "dbcommands/state.h"
#include "platform/dialog_script.h"
#include "records/backup_holds.h"
#include "records/slots.h"
#include "records/state.h"
#include "records/testdb_base.h"
#include "records/testdb_links.h"
#include "seatrials/histograms.h"
#include "seatrials/state.h"
#include "seatrials/test_sample.h"
#include "trials_fixture.h"

namespace {

void WithAndWithoutNote(benchmark::internal::Benchmark* b)
{
    for (int trials : {10000, 50000})
        for (int note : {1, 0}) b->Args({trials, note});
    // The fresh test.dat of each iteration takes longer than the command:
    // a fixed number of them.
    b->ArgNames({"trials", "note"})->Iterations(5)->Unit(benchmark::kMillisecond);
}

// The grown folder, the note on or off as the benchmark's second argument
// says; null (the benchmark skipped) when it could not be grown.
std::unique_ptr<trials::TrialsFolder> Grow(benchmark::State& state, const char* name)
{
    auto folder = trials::GrownFolderForCommands(state, name);
    if (!folder)
        return nullptr;
    records::WriteAheadNotes = state.range(1) != 0;
    return folder;
}

void Finish(benchmark::State& state)
{
    if (!core::OkFlag)
        state.SkipWithError("the command failed");
    records::WriteAheadNotes = true;
}

void BM_HistogramWriteBackNote(benchmark::State& state)
{
    const auto folder = Grow(state, "boat_ahead_histo");
    if (!folder)
        return;
    const trials::LiveHistogramSample sample;
    for (auto _ : state) {
        trials::FreshTestDat(state, *folder, true);
        seatrials::Histo(false);
        benchmark::DoNotOptimize(records::TestSample.data());
    }
    Finish(state);
}
BENCHMARK(BM_HistogramWriteBackNote)->Apply(WithAndWithoutNote);

void BM_PropSaveRenamedNote(benchmark::State& state)
{
    const auto folder = Grow(state, "boat_ahead_save");
    if (!folder)
        return;
    trials::AnswerNoToNewRecord();
    int round = 0;
    for (auto _ : state) {
        trials::FreshTestDat(state, *folder, true);
        // A name the prop has not had: its tests change.
        trials::TakeProp2("Renamed prop " + std::to_string(++round));
        dbcommands::SaveProp();
        benchmark::DoNotOptimize(records::TestRecordCount);
    }
    if (!core::PropSaved)
        state.SkipWithError("the prop was not saved");
    Finish(state);
}
BENCHMARK(BM_PropSaveRenamedNote)->Apply(WithAndWithoutNote);

void BM_PropRemoveRelinkedNote(benchmark::State& state)
{
    const auto folder = Grow(state, "boat_ahead_remove");
    if (!folder)
        return;
    const std::filesystem::path props = "Props/AllProps.prb";
    const std::filesystem::path grownProps = "grown.prb";
    std::filesystem::copy_file(props, grownProps, std::filesystem::copy_options::overwrite_existing);
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::copy_file(grownProps, props, std::filesystem::copy_options::overwrite_existing);
        records::OpenPropBase();
        folder->RestoreTestDat();
        records::OpenTestBase();
        trials::TakeProp2("Prop 2");
        // Prop 3 in its place in the tests.
        trials::ScriptPropRemoval("Prop 3");
        state.ResumeTiming();
        dbcommands::RemoveProp();
        benchmark::DoNotOptimize(records::PropList.Count());
    }
    if (records::PropList.Find(2) != 0)
        state.SkipWithError("the prop was not removed");
    Finish(state);
}
BENCHMARK(BM_PropRemoveRelinkedNote)->Apply(WithAndWithoutNote);

}  // namespace
