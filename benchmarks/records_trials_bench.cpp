// The Tests commands over years of sea trials (10 000 and 50 000 trials in a
// grown working folder, trials_fixture.h), as the user waits for them:
//  - Tests > Open Database without its editor: the opening, the backup copy
//    and the check for repeated keys and duplicated trials;
//  - the opening with the comparison with testref.dat (LogProps.txt);
//  - Tests > Update Database, once and twice in one session;
//  - the "Select Tests" form with every line chosen, and the hand choice
//    that takes them;
//  - Tests > Histogram with its classes written back into test.dat;
//  - the new key of the editor's Add when keys 1..n are all taken;
//  - the "Select Test" picker opened as a window over every trial.
// Each should stay well under a second at 50 000 trials and grow no faster
// than n log n.
#include <benchmark/benchmark.h>

#include <memory>
#include <numeric>
#include <vector>

#include "core/state.h"
#include "dbcommands/save_prop.h"
#include "platform/dialog.h"
#include "platform/dialog_script.h"
#include "records/slots.h"
#include "records/test_selection.h"
#include "records/testdb_commands.h"
#include "seatrials/histograms.h"
#include "seatrials/select_test_dialog.h"
#include "seatrials/state.h"
#include "seatrials/test_sample.h"
#include "trials_fixture.h"

namespace {

using trials::AnswerYes;

using trials::Sizes;

// The working folder grown to the benchmark's number of trials, every
// question answered Yes; null (the benchmark skipped) when it could not be.
std::unique_ptr<trials::TrialsFolder> Grow(benchmark::State& state, const char* name)
{
    auto folder = std::make_unique<trials::TrialsFolder>(name, static_cast<int>(state.range(0)));
    if (!folder->Ok()) {
        state.SkipWithError("the working folder could not be grown");
        return nullptr;
    }
    AnswerYes();
    core::Language = 2;
    return folder;
}

// The tests database opened, its live trials the sample, no filter.
void OpenLiveSample()
{
    records::OpenTestBase();
    records::TestSampleCount = static_cast<int>(records::TestSample.size());
    records::TestListFilter = records::TestListFilterSettings{};
}

void BM_OpenTestDatabase(benchmark::State& state)
{
    const auto folder = Grow(state, "boat_trials_open");
    if (!folder)
        return;
    records::Slots.EditTestBase = nullptr;
    for (auto _ : state) {
        records::OpenTestDatabase(false);
        benchmark::DoNotOptimize(records::TestList.Count());
    }
    if (!core::OkFlag)
        state.SkipWithError("the database did not open");
    state.counters["live"] = records::TestList.Count();
}
BENCHMARK(BM_OpenTestDatabase)->Apply(Sizes);

void BM_CompareWithTestRef(benchmark::State& state)
{
    const auto folder = Grow(state, "boat_trials_ref");
    if (!folder)
        return;
    for (auto _ : state) {
        records::RefComparePending = true;
        records::OpenTestBase();
        benchmark::DoNotOptimize(records::TestList.Count());
    }
    if (!core::OkFlag || records::RefComparePending)
        state.SkipWithError("the comparison did not run");
}
BENCHMARK(BM_CompareWithTestRef)->Apply(Sizes);

// Tests > Update Database, the given number of times in one session, from
// the grown test.dat and its backup.
void UpdateDatabase(benchmark::State& state, const char* name, int updates)
{
    const auto folder = Grow(state, name);
    if (!folder)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        folder->RestoreTestDat();
        state.ResumeTiming();
        for (int k = 0; k < updates; ++k)
            records::UpdateTestDatabase(false);
        benchmark::DoNotOptimize(records::TestSampleCount);
    }
    if (!core::OkFlag)
        state.SkipWithError("the update failed");
    state.counters["kept"] = records::TestSampleCount;
}

void BM_UpdateDatabase(benchmark::State& state)
{
    UpdateDatabase(state, "boat_trials_update_once", 1);
}
BENCHMARK(BM_UpdateDatabase)->Apply(Sizes);

void BM_UpdateDatabaseTwice(benchmark::State& state)
{
    UpdateDatabase(state, "boat_trials_update", 2);
}
BENCHMARK(BM_UpdateDatabaseTwice)->Apply(Sizes);

void BM_SelectTestsEveryLineChosen(benchmark::State& state)
{
    const auto folder = Grow(state, "boat_trials_select");
    if (!folder)
        return;
    OpenLiveSample();
    std::vector<int> every(records::TestSample.size());
    std::iota(every.begin(), every.end(), 1);
    std::size_t chosen = 0;
    for (auto _ : state) {
        platform::DialogScript all;
        all.SelectMany(1060, every).Click(1);
        platform::DialogScript cancel;
        cancel.Click(2);
        platform::PushDialogScript(seatrials::kSelectTestsDialogEn, all);
        platform::PushDialogScript(seatrials::kSelectTestsDialogEn, cancel);
        chosen = seatrials::ManualTestChoice(seatrials::SelectTestDialog).size();
        benchmark::DoNotOptimize(chosen);
    }
    if (chosen != every.size())
        state.SkipWithError("not every line was taken");
    state.counters["chosen"] = static_cast<double>(chosen);
}
BENCHMARK(BM_SelectTestsEveryLineChosen)->Apply(Sizes);

void BM_HistogramWriteBack(benchmark::State& state)
{
    const auto folder = Grow(state, "boat_trials_histo");
    if (!folder)
        return;
    const trials::LiveHistogramSample sample;
    for (auto _ : state) {
        seatrials::Histo(false);
        benchmark::DoNotOptimize(records::TestSample.data());
    }
}
BENCHMARK(BM_HistogramWriteBack)->Apply(Sizes);

void BM_EditorAddNewKey(benchmark::State& state)
{
    std::vector<std::int32_t> keys(static_cast<std::size_t>(state.range(0)));
    std::iota(keys.begin(), keys.end(), 1);
    std::int32_t key = 0;
    for (auto _ : state) {
        key = dbcommands::NewRecordId(static_cast<int>(keys.size()), keys);
        benchmark::DoNotOptimize(key);
    }
    if (key != static_cast<std::int32_t>(keys.size()) + 1)
        state.SkipWithError("not the smallest free key");
}
BENCHMARK(BM_EditorAddNewKey)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

void BM_SelectTestPickerWindow(benchmark::State& state)
{
    const auto folder = Grow(state, "boat_trials_picker");
    if (!folder)
        return;
    OpenLiveSample();
    // The window closes as soon as it is up.
    platform::SetDialogShownHook([](platform::Dialog& dialog) { dialog.Exit(2); });
    for (auto _ : state) {
        platform::Dialog dialog;
        dialog.Init(seatrials::kSelectTestDialogEn);
        seatrials::SetUpSingleTestForm(dialog);
        const int code = dialog.RunModal();
        dialog.Release();
        benchmark::DoNotOptimize(code);
    }
    platform::SetDialogShownHook(nullptr);
    state.counters["lines"] = static_cast<double>(seatrials::ShownTests.size());
}
BENCHMARK(BM_SelectTestPickerWindow)->Apply(Sizes);

}  // namespace
