// The demo projects as a fresh working folder gets them: the demo tables
// turned into databases in a temporary folder, the project's hull, motor and
// props read from them, the layout made by the default rules, and the model
// built as opening the project builds it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/state.h"
#include "platform/files.h"
#include "records/databases.h"
#include "records/demo_data.h"
#include "records/record_io.h"
#include "records/state.h"
#include "run_fixture.h"
#include "solvers/boat_model.h"
#include "solvers/drive_layout.h"
#include "solvers/geometry.h"
#include "solvers/state.h"

namespace demofixture {

inline const std::string& DemoSourceFolder()
{
    // tests/data -> the source tree's demo folder.
    static const std::string folder =
        (std::filesystem::path(BOAT_TEST_DATA_DIR).parent_path().parent_path() / "demo").string();
    return folder;
}

// Record key of the list into its buffer; false when it is not there.
inline bool ReadByKey(const records::RecordList& list, void (*reader)(int), std::int32_t key)
{
    const int pos = list.Find(key);
    if (pos == 0)
        return false;
    core::OkFlag = true;
    reader(list.RecordNumbers[static_cast<std::size_t>(pos - 1)]);
    return core::OkFlag;
}

// Sets up demo project `which` (0 the runabout, 1 the deep-V cruiser) with
// the default options and the given mesh divisions.  Writes the demo
// databases into a temporary folder (removed again before it returns).
inline void SetUpDemoProject(int which, int meshDivisions = 30)
{
    runfixture::ResetAll();
    platform::CloseAllUnits();
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("boat_demo_" + std::to_string(::getpid()));
    std::string error;
    ASSERT_TRUE(records::WriteDemoData(DemoSourceFolder(), folder.string(), error)) << error;
    records::OpenHullBase();
    records::OpenMotorBase();
    records::OpenPropBase();

    const records::DemoProjectSpec& demo = records::DemoProjects().at(static_cast<std::size_t>(which));
    ASSERT_TRUE(ReadByKey(records::HullList, records::ReadHullRecord, demo.Hull));
    records::CurrentHull = records::HullBuffer;
    records::CurrentHullSpecs = records::HullSpecs;
    ASSERT_TRUE(ReadByKey(records::MotorList, records::ReadMotorRecord, demo.Motor));
    records::CurrentMotor = records::MotorBuffer;
    records::ProjectProps.clear();
    for (std::int32_t key : demo.Props) {
        ASSERT_TRUE(ReadByKey(records::PropList, records::ReadPropRecord, key));
        records::ProjectProps.push_back(records::PropBuffer);
    }
    records::PropCount = static_cast<int>(records::ProjectProps.size());
    records::SelectedProp = 0;
    platform::CloseAllUnits();
    std::filesystem::remove_all(folder);

    solvers::CalcOptions.PayloadMin = demo.PayloadMin;
    solvers::CalcOptions.PayloadMax = demo.PayloadMax;
    solvers::SolverState.Xg = records::CurrentHull.Lcg;
    solvers::SolverState.Vcg = demo.Vcg;
    solvers::SolverState.Zg = demo.Vcg;
    solvers::SolverState.ShaftAngle = demo.ShaftAngle;
    solvers::LegSize = demo.LegSize;
    solvers::CreateDefaultLayout();
    for (int d = 2; d <= demo.Drives; ++d)
        solvers::AddDrive(1);
    if (demo.Drives > 1)
        solvers::RespaceDrives();
    for (solvers::DriveEntryRecord& drive : solvers::DriveEntry) {
        drive.Hinge().Frame.z = demo.HingeZ;
        drive.Hinge().Frame.x = static_cast<float>(-solvers::TanDeg(records::CurrentHull.TransomAngle) * demo.HingeZ);
    }
    solvers::MeshDivisions = meshDivisions;

    // Opening the project: the working conditions are the project's, the
    // leg values the motor's.
    solvers::Environment.Water = solvers::Environment.ProjectWater;
    solvers::Environment.Air = solvers::Environment.ProjectAir;
    solvers::ProjectLeg = records::CurrentMotor.Leg;
    solvers::BuildHullModel();
    solvers::BuildDriveGeometry(records::CurrentMotor.Leg);

    core::OkFlag = true;
    core::RunFlag = true;
}

// A fresh working folder for one test (the runs write Log.txt into the
// current folder): made and entered on construction, left and removed on
// destruction.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name)
        : saved_(std::filesystem::current_path()),
          folder_(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(folder_);
        std::filesystem::current_path(folder_);
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        std::filesystem::current_path(saved_, ec);
        std::filesystem::remove_all(folder_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

private:
    std::filesystem::path saved_, folder_;
};

}  // namespace demofixture
