// Hull > Save and Motor > Save of the project's record in a database of 1000
// records, and Prop > Save of the project's prop in one of 2000: the name
// typed is checked against every stored name as a reader sees them (one
// typed name made as read, each stored name one walk over its bytes), then
// the record is written and the database opened again.  Instruction counts
// (valgrind --tool=callgrind --toggle-collect='dbcommands::HullSave*' and
// the like) are the figures to hold against the earlier release.
#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/state.h"
#include "dbcommands/record_commands.h"
#include "dbcommands/save_prop.h"
#include "platform/msgbox.h"
#include "records/databases.h"
#include "records/record_io.h"
#include "records/state.h"

namespace {

constexpr int kRecords = 1000;
constexpr int kProps = 2000;

std::filesystem::path Folder()
{
    return std::filesystem::temp_directory_path() / "boat_save_bench";
}

template <typename Bytes>
void WriteAll(const std::filesystem::path& file, int count, Bytes (*make)(int))
{
    std::ofstream out(file, std::ios::binary);
    for (int k = 1; k <= count; ++k) {
        const auto bytes = make(k);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
}

// Names as users give them: Cyrillic and Latin, blanks inside.
std::string NameOf(const char* what, int k)
{
    return std::string(what) + " Катер-" + std::to_string(k) + " v2";
}

records::HullBytes HullBytesOf(int k)
{
    records::HullRecord h;
    h.Key = k;
    h.Name.SetUtf8(NameOf("Hull", k));
    h.Length = 6.0f;
    h.Lcg = 2.4f;
    return records::PackHull(h, records::HullSpecsData{});
}

records::MotorBytes MotorBytesOf(int k)
{
    records::MotorRecord m;
    m.Key = k;
    m.Name.SetUtf8(NameOf("Motor", k));
    m.MaxPower = 100;
    m.RatedRpm = 5000;
    return records::PackMotor(m);
}

records::PropBytes PropBytesOf(int k)
{
    records::PropRecord p;
    p.Key = k;
    p.Name.SetUtf8(NameOf("Prop", k));
    p.Diameter = 0.3f + 0.0001f * static_cast<float>(k);
    p.Pitch = 0.35f;
    p.Blades = 3;
    return records::PackProp(p);
}

bool OpenDatabases()
{
    std::filesystem::remove_all(Folder());
    for (const char* sub : {"Hulls", "Motors", "Props"}) std::filesystem::create_directories(Folder() / sub);
    WriteAll(Folder() / "Hulls" / records::kHullDbFile, kRecords, HullBytesOf);
    WriteAll(Folder() / "Motors" / records::kMotorDbFile, kRecords, MotorBytesOf);
    WriteAll(Folder() / "Props" / records::kPropDbFile, kProps, PropBytesOf);
    core::FolderPaths.Hulls = (Folder() / "Hulls").string() + "/";
    core::FolderPaths.Motors = (Folder() / "Motors").string() + "/";
    core::FolderPaths.Props = (Folder() / "Props").string() + "/";
    core::Language = 2;
    core::ProjectOpen = true;
    core::CorrectionMode = false;
    platform::SetMessageBoxHook([](const platform::MessageBoxRequest&) { return platform::MsgAnswer::Ok; });
    core::OkFlag = true;
    records::OpenHullBase();
    records::OpenMotorBase();
    records::OpenPropBase();
    return core::OkFlag && records::HullList.Count() == kRecords && records::MotorList.Count() == kRecords &&
           records::PropList.Count() == kProps;
}

// The record in the middle of its database as the project's, edited.
void TakeHull()
{
    records::ReadHullRecord(kRecords / 2);
    records::CurrentHull = records::HullBuffer;
    records::CurrentHullSpecs = records::HullSpecs;
    records::CurrentHull.Edited = true;
    core::HullLoaded = true;
    core::EditedHullName = records::CurrentHull.Name.Utf8();
}

void TakeMotor()
{
    records::ReadMotorRecord(kRecords / 2);
    records::CurrentMotor = records::MotorBuffer;
    records::CurrentMotor.Edited = true;
    core::MotorLoaded = true;
    core::EditedMotorName = records::CurrentMotor.Name.Utf8();
}

void TakeProp()
{
    records::ReadPropRecord(kProps / 2);
    records::ProjectProps = {records::PropBuffer};
    records::ProjectProps[0].Edited = true;
    records::PropCount = 1;
    records::SelectedProp = 1;
    core::PropLoaded = true;
    core::EditedPropName = records::ProjectProps[0].Name.Utf8();
}

// Saves the record `take` put into the project, over and over; `saved`
// is the flag the save sets.
void MeasureSave(benchmark::State& state, void (*take)(), void (*save)(), const std::atomic<bool>& saved,
                 const char* failure)
{
    if (!OpenDatabases()) {
        state.SkipWithError("the databases cannot be built");
        return;
    }
    bool done = false;
    for (auto _ : state) {
        take();
        save();
        done = saved;
        benchmark::DoNotOptimize(done);
    }
    if (!done)
        state.SkipWithError(failure);
}

void BM_HullSave(benchmark::State& state)
{
    MeasureSave(
        state, [] { TakeHull(); core::HullSaved = false; }, [] { dbcommands::HullSave(); }, core::HullSaved,
        "the hull was not saved");
}
BENCHMARK(BM_HullSave)->Unit(benchmark::kMicrosecond);

void BM_MotorSave(benchmark::State& state)
{
    MeasureSave(
        state, [] { TakeMotor(); core::MotorSaved = false; }, [] { dbcommands::MotorSave(); }, core::MotorSaved,
        "the motor was not saved");
}
BENCHMARK(BM_MotorSave)->Unit(benchmark::kMicrosecond);

void BM_PropSave(benchmark::State& state)
{
    MeasureSave(
        state, [] { TakeProp(); core::PropSaved = false; }, dbcommands::SaveProp, core::PropSaved,
        "the prop was not saved");
}
BENCHMARK(BM_PropSave)->Unit(benchmark::kMicrosecond);

}  // namespace
