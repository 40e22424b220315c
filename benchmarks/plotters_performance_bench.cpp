// One redraw of the performance chart as the Working Points chart dialog
// redraws it at every control change: the demo runabout (5 payloads, 100
// speed points, 4 props) after its Drag and Working Points runs, all payloads
// of prop 1 with markers, smoothing and the rpm bounds, at 1280 x 1024.
#include <benchmark/benchmark.h>

#include "../tests/solvers/run_fixture.h"
#include "deep_v_fixture.h"

#include "charts/state.h"
#include "core/state.h"
#include "plotters/performance_chart.h"
#include "plotters/state.h"

namespace {

void BM_PerformanceChart(benchmark::State& state)
{
    runfixture::SetUpDemoProject({1, 2, 3, 4}, runfixture::kFullSize);
    deepv::ViewWindow();
    solvers::Resistance(false);
    solvers::WorkingPoint(false);
    if (!core::WorkingPointsDone) {
        state.SkipWithError("the Working Points run found no results");
        return;
    }
    charts::ChartKind = 6;
    charts::ChartDescriptor.NoFurniture = false;
    charts::ChartDescriptor.ShowCurves = true;
    charts::ChartDescriptor.CurveSelector = 0;
    solvers::PropIndex = 1;
    core::ShowMarkers = true;
    core::SmoothCurves = true;
    plotters::ShowRpmLimits = true;
    for (auto _ : state) {
        plotters::PerformanceChart();
        benchmark::DoNotOptimize(charts::ChartDescriptor.MinorDivisions[1]);
    }
    state.counters["curves"] = charts::ChartDescriptor.CurveCount;
    state.counters["points"] = charts::ChartDescriptor.CurvePointCount;
}
BENCHMARK(BM_PerformanceChart)->Unit(benchmark::kMillisecond);

}  // namespace
