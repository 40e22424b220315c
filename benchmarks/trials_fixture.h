// A working folder grown to what a long-time user keeps, written with the
// program's own record writers: 1000 hulls, 1000 motors (every fifth a stern
// drive), 2000 props and n sea trials with varied names, keys and values,
// keys with gaps, newer trials later in the file and 2 % of them removed;
// beside test.dat a reference copy testref.dat in which every 25th trial
// names another hull.  The hull, motor and prop databases are opened and the
// tests database is named as Tests > Open Database names it.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/state.h"
#include "dbcommands/select_prop_dialog.h"
#include "platform/dialog_script.h"
#include "platform/application.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "records/databases.h"
#include "records/record_io.h"
#include "records/state.h"
#include "records/slots.h"
#include "records/testdb_base.h"
#include "records/testdb_links.h"
#include "seatrials/histograms.h"
#include "seatrials/test_sample.h"
#include "solvers/result_tables.h"
#include "offscreen_application.h"

namespace trials {

constexpr int kHulls = 1000;
constexpr int kMotors = 1000;
constexpr int kProps = 2000;

// The key of the n-th trial: rising, with a gap after every seventh.
inline std::int32_t TrialKey(int n)
{
    return n + n / 7;
}

// Trial n as the program stores it (its names those of its records).
inline records::TestRecord MakeTrial(int n)
{
    records::TestRecord t;
    t.I = TrialKey(n);
    t.Del = n % 50 == 0;
    t.Good = n % 3 != 0;
    t.HullKey = 1 + (n * 37) % kHulls;
    t.MotKey = 1 + (n * 53) % kMotors;
    t.PropKey = 1 + (n * 97) % kProps;
    t.Hull.SetUtf8("Hull " + std::to_string(t.HullKey));
    t.Mot.SetUtf8("Motor " + std::to_string(t.MotKey));
    t.Prop.SetUtf8("Prop " + std::to_string(t.PropKey));
    t.User.SetUtf8("Tester " + std::to_string(n % 40));
    t.Zp = static_cast<std::int8_t>(1 + n % 2);
    t.Shaft = static_cast<std::int8_t>(1 + n % 3);
    t.PL = static_cast<float>(150 + n % 900);
    t.KMH = static_cast<float>(20 + (n * 13) % 600) / 10.0f;
    t.RPM = static_cast<float>(3000 + (n * 29) % 3000);
    t.CalcKMH = t.KMH * (0.9f + static_cast<float>(n % 21) / 100.0f);
    t.CalcRPM = t.RPM * (0.92f + static_cast<float>(n % 17) / 100.0f);
    t.D = 0.2f + static_cast<float>(t.PropKey % 20) / 100.0f;
    t.H = 0.25f + static_cast<float>(t.PropKey % 30) / 100.0f;
    t.B = static_cast<std::int8_t>(3 + t.PropKey % 2);
    t.M = static_cast<std::int8_t>(t.PropKey % 5);
    t.Ta = static_cast<std::int8_t>(10 + n % 25);
    t.Tw = static_cast<std::int8_t>(8 + n % 20);
    t.mmHg = static_cast<std::int16_t>(740 + n % 30);
    t.Sea = n % 4 == 0;
    // Newer trials later: the year rises through the file.
    const int year = 1 + (n * 30) / 50000;
    t.Year.Assign(std::to_string(100 + year).substr(1));
    t.Mon.Assign(std::to_string(10 + n % 3));
    t.Day.Assign(std::to_string(10 + n % 19));
    return t;
}

class TrialsFolder {
public:
    TrialsFolder(const std::string& name, int trials) : trials_(trials)
    {
        benchapp::StartOffscreenApplication();
        platform::CloseAllUnits();
        saved_ = std::filesystem::current_path();
        folder_ = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder_);
        for (const char* f : {"Hulls", "Motors", "Props", "Test"})
            std::filesystem::create_directories(folder_ / f);
        std::filesystem::current_path(folder_);
        core::ResolveFolderPaths();
        core::LogEnabled = false;
        ok_ = WriteHulls() && WriteMotors() && WriteProps();
        records::OpenHullBase();
        ok_ = ok_ && core::OkFlag;
        records::OpenMotorBase();
        ok_ = ok_ && core::OkFlag;
        records::OpenPropBase();
        ok_ = ok_ && core::OkFlag;
        ok_ = ok_ && WriteTrials("Test/test.dat", false) && WriteTrials("Test/testref.dat", true);
        records::TestDbName = records::kTestDbFile;
        records::TestDbPath = core::FolderPaths.Test + records::kTestDbFile;
        records::RefComparePending = false;
        records::TestBackupPending = false;
        grown_ = folder_ / "grown.dat";
        ok_ = ok_ && std::filesystem::copy_file(folder_ / "Test/test.dat", grown_);
    }
    ~TrialsFolder()
    {
        platform::CloseAllUnits();
        records::TestUnit = 0;
        platform::SetMessageBoxHook({});
        std::filesystem::current_path(saved_);
        std::filesystem::remove_all(folder_);
    }
    TrialsFolder(const TrialsFolder&) = delete;
    TrialsFolder& operator=(const TrialsFolder&) = delete;

