// The file calls of the commands that move every trial, over a working
// folder of 5 000 and 50 000 trials (trials_fixture.h), and their time: on a
// network share or a USB stick each call costs 1-5 ms, so the calls should
// grow with the bytes a command moves, not with its records.
//  - Tests > Open Database with its test.bak copy, and Prop > Find In Tests
//    on the opened tests (its opening looks at every trial against what was
//    known of it);
//  - Hull > Save of a renamed hull (the hull database opened again, the
//    hull's trials relinked) and Prop > Save of a renamed prop (its trials
//    relinked);
//  - Tests > Update Database (the trials rebuilt into temp.dat);
//  - Tests > Histogram with its classes written back into test.dat;
//  - Tests > Select Test with a test searched by its index, Hull > Remove
//    (the trials checked for the hull), Find Prop Series, the comparison
//    with testref.dat at an opening, Prop > Save's scan for a prop of the
//    same data, the prop correction's test selection and Prop > Add of a
//    hundred props with a test selected;
//  - Prop > Remove of prop 2 (its trials moved to prop 3);
//  - Prop > Save at the end of a prop correction over prop 2's series, and
//    Hull > Save at its end over a sample of 334 of the 1 000 hulls;
//  - Hull > Save As and Motor > Save As with the first free record the
//    990th of 1 000.
// The "calls" counter is platform::FileCalls over one run of the command,
// "read" and "written" the bytes its thread handed to the system's read and
// write calls (/proc/thread-self/io).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/selection.h"
#include "core/slots.h"
#include "core/state.h"
#include "dbcommands/add_props_dialog.h"
#include "dbcommands/add_props_from_tests_dialog.h"
#include "dbcommands/prop_add.h"
#include "dbcommands/prop_commands.h"
#include "dbcommands/record_commands.h"
#include "dbcommands/remove_prop.h"
#include "dbcommands/save_prop.h"
#include "dbcommands/select_prop_dialog.h"
#include "platform/dialog_script.h"
#include "platform/files.h"
#include "records/slots.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "records/testdb_base.h"
#include "records/testdb_commands.h"
#include "records/testdb_links.h"
#include "seatrials/batches.h"
#include "seatrials/histograms.h"
#include "seatrials/select_test_dialog.h"
#include "seatrials/test_sample.h"
#include "trials_fixture.h"

