// The map screen painting a wide generated map (120 x 8 tiles, scale 2) in
// the real player, frames back to back on the virtual clock: the game's own
// count of the milliseconds per frame, the rectangles and image parts drawn
// per frame and the ground tiles culled per frame, read from the player's
// log. One player run per iteration.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/RunBenchmarks.h"

namespace
{
struct PaintRun
{
    double msPerFrame = 0, drawCalls = 0, culled = 0;
    bool ok = false;
};

PaintRun RunPlayer(int frames)
{
    const std::string work = std::string(KAVRA_BENCH_WORK_DIR);
    const std::string log = work + "/map-paint.log";
    const std::string command = "KAVRA_WORLD_CHECK_MAP=6 KAVRA_WORLD_CHECK_BENCH=" + std::to_string(frames) + " '" +
                                KAVRA_PLAYER_PATH + "' -batchmode --data '" + KAVRA_GAME_WORLD_DATA + "' --app-home '" +
                                work + "/home' --virtual-clock --frames " + std::to_string(frames + 10) + " > '" + log +
                                "' 2>&1";
    PaintRun run;
    if (std::system(command.c_str()) != 0)
        return run;
    std::ifstream in(log);
    std::string line;
    const std::string marker = "GameWorldCheck: bench ";
    while (std::getline(in, line))
    {
        const size_t at = line.find(marker);
        if (at == std::string::npos)
            continue;
        // "<n> frames, <ms> ms per frame, <d> draw calls per frame, <c> culled per frame"
        std::istringstream fields(line.substr(at + marker.size()));
        std::string word;
        int n = 0;
        fields >> n >> word >> run.msPerFrame >> word >> word >> word >> run.drawCalls;
        std::getline(fields, word, ',');
        fields >> run.culled;
        run.ok = n == frames;
    }
    return run;
}

void MapPaint(benchmark::State& state)
{
    const int frames = int(state.range(0));
    PaintRun last;
    for (auto _ : state)
    {
        last = RunPlayer(frames);
        if (!last.ok)
        {
            state.SkipWithError("the player's run gave no paint measure (see map-paint.log)");
            return;
        }
        state.SetIterationTime(last.msPerFrame * frames / 1000.0);
    }
    state.counters["ms_per_frame"] = last.msPerFrame;
    state.counters["draw_calls_per_frame"] = last.drawCalls;
    state.counters["culled_per_frame"] = last.culled;
}
BENCHMARK(MapPaint)->Arg(120)->Iterations(3)->UseManualTime();
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv) ? 0 : 1;
}
