// One Compare Props of the demo deep-V cruiser (props 8 and 9, three
// payloads, 30 speed points) after its Drag run: both props balanced at
// every payload and the estimate formed.
#include <benchmark/benchmark.h>

#include <utility>

#include "deep_v_fixture.h"

#include "core/state.h"
#include "optimisation/compare_props.h"
#include "optimisation/state.h"
#include "platform/msgbox.h"
#include "records/state.h"

namespace {

void BM_CompareProps_DemoDeepV(benchmark::State& state)
{
    if (!deepv::SetUpDeepV(30, state))
        return;
    // A box would wait for an answer nobody gives.
    platform::SetMessageBoxHook([](const platform::MessageBoxRequest&) { return platform::MsgAnswer::Ok; });
    auto& compare = optimisation::ComparePropsState;
    compare.Prop1 = 1;
    compare.Prop2 = 2;
    compare.Prop1Copy = records::ProjectProps[0];
    compare.Prop2Copy = records::ProjectProps[1];
    compare.Speed1 = 40.0f;
    compare.Rpm1 = 4000.0f;
    compare.Speed2 = -1.0f;
    for (auto _ : state) {
        optimisation::CompareProps();
        // Read only: a non-const float operand comes back overwritten (GCC
        // 12, -O3), which lost the estimate.
        benchmark::DoNotOptimize(std::as_const(compare.Speed2));
    }
    platform::SetMessageBoxHook({});
    if (compare.Speed2 <= 0)
        state.SkipWithError("no estimate for the demo deep-V");
    state.counters["speed2_kmh"] = compare.Speed2;
    state.counters["rpm2"] = compare.Rpm2;
}
BENCHMARK(BM_CompareProps_DemoDeepV)->Unit(benchmark::kMillisecond);

}  // namespace
