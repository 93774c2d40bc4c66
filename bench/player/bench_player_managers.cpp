// Per-frame cost of the input and time managers: the axes are evaluated and
// the clocks advanced once per frame, so both must stay far below a
// microsecond-scale budget.
#include <benchmark/benchmark.h>

#include "Runtime/player/InputManager.h"
#include "Runtime/player/TimeManager.h"

namespace
{

// Times an input frame, a key-name lookup and a clock step, creating the managers directly by
// class ID. Each benchmark calls RegisterOnce first, and its static flag lets them run singly or
// in any order.
void RegisterOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterObjectClass<TimeManager>();
    RegisterObjectClass<InputManager>();
    InitAllClassRecords();
}

void BM_InputFrame(benchmark::State& state)
{
    RegisterOnce();
    InputManager* input = static_cast<InputManager*>(CreateObjectByClassID(InputManager::kClassID));
    const int right = StringToKeyCode("right");
    int frame = 0;
    for (auto _ : state)
    {
        // The key is up for eight frames and down for the next eight, so presses and releases are
        // both exercised.
        input->SetKeyState(right, (frame++ & 8) != 0);
        input->SetJoystickAxisValue(3, 1, 0.5f);
        input->UpdateAxes(0.016f);
        benchmark::DoNotOptimize(input->GetAxis("Horizontal"));
        benchmark::DoNotOptimize(input->GetButton("Fire1"));
        input->ClearFrameState();
    }
    InstanceIDMapLock lock;
    DestroyObjectNow(input);
}
BENCHMARK(BM_InputFrame);

void BM_KeyNameLookup(benchmark::State& state)
{
    RegisterOnce();
    for (auto _ : state)
        benchmark::DoNotOptimize(StringToKeyCode("joystick 11 button 19"));
}
BENCHMARK(BM_KeyNameLookup);

// Is not reset between runs, so a TimeManager created later still sees a clock that only moves
// forward.
double g_Now = 0;

void BM_TimeFrame(benchmark::State& state)
{
    RegisterOnce();
    SetRealtimeClock([] { return g_Now; });
    TimeManager* time = static_cast<TimeManager*>(CreateObjectByClassID(TimeManager::kClassID));
    for (auto _ : state)
    {
        g_Now += 0.016;
        time->Update();
        // One frame may owe no fixed step, one or several, so steps are taken until none is due.
        while (time->StepFixedTime())
            benchmark::DoNotOptimize(time->GetFixedTime());
    }
    SetRealtimeClock(nullptr);
    InstanceIDMapLock lock;
    DestroyObjectNow(time);
}
BENCHMARK(BM_TimeFrame);

} // namespace
BENCHMARK_MAIN();
