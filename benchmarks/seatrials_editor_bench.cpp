// The Tests and Prop commands that a user runs one at a time on a grown
// working folder (10 000 and 50 000 trials, trials_fixture.h), whole, as from
// the menu in a fresh program: the tests database is closed before each
// command that opens it, and test.dat is grown anew before each command that
// writes it (neither counted).
//  - Tests > Edit Database: open and Cancel; Add; Replace and Remove of the
//    last line (each reloads the list and the editor opens again, then
//    Cancel);
//  - a new project from the last test (the editor's OK; 300 ms of it is the
//    pause before the main window's new title);
//  - Prop > Add of 14 props while a test is selected (the status lines are
//    written after each prop);
//  - Prop > Find In Tests with every found prop chosen;
//  - Tests > Open Database with the editor it opens (also at 200 000).
// Each of the editor's commands should stay under 0.15 s at 50 000 trials
// (the pause not counted), the two Prop commands under half a second, and
// all grow no faster than n log n.
// The FreshProgram cases run the same commands as the first command after a
// start: nothing of the tests database is in memory (no lists, no sample,
// no buffers) and the opening asks its once-per-run question of the
// reference copy, answered with its default No.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "app/selection.h"
#include "core/slots.h"
#include "core/state.h"
#include "dbcommands/add_props_dialog.h"
#include "dbcommands/add_props_from_tests_dialog.h"
#include "dbcommands/prop_add.h"
#include "dbcommands/prop_commands.h"
#include "platform/dialog_script.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "records/record_io.h"
#include "records/slots.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "records/testdb_base.h"
#include "records/testdb_commands.h"
#include "seatrials/select_test_dialog.h"
#include "seatrials/state.h"
#include "seatrials/test_editor.h"
#include "solvers/state.h"
#include "trials_fixture.h"

