// One redraw of the drag chart as its option dialog redraws it at every
// change of the quantity or the payload: the demo runabout (5 payloads, 100
// speed points) after its Drag run, the every-payload build and the series
// chart, at 1280 x 1024.
#include <benchmark/benchmark.h>

#include "../tests/solvers/run_fixture.h"
#include "deep_v_fixture.h"

#include "charts/boat_view.h"
#include "charts/state.h"
#include "core/state.h"
#include "plotters/series_chart.h"
#include "results/drag_charts.h"
#include "solvers/boat_model.h"
#include "solvers/drag_run.h"
#include "solvers/panel_mesh.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"

namespace {

void BM_DragChartRedraw(benchmark::State& state)
{
    runfixture::SetUpDemoProject({1}, runfixture::kFullSize);
    deepv::ViewWindow();
    solvers::Resistance(false);
    if (!core::DragDone) {
        state.SkipWithError("the Drag run found no results");
        return;
    }
    charts::ChartKind = 2;
    charts::ChartDescriptor.NoFurniture = false;
    charts::ChartDescriptor.ShowCurves = true;
    charts::ChartDescriptor.CurveSelector = 0;
    charts::ChartDescriptor.SeriesSelector = 1;
    core::ShowMarkers = false;
    core::SmoothCurves = false;
    for (auto _ : state) {
        results::ThrustlineDragData(results::kDragEveryPayload, 0);
        plotters::PlotSeriesChart();
        benchmark::DoNotOptimize(charts::ChartDescriptor.MinorDivisions[1]);
    }
    state.counters["curves"] = charts::ChartDescriptor.CurveCount;
    state.counters["points"] = charts::ChartDescriptor.SeriesPointCount;
}
BENCHMARK(BM_DragChartRedraw)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// One re-placement of the draft view as its payload and speed lists do it:
// the hull placed at a grid point's trim and wetted area, then the boat view
// redrawn (a refit and new pressure colours), on the demo runabout after its
// Drag run at 1280 x 1024.
void BM_DraftViewPlace(benchmark::State& state)
{
    runfixture::SetUpDemoProject({1}, runfixture::kFullSize);
    deepv::ViewWindow();
    solvers::Resistance(false);
    if (!core::DragDone) {
        state.SkipWithError("the Drag run found no results");
        return;
    }
    solvers::WaterPlanePolygon();
    charts::ChartKind = 1;
    charts::ShowPressureMap = true;
    charts::ViewObject = 1;
    charts::ViewState.ViewCode = 22;
    solvers::SolverState.PayloadIndex = 1;
    solvers::SolverState.SpeedIndex = 50;
    const solvers::PointRecord& r = solvers::ResistanceTable(50, 1, 1);
    for (auto _ : state) {
        solvers::SolverState.Trim = r.Trim;
        solvers::SolverState.WettedArea = r.WettedArea;
        bool failed = false;
        solvers::PlaceHull(r.Trim, failed);
        charts::ViewRefresh = true;
        charts::DrawBoatView();
        benchmark::DoNotOptimize(solvers::ImmersedPanelCount);
    }
    state.counters["panels"] = solvers::ImmersedPanelCount;
    state.counters["cells"] = charts::PressureCellCount;
}
BENCHMARK(BM_DraftViewPlace)->Unit(benchmark::kMillisecond);

}  // namespace
