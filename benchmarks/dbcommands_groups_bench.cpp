// Tests > Find Prop Series as the user waits for it: FindPropGroups over a
// tests database of 5000 tests made with 50 props whose diameters lie 5 %
// apart, so that each prop opens a group of its own at the default
// selection (sizes within 2 %).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/state.h"
#include "dbcommands/prop_groups.h"
#include "dbcommands/state.h"
#include "platform/application.h"
#include "platform/files.h"
#include "platform/frame.h"
#include "platform/msgbox.h"
#include "records/databases.h"
#include "records/record_io.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "records/testdb_base.h"

namespace {

constexpr int kProps = 50;
constexpr int kTests = 5000;

template <typename Bytes>
void Append(std::ofstream& out, const Bytes& bytes)
{
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The working folder with the prop database and the tests database, both
// opened; false when they could not be.
bool SetUpTests(const std::filesystem::path& folder)
{
    std::filesystem::remove_all(folder);
    for (const char* f : {"Hulls", "Motors", "Props", "Test"}) std::filesystem::create_directories(folder / f);
    std::filesystem::current_path(folder);
    core::ResolveFolderPaths();
    std::vector<records::PropRecord> props;
    {
        std::ofstream out("Props/AllProps.prb", std::ios::binary);
        for (int k = 1; k <= kProps; ++k) {
            records::PropRecord p;
            p.Key = k;
            p.Name.SetUtf8("Series prop " + std::to_string(k));
            p.Diameter = static_cast<float>(0.20 * std::pow(1.05, k - 1));
            p.Pitch = 1.2f * p.Diameter;
            p.Blades = 3;
            p.Material = 1;
            props.push_back(p);
            Append(out, records::PackProp(p));
        }
    }
    {
        std::ofstream out("Test/test.dat", std::ios::binary);
        for (int n = 1; n <= kTests; ++n) {
            const records::PropRecord& p = props[static_cast<std::size_t>((n * 7) % kProps)];
            records::TestRecord t;
            t.I = n;
            t.PropKey = p.Key;
            t.Prop = p.Name;
            t.MotKey = 1;
            t.HullKey = 1;
            t.D = p.Diameter;
            t.H = p.Pitch;
            t.B = p.Blades;
            t.M = p.Material;
            Append(out, records::PackTest(t));
        }
    }
    records::OpenPropBase();
    if (!core::OkFlag) return false;
    records::TestDbName = records::kTestDbFile;
    records::TestDbPath = core::FolderPaths.Test + records::kTestDbFile;
    records::RefComparePending = false;
    records::TestBackupPending = false;
    records::OpenTestBase();
    return core::OkFlag && records::TestRecordCount == kTests;
}

void BM_FindPropGroups(benchmark::State& state)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "boat_benchmarks";
    static char* argv[] = {name, nullptr};
    platform::InitApplication(argc, argv);
    platform::SetMessageBoxHook([](const platform::MessageBoxRequest&) { return platform::MsgAnswer::Ok; });
    const std::filesystem::path saved = std::filesystem::current_path();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("boat_groups_bench_" + std::to_string(::getpid()));
    if (!SetUpTests(folder)) {
        state.SkipWithError("the tests database could not be set up");
    } else {
        records::DataSelection = records::DataSelectionSettings{};
        int longest = 0;
        for (auto _ : state) {
            dbcommands::FindPropGroups(longest);
            benchmark::DoNotOptimize(dbcommands::PropGroups.data());
        }
        state.counters["tests"] = kTests;
        state.counters["groups"] = dbcommands::GroupCount;
        state.counters["largest"] = dbcommands::LargestGroupSize;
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
BENCHMARK(BM_FindPropGroups)->Unit(benchmark::kMillisecond);

}  // namespace