namespace {

using trials::Sizes;

// The live trials of the grown test.dat: the editor's lines.
int LiveTrials(int trials)
{
    int live = 0;
    for (int n = 1; n <= trials; ++n)
        live += trials::MakeTrial(n).Del ? 0 : 1;
    return live;
}

// The key of the last live trial.
std::int32_t LastLiveKey(int trials)
{
    for (int n = trials; n >= 1; --n)
        if (!trials::MakeTrial(n).Del)
            return trials::TrialKey(n);
    return 0;
}

// The grown folder with a project of hull 1, motor 1 and prop 1 (selected),
// one payload, a record prepared by Create, the status lines written as the
// program writes them, Yes to every question and OK to every box; null (the
// benchmark skipped) when it could not be made.
std::unique_ptr<trials::TrialsFolder> Project(benchmark::State& state, const char* name)
{
    auto folder = trials::GrownFolder(state, name);
    if (!folder)
        return nullptr;
    core::Slots.ShowSelection = app::ShowSelectionNow;
    core::Language = 2;
    core::UpgradeNeeded = false;
    core::CorrectionMode = false;
    core::SelectedTestIndex = 0;
    core::SelectedTestKey = 0;
    core::OkFlag = true;
    records::ReadHullRecord(1);
    records::CurrentHull = records::HullBuffer;
    records::ReadMotorRecord(1);
    records::CurrentMotor = records::MotorBuffer;
    records::ReadPropRecord(1);
    if (!core::OkFlag) {
        state.SkipWithError("the project's records could not be read");
        return nullptr;
    }
    records::ProjectProps = {records::PropBuffer};
    records::PropCount = 1;
    records::SelectedProp = 1;
    core::HullLoaded = core::MotorLoaded = core::PropLoaded = true;
    solvers::CalcOptions.PayloadCount = 1;
    solvers::CalcOptions.PayloadMax = 420;
    records::TestListFilter = records::TestListFilterSettings{};
    seatrials::MeasuredEntry.KMH = 52;
    seatrials::MeasuredEntry.RPM = 5600;
    seatrials::MeasuredEntry.User.SetUtf8("Tester 1");
    seatrials::MeasuredEntry.PropName = records::PropBuffer.Name;
    seatrials::MeasuredEntry.Good = true;
    seatrials::PendingRecord = trials::MakeTrial(1);
    seatrials::PendingRecord.I = 0;
    return folder;
}

// The program's state back as a fresh program has it, the databases closed,
// for the benchmarks that follow.
void Forget()
{
    core::Slots.ShowSelection = nullptr;
    core::SelectedTestIndex = 0;
    core::SelectedTestKey = 0;
    records::TestListFilter = records::TestListFilterSettings{};
    seatrials::ShownTests.clear();
    records::ResetRecordsState();
    records::RefComparePending = false;
}

// The tests database as a fresh program finds it: closed, nothing of it in
// memory, and the comparison with the reference copy still to be offered
// (the user takes its default, No).
void ColdTestsState()
{
    records::CloseTestFile();
    records::TestSample.clear();
    records::TestSample.shrink_to_fit();
    records::TestSampleCount = 0;
    records::TestList.Clear();
    records::TestBuffer = records::TestRecord{};
    records::OtherTestRecord = records::TestRecord{};
    seatrials::ShownTests.clear();
    seatrials::ShownTests.shrink_to_fit();
    seatrials::UserList.clear();
    records::RefComparePending = true;
    platform::SetMessageBoxHook([](const platform::MessageBoxRequest& r) {
        if (r.text.rfind("Compare test databases", 0) == 0)
            return platform::MsgAnswer::No;
        return r.buttons == platform::MsgButtons::YesNo ? platform::MsgAnswer::Yes : platform::MsgAnswer::Ok;
    });
}

// One run of the editor: the first script, then Cancel at each reopening.
void RunEditor(const platform::DialogScript& first, int reopenings)
{
    platform::PushDialogScript(seatrials::kSelectTestDialogEn, first);
    for (int k = 0; k < reopenings; ++k) {
        platform::DialogScript cancel;
        cancel.Click(2);
        platform::PushDialogScript(seatrials::kSelectTestDialogEn, cancel);
    }
    seatrials::EditTestBase(false);
}

// The editor with `first`, on test.dat as grown (written commands) or as it
// stands; the database closed before each run.
// fresh: each run as the first command of a fresh program (ColdTestsState).
void EditorCommand(benchmark::State& state, const char* name, const platform::DialogScript& first, int reopenings,
                   bool writes, bool fresh = false)
{
    const auto folder = Project(state, name);
    if (!folder)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        if (writes)
            folder->RestoreTestDat();
        else
            records::CloseTestFile();
        if (fresh)
            ColdTestsState();
        state.ResumeTiming();
        RunEditor(first, reopenings);
        benchmark::DoNotOptimize(records::TestSample.data());
    }
    if (platform::PendingDialogScripts() != 0)
        state.SkipWithError("the editor did not run as scripted");
    state.counters["lines"] = static_cast<double>(seatrials::ShownTests.size());
    platform::ClearDialogScripts();
    Forget();
}

void BM_EditDatabase_OpenCancel(benchmark::State& state)
{
    platform::DialogScript cancel;
    cancel.Click(2);
    EditorCommand(state, "boat_editor_cancel", cancel, 0, false);
}
BENCHMARK(BM_EditDatabase_OpenCancel)->Apply(Sizes);

void BM_EditDatabase_Add(benchmark::State& state)
{
    platform::DialogScript add;
    add.Click(seatrials::kAddButton);
    EditorCommand(state, "boat_editor_add", add, 1, true);
}
BENCHMARK(BM_EditDatabase_Add)->Apply(Sizes);

void BM_EditDatabase_ReplaceLastLine(benchmark::State& state)
{
    platform::DialogScript replace;
    replace.Select(1060, LiveTrials(static_cast<int>(state.range(0)))).Click(seatrials::kReplaceButton);
    EditorCommand(state, "boat_editor_replace", replace, 1, true);
}
BENCHMARK(BM_EditDatabase_ReplaceLastLine)->Apply(Sizes);

