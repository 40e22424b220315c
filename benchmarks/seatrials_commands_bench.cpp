// The Tests commands that select a sample, whole, as the user waits for them
// over years of sea trials (10 000 and 50 000 trials in a grown working
// folder, trials_fixture.h):
//  - the selection with "selected only" and every line of the "Select Tests"
//    form chosen: both passes over test.dat, the form with its filter, the
//    hand choice, then the hull, motor and prop of every chosen test;
//  - the selection of every test of any prop (SelectTestsForProp alone);
//  - Tests > Histogram of any prop with its classes written back into
//    test.dat, the selection included.
// Each should stay under a second at 50 000 trials and grow no faster than
// n log n.
#include <benchmark/benchmark.h>

#include <memory>
#include <numeric>
#include <vector>

#include "core/state.h"
#include "platform/dialog_script.h"
#include "platform/msgbox.h"
#include "records/slots.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "records/testdb_base.h"
#include "seatrials/histograms.h"
#include "seatrials/select_test_dialog.h"
#include "seatrials/state.h"
#include "seatrials/test_sample.h"
#include "trials_fixture.h"

namespace {

using trials::Sizes;

// The grown folder with test.dat open, a project whose selected prop is prop
// 1 of the database, Yes to every question and OK to every box; null (the
// benchmark skipped) when it could not be made.
std::unique_ptr<trials::TrialsFolder> Project(benchmark::State& state, const char* name)
{
    auto folder = trials::GrownFolder(state, name);
    if (!folder)
        return nullptr;
    core::Language = 2;
    records::OpenTestBase();
    if (!core::OkFlag) {
        state.SkipWithError("the tests database did not open");
        return nullptr;
    }
    core::UpgradeNeeded = false;
    core::CorrectionMode = false;
    records::PropBuffer = records::PropRecord{};
    records::ReadPropRecord(1);
    records::ProjectProps = {records::PropBuffer};
    records::PropCount = 1;
    records::SelectedProp = 1;
    records::TestListFilter = records::TestListFilterSettings{};
    return folder;
}

// The selection switches and the project back as a fresh program has them,
// the databases closed and the samples released, for the benchmarks that
// follow.
void Forget()
{
    records::DataSelection = records::DataSelectionSettings{};
    records::TestListFilter = records::TestListFilterSettings{};
    records::SampleHulls.clear();
    records::SampleMotors.clear();
    records::SampleProps.clear();
    seatrials::ShownTests.clear();
    records::ResetRecordsState();
}

// Every kind of test of every hull, motor and prop; by hand when selectedOnly.
void AnyTestOfAnyProp(bool selectedOnly)
{
    records::DataSelectionSettings& s = records::DataSelection;
    s = records::DataSelectionSettings{};
    s.AnyTest = !selectedOnly;
    s.SelectedOnly = selectedOnly;
    s.AnyHull = true;
    s.AnyMotor = true;
    s.SizeAndStructure = s.StructureOnly = s.ProjectPropsOnly = false;
    s.AnyProp = true;
    s.SizeFuzziness = 0;
}

void BM_SelectTestsCommand_EveryLineChosen(benchmark::State& state)
{
    const auto folder = Project(state, "boat_command_select");
    if (!folder)
        return;
    AnyTestOfAnyProp(true);
    // The form lists the whole sample: every live good test.
    int lines = 0;
    for (const records::TestRecord& t : records::TestSample)
        lines += t.Good ? 1 : 0;
    std::vector<int> every(static_cast<std::size_t>(lines));
    std::iota(every.begin(), every.end(), 1);
    for (auto _ : state) {
        platform::DialogScript all;
        all.SelectMany(1060, every).Click(1);
        platform::DialogScript cancel;
        cancel.Click(2);
        platform::PushDialogScript(seatrials::kSelectTestsDialogEn, all);
        platform::PushDialogScript(seatrials::kSelectTestsDialogEn, cancel);
        seatrials::SelectTestsForProp();
        benchmark::DoNotOptimize(records::SampleMotors.data());
    }
    if (!core::OkFlag || records::TestSampleCount != lines)
        state.SkipWithError("not every line was taken");
    state.counters["chosen"] = records::TestSampleCount;
    Forget();
}
BENCHMARK(BM_SelectTestsCommand_EveryLineChosen)->Apply(Sizes);

void BM_SelectTestsForProp_AnyProp(benchmark::State& state)
{
    const auto folder = Project(state, "boat_command_anyprop");
    if (!folder)
        return;
    AnyTestOfAnyProp(false);
    for (auto _ : state) {
        seatrials::SelectTestsForProp();
        benchmark::DoNotOptimize(records::SampleMotors.data());
    }
    if (!core::OkFlag)
        state.SkipWithError("the selection failed");
    state.counters["sample"] = records::TestSampleCount;
    Forget();
}
BENCHMARK(BM_SelectTestsForProp_AnyProp)->Apply(Sizes);

void BM_HistogramCommand_AnyProp(benchmark::State& state)
{
    const auto folder = Project(state, "boat_command_histo");
    if (!folder)
        return;
    // The feature dialog: the user widens the props to any.
    records::Slots.Design = [] {
        records::DataSelection.StructureOnly = false;
        records::DataSelection.AnyProp = true;
        core::OkFlag = true;
    };
    seatrials::SelectHistogramSample = seatrials::SelectTestsForHistograms;
    for (auto _ : state) {
        seatrials::Histo(false);
        benchmark::DoNotOptimize(records::TestSample.data());
    }
    if (!core::OkFlag)
        state.SkipWithError("the command failed");
    state.counters["sample"] = records::TestSampleCount;
    records::Slots.Design = nullptr;
    Forget();
}
BENCHMARK(BM_HistogramCommand_AnyProp)->Apply(Sizes);

}  // namespace
