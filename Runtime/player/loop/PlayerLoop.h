#pragma once
// One frame of the player. PlayerLoop.cpp reads top to bottom in the order
// the frame runs: time, loading, input, delayed calls, the fixed steps,
// Update and LateUpdate, animation, audio, renderers, native-to-script
// messages, end-of-frame rendering, the present and per-frame clean-up.
// Optional modules take part through PlayerLoopHooks (ModuleInterfaces.h).
#include <cstdint>

// Phase times of the frame in ticks of the monotonic clock.
struct FrameTimings
{
    uint64_t fixedBehaviourUpdate = 0;
    uint64_t physics = 0;
    uint64_t behaviourUpdate = 0;
    uint64_t delayedCalls = 0;
    uint64_t skinning = 0;
    uint64_t animation = 0;
    uint64_t endOfFrame = 0;
    int32_t fixedStepCount = 0;
};
FrameTimings& GetFrameTimings();

// One frame; false when it was skipped because the device is lost.
bool PlayerLoop();
void UpdateMouseInsideScreen();
void RenderGUIAndPresent();
void PlayerPresentFrame();

// Test and profiling support: called with the name of every phase as the
// frame reaches it.
typedef void (*PlayerLoopPhaseRecorder)(const char* phase);
void SetPlayerLoopPhaseRecorder(PlayerLoopPhaseRecorder recorder);
