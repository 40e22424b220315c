// One Apply of the Options dialog as the user waits for it: the fields
// checked, the water and the minimum planing speed recomputed, the centre of
// gravity, the hull model with its panel mesh and the drive geometry rebuilt
// and the boat redrawn behind the dialog at 1280 x 1024; the demo deep-V
// cruiser with two drives, mesh divisions 30.
#include <benchmark/benchmark.h>

#include "charts/state.h"
#include "core/state.h"
#include "deep_v_fixture.h"
#include "editors/calc_options_dialog.h"
#include "platform/dialog.h"
#include "platform/dialog_script.h"
#include "solvers/state.h"

namespace {

void BM_CalcOptionsApply(benchmark::State& state)
{
    deepv::ViewWindow();
    if (!deepv::SetUpDeepV(30, state))
        return;
    // Five loads, as the options dialog takes them (it refuses fewer over a
    // range of payloads).
    solvers::CalcOptions.PayloadCount = 5;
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