namespace {

void Trials(benchmark::internal::Benchmark* b)
{
    // Every iteration starts from the grown test.dat, which takes longer
    // than most commands: a fixed number of them.
    b->Arg(5000)->Arg(50000)->ArgName("trials")->Iterations(5)->Unit(benchmark::kMillisecond);
}

// What one benchmark runs: the command on the fresh test.dat (opened first
// when `open`), after `prepare`; `done` says afterwards whether its last run
// did what it should, `failure` what is reported when it did not.
struct Command {
    const char* folder = "";
    bool open = false;
    // No to "Create a new record?": a renamed record is saved under its new
    // name.
    bool answerNoToNewRecord = false;
    // The histogram's sample: the live trials, taken once.
    bool liveSample = false;
    std::function<void(int round)> prepare = {};
    std::function<void()> run = {};
    std::function<bool()> done = {};
    const char* failure = "";
    // Puts back what prepare set for the program's other benchmarks.
    std::function<void()> after = {};
};

// Times the command and reports the file calls of its last run as the
// "calls" counter, its bytes as "read" and "written".
void MeasureCalls(benchmark::State& state, const Command& command)
{
    const auto folder = trials::GrownFolderForCommands(state, command.folder);
    if (!folder)
        return;
    if (command.answerNoToNewRecord)
        trials::AnswerNoToNewRecord();
    std::optional<trials::LiveHistogramSample> sample;
    if (command.liveSample)
        sample.emplace();
    std::int64_t calls = 0;
    trials::ThreadBytes moved;
    int round = 0;
    for (auto _ : state) {
        trials::FreshTestDat(state, *folder, command.open);
        if (command.prepare)
            command.prepare(++round);
        const std::int64_t before = platform::FileCalls();
        const trials::ThreadBytes bytesBefore = trials::BytesOfThread();
        command.run();
        calls = platform::FileCalls() - before;
        const trials::ThreadBytes bytesAfter = trials::BytesOfThread();
        moved = {bytesAfter.read - bytesBefore.read, bytesAfter.written - bytesBefore.written};
        benchmark::DoNotOptimize(records::TestRecordCount);
    }
    if (!command.done())
        state.SkipWithError(command.failure);
    if (command.after)
        command.after();
    state.counters["calls"] = static_cast<double>(calls);
    state.counters["read"] = static_cast<double>(moved.read);
    state.counters["written"] = static_cast<double>(moved.written);
}

bool Succeeded()
{
    return core::OkFlag;
}

void BM_FileCallsOpenDatabase(benchmark::State& state)
{
    MeasureCalls(state, {.folder = "boat_calls_open",
                         .run = [] { records::OpenTestDatabase(false); },
                         .done = Succeeded,
                         .failure = "the database did not open"});
}
BENCHMARK(BM_FileCallsOpenDatabase)->Apply(Trials);

// Prop > Find In Tests on the opened tests: its opening compares every
// trial with what the program knew of it (a hash a trial, taken once for
// both looks), then the prop picker is cancelled.
void BM_FileCallsFindInTests(benchmark::State& state)
{
    MeasureCalls(state, {.folder = "boat_calls_find",
                         .open = true,
                         .prepare =
                             [](int) {
                                 platform::DialogScript cancel;
                                 cancel.Click(2);
                                 platform::PushDialogScript(dbcommands::kAddPropsFromTestsDialogEn, cancel);
                             },
                         .run = [] { dbcommands::PropFindInTests(false); },
                         .done = Succeeded,
                         .failure = "the tests did not open"});
}
BENCHMARK(BM_FileCallsFindInTests)->Apply(Trials);

void BM_FileCallsHullSaveRenamed(benchmark::State& state)
{
    MeasureCalls(state, {.folder = "boat_calls_hull",
                         .open = true,
                         .answerNoToNewRecord = true,
                         .prepare =
                             [](int round) {
                                 records::TestSampleCount = static_cast<int>(records::TestSample.size());
                                 core::OkFlag = true;
                                 records::ReadHullRecord(2);
                                 records::CurrentHull = records::HullBuffer;
                                 records::CurrentHullSpecs = records::HullSpecs;
                                 core::HullLoaded = true;
                                 core::HullSaved = false;
                                 core::EditedHullName = "Renamed hull " + std::to_string(round);
                             },
                         .run = [] { dbcommands::HullSave(); },
                         .done = [] { return core::HullSaved.load(); },
                         .failure = "the hull was not saved"});
}
BENCHMARK(BM_FileCallsHullSaveRenamed)->Apply(Trials);

void BM_FileCallsPropSaveRenamed(benchmark::State& state)
{
    MeasureCalls(state, {.folder = "boat_calls_prop",
                         .open = true,
                         .answerNoToNewRecord = true,
                         .prepare = [](int round) { trials::TakeProp2("Renamed prop " + std::to_string(round)); },
                         .run = [] { dbcommands::SaveProp(); },
                         .done = [] { return core::PropSaved.load(); },
                         .failure = "the prop was not saved"});
}
BENCHMARK(BM_FileCallsPropSaveRenamed)->Apply(Trials);

void BM_FileCallsUpdateDatabase(benchmark::State& state)
{
    MeasureCalls(state, {.folder = "boat_calls_update",
                         .run = [] { records::UpdateTestDatabase(false); },
                         .done = Succeeded,
                         .failure = "the update failed"});
}
BENCHMARK(BM_FileCallsUpdateDatabase)->Apply(Trials);

void BM_FileCallsHistogramWriteBack(benchmark::State& state)
{
    MeasureCalls(state, {.folder = "boat_calls_histo",
                         .open = true,
                         .liveSample = true,
                         .run = [] { seatrials::Histo(false); },
                         .done = Succeeded,
                         .failure = "the histogram failed"});
}
BENCHMARK(BM_FileCallsHistogramWriteBack)->Apply(Trials);

// The key of the last live trial of the folder.
std::int32_t LastLiveTrialKey()
{
    int n = records::TestRecordCount;
    while (n > 1 && trials::MakeTrial(n).Del)
        --n;
    return trials::TrialKey(n);
}

void BM_FileCallsSelectTestSearched(benchmark::State& state)
{
    MeasureCalls(state, {.folder = "boat_calls_select",
                         .open = true,
                         .prepare =
                             [](int) {
                                 records::Slots.SelectTestDialog = seatrials::SelectTestDialog;
                                 platform::DialogScript s;
                                 s.Set(1393, std::to_string(LastLiveTrialKey())).Click(1394).Click(2);
                                 platform::PushDialogScript(seatrials::kSelectTestDialogEn, s);
                             },
                         .run = [] { records::SelectFromAllTests(false); },
                         .done = [] { return records::TestBuffer.I == LastLiveTrialKey(); },
                         .failure = "the test was not found",
                         .after = [] { records::Slots.SelectTestDialog = nullptr; }});
}
BENCHMARK(BM_FileCallsSelectTestSearched)->Apply(Trials);

// The hull whose first trial comes last: the check walks the trials up to
// it and refuses, leaving the database as it was for the next run.
void BM_FileCallsHullRemoveRefused(benchmark::State& state)
{
    MeasureCalls(state, {.folder = "boat_calls_remove",
                         .open = true,
                         .prepare =
                             [](int) {
                                 platform::DialogScript s;
                                 s.Pick(1174, "Hull " + std::to_string(1 + (999 * 37) % trials::kHulls)).Click(1);
                                 platform::PushDialogScript(159, s);
                             },
                         .run = [] { dbcommands::HullRemove(); },
                         .done = [] { return records::HullList.Find(1 + (999 * 37) % trials::kHulls) != 0; },
                         .failure = "the hull was removed"});
}
BENCHMARK(BM_FileCallsHullRemoveRefused)->Apply(Trials);

void BM_FileCallsFindPropSeries(benchmark::State& state)
{
    MeasureCalls(state, {.folder = "boat_calls_series",
                         .open = true,
                         .prepare =
                             [](int) {
                                 records::Slots.Design = [] { core::OkFlag = true; };
                                 std::filesystem::remove(seatrials::kBatchLogFile);
                             },
                         .run = [] { seatrials::Batches(false); },
                         .done = [] { return std::filesystem::exists(seatrials::kBatchLogFile); },
                         .failure = "no series log was written",
                         .after = [] { records::Slots.Design = nullptr; }});
}
BENCHMARK(BM_FileCallsFindPropSeries)->Apply(Trials);

void BM_FileCallsCompareWithReference(benchmark::State& state)
{
    MeasureCalls(state, {.folder = "boat_calls_compare",
                         .prepare = [](int) { records::RefComparePending = true; },
                         .run = [] { records::OpenTestBase(); },
                         .done = [] { return core::OkFlag && std::filesystem::exists("LogProps.txt"); },
                         .failure = "the comparison was not written"});
}
BENCHMARK(BM_FileCallsCompareWithReference)->Apply(Trials);

// Prop 2 with sizes no other prop has: every prop is compared.
void BM_FileCallsPropSaveScansForTheSameData(benchmark::State& state)
{
    MeasureCalls(state, {.folder = "boat_calls_same",
                         .open = true,
                         .prepare =
                             [](int) {
                                 trials::TakeProp2("Prop 2");
                                 records::ProjectProps[0].Diameter = 0.77f;
                                 records::ProjectProps[0].Edited = true;
                             },
                         .run = [] { dbcommands::SaveProp(); },
                         .done = [] { return core::PropSaved.load(); },
                         .failure = "the prop was not saved"});
}
BENCHMARK(BM_FileCallsPropSaveScansForTheSameData)->Apply(Trials);

void BM_FileCallsCorrectionSelection(benchmark::State& state)
{
    MeasureCalls(state, {.folder = "boat_calls_selection",
                         .open = true,
                         .prepare =
                             [](int) {
                                 trials::TakeProp2("Prop 2");
                                 records::DataSelection.SizeFuzziness = 0;
                             },
                         .run = [] { seatrials::SelectTestsForProp(); },
                         .done = [] { return records::TestSampleCount > 0; },
                         .failure = "no test was selected",
                         .after = [] { records::DataSelection = records::DataSelectionSettings{}; }});
}
BENCHMARK(BM_FileCallsCorrectionSelection)->Apply(Trials);

void BM_FileCallsPropAddWithATestSelected(benchmark::State& state)
{
    MeasureCalls(state, {.folder = "boat_calls_add",
                         .open = true,
                         .prepare =
                             [](int) {
                                 core::Slots.ShowSelection = app::ShowSelectionNow;
                                 core::SelectedTestIndex = 1;
                                 core::SelectedTestKey = LastLiveTrialKey();
                                 records::ProjectProps.clear();
                                 records::PropCount = 0;
                                 records::SelectedProp = 0;
                                 core::PropLoaded = false;
                                 std::vector<int> lines;
                                 for (int k = 1; k <= 100; ++k)
                                     lines.push_back(k);
                                 platform::DialogScript add;
                                 add.SelectMany(1174, lines).Click(1);
                                 platform::PushDialogScript(dbcommands::kAddPropsDialogEn, add);
                                 platform::DialogScript cancel;
                                 cancel.Click(2);
                                 platform::PushDialogScript(dbcommands::kAddPropsDialogEn, cancel);
                             },
                         .run = [] { dbcommands::PropAdd(false); },
                         .done = [] { return records::PropCount == 100; },
                         .failure = "the props were not added",
                         .after =
                             [] {
                                 core::Slots.ShowSelection = nullptr;
                                 core::SelectedTestIndex = 0;
                             }});
}
BENCHMARK(BM_FileCallsPropAddWithATestSelected)->Apply(Trials);

void BM_FileCallsPropRemoveRelinked(benchmark::State& state)
{
    const std::filesystem::path props = "Props/AllProps.prb";
    const std::filesystem::path grownProps = "grown.prb";
    MeasureCalls(state, {.folder = "boat_calls_prop_remove",
                         .open = true,
                         .prepare =
                             [&](int round) {
                                 // The prop database as grown, prop 2 in it.
                                 trials::PutBackGrown(records::PropUnit, props, grownProps, round);
                                 records::OpenPropBase();
                                 trials::TakeProp2("Prop 2");
                                 trials::ScriptPropRemoval("Prop 3");
                             },
                         .run = [] { dbcommands::RemoveProp(); },
                         .done = [] { return records::PropList.Find(2) == 0; },
                         .failure = "the prop was not removed"});
}
BENCHMARK(BM_FileCallsPropRemoveRelinked)->Apply(Trials);

// Prop > Save at the end of a prop correction: prop 2's series (every prop
// of its blades and material, sizes not compared: 200 of the 2 000, spread
// over the database) takes the fitted coefficients.
void BM_FileCallsCorrectedSeriesSave(benchmark::State& state)
{
    const std::filesystem::path props = "Props/AllProps.prb";
    const std::filesystem::path grownProps = "grown.prb";
    MeasureCalls(state, {.folder = "boat_calls_series_save",
                         .open = true,
                         .prepare =
                             [&](int round) {
                                 // The prop database as grown.
                                 trials::PutBackGrown(records::PropUnit, props, grownProps, round);
                                 records::OpenPropBase();
                                 trials::TakeProp2("Prop 2");
                                 records::DataSelection = records::DataSelectionSettings{};
                                 records::DataSelection.SizeFuzziness = 0;
                                 records::CorrectionCoefficients = {1.1f, 0.2f, 0.3f, 0.4f, 1.05f, 1.02f};
                                 // The grown folder answers Yes to "Update
                                 // all records of the series?".
                                 core::CorrectionMode = true;
                             },
                         .run = [] { dbcommands::SaveProp(); },
                         .done = [] { return core::PropSaved.load() && records::ProjectProps[0].C0 == 1.1f; },
                         .failure = "the series was not saved",
                         .after =
                             [] {
                                 core::CorrectionMode = false;
                                 records::DataSelection = records::DataSelectionSettings{};
                             }});
}
BENCHMARK(BM_FileCallsCorrectedSeriesSave)->Apply(Trials);

// Hull > Save at the end of a prop correction: every third hull of the
// 1 000 (334, spread over the database) is in the sample with two tests,
// and takes the mean LCG of its tests.
void BM_FileCallsCorrectedHullsSave(benchmark::State& state)
{
    MeasureCalls(state, {.folder = "boat_calls_hulls_save",
                         .prepare =
                             [](int round) {
                                 trials::PutBackGrown(records::HullUnit, "Hulls/AllHulls.hub", "grown.hub", round);
                                 records::OpenHullBase();
                                 records::SampleHulls.clear();
                                 for (int k = 1; k <= records::HullList.Count(); k += 3)
                                     for (int t = 0; t < 2; ++t) {
                                         records::HullRecord hull;
                                         hull.Key = k;
                                         hull.Lcg = 1.5f + 0.01f * static_cast<float>(k % 7) +
                                                    0.1f * static_cast<float>(t);
                                         records::SampleHulls.push_back(hull);
                                     }
                                 records::TestSampleCount = static_cast<int>(records::SampleHulls.size());
                                 records::CurrentHull.Edited = true;
                                 // The grown folder answers Yes to "Save all
                                 // edited hulls?".
                                 core::CorrectionMode = true;
                             },
                         .run = [] { dbcommands::HullSave(); },
                         .done = [] { return !records::CurrentHull.Edited; },
                         .failure = "the hulls were not saved",
                         .after =
                             [] {
                                 core::CorrectionMode = false;
                                 records::SampleHulls.clear();
                                 records::TestSampleCount = 0;
                             }});
}
BENCHMARK(BM_FileCallsCorrectedHullsSave)->Apply(Trials);

// Hull > Save As and Motor > Save As with the first deleted record the
// 990th of the 1 000: the database walked up to it for a free record.
void BM_FileCallsHullSaveAs(benchmark::State& state)
{
    MeasureCalls(state, {.folder = "boat_calls_hull_save_as",
                         .prepare =
                             [](int round) {
                                 trials::PutBackGrown(records::HullUnit, "Hulls/AllHulls.hub", "grown.hub", round);
                                 records::OpenHullBase();
                                 core::OkFlag = true;
                                 records::ReadHullRecord(990);
                                 records::HullBuffer.Deleted = true;
                                 records::WriteHullRecord(990, records::HullUnit);
                                 records::OpenHullBase();
                                 records::ReadHullRecord(1);
                                 records::CurrentHull = records::HullBuffer;
                                 records::CurrentHullSpecs = records::HullSpecs;
                                 core::EditedHullName = "Hull saved as " + std::to_string(round);
                             },
                         .run = [] { dbcommands::HullSaveAs(); },
                         .done = [] { return core::EditedHullName.empty() && records::HullList.Count() == 1000; },
                         .failure = "the hull was not saved as a new record"});
}
BENCHMARK(BM_FileCallsHullSaveAs)->Apply(Trials);

void BM_FileCallsMotorSaveAs(benchmark::State& state)
{
    MeasureCalls(state, {.folder = "boat_calls_motor_save_as",
                         .prepare =
                             [](int round) {
                                 trials::PutBackGrown(records::MotorUnit, "Motors/AllMotors.mob", "grown.mob", round);
                                 records::OpenMotorBase();
                                 core::OkFlag = true;
                                 records::ReadMotorRecord(990);
                                 records::MotorBuffer.Deleted = true;
                                 records::WriteMotorRecord(990, records::MotorUnit);
                                 records::OpenMotorBase();
                                 records::ReadMotorRecord(1);
                                 records::CurrentMotor = records::MotorBuffer;
                                 core::EditedMotorName = "Motor saved as " + std::to_string(round);
                             },
                         .run = [] { dbcommands::MotorSaveAs(); },
                         .done = [] { return core::EditedMotorName.empty() && records::MotorList.Count() == 1000; },
                         .failure = "the motor was not saved as a new record"});
}
BENCHMARK(BM_FileCallsMotorSaveAs)->Apply(Trials);

}  // namespace