    bool Ok() const { return ok_; }
    int Trials() const { return trials_; }
    // test.dat as it was grown, and test.bak its copy (as an Open Database
    // leaves them); the tests database closed.  The copies are put on the
    // disk here, so that a command that syncs test.dat after its write waits
    // for its own record only, as on a file that was not just written whole.
    void RestoreTestDat()
    {
        records::CloseTestFile();
        const auto options = std::filesystem::copy_options::overwrite_existing;
        for (const char* name : {"Test/test.dat", "Test/test.bak"}) {
            const std::filesystem::path copy = folder_ / name;
            std::filesystem::copy_file(grown_, copy, options);
            const int fd = ::open(copy.c_str(), O_RDONLY);
            if (fd >= 0) {
                ::fsync(fd);
                ::close(fd);
            }
        }
    }

private:
    // Writes count records through the writer on a new direct-access file.
    template <typename Fill, typename Write>
    static bool WriteFile(const std::string& path, int length, int count, Fill fill, Write write)
    {
        const int unit = platform::FirstFreeUnit();
        if (!platform::OpenDirectFile(unit, path, length, platform::FileAccess::CreateNew))
            return false;
        core::OkFlag = true;
        for (int n = 1; n <= count && core::OkFlag; ++n) {
            fill(n);
            write(n, unit);
        }
        const bool written = core::OkFlag;
        return platform::CloseUnit(unit) && written;
    }
    static bool WriteHulls()
    {
        return WriteFile(
            "Hulls/AllHulls.hub", records::kHullRecordLength, kHulls,
            [](int n) {
                records::HullBuffer = records::HullRecord{};
                records::HullSpecs = records::HullSpecsData{};
                records::HullBuffer.Key = n;
                records::HullBuffer.Name.SetUtf8("Hull " + std::to_string(n));
                records::HullBuffer.Lcg = 1.5f + static_cast<float>(n % 50) / 20.0f;
                records::HullBuffer.TransomAngle = static_cast<float>(n % 15);
                records::HullBuffer.RigidBottom = n % 9 != 0;
            },
            records::WriteHullRecord);
    }
    static bool WriteMotors()
    {
        return WriteFile(
            "Motors/AllMotors.mob", records::kMotorRecordLength, kMotors,
            [](int n) {
                records::MotorBuffer = records::MotorRecord{};
                records::MotorBuffer.Key = n;
                records::MotorBuffer.Name.SetUtf8("Motor " + std::to_string(n));
                records::MotorBuffer.MaxPower = static_cast<float>(20 + n % 400);
                records::MotorBuffer.GearRatio = 0.4f + static_cast<float>(n % 5) / 10.0f;
                records::MotorBuffer.Transmission = static_cast<std::int8_t>(n % 5 == 0 ? 3 : 1);
                for (std::size_t leg = 0; leg < 3; ++leg)
                    records::MotorBuffer.Leg.LegPropZ[leg] = 0.4f + 0.1f * static_cast<float>(leg);
            },
            records::WriteMotorRecord);
    }
    static bool WriteProps()
    {
        return WriteFile(
            "Props/AllProps.prb", records::kPropRecordLength, kProps,
            [](int n) {
                records::PropBuffer = records::PropRecord{};
                records::PropBuffer.Key = n;
                records::PropBuffer.Name.SetUtf8("Prop " + std::to_string(n));
                records::PropBuffer.Diameter = 0.2f + static_cast<float>(n % 20) / 100.0f;
                records::PropBuffer.Pitch = 0.25f + static_cast<float>(n % 30) / 100.0f;
                records::PropBuffer.Blades = static_cast<std::int8_t>(3 + n % 2);
                records::PropBuffer.Material = static_cast<std::int8_t>(n % 5);
            },
            records::WritePropRecord);
    }
    bool WriteTrials(const std::string& path, bool reference) const
    {
        return WriteFile(
            path, records::kTestRecordLength, trials_,
            [reference](int n) {
                records::TestBuffer = MakeTrial(n);
                if (reference && n % 25 == 0) {
                    records::TestBuffer.HullKey = 1 + (records::TestBuffer.HullKey % kHulls);
                    records::TestBuffer.Hull.SetUtf8("Hull " + std::to_string(records::TestBuffer.HullKey));
                }
            },
            records::WriteTestRecord);
    }

    int trials_;
    bool ok_ = false;
    std::filesystem::path saved_;
    std::filesystem::path folder_;
    std::filesystem::path grown_;
};

