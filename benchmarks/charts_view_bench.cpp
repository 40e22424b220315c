// The boat 3-D view as the View dialog redraws it at every slider step: the
// demo deep-V cruiser (two drives) with its drag results and the pressure
// map's cells kept, at 1280 x 1024; and the pressure preparation (levels,
// colours and the cell search) at mesh divisions 30 and 60.
#include <benchmark/benchmark.h>

#include "deep_v_fixture.h"

#include "charts/boat_view.h"
#include "charts/pressure_map.h"
#include "charts/state.h"
#include "charts/view_state.h"
#include "core/state.h"
#include "solvers/boat_model.h"
#include "solvers/panel_mesh.h"
#include "solvers/state.h"

namespace {

using deepv::SetUpDeepV;
using deepv::ViewWindow;

void BM_DrawBoatViewDeepV(benchmark::State& state)
{
    ViewWindow();
    if (!SetUpDeepV(30, state))
        return;
    charts::ViewState.ViewCode = 1;
    charts::ShowPressureMap = true;
    charts::ChartDescriptor.NoFurniture = false;
    charts::ViewRefresh = true;
    charts::DrawBoatView();   // builds the cells once
    int step = 0;
    for (auto _ : state) {
        // A slider step of the View dialog: a new yaw, no refit.
        charts::ViewState.UserYaw = static_cast<float>(5 * (step++ % 72));
        charts::ViewRefresh = false;
        charts::DrawBoatView();
        benchmark::DoNotOptimize(charts::PressureCellCount);
    }
    state.counters["cells"] = charts::PressureCellCount;
    state.counters["panels"] = solvers::ImmersedPanelCount;
    core::DragDone = false;
}
BENCHMARK(BM_DrawBoatViewDeepV)->Unit(benchmark::kMillisecond);

void BM_PressurePreparation(benchmark::State& state)
{
    ViewWindow();
    if (!SetUpDeepV(static_cast<int>(state.range(0)), state))
        return;
    charts::ViewState.ViewCode = 1;
    charts::StartViewFrame();
    solvers::CenterOfPressure();
    for (auto _ : state) {
        charts::ViewRefresh = true;
        charts::PreparePressureMap(true);
        benchmark::DoNotOptimize(charts::PressureCellCount);
    }
    state.counters["cells"] = charts::PressureCellCount;
    state.counters["panels"] = solvers::ImmersedPanelCount;
    core::DragDone = false;
}
BENCHMARK(BM_PressurePreparation)->Arg(30)->Arg(60)->Unit(benchmark::kMillisecond);

}  // namespace
