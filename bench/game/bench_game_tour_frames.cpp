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

#include "bench/game/GameBenchPlayer.h"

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
        setenv("KAVRA_TOUR_BENCH", StopListPath().c_str(), 1);
        setenv("KAVRA_TOUR_SCREEN", "", 1);
        std::remove(StopListPath().c_str());
        KavraAppController* made = StartGameBenchPlayer(KAVRA_GAME_TOUR_DATA, 0);
        // Until the tour's check has written its stops.
        for (int i = 0; made && i < 600 && !std::ifstream(StopListPath()); ++i)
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

int main(int argc, char** argv)
{
    if (!RegisterScreens())
    {
        fprintf(stderr, "bench_game_tour_frames: the tour's check named no screens (%s)\n", StopListPath().c_str());
        return 1;
    }
    return RunGameBenchmarks(argc, argv, KAVRA_GAME_TOUR_DATA, 0);
}
