// The test picker and the tests editor as the user waits for them, over a
// tests database of 5000 tests spread over 50 motors:
//  - one click on the Power box of the "Select Test..." form with a range
//    set: the filter reads the motor record of every test, then the list is
//    filled again;
//  - the editor's load of every live record of test.dat (the first step of
//    each reopening after a write).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/state.h"
#include "platform/application.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "records/databases.h"
#include "records/record_io.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "records/testdb_base.h"
#include "seatrials/select_test_dialog.h"
#include "seatrials/state.h"
#include "seatrials/test_editor.h"

namespace {

constexpr int kMotors = 50;
constexpr int kTests = 5000;

template <typename Bytes>
void Append(std::ofstream& out, const Bytes& bytes)
{
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The working folder with the motor, prop and tests databases, all opened.
bool SetUpTests(const std::filesystem::path& folder)
{
    std::filesystem::remove_all(folder);
    for (const char* f : {"Hulls", "Motors", "Props", "Test"}) std::filesystem::create_directories(folder / f);
    std::filesystem::current_path(folder);
    core::ResolveFolderPaths();
    {
        std::ofstream out("Motors/AllMotors.mob", std::ios::binary);
        for (int k = 1; k <= kMotors; ++k) {
            records::MotorRecord m;
            m.Key = k;
            m.Name.SetUtf8("Motor " + std::to_string(k));
            m.MaxPower = static_cast<float>(10 * k);   // 10 .. 500 hp
            m.Transmission = 1;
            m.GearRatio = 0.5f;
            Append(out, records::PackMotor(m));
        }
    }
    {
        std::ofstream out("Props/AllProps.prb", std::ios::binary);
        records::PropRecord p;
        p.Key = 1;
        p.Name.SetUtf8("Prop 1");
        p.Diameter = 0.3f;
        p.Pitch = 0.35f;
        Append(out, records::PackProp(p));
    }
    {
        std::ofstream out("Test/test.dat", std::ios::binary);
        for (int n = 1; n <= kTests; ++n) {
            records::TestRecord t;
            t.I = n;
            t.MotKey = 1 + (n * 7) % kMotors;
            t.Mot.SetUtf8("Motor " + std::to_string(t.MotKey));
            t.PropKey = 1;
            t.Prop.SetUtf8("Prop 1");
            t.HullKey = 1;
            t.Hull.SetUtf8("Hull 1");
            t.User.SetUtf8("Tester " + std::to_string(n % 13));
            t.Zp = static_cast<std::int8_t>(1 + n % 2);
            t.KMH = 40;
            t.RPM = 5000;
            t.Day.Assign(" 1");
            t.Mon.Assign(" 6");
            t.Year.Assign("05");
            Append(out, records::PackTest(t));
        }
    }
    records::OpenMotorBase();
    if (!core::OkFlag) return false;
    records::OpenPropBase();
    if (!core::OkFlag) return false;
    records::TestDbName = records::kTestDbFile;
    records::TestDbPath = core::FolderPaths.Test + records::kTestDbFile;
    records::RefComparePending = false;
    records::TestBackupPending = false;
    records::OpenTestBase();
    return core::OkFlag && records::TestRecordCount == kTests;
}

// Runs body in a fresh folder with the databases open.
template <typename Body>
void WithTests(benchmark::State& state, const char* name, Body body)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char program[] = "boat_benchmarks";
    static char* argv[] = {program, nullptr};
    platform::InitApplication(argc, argv);
    platform::SetMessageBoxHook([](const platform::MessageBoxRequest&) { return platform::MsgAnswer::Ok; });
    const std::filesystem::path saved = std::filesystem::current_path();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / (std::string(name) + "_" + std::to_string(::getpid()));
    if (!SetUpTests(folder))
        state.SkipWithError("the tests database could not be set up");
    else
        body();
    // The databases closed and their unit numbers forgotten: numbers kept
    // after their files are closed would be taken for the files that the
    // next set-up opens under them.
    records::ResetRecordsState();
    platform::CloseAllUnits();
    platform::SetMessageBoxHook({});
    std::filesystem::current_path(saved);
    std::filesystem::remove_all(folder);
}

void BM_FillTestList_PowerFilter(benchmark::State& state)
{
    WithTests(state, "boat_picker_bench", [&] {
        if (!seatrials::LoadLiveTests()) {
            state.SkipWithError("the tests could not be read");
            return;
        }
        records::TestListFilter = records::TestListFilterSettings{};
        platform::Dialog dialog;
        if (!dialog.Init(seatrials::kSelectTestDialogEn)) {
            state.SkipWithError("no Select Test template");
            return;
        }
        seatrials::SetUpSingleTestForm(dialog);
        dialog.SetText(1523, "100");
        dialog.SetText(1524, "300");
        dialog.SetLogical(1491, true);
        for (auto _ : state) {
            seatrials::SingleTestFormControl(dialog, 1491, seatrials::ShowSelectedTest, false);
            benchmark::DoNotOptimize(seatrials::ShownTests.data());
        }
        state.counters["tests"] = kTests;
        state.counters["shown"] = static_cast<double>(seatrials::ShownTests.size());
        records::TestListFilter = records::TestListFilterSettings{};
    });
}
BENCHMARK(BM_FillTestList_PowerFilter)->Unit(benchmark::kMillisecond);

void BM_EditTestBaseLoad(benchmark::State& state)
{
    WithTests(state, "boat_editor_bench", [&] {
        for (auto _ : state) {
            const bool read = seatrials::LoadLiveTests();
            benchmark::DoNotOptimize(read);
        }
        state.counters["tests"] = static_cast<double>(records::TestSampleCount);
    });
}
BENCHMARK(BM_EditTestBaseLoad)->Unit(benchmark::kMillisecond);

}  // namespace