void BM_EditDatabase_RemoveLastLine(benchmark::State& state)
{
    platform::DialogScript remove;
    remove.Select(1060, LiveTrials(static_cast<int>(state.range(0)))).Click(seatrials::kRemoveButton);
    EditorCommand(state, "boat_editor_remove", remove, 1, true);
}
BENCHMARK(BM_EditDatabase_RemoveLastLine)->Apply(Sizes);

// The 300 ms pause before the new title is part of the figure.
void BM_EditDatabase_ProjectFromLastTest(benchmark::State& state)
{
    platform::DialogScript load;
    load.Select(1060, LiveTrials(static_cast<int>(state.range(0)))).Click(1);
    EditorCommand(state, "boat_editor_project", load, 0, false);
}
BENCHMARK(BM_EditDatabase_ProjectFromLastTest)->Apply(Sizes);

// The same commands, each the first after a start.
void BM_FreshProgram_EditDatabase_OpenCancel(benchmark::State& state)
{
    platform::DialogScript cancel;
    cancel.Click(2);
    EditorCommand(state, "boat_fresh_cancel", cancel, 0, false, true);
}
BENCHMARK(BM_FreshProgram_EditDatabase_OpenCancel)->Apply(Sizes);

void BM_FreshProgram_EditDatabase_Add(benchmark::State& state)
{
    platform::DialogScript add;
    add.Click(seatrials::kAddButton);
    EditorCommand(state, "boat_fresh_add", add, 1, true, true);
}
BENCHMARK(BM_FreshProgram_EditDatabase_Add)->Apply(Sizes);

void BM_FreshProgram_EditDatabase_ReplaceLastLine(benchmark::State& state)
{
    platform::DialogScript replace;
    replace.Select(1060, LiveTrials(static_cast<int>(state.range(0)))).Click(seatrials::kReplaceButton);
    EditorCommand(state, "boat_fresh_replace", replace, 1, true, true);
}
BENCHMARK(BM_FreshProgram_EditDatabase_ReplaceLastLine)->Apply(Sizes);

void BM_FreshProgram_EditDatabase_RemoveLastLine(benchmark::State& state)
{
    platform::DialogScript remove;
    remove.Select(1060, LiveTrials(static_cast<int>(state.range(0)))).Click(seatrials::kRemoveButton);
    EditorCommand(state, "boat_fresh_remove", remove, 1, true, true);
}
BENCHMARK(BM_FreshProgram_EditDatabase_RemoveLastLine)->Apply(Sizes);

// The 300 ms pause before the new title is part of the figure.
void BM_FreshProgram_EditDatabase_ProjectFromLastTest(benchmark::State& state)
{
    platform::DialogScript load;
    load.Select(1060, LiveTrials(static_cast<int>(state.range(0)))).Click(1);
    EditorCommand(state, "boat_fresh_project", load, 0, false, true);
}
BENCHMARK(BM_FreshProgram_EditDatabase_ProjectFromLastTest)->Apply(Sizes);

