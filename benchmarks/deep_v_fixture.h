// The demo deep-V cruiser (hull 4, motor 4, props 8 and 9, two drives) read
// from the demo databases with its drag run done, and a 1280 x 1024 main
// window to draw it in: the set-up of the benchmarks of the boat view and of
// the dialogs that redraw it.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "charts/colors.h"
#include "charts/panes.h"
#include "core/state.h"
#include "platform/application.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "records/databases.h"
#include "records/demo_data.h"
#include "records/record_io.h"
#include "records/state.h"
#include "solvers/boat_model.h"
#include "solvers/context.h"
#include "solvers/drag_run.h"
#include "solvers/drive_layout.h"
#include "solvers/panel_mesh.h"
#include "solvers/prop_balance.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"
#include "solvers/working_points.h"

namespace deepv {

inline constexpr int kUnit = 10;

inline void ViewWindow()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "boat_benchmarks";
    static char* argv[] = {name, nullptr};
    platform::InitApplication(argc, argv);
    if (!platform::ChildWindowExists(kUnit))
        platform::OpenChildWindow(kUnit, "bench");
    platform::WindowConfig config;
    config.pixelWidth = 1280;
    config.pixelHeight = 1024;
    platform::SetWindowConfig(kUnit, config);
    platform::SetActiveWindow(kUnit);
    core::DrawingExtent = {1279, 1023};
    charts::LayoutChartPanes();
    charts::InitColorTable();
}

inline bool Load(const records::RecordList& list, void (*reader)(int), std::int32_t key)
{
    const int pos = list.Find(key);
    if (pos == 0)
        return false;
    core::OkFlag = true;
    reader(list.RecordNumbers[static_cast<std::size_t>(pos - 1)]);
    return core::OkFlag;
}

// The demo deep-V cruiser (hull 4, motor 4, props 8 and 9, two drives) from
// the demo databases, its drag run on a mesh of the given divisions, the
// hull left at the run's last point.
inline bool SetUpDeepV(int meshDivisions, benchmark::State& state)
{
    static core::DataFolders paths;
    static const std::string folder = [] {
        const std::filesystem::path work = std::filesystem::temp_directory_path() / "boat_view_bench";
        std::filesystem::remove_all(work);
        std::string error;
        if (!records::WriteDemoData(BOAT_DEMO_DIR, work.string(), error))
            return std::string();
        paths = core::FolderPaths;
        return work.string();
    }();
    // Other benchmarks of the same run leave their own options, tables and
    // solver state, point the data folders elsewhere and open their own
    // databases: the solvers start afresh and the demo's databases are taken
    // back at every set-up.
    records::ResetRecordsState();
    solvers::ResetSolversState();
    solvers::ResetResultTables();
    solvers::ResetPropBalanceState();
    solvers::ResetDragRunState();
    solvers::ResetWorkingPointsState();
    if (!folder.empty()) {
        core::FolderPaths = paths;
        records::OpenHullBase();
        records::OpenMotorBase();
        records::OpenPropBase();
    }
    if (folder.empty() || !Load(records::HullList, records::ReadHullRecord, 4) ||
        !Load(records::MotorList, records::ReadMotorRecord, 4)) {
        state.SkipWithError("the demo deep-V cannot be read");
        return false;
    }
    records::CurrentHull = records::HullBuffer;
    records::CurrentHullSpecs = records::HullSpecs;
    records::CurrentMotor = records::MotorBuffer;
    records::ProjectProps.clear();
    for (int key : {8, 9}) {
        if (!Load(records::PropList, records::ReadPropRecord, key)) {
            state.SkipWithError("a demo prop cannot be read");
            return false;
        }
        records::ProjectProps.push_back(records::PropBuffer);
    }
    records::PropCount = 2;
    auto& options = solvers::CalcOptions;
    options.PayloadMin = 300.0f;
    options.PayloadMax = 900.0f;
    options.PayloadCount = 3;
    options.SpeedCount = 30;
    solvers::MeshDivisions = meshDivisions;
    solvers::SolverState.Xg = records::CurrentHull.Lcg;
    solvers::SolverState.Vcg = 0.60f;
    solvers::SolverState.Zg = 0.60f;
    solvers::SolverState.ShaftAngle = 4.0f;
    solvers::ProjectLeg = records::CurrentMotor.Leg;
    solvers::LegSize = 1;
    solvers::CreateDefaultLayout();
    solvers::AddDrive(1);
    solvers::RespaceDrives();
    solvers::BuildHullModel();
    solvers::BuildDriveGeometry(solvers::ProjectLeg);
    core::OkFlag = true;
    core::RunFlag = true;
    solvers::RunControl run;
    if (!solvers::DragRunCore(solvers::ProgramContext(), run) || solvers::ImmersedPanelCount < 1) {
        state.SkipWithError("no drag results for the demo deep-V");
        return false;
    }
    solvers::WaterPlanePolygon();
    core::DragDone = true;
    solvers::SelectedDrive = 1;
    return true;
}

}  // namespace deepv
