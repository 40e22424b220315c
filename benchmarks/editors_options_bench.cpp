// One Apply of the Options dialog as the user waits for it: the fields
// checked, the water and the minimum planing speed recomputed, the centre of
// gravity, the hull model with its panel mesh and the drive geometry rebuilt
// and the boat redrawn behind the dialog at 1280 x 1024; the demo deep-V
// cruiser with two drives, mesh divisions 30.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "charts/colors.h"
#include "charts/panes.h"
#include "charts/state.h"
#include "core/state.h"
#include "editors/calc_options_dialog.h"
#include "platform/application.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "records/databases.h"
#include "records/demo_data.h"
#include "records/record_io.h"
#include "records/state.h"
#include "solvers/boat_model.h"
#include "solvers/drive_layout.h"
#include "solvers/state.h"

namespace {

constexpr int kUnit = 10;

bool Load(const records::RecordList& list, void (*reader)(int), std::int32_t key)
{
    const int pos = list.Find(key);
    if (pos == 0)
        return false;
    core::OkFlag = true;
    reader(list.RecordNumbers[static_cast<std::size_t>(pos - 1)]);
    return core::OkFlag;
}

// The demo deep-V cruiser (hull 4, motor 4, props 8 and 9) with two drives.
bool SetUpDeepV()
{
    const std::filesystem::path work = std::filesystem::temp_directory_path() / "editors_options_bench";
    std::filesystem::remove_all(work);
    std::string error;
    if (!records::WriteDemoData(BOAT_DEMO_DIR, work.string(), error))
        return false;
    records::OpenHullBase();
    records::OpenMotorBase();
    records::OpenPropBase();
    if (!Load(records::HullList, records::ReadHullRecord, 4) || !Load(records::MotorList, records::ReadMotorRecord, 4))
        return false;
    records::CurrentHull = records::HullBuffer;
    records::CurrentMotor = records::MotorBuffer;
    records::ProjectProps.clear();
    for (int key : {8, 9}) {
        if (!Load(records::PropList, records::ReadPropRecord, key))
            return false;
        records::ProjectProps.push_back(records::PropBuffer);
    }
    records::PropCount = 2;
    solvers::CalcOptions.PayloadMin = 300.0f;
    solvers::CalcOptions.PayloadMax = 900.0f;
    solvers::CalcOptions.PayloadCount = 5;
    solvers::MeshDivisions = 30;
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
    solvers::SelectedDrive = 1;
    return true;
}

void BM_CalcOptionsApply(benchmark::State& state)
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
    if (!SetUpDeepV()) {
        state.SkipWithError("the demo deep-V cannot be read");
        return;
    }
    core::SetLanguage(2);
    charts::ViewState.ViewCode = 1;
    charts::ViewRefresh = true;
    // The Applies run inside the open dialog, as the user's clicks do.
    platform::DialogScript script;
    script.Step([&state](platform::Dialog& dialog) {
              for (auto _ : state)
                  editors::CalcOptionsCallback(dialog, 1011, platform::DlgClicked);
          })
        .Click(2);
    platform::PushDialogScript(editors::kCalcOptionsDialogEn, script);
    editors::CalcOptionsDialog();
}
BENCHMARK(BM_CalcOptionsApply)->Unit(benchmark::kMillisecond);

}  // namespace