// Tests > Open Database as from its menu: the opening (with its copy into
// test.bak) and the editor it opens, closed with Cancel.  The editor lists
// what the opening read: "read" is about test.dat's size once (400 bytes a
// trial), not twice.  At 200 000 trials the program's heap peaks near the
// file's 80 MB (heaptrack over this row), not at twice it.
void BM_OpenDatabase_WithEditor(benchmark::State& state)
{
    const auto folder = Project(state, "boat_bench_open_editor");
    if (!folder)
        return;
    records::Slots.EditTestBase = seatrials::EditTestBase;
    std::int64_t calls = 0;
    std::int64_t read = 0;
    for (auto _ : state) {
        state.PauseTiming();
        folder->RestoreTestDat();
        records::CloseTestFile();
        ColdTestsState();
        platform::DialogScript cancel;
        cancel.Click(2);
        platform::PushDialogScript(seatrials::kSelectTestDialogEn, cancel);
        state.ResumeTiming();
        const std::int64_t callsBefore = platform::FileCalls();
        const std::int64_t readBefore = trials::BytesOfThread().read;
        records::OpenTestDatabase(false);
        calls = platform::FileCalls() - callsBefore;
        read = trials::BytesOfThread().read - readBefore;
    }
    if (platform::PendingDialogScripts() != 0)
        state.SkipWithError("the editor did not run as scripted");
    state.counters["lines"] = static_cast<double>(seatrials::ShownTests.size());
    state.counters["calls"] = static_cast<double>(calls);
    state.counters["read"] = static_cast<double>(read);
    records::Slots.EditTestBase = nullptr;
    platform::ClearDialogScripts();
    Forget();
}
BENCHMARK(BM_OpenDatabase_WithEditor)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PropAdd14_TestSelected(benchmark::State& state)
{
    const auto folder = Project(state, "boat_prop_add");
    if (!folder)
        return;
    records::OpenTestBase();
    if (!core::OkFlag) {
        state.SkipWithError("the tests database did not open");
        return;
    }
    // The project made from the last test.
    core::SelectedTestIndex = LiveTrials(static_cast<int>(state.range(0)));
    core::SelectedTestKey = LastLiveKey(static_cast<int>(state.range(0)));
    const std::vector<records::PropRecord> project = records::ProjectProps;
    std::vector<int> lines(14);
    std::iota(lines.begin(), lines.end(), 2);
    for (auto _ : state) {
        state.PauseTiming();
        records::ProjectProps = project;
        records::PropCount = 1;
        records::SelectedProp = 1;
        platform::DialogScript add;
        add.SelectMany(1174, lines).Click(1);
        platform::DialogScript cancel;
        cancel.Click(2);
        platform::PushDialogScript(dbcommands::kAddPropsDialogEn, add);
        platform::PushDialogScript(dbcommands::kAddPropsDialogEn, cancel);
        state.ResumeTiming();
        dbcommands::PropAdd();
        benchmark::DoNotOptimize(records::TestBuffer.I);
    }
    if (records::PropCount != 15 || records::TestBuffer.I != core::SelectedTestKey)
        state.SkipWithError("the props were not added or the test not reloaded");
    state.counters["props"] = records::PropCount;
    platform::ClearDialogScripts();
    Forget();
}
BENCHMARK(BM_PropAdd14_TestSelected)->Apply(Sizes);

void BM_PropFindInTests_EveryLineChosen(benchmark::State& state)
{
    const auto folder = Project(state, "boat_prop_find");
    if (!folder)
        return;
    // Motor 2: every test of motor 1 in the grown file is a removed one.
    records::ReadMotorRecord(2);
    records::CurrentMotor = records::MotorBuffer;
    const std::vector<records::PropRecord> project = records::ProjectProps;
    for (auto _ : state) {
        state.PauseTiming();
        records::ProjectProps = project;
        records::PropCount = 1;
        records::SelectedProp = 1;
        platform::DialogScript every;
        every.Step([](platform::Dialog& d) {
                 for (int k = 1; k <= d.Int(1174, platform::DlgNumItems); ++k)
                     d.SetLogical(1174, true, k);
             })
            .Click(1);
        platform::PushDialogScript(dbcommands::kAddPropsFromTestsDialogEn, every);
        state.ResumeTiming();
        dbcommands::PropFindInTests();
        benchmark::DoNotOptimize(records::ProjectProps.data());
    }
    if (records::PropCount <= 1)
        state.SkipWithError("no prop was added");
    state.counters["props"] = records::PropCount;
    platform::ClearDialogScripts();
    Forget();
}
BENCHMARK(BM_PropFindInTests_EveryLineChosen)->Apply(Sizes);

}  // namespace
