#include "app/demo_projects.h"

#include <initializer_list>

#include "app/project_commands.h"
#include "app/project_file.h"
#include "core/state.h"
#include "platform/text.h"
#include "records/databases.h"
#include "records/record_io.h"
#include "records/state.h"
#include "solvers/drive_layout.h"
#include "solvers/state.h"

namespace app {

namespace {

struct DemoProject {
    std::int32_t hull;
    std::int32_t motor;
    std::initializer_list<std::int32_t> props;
    int drives;
    float payloadMin, payloadMax;
    float vcg, shaftAngle;
};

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

bool WriteOne(const DemoProject& demo, std::string& error)
{
    if (!LoadRecord(records::HullList, records::ReadHullRecord, demo.hull, "hull", error))
        return false;
    records::CurrentHull = records::HullBuffer;
    if (!LoadRecord(records::MotorList, records::ReadMotorRecord, demo.motor, "motor", error))
        return false;
    records::CurrentMotor = records::MotorBuffer;
    records::ProjectProps.clear();
    for (std::int32_t key : demo.props) {
        if (!LoadRecord(records::PropList, records::ReadPropRecord, key, "prop", error))
            return false;
        records::ProjectProps.push_back(records::PropBuffer);
    }
    records::PropCount = static_cast<int>(records::ProjectProps.size());
    records::SelectedProp = 0;
    core::UsedTest = 0;

    auto& options = solvers::CalcOptions;
    options.PayloadMin = demo.payloadMin;
    options.PayloadMax = demo.payloadMax;
    auto& state = solvers::SolverState;
    state.Xg = records::CurrentHull.Lcg;
    state.Vcg = demo.vcg;
    state.ShaftAngle = demo.shaftAngle;
    solvers::LegSize = 1;
    solvers::CreateDefaultLayout();
    for (int d = 2; d <= demo.drives; ++d)
        solvers::AddDrive(1);
    if (demo.drives > 1)
        solvers::RespaceDrives();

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
    if (records::HullList.Count() == 0 || records::MotorList.Count() == 0 || records::PropList.Count() == 0) {
        records::OpenHullBase();
        records::OpenMotorBase();
        records::OpenPropBase();
    }
    const DemoProject runabout{1, 1, {1, 2, 3}, 1, 100.0f, 300.0f, 0.40f, 3.0f};
    const DemoProject deepV{4, 4, {8, 9}, 2, 300.0f, 900.0f, 0.60f, 4.0f};
    return WriteOne(runabout, error) && WriteOne(deepV, error);
}

}  // namespace app