// While it lives, Tests > Histogram takes every live trial of test.dat as
// it is now for its sample, and its feature dialog is answered OK.
class LiveHistogramSample {
public:
    LiveHistogramSample()
    {
        records::OpenTestBase();
        live_ = records::TestSample;
        records::Slots.Design = [] { core::OkFlag = true; };
        seatrials::SelectHistogramSample = [this] {
            records::TestSample = live_;
            records::TestSampleCount = static_cast<int>(live_.size());
            core::OkFlag = true;
        };
    }
    ~LiveHistogramSample()
    {
        seatrials::SelectHistogramSample = seatrials::SelectTestsForHistograms;
        records::Slots.Design = nullptr;
    }
    LiveHistogramSample(const LiveHistogramSample&) = delete;
    LiveHistogramSample& operator=(const LiveHistogramSample&) = delete;

private:
    std::vector<records::TestRecord> live_;
};

// The sizes of the grown folders the benchmarks of whole commands run on.
inline void Sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
}

// Yes to every question, OK to every box.
inline void AnswerYes()
{
    platform::SetMessageBoxHook([](const platform::MessageBoxRequest& r) {
        return r.buttons == platform::MsgButtons::YesNo ? platform::MsgAnswer::Yes : platform::MsgAnswer::Ok;
    });
}

// The folder grown to the benchmark's size, with Yes to every question and
// OK to every box; null (the benchmark skipped) when it could not be grown.
inline std::unique_ptr<TrialsFolder> GrownFolder(benchmark::State& state, const char* name)
{
    auto folder = std::make_unique<TrialsFolder>(name, static_cast<int>(state.range(0)));
    if (!folder->Ok()) {
        state.SkipWithError("the working folder could not be grown");
        return nullptr;
    }
    AnswerYes();
    return folder;
}

// The grown folder as the record commands' benchmarks take it: English
// boxes, no upgrade or correction pending, no pause between relinked tests
// and no tests editor to call; null (the benchmark skipped) when it could not
// be grown.
inline std::unique_ptr<TrialsFolder> GrownFolderForCommands(benchmark::State& state, const char* name)
{
    auto folder = GrownFolder(state, name);
    if (!folder)
        return nullptr;
    core::Language = 2;
    core::UpgradeNeeded = false;
    core::CorrectionMode = false;
    records::UpLinksPauseMs = 0;
    records::Slots.EditTestBase = nullptr;
    return folder;
}

// No to "Create a new record?" (a renamed record is saved under its new
// name), OK to every box.
inline void AnswerNoToNewRecord()
{
    platform::SetMessageBoxHook([](const platform::MessageBoxRequest& r) {
        return r.buttons == platform::MsgButtons::YesNo ? platform::MsgAnswer::No : platform::MsgAnswer::Ok;
    });
}

// The grown test.dat (and its backup) put back outside the timing, and
// opened when the command works on an open database.
inline void FreshTestDat(benchmark::State& state, TrialsFolder& folder, bool open)
{
    state.PauseTiming();
    folder.RestoreTestDat();
    if (open)
        records::OpenTestBase();
    state.ResumeTiming();
}

// A database file as grown, put back as at a start (closed first, not
// written over the open file in place); the first round keeps a copy of it
// beside the folder's files.
inline void PutBackGrown(int& unit, const std::filesystem::path& file, const std::filesystem::path& grown, int round)
{
    platform::CloseUnit(unit);
    unit = 0;
    if (round == 1)
        std::filesystem::copy_file(file, grown, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(grown, file, std::filesystem::copy_options::overwrite_existing);
}

// Prop > Remove's dialogs answered: the project's prop removed from the
// database too, and its trials given the prop named `replacement`.
inline void ScriptPropRemoval(const char* replacement)
{
    platform::DialogScript remove;
    remove.SelectMany(1060, {1}).Check(1093, true).Click(1);
    platform::PushDialogScript(249, remove);
    platform::DialogScript pick;
    pick.Pick(1174, replacement).Click(1);
    platform::PushDialogScript(dbcommands::kSelectPropDialogEn, pick);
}

// The bytes this thread has handed to the system's read and write calls so
// far ("rchar:" and "wchar:" of /proc/thread-self/io).
struct ThreadBytes {
    std::int64_t read = 0;
    std::int64_t written = 0;
};
inline ThreadBytes BytesOfThread()
{
    std::ifstream io("/proc/thread-self/io");
    ThreadBytes bytes;
    std::string name;
    std::int64_t value = 0;
    while (io >> name >> value) {
        if (name == "rchar:")
            bytes.read = value;
        else if (name == "wchar:")
            bytes.written = value;
    }
    return bytes;
}

// Prop 2 of the database (25 live trials at 50 000) as the project's
// selected prop, its name typed anew: what Prop > Save takes.
inline void TakeProp2(const std::string& typedName)
{
    core::OkFlag = true;
    records::ReadPropRecord(2);
    records::ProjectProps = {records::PropBuffer};
    records::PropCount = 1;
    records::SelectedProp = 1;
    solvers::PropIndex = 1;
    core::PropLoaded = true;
    core::PropSaved = false;
    core::EditedPropName = typedName;
}

}  // namespace trials
