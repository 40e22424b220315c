// A project with Drag and Working Points results set straight into the
// tables, so that every figure of the report is known: hull "Runabout 450"
// (edited), motor "Orcas DF60", one drive, two props of 0.356 x 0.432 m, the
// payloads 249.6 and 400 kg, three speed points.  Payload 1 overloads the
// hull by 120.4 kg; prop 2 has no working point at payload 1.  A fresh
// temporary working folder with the main window open.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/state.h"
#include "platform/frame.h"
#include "platform/text.h"
#include "records/state.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"

namespace reporttest {

// Binary mode keeps the CR LF pairs that SplitCrlf looks for. A file that cannot be opened reads
// as an empty string.
inline std::string ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines of a CRLF text, without their line ends.
inline std::vector<std::string> SplitCrlf(const std::string& text)
{
    // "a\r\n\r\nb" gives "a", "" and "b". A closing line end adds no empty line, a last line
    // without one is kept, and a lone "\n" stays inside its line.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Turns expected text written in UTF-8 into CP1251 bytes, so it can be compared with text in that
// code page.
inline std::string Cp(const std::string& utf8) { return platform::Utf8ToCp1251(utf8); }

inline records::PropRecord Prop(const char* name)
{
    records::PropRecord prop;
    prop.Name.SetUtf8(name);
    prop.Diameter = 0.356f;
    prop.Pitch = 0.432f;
    return prop;
}

class ReportFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = std::filesystem::current_path();
        // The process id separates test programs running at once, the counter the tests within
        // one. A folder left by an earlier process with the same id is removed first.
        folder_ = std::filesystem::temp_directory_path() /
                  ("boat_report_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        std::filesystem::current_path(folder_);
        platform::CloseFrame();
        platform::OpenChildWindow(core::MainUnit, "main");
        FillProject();
    }
    void TearDown() override
    {
        platform::CloseFrame();
        // The working folder is left before it is deleted, so the process does not stay in a
        // folder that no longer exists.
        std::filesystem::current_path(saved_);
        std::filesystem::remove_all(folder_);
    }

    // Writes global state, so it sets each figure anew for every test. The tables are allocated
    // before their records are filled.
    static void FillProject()
    {
        records::CurrentHull.Name.SetUtf8("Runabout 450");
        records::CurrentHull.Edited = true;
        records::CurrentHull.ChineLength = 3.85f;
        records::CurrentHull.BottomBeam = 1.52f;
        records::CurrentHull.DeadriseMidship = 14;
        records::CurrentHull.DeadriseTransom = 11;
        records::CurrentHull.EmptyWeight = 290;
        records::CurrentHull.Displacement = 500;
        records::CurrentMotor.Name.SetUtf8("Orcas DF60");
        records::CurrentMotor.Weight = 80.8f;
        records::ProjectProps = {Prop("Alu 3x14x17"), Prop("Alu 3x14x17 B")};
        records::PropCount = 2;
        records::SelectedProp = 0;

        solvers::CalcOptions.DriveCount = 1;
        solvers::CalcOptions.PayloadCount = 2;
        solvers::CalcOptions.SpeedCount = 3;
        solvers::CalcOptions.DragModel = solvers::DragModelSavitsky;
        solvers::CalcOptions.OptimumCgOn = false;
        // Payload and total mass in kg: 249.6 + 290 for the hull + 80.8 for the motor is 620.4,
        // which is 120.4 above the displacement of 500. The second payload gives 770.8 in the same
        // way.
        solvers::PayloadList = {{249.6f, 620.4f}, {400.0f, 770.8f}};

        // Three speed points by two by two, with all indices counted from 1.
        solvers::ResistanceTable.Allocate(3, 2, 2);
        for (int p = 1; p <= 2; ++p)
            for (int k = 1; k <= 2; ++k)
                for (int i = 1; i <= 3; ++i) {
                    solvers::PointRecord& point = solvers::ResistanceTable(i, p, k);
                    // 5, 10 and 15 m/s, that is 18, 36 and 54 km/h.
                    point.Speed = 5.0f * static_cast<float>(i);  // m/s
                    point.Drag = 100.0f * static_cast<float>(i);
                    point.DragPower = 10.0f * static_cast<float>(i);
                    point.CgX = 1.45f;
                    point.Rpm = 1500.0f * static_cast<float>(i);
                    point.FuelRate = 9.0f;
                }
        // Replaces the 200 the loop stored, so it must come after it. The uneven figure marks this
        // one cell and shows how its decimals are rounded.
        solvers::ResistanceTable(2, 1, 1).Drag = 523.456f;
        // No fuel flow at the first point of prop 1, payload 1.
        solvers::ResistanceTable(1, 1, 1).FuelRate = 0;

        solvers::WorkingPointRecord.Allocate(2, 2, solvers::NewWorkingPointRecord());
        for (int p = 1; p <= 2; ++p)
            for (int k = 1; k <= 2; ++k) {
                solvers::PointRecord& point = solvers::WorkingPointRecord(p, k);
                point.Rpm = 4037.0f;
                point.SpeedKmh = 37.3f;
            }
        // The payload comes first here and the prop second. The other three records keep 4037 rpm
        // and 37.3 km/h.
        solvers::WorkingPointRecord(1, 2) = solvers::NewWorkingPointRecord();
        // Two entries, although SpeedCount is 3, so their number has to be taken from the arrays
        // themselves.
        solvers::BalanceWorkArrays.BalanceRpm = {3000, 4000};
        solvers::BalanceWorkArrays.BalancePower = {30, 40};

        solvers::SolverState.WorkingPointsComputed = true;
        solvers::SolverState.PayloadIndex = 2;
        // Equal to neither total in PayloadList, so a mass taken from here instead of from the
        // list would show in the report.
        solvers::SolverState.BoatMass = 777.0f;
        solvers::PropIndex = 1;
        core::DragDone = true;
        core::WorkingPointsDone = true;
        core::PayloadSeriesMode = false;
    }

private:
    std::filesystem::path saved_;
    std::filesystem::path folder_;
    // One counter for all fixtures of the program; inline lets the header define it without a
    // source file.
    static inline int counter_ = 0;
};

}  // namespace reporttest
