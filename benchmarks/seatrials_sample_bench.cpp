// The sea-trial samples as the user waits for them: the prop correction's
// sample over a tests database of 5000 generated tests (two passes over the
// file, then the hull, motor and prop of every test taken), and Tests >
// Payload Series' computation of five trials of the demo runabout on the
// user-interface thread, its status lines drawn in an offscreen main window.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../tests/solvers/run_fixture.h"
#include "offscreen_application.h"
#include "core/state.h"
#include "core/status.h"
#include "platform/application.h"
#include "platform/files.h"
#include "platform/frame.h"
#include "platform/msgbox.h"
#include "records/databases.h"
#include "records/record_io.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "records/testdb_base.h"
#include "seatrials/payload_series.h"
#include "seatrials/test_sample.h"

namespace {

constexpr int kProps = 50;
constexpr int kTests = 5000;

template <typename Bytes>
void Append(std::ofstream& out, const Bytes& bytes)
{
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// 50 props of one structure, one hull, one motor and 5000 good tests with
// measured speed and rpm, every database opened; false when they could not be.
bool SetUpDatabases(const std::filesystem::path& folder)
{
    std::filesystem::remove_all(folder);
    for (const char* f : {"Hulls", "Motors", "Props", "Test"})
        std::filesystem::create_directories(folder / f);
    std::filesystem::current_path(folder);
    core::ResolveFolderPaths();
    std::vector<records::PropRecord> props;
    {
        std::ofstream out("Props/AllProps.prb", std::ios::binary);
        for (int k = 1; k <= kProps; ++k) {
            records::PropRecord p = runfixture::DemoProp(2);
            p.Key = k;
            p.Name.SetUtf8("Alu prop " + std::to_string(k));
            p.Pitch = 0.30f + 0.005f * static_cast<float>(k);
            props.push_back(p);
            Append(out, records::PackProp(p));
        }
    }
    {
        std::ofstream out("Hulls/AllHulls.hub", std::ios::binary);
        Append(out, records::PackHull(runfixture::DemoHull(), records::HullSpecsData{}));
    }
    {
        std::ofstream out("Motors/AllMotors.mob", std::ios::binary);
        Append(out, records::PackMotor(runfixture::DemoMotor()));
    }
    {
        std::ofstream out("Test/test.dat", std::ios::binary);
        for (int n = 1; n <= kTests; ++n) {
            const records::PropRecord& p = props[static_cast<std::size_t>((n * 7) % kProps)];
            records::TestRecord t;
            t.I = n;
            t.Good = true;
            t.Zp = 1;
            t.PropKey = p.Key;
            t.Prop = p.Name;
            t.MotKey = 1;
            t.HullKey = 1;
            t.D = p.Diameter;
            t.H = p.Pitch;
            t.B = p.Blades;
            t.M = p.Material;
            t.E = p.Exhaust;
            t.PL = static_cast<float>(100 + n % 400);
            t.KMH = static_cast<float>(35 + n % 20);
            t.RPM = static_cast<float>(4800 + n % 800);
            Append(out, records::PackTest(t));
        }
    }
    records::OpenHullBase();
    if (!core::OkFlag) return false;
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

void BM_SelectTestsForProp(benchmark::State& state)
{
    benchapp::StartOffscreenApplication();
    platform::SetMessageBoxHook([](const platform::MessageBoxRequest&) { return platform::MsgAnswer::Ok; });
    const std::filesystem::path saved = std::filesystem::current_path();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("boat_sample_bench_" + std::to_string(::getpid()));
    if (!SetUpDatabases(folder)) {
        state.SkipWithError("the databases could not be set up");
    } else {
        records::ProjectProps = {runfixture::DemoProp(2)};
        records::PropCount = 1;
        records::SelectedProp = 1;
        // The prop correction's selection: every test of a prop of the same
        // structure.
        records::DataSelection = records::DataSelectionSettings{};
        records::DataSelection.SizeAndStructure = false;
        records::DataSelection.StructureOnly = true;
        records::DataSelection.SizeFuzziness = 0;
        for (auto _ : state) {
            seatrials::SelectTestsForProp();
            benchmark::DoNotOptimize(records::TestSample.data());
        }
        state.counters["tests"] = kTests;
        state.counters["sample"] = records::TestSampleCount;
    }
    // The databases closed and their unit numbers forgotten: numbers kept
    // after their files are closed would be taken for the files that the
    // next set-up opens under them.
    records::ResetRecordsState();
    platform::CloseAllUnits();
    platform::SetMessageBoxHook({});
    std::filesystem::current_path(saved);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SelectTestsForProp)->Unit(benchmark::kMillisecond);

// Five trials of the runabout with its 13 x 15 in prop, 100 to 500 kg.
void BM_PayloadSeriesRun_DemoRunabout(benchmark::State& state)
{
    benchapp::StartOffscreenApplication();
    runfixture::SetUpDemoProject({2});
    records::SelectedProp = 1;
    core::RunFlag = false;
    platform::OpenChildWindow(core::MainUnit, "...");
    std::vector<records::TestRecord> trials;
    for (int k = 1; k <= 5; ++k) {
        records::TestRecord t;
        t.I = k;
        t.Zp = 1;
        t.HullKey = 1;
        t.MotKey = 1;
        t.PropKey = 2;
        t.PL = 100.0f * static_cast<float>(k);
        t.KMH = 52.0f - 3.0f * static_cast<float>(k);
        t.RPM = 5400.0f - 60.0f * static_cast<float>(k);
        t.Xg = 1.5f;
        t.Zg = 0.42f;
        t.ShaftAngle = 3.5f;
        t.HingeX = -0.072f;
        t.HingeZ = 0.339f;
        t.Ta = 18;
        t.Rh = 60;
        t.mmHg = 760;
        t.Tw = 15;
        trials.push_back(t);
    }
    int lines = 0;
    core::SetStatusObserver([&lines](bool, const std::string&) { ++lines; });
    bool ok = true;
    for (auto _ : state) {
        records::TestSample = trials;
        records::TestSampleCount = static_cast<int>(trials.size());
        ok = seatrials::PayloadSeriesRun() && ok;
        benchmark::DoNotOptimize(records::TestSigma.data());
    }
    core::SetStatusObserver({});
    if (!ok)
        state.SkipWithError("the series stopped");
    state.counters["status lines"] = benchmark::Counter(lines, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PayloadSeriesRun_DemoRunabout)->Unit(benchmark::kMillisecond);

}  // namespace
