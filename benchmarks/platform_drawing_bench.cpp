// Drawing into a child window's canvas: lines and texts from the
// user-interface thread, and from two worker threads at once into one window
// (each with its own pen); the status lines and the progress box of a run in
// the main window.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "core/state.h"
#include "core/status.h"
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

// The main window of a 1024 x 727 canvas, as a run draws its status in it.
void EnsureMainWindow()
{
    EnsureWindow();
    static bool ready = [] {
        platform::OpenChildWindow(core::MainUnit, "...");
        platform::WindowConfig config;
        config.pixelWidth = 1024;
        config.pixelHeight = 727;
        platform::SetWindowConfig(core::MainUnit, config);
        core::DrawingExtent = {1023, 726};
        return true;
    }();
    (void)ready;
}

// A run's progress box: its start and a hundred steps of the main row.  No
// frame shows the window, so every step is drawn.
void BM_ProgressBox(benchmark::State& state)
{
    EnsureMainWindow();
    for (auto _ : state) {
        core::ShowProgress("Working Points", 0, 0, 0);
        for (int done = 1; done <= 100; ++done)
            core::ShowProgress("Working Points", 100, done, 1);
    }
}
BENCHMARK(BM_ProgressBox)->Unit(benchmark::kMicrosecond);

// A run's status lines: the first line and twenty more below it.
void BM_StatusLines(benchmark::State& state)
{
    EnsureMainWindow();
    for (auto _ : state) {
        core::ShowStatus("Drag calculation");
        for (int i = 0; i < 20; ++i)
            core::AddStatusLine(0, " Prop: 2; payload: 3; speed 42.5 km/h, rpm 5200");
    }
}
BENCHMARK(BM_StatusLines)->Unit(benchmark::kMicrosecond);

}  // namespace
