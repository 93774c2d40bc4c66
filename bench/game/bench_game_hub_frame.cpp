// The game client's frame at the hub screen on llvmpipe (OpenGL ES 3.0,
// headless): the whole player frame on the game's data folder (the host's
// update, the canvas's step and its repaint) per iteration, in milliseconds
// and as a share of the 16.7 ms budget of a 60 Hz display.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <string>

#include "bench/game/GameBenchPlayer.h"

namespace
{
const double kBudgetMs = 1000.0 / 60.0;
// Frames run before timing: the start image and the hub screen's first paint.
const int kWarmUpFrames = 10;

KavraAppController* StartPlayer()
{
    return StartGameBenchPlayer(KAVRA_GAME_HUB_BENCH_DATA, kWarmUpFrames);
}

void BM_GameHubFrame(benchmark::State& state)
{
    KavraAppController* controller = StartPlayer();
    if (!controller)
    {
        state.SkipWithError("the player did not start on the game's hub bench data");
        return;
    }
    double totalMs = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        controller->RunPlayerLoop();
        glFinish();
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    const double meanMs = state.iterations() ? totalMs / double(state.iterations()) : 0.0;
    state.counters["frame_ms"] = meanMs;
    state.counters["budget_share"] = meanMs / kBudgetMs;
}
BENCHMARK(BM_GameHubFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    return RunGameBenchmarks(argc, argv, KAVRA_GAME_HUB_BENCH_DATA, kWarmUpFrames);
}
