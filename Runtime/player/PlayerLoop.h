#pragma once
// One frame of the player: time, loading, input, delayed calls, the fixed
// steps, the GUI's input events, Update and LateUpdate, animation, audio,
// particles, skinning, native-to-script messages, end-of-frame rendering,
// the present and per-frame clean-up.
#include <cstdint>

// Optional modules (animation, physics, 2D physics, navigation) take part
// through these entries; the loop calls an entry only when it is filled.
enum PlayerLoopHookIndex
{
    kHookAnimatorFixedSecondPass = 0,
    kHookAnimatorFrameSecondPass = 1,
    kHookAnimatorFrameFirstPass = 2,
    kHookAnimatorFixedFirstPass = 3,
    kHookPhysicsSimulate = 4,
    kHookPhysicsInterpolate = 5,
    kHookPhysicsSkipped = 6,
    kHookCloth = 7,
    kHookPhysicsResetInterpolation = 8,
    kHookPhysics2DInterpolate = 9,
    kHookPhysics2DFixedStep = 10,
    kHookNavigation = 11,
    kHookLegacyAnimationDuplicate = 12, // never called
    kHookLegacyAnimation = 13,
    kPlayerLoopHookCount = 21,
};

struct PlayerLoopHooks
{
    void (*entries[kPlayerLoopHookCount])() = {};
};
PlayerLoopHooks& GetPlayerLoopHooks();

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
int GetDynamicFontFrameCounter();

// Test and profiling support: called with the name of every step as the
// frame reaches it (also for steps whose subsystem is absent).
typedef void (*PlayerLoopPhaseRecorder)(const char* phase);
void SetPlayerLoopPhaseRecorder(PlayerLoopPhaseRecorder recorder);
