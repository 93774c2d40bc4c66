// The shell's own cost per tick, apart from the engine: the touch step, the
// simulated mouse and its GUI events, and the frame pacing around an engine
// frame that does nothing.
#include "Classes/KavraAppController.h"
#include "platform/linux/TouchTable.h"

#include <benchmark/benchmark.h>

namespace
{
bool EmptyFrame()
{
    return true;
}
int NotPaused()
{
    return 0;
}
bool NoQuit()
{
    return false;
}
} // namespace

// Ten fingers moving every tick: step, mouse update, GUI events.
static void BM_TouchStepTenFingers(benchmark::State& state)
{
    TouchTable table;
    table.SetViewSize(1136, 640);
    table.SetScreenSize(1136, 640);
    SimulatedMouse mouse;
    std::vector<GuiMouseEvent> events;
    for (int f = 0; f < 10; ++f)
        table.Began(f, float(f * 10), 100, 0.0);
    double time = 0;
    float x = 0;
    for (auto _ : state)
    {
        time += 1.0 / 60.0;
        x += 1.0f;
        for (int f = 0; f < 10; ++f)
            table.Moved(f, float(f * 10) + x, 100, time);
        table.Step();
        mouse.Update(table);
        events.clear();
        mouse.CollectGuiEvents(640, events);
        benchmark::DoNotOptimize(events.data());
    }
}
BENCHMARK(BM_TouchStepTenFingers);

// One shell tick around an empty engine frame (headless, virtual clock),
// without rendering work.
static void BM_ShellTickEmptyFrame(benchmark::State& state)
{
    EngineEntry engine;
    engine.PlayerLoop = EmptyFrame;
    engine.PlayerGetPause = NotPaused;
    engine.IsQuitRequested = NoQuit;
    ShellConfig config;
    config.virtualClock = true;
    KavraAppController controller(config, engine);
    for (auto _ : state)
        controller.RunPlayerLoop();
    benchmark::DoNotOptimize(controller.GetFramesRun());
}
BENCHMARK(BM_ShellTickEmptyFrame);

BENCHMARK_MAIN();
