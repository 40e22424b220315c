// One press on the hinge spin of the Drives dialog, as the user waits for it:
// the handler moves the hinge of drive 1 of the demo deep-V (two drives, so
// the mirror partner follows), rebuilds the drive geometry, re-derives the
// plate and redraws the boat view at 1280 x 1024.  Presses alternate up and
// down so the layout stays where it was.
#include <benchmark/benchmark.h>

#include <utility>

#include "deep_v_fixture.h"

#include "charts/state.h"
#include "core/state.h"
#include "editors/drives_dialog.h"
#include "platform/dialog.h"
#include "solvers/state.h"

namespace {

void BM_DrivesSpinStep(benchmark::State& state)
{
    deepv::ViewWindow();
    if (!deepv::SetUpDeepV(30, state))
        return;
    platform::Dialog dialog;
    if (!dialog.Init(223)) {
        state.SkipWithError("no Drives template");
        return;
    }
    dialog.SetInt(1343, 0, platform::DlgRangeMin);
    dialog.SetInt(1343, 1, platform::DlgRangeMax);
    editors::FillDriveList(dialog, 1);
    editors::ShowDriveHinge(dialog, 1);
    charts::ViewObject = 1;
    charts::ChartDescriptor.NoFurniture = true;
    charts::ViewState.ViewCode = 1;
    charts::ViewRefresh = true;
    int press = 0;
    for (auto _ : state) {
        dialog.SetInt(1343, (press++) % 2 == 0 ? 1 : 0, platform::DlgPosition);
        editors::DrivesCallback(dialog, 1343, platform::DlgScroll);
        benchmark::DoNotOptimize(std::as_const(solvers::DriveEntry[1].Hinge().Frame.z));
    }
    state.counters["drives"] = static_cast<double>(solvers::DriveEntry.size());
    core::DragDone = false;
}
BENCHMARK(BM_DrivesSpinStep)->Unit(benchmark::kMillisecond);

}  // namespace
