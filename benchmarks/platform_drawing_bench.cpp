// Drawing into a child window's canvas: lines and texts from the
// user-interface thread, and from two worker threads at once into one window
// (each with its own pen).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/application.h"
#include "platform/frame.h"
#include "platform/graphics.h"

namespace {

void EnsureWindow()
{
    static bool ready = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "boat_benchmarks";
        static char* argv[] = {name, nullptr};
        platform::InitApplication(argc, argv);
        platform::OpenChildWindow(10, "bench");
        platform::WindowConfig config;
        config.pixelWidth = 1024;
        config.pixelHeight = 727;
        platform::SetWindowConfig(10, config);
        return true;
    }();
    (void)ready;
}

void DrawLines()
{
    platform::SetActiveWindow(10);
    for (int i = 0; i < 100; ++i) {
        platform::SetDrawingColour(platform::PackRgb(255, i, 0));
        platform::MoveTo(0, i * 7);
        platform::LineTo(1023, 726 - i * 7);
    }
}

void BM_DrawLines(benchmark::State& state)
{
    EnsureWindow();
    for (auto _ : state)
        DrawLines();
}
BENCHMARK(BM_DrawLines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawLines)->Threads(2)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_StatusText(benchmark::State& state)
{
    EnsureWindow();
    platform::SetActiveWindow(10);
    platform::SelectFont("t'Arial'h15w6");
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i) {
            platform::MoveTo(5, 5 + i * 18);
            platform::OutText("Speed 42.5 km/h, rpm 5200");
        }
    }
}
BENCHMARK(BM_StatusText)->Unit(benchmark::kMicrosecond);

}  // namespace
