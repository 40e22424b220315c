// One press of Apply in the "Add props" picker as the user waits for it: the
// filter (three-blade props for a 60 hp motor) run over a prop database of
// 2000 records, each read from the file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/state.h"
#include "dbcommands/add_props_dialog.h"
#include "records/databases.h"
#include "records/record_io.h"
#include "records/state.h"

namespace {

constexpr int kProps = 2000;

// A prop database of kProps records of varied series, blade counts,
// materials and power ranges, opened as the program opens it.
bool OpenBigPropBase()
{
    const std::filesystem::path work = std::filesystem::temp_directory_path() / "add_props_bench";
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work / "Props");
    std::ofstream out(work / "Props" / records::kPropDbFile, std::ios::binary);
    for (int k = 1; k <= kProps; ++k) {
        records::PropRecord p;
        p.Key = k;
        p.Name.SetUtf8("Prop " + std::to_string(k));
        p.Blades = static_cast<std::int8_t>(2 + k % 4);
        p.Material = static_cast<std::int8_t>(k % 5);
        p.Series = k % 50;
        p.Diameter = 0.25f + 0.0001f * static_cast<float>(k % 1000);
        p.Pitch = 0.3f;
        p.MinMotorPower = static_cast<std::int16_t>(10 * (k % 12));
        p.MaxMotorPower = static_cast<std::int16_t>(p.MinMotorPower + 40);
        const records::PropBytes bytes = records::PackProp(p);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    out.close();
    core::FolderPaths.Props = (work / "Props").string() + "/";
    records::OpenPropBase();
    return core::OkFlag && records::PropList.Count() == kProps;
}

void BM_AddPropsFilterApply(benchmark::State& state)
{
    if (!OpenBigPropBase()) {
        state.SkipWithError("the prop database cannot be built");
        return;
    }
    dbcommands::AddPropsFilter = {};
    dbcommands::AddPropsFilter.BladeChoice = 2;   // three blades
    dbcommands::AddPropsFilter.MotorPower = 60;
    for (auto _ : state) {
        dbcommands::ListPropsPassingFilter();
        benchmark::DoNotOptimize(dbcommands::AddPropsList.Count());
    }
    state.counters["props"] = kProps;
    state.counters["listed"] = dbcommands::AddPropsList.Count();
}
BENCHMARK(BM_AddPropsFilterApply)->Unit(benchmark::kMillisecond);

}  // namespace
