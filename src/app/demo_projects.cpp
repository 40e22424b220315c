/*
 * Builds each built-in demo project in the program's global project state and saves it as a .vad
 * file under the work folder's Projects folder. For each demo, the hull, motor and props are
 * looked up by key and read through shared record buffers, then copied into the current project.
 * Options, drive layout and hinges are set on top of that before the save. The record lists must
 * be filled first, and the global project is left holding the last demo processed.
 */
#include "app/demo_projects.h"

#include "app/project_commands.h"
#include "app/project_file.h"
#include "core/state.h"
#include "platform/text.h"
#include "records/databases.h"
#include "records/demo_data.h"
#include "records/record_io.h"
#include "records/state.h"
#include "solvers/drive_layout.h"
#include "solvers/geometry.h"
#include "solvers/state.h"

namespace app {

namespace {

// Find gives a 1-based position, with 0 for an absent key, so position 1 reads RecordNumbers[0].
// The reader returns nothing and reports through core::OkFlag, which is therefore raised first so
// that an earlier failure is not taken for this one.
bool LoadRecord(const records::RecordList& list, void (*reader)(int), std::int32_t key, const char* what,
                std::string& error)
{
    const int pos = list.Find(key);
    if (pos == 0) {
        error = std::string("demo ") + what + " " + std::to_string(key) + " is not in its database";
        return false;
    }
    core::OkFlag = true;
    reader(list.RecordNumbers[static_cast<std::size_t>(pos - 1)]);
    if (!core::OkFlag) {
        error = std::string("demo ") + what + " " + std::to_string(key) + " cannot be read";
        return false;
    }
    return true;
}

bool WriteOne(const records::DemoProjectSpec& demo, std::string& error)
{
    if (!LoadRecord(records::HullList, records::ReadHullRecord, demo.Hull, "hull", error))
        return false;
    records::CurrentHull = records::HullBuffer;
    records::CurrentHullSpecs = records::HullSpecs;
    if (!LoadRecord(records::MotorList, records::ReadMotorRecord, demo.Motor, "motor", error))
        return false;
    records::CurrentMotor = records::MotorBuffer;
    records::ProjectProps.clear();
    for (std::int32_t key : demo.Props) {
        if (!LoadRecord(records::PropList, records::ReadPropRecord, key, "prop", error))
            return false;
        // Copied at once, because the next read reuses PropBuffer.
        records::ProjectProps.push_back(records::PropBuffer);
    }
    records::PropCount = static_cast<int>(records::ProjectProps.size());
    records::SelectedProp = 0;
    core::UsedTest = 0;

    auto& options = solvers::CalcOptions;
    options.PayloadMin = demo.PayloadMin;
    options.PayloadMax = demo.PayloadMax;
    auto& state = solvers::SolverState;
    state.Xg = records::CurrentHull.Lcg;
    state.Vcg = demo.Vcg;
    state.ShaftAngle = demo.ShaftAngle;
    solvers::LegSize = demo.LegSize;
    solvers::CreateDefaultLayout();
    // Counting starts at 2 because the default layout supplies the first drive: Drives = 3 adds
    // two.
    for (int d = 2; d <= demo.Drives; ++d)
        solvers::AddDrive(1);
    if (demo.Drives > 1)
        solvers::RespaceDrives();
    // The hinges as rigged, on the transom.
    const double transomSlope = solvers::TanDeg(records::CurrentHull.TransomAngle);
    for (solvers::DriveEntryRecord& drive : solvers::DriveEntry) {
        drive.Hinge().Frame.z = demo.HingeZ;
        // A hinge follows the transom's slope: at 45 degrees and HingeZ 0.5, x is -0.5.
        drive.Hinge().Frame.x = static_cast<float>(-transomSlope * demo.HingeZ);
    }

    records::FileNameBuffer = platform::TrimRight(core::FolderPaths.Projects) + StandardProjectName() + ".vad";
    if (!SaveProject()) {
        error = "cannot write " + records::FileNameBuffer;
        return false;
    }
    return true;
}

}  // namespace

bool WriteDemoProjects(const std::string& workFolder, std::string& error)
{
    std::string base = workFolder;
    if (base.empty() || base.back() != '/')
        base += '/';
    core::FolderPaths.Projects = base + "Projects/";
    core::FolderPaths.Hulls = base + "Hulls/";
    core::FolderPaths.Motors = base + "Motors/";
    core::FolderPaths.Props = base + "Props/";
    // One empty list is enough to open all three databases.
    if (records::HullList.Count() == 0 || records::MotorList.Count() == 0 || records::PropList.Count() == 0) {
        records::OpenHullBase();
        records::OpenMotorBase();
        records::OpenPropBase();
    }
    // The first failure ends the run with its reason in error; projects saved before it stay on
    // disk.
    for (const records::DemoProjectSpec& demo : records::DemoProjects())
        if (!WriteOne(demo, error))
            return false;
    return true;
}

}  // namespace app
