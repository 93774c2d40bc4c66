// The game client's frame at each screen of the tour on llvmpipe (OpenGL ES
// 3.0, headless): the whole player frame on the tour's data folder (the
// host's update, the canvas's step and its repaint), one benchmark per
// screen. The screens are the tour's own stops (its check writes their names
// to a file and opens the one KAVRA_TOUR_SCREEN names); per screen the wall
// time and the main thread's CPU time of a frame are reported as the median
// and the 99th percentile, and "cpu_under_4ms" says whether the CPU median
// keeps under 4 ms (the goal of the hub and map screens).
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Classes/EngineBinding.h"
#include "Classes/KavraAppController.h"
#include "Classes/ScriptModules.h"
#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/foundation/InitCleanup.h"

namespace
{
const double kCpuGoalMs = 4.0;
// Frames run before timing a screen: its opening and first paints.
const int kWarmUpFrames = 30;

const std::string& StopListPath()
{
    static const std::string path = std::string(KAVRA_GAME_TOUR_DATA) + "-bench-stops.txt";
    return path;
}

KavraAppController* StartPlayer()
{
    static KavraAppController* controller = [] {
        RuntimeInitialize();
        // The game's plugin entries, found by name as in the player.
        RegisterScriptModules(false);
        setenv("KAVRA_TOUR_BENCH", StopListPath().c_str(), 1);
        setenv("KAVRA_TOUR_SCREEN", "", 1);
        std::remove(StopListPath().c_str());
        ShellConfig config;
        config.headless = true;
        config.virtualClock = true;
        config.data = KAVRA_GAME_TOUR_DATA;
        config.bundle = GetPathDirectory(KAVRA_GAME_TOUR_DATA).c_str();
        config.appHome = std::string(KAVRA_GAME_TOUR_DATA) + "-bench-home";
        EngineEntry engine = MakePlayerEngineEntry();
        SetEngineEntry(engine);
        auto* made = new KavraAppController(std::move(config), engine);
        if (!made->DidFinishLaunching() || !made->StartKavra())
            return static_cast<KavraAppController*>(nullptr);
        // Until the tour's check has written its stops.
        for (int i = 0; i < 600 && !std::ifstream(StopListPath()); ++i)
            made->RunPlayerLoop();
        return made;
    }();
    return controller;
}

double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double Percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(share * double(values.size() - 1) + 0.5));
    return values[at];
}

void BM_TourScreenFrame(benchmark::State& state, const std::string& screen)
{
    KavraAppController* controller = StartPlayer();
    if (!controller)
    {
        state.SkipWithError("the player did not start on the tour's data folder");
        return;
    }
    setenv("KAVRA_TOUR_SCREEN", screen.c_str(), 1);
    for (int i = 0; i < kWarmUpFrames; ++i)
        controller->RunPlayerLoop();
    glFinish();
    std::vector<double> wall, cpu;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ThreadCpuMs();
        controller->RunPlayerLoop();
        glFinish();
        cpu.push_back(ThreadCpuMs() - cpuStart);
        wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["median_ms"] = Percentile(wall, 0.5);
    state.counters["p99_ms"] = Percentile(wall, 0.99);
    state.counters["cpu_median_ms"] = Percentile(cpu, 0.5);
    state.counters["cpu_p99_ms"] = Percentile(cpu, 0.99);
    state.counters["cpu_under_4ms"] = Percentile(cpu, 0.5) < kCpuGoalMs ? 1 : 0;
}

// One benchmark per stop the tour's check can open without a server.
bool RegisterScreens()
{
    if (!StartPlayer())
        return false;
    std::ifstream stops(StopListPath());
    std::string screen;
    bool any = false;
    while (std::getline(stops, screen))
    {
        if (screen.empty())
            continue;
        benchmark::RegisterBenchmark(("BM_TourScreenFrame/" + screen).c_str(), BM_TourScreenFrame, screen)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(0.5);
        any = true;
    }
    return any;
}
} // namespace

// The player ends as the system would end it: the engine shuts down before
// the process exits.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!RegisterScreens())
    {
        fprintf(stderr, "bench_game_tour_frames: the tour's check named no screens (%s)\n", StopListPath().c_str());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (KavraAppController* controller = StartPlayer())
        controller->Terminate();
    return 0;
}
