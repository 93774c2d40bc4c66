// One empty player frame: every phase of the loop with the global managers
// in their slots, no device and no scene.
#include <benchmark/benchmark.h>

#include "Runtime/objects/GameManager.h"
#include "Runtime/player/BuildSettings.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/player/PlayerManagerClasses.h"
#include "Runtime/player/TimeManager.h"

namespace
{
void SetUpManagers()
{
    RegisterPlayerManagerClasses();
    RegisterBuildAndGraphicsSettingsClasses();
    RegisterEngineClasses();
    InitAllClassRecords();
    InitManagerSlots();
    for (int slot : {kPlayerSettings, kInputManager, kTimeManager, kBuildSettings, kQualitySettings})
    {
        Object* manager = CreateObjectByClassID(ClassIDFromName(GetManagerSlotClassName(slot)));
        ResetNewObject(manager);
        SetManagerAtIndex(slot, manager);
    }
    GetTimeManagerPtr()->SetCaptureFramerate(60);
}

void BM_EmptyPlayerFrame(benchmark::State& state)
{
    static bool ready = (SetUpManagers(), true);
    (void)ready;
    for (auto _ : state)
        benchmark::DoNotOptimize(PlayerLoop());
}
BENCHMARK(BM_EmptyPlayerFrame);
} // namespace

BENCHMARK_MAIN();
