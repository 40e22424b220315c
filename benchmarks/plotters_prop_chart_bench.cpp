// One redraw of the prop chart as its dialog redraws it at every control
// change: the demo runabout (5 payloads, 100 speed points, 4 props) after
// its Working Points run, speed against rpm for one prop and every payload,
// smoothing and markers on, at 1280 x 1024.
#include <benchmark/benchmark.h>

#include "deep_v_fixture.h"

#include "../tests/solvers/run_fixture.h"
#include "charts/colors.h"
#include "charts/panes.h"
#include "charts/state.h"
#include "core/state.h"
#include "platform/msgbox.h"
#include "plotters/prop_chart.h"
#include "plotters/state.h"

namespace {

void BM_PlotPropChart(benchmark::State& state)
{
    deepv::ViewWindow();
    runfixture::SetUpDemoProject({1, 2, 3, 4}, runfixture::kFullSize);
    platform::SetMessageBoxHook([](const platform::MessageBoxRequest&) { return platform::MsgAnswer::Ok; });
    platform::SetActiveWindow(deepv::kUnit);
    solvers::WorkingPoint(false);
    platform::SetMessageBoxHook({});
    platform::SetActiveWindow(deepv::kUnit);
    core::DrawingExtent = {1279, 1023};
    charts::InitColorTable();
    charts::LayoutChartPanes();
    core::SmoothCurves = true;
    core::ShowMarkers = true;
    charts::ChartKind = 12;
    charts::ChartDescriptor.NoFurniture = false;
    charts::ChartDescriptor.CurveSelector = 0;
    charts::ChartDescriptor.ArgumentIsSpeed = false;
    charts::ChartDescriptor.SeriesSelector = plotters::kGroundSpeed;
    solvers::PropIndex = 1;
    for (auto _ : state) {
        plotters::PlotPropChart(plotters::kGroundSpeed);
        benchmark::DoNotOptimize(charts::ChartDescriptor.SeriesPointCount);
    }
    state.counters["curves"] = charts::ChartDescriptor.CurveCount;
    state.counters["points"] = charts::ChartDescriptor.SeriesPointCount;
}
BENCHMARK(BM_PlotPropChart)->Unit(benchmark::kMillisecond);

}  // namespace
