/*
 * Runs one frame of the player as a fixed sequence of steps, with Phase announcing the steps as
 * they are reached. Optional work goes through function pointers, by index for modules and by name
 * for subsystems and the platform, and an empty entry is skipped. PhaseTimer scopes add up into
 * g_Timings, which PlayerPresentFrame replaces with a fresh record. Drawing, end-of-frame delayed
 * calls, the device's EndFrame and the present follow each other in this order. The inPlayerLoop
 * flag in the shared player state keeps a frame from starting inside another.
 */
#include "Runtime/player/PlayerLoop.h"

#include <cmath>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/foundation/TimeUtilities.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/persistence/PreloadManager.h"
#include "Runtime/player/BuildSettings.h"
#include "Runtime/player/InputManager.h"
#include "Runtime/player/ModuleInterfaces.h"
#include "Runtime/player/PlayerStartup.h"
#include "Runtime/player/ScreenManager.h"
#include "Runtime/player/TimeManager.h"

namespace
{
PlayerLoopHooks g_Hooks;
FrameTimings g_Timings;
PlayerLoopPhaseRecorder g_Recorder = nullptr;
int g_DynamicFontFrameCounter = 0;

inline void Phase(const char* name)
{
    if (g_Recorder)
        g_Recorder(name);
}

inline void Hook(int index)
{
    if (void (*fn)() = g_Hooks.entries[index])
        fn();
}

inline void Call(void (*fn)())
{
    if (fn)
        fn();
}

// Adds the time of its scope to one field of the frame's timings.
class PhaseTimer
{
public:
    explicit PhaseTimer(uint64_t& field) : m_Field(field), m_Start(GetTicks()) {}
    // Adds rather than assigns, so several scopes can share a field: Update taking 30 ticks and
    // LateUpdate taking 12 leave 42 in behaviourUpdate.
    ~PhaseTimer() { m_Field += GetTicks() - m_Start; }

private:
    uint64_t& m_Field;
    UInt64 m_Start;
};

void RunDelayedCalls(int mask)
{
    PhaseTimer timer(g_Timings.delayedCalls);
    GetDelayedCallManager().Update(mask);
}

bool DeviceValid(GfxDevice* device)
{
    // No device counts as valid, so the steps guarded by this still run without graphics and are
    // left out only while an existing device is invalid.
    return !device || device->IsValidState();
}
} // namespace

PlayerLoopHooks& GetPlayerLoopHooks()
{
    return g_Hooks;
}

FrameTimings& GetFrameTimings()
{
    return g_Timings;
}

int GetDynamicFontFrameCounter()
{
    return g_DynamicFontFrameCounter;
}

void SetPlayerLoopPhaseRecorder(PlayerLoopPhaseRecorder recorder)
{
    g_Recorder = recorder;
}

void UpdateMouseInsideScreen()
{
    ScreenManager* screen = GetScreenManagerPtr();
    InputManager* input = GetInputManagerPtr();
    if (!screen || !input)
        return;
    const Vector2f& mouse = input->GetMousePosition();
    // Both edges count as inside: with a width of 800, x = 0 and x = 800 pass, x = -1 and x = 801
    // do not.
    const bool inside =
        mouse.x >= 0 && mouse.x <= float(screen->GetWidth()) && mouse.y >= 0 && mouse.y <= float(screen->GetHeight());
    screen->SetCursorInsideWindow(inside);
}

bool PlayerLoop()
{
    PlayerState& state = GetPlayerState();
    // The nested call returns without clearing the flag, because the outer frame still owns it and
    // clears it at its own end.
    if (state.inPlayerLoop)
    {
        ErrorString("PlayerLoop called recursively!");
        return true;
    }
    state.inPlayerLoop = true;
    const PlayerSubsystemHooks& sub = GetPlayerSubsystemHooks();
    const PlayerPlatformHooks& platform = GetPlayerPlatformHooks();

    GfxDevice* device = CurrentGfxDevice();
    Phase("CheckDevice");
    // HandleInvalidState is asked only about an invalid device; when it returns true the frame
    // goes on, when false the frame is dropped before time, input or scripts have advanced.
    if (device && !device->IsValidState() && !device->HandleInvalidState())
    {
        LogString("Skipped frame because GfxDevice is in invalid state (device lost)");
        // A way out past the point where the flag was set must clear it, or later frames would be
        // refused as recursive.
        state.inPlayerLoop = false;
        return false;
    }
    Phase("ProceduralUpdate");
    Call(sub.proceduralUpdate);
    Phase("UpdateMouseInsideScreen");
    UpdateMouseInsideScreen();
    Phase("TimeUpdate");
    TimeManager* time = GetTimeManagerPtr();
    if (time)
        time->Update();
    Phase("UpdateAllWebStreams");
    Call(sub.updateAllWebStreams);
    Phase("UpdatePreloading");
    if (PreloadManager* preload = GetPreloadManagerPtr())
        preload->UpdatePreloading();
    Phase("AgeVisibility");
    Call(sub.ageVisibility);
    Phase("GarbageCollectTemporaryRenderTextures");
    if (sub.garbageCollectTemporaryRenderTextures)
        sub.garbageCollectTemporaryRenderTextures(15);
    Phase("TrimTextLayoutCache");
    Call(sub.trimTextLayoutCache);
    Phase("InputUpdateAxes");
    InputManager* input = GetInputManagerPtr();
    if (input)
        input->UpdateAxes();
    Phase("DelayedCallsStartup");
    RunDelayedCalls(DelayedCallManager::kRunStartupFrame);
    // A scale this close to zero counts as stopped: 0.0000005 takes this branch, 0.01 does not.
    if (time && std::fabs(time->GetTimeScale()) < 0.000001f)
    {
        Phase("TimeStopped");
        Hook(kHookPhysicsSkipped);
    }
    Phase("DeliverPlatformNotifications");
    Call(platform.deliverPlatformNotifications);

    int fixedSteps = 0;
    // StepFixedTime is asked until it returns false, so a frame can have no step or several. If it
    // returns true twice and then false, ResetInterpolation runs once, the other steps twice, and
    // fixedStepCount becomes 2.
    while (time && time->StepFixedTime())
    {
        if (fixedSteps == 0)
        {
            Phase("ResetInterpolation");
            Hook(kHookPhysicsResetInterpolation);
        }
        Phase("AudioFixedUpdate");
        if (IAudio* audio = GetIAudio())
            audio->FixedUpdate();
        Phase("FixedUpdate");
        {
            PhaseTimer timer(g_Timings.fixedBehaviourUpdate);
            GetFixedBehaviourManager().Update();
        }
        Phase("FixedAnimation");
        {
            PhaseTimer timer(g_Timings.animation);
            Hook(kHookAnimatorFixedFirstPass);
            Hook(kHookLegacyAnimation);
        }
        Phase("FixedPhysics");
        {
            PhaseTimer timer(g_Timings.physics);
            Hook(kHookPhysicsSimulate);
            Hook(kHookPhysics2DFixedStep);
        }
        Phase("AnimatorFixedSecondPass");
        Hook(kHookAnimatorFixedSecondPass);
        Phase("DelayedCallsFixed");
        RunDelayedCalls(DelayedCallManager::kRunFixedFrameRate);
        ++fixedSteps;
    }
    g_Timings.fixedStepCount = fixedSteps;

    Phase("PhysicsInterpolate");
    Hook(kHookPhysicsInterpolate);
    Hook(kHookPhysics2DInterpolate);
    Phase("SampleTextFieldInput");
    // Sampled before the GUI handles its events and compared near the end of the frame, to notice
    // a text field that took the input during this frame.
    const bool textFieldInputBefore = input && input->GetTextFieldInput();
    Phase("ProcessGUIInputEvents");
    Call(sub.processGUIInputEvents);
    Phase("SendMouseEvents");
    BuildSettings* build = GetBuildSettingsOrNull();
    // The argument is 1 when the GUI reports that it used the last event and 0 otherwise, also
    // when guiUsedLastEvent is not filled.
    if (build && build->usesOnMouseEvents && sub.sendMouseEvents)
        sub.sendMouseEvents(sub.guiUsedLastEvent && sub.guiUsedLastEvent() ? 1 : 0);
    Phase("Navigation");
    Hook(kHookNavigation);
    Phase("Update");
    {
        PhaseTimer timer(g_Timings.behaviourUpdate);
        GetBehaviourManager().Update();
    }
    Phase("DelayedCallsAfterUpdate");
    RunDelayedCalls(DelayedCallManager::kRunDynamicFrameRate);
    Phase("Animation");
    {
        PhaseTimer timer(g_Timings.animation);
        Hook(kHookAnimatorFrameFirstPass);
        Hook(kHookLegacyAnimation);
        Hook(kHookAnimatorFrameSecondPass);
    }
    Phase("NetworkUpdate");
    for (int slot : {kNetworkManager, kMasterServerInterface})
        if (GameManager* network = GetGameManagerByIndexOrNull(slot))
            network->NetworkUpdate();
    Phase("UpdateAllParticleSystems");
    Call(sub.updateAllParticleSystems);
    Phase("LateUpdate");
    {
        PhaseTimer timer(g_Timings.behaviourUpdate);
        GetLateBehaviourManager().Update();
    }
    Phase("DelayedCallsAfterLateUpdate");
    RunDelayedCalls(DelayedCallManager::kRunDynamicFrameRate);
    Phase("AudioUpdate");
    if (IAudio* audio = GetIAudio())
        audio->Update();
    Phase("UpdateLegacyParticleEmitters");
    Call(sub.updateLegacyParticleEmitters);
    Phase("Cloth");
    // The device is tested again here and below, since it can become invalid after the check at
    // the start of the frame.
    if (DeviceValid(device))
        Hook(kHookCloth);
    Phase("EndParticleUpdate");
    Call(sub.endUpdateAllParticleSystems);
    Call(sub.waitForParticleJobs);
    Call(sub.updateChangedRendererTransforms);
    Phase("Skinning");
    if (DeviceValid(device))
    {
        PhaseTimer timer(g_Timings.skinning);
        Call(sub.updateAllSkinnedMeshes);
    }
    Phase("FlushSendMessageQueue");
    Call(platform.flushSendMessageQueue);
    Phase("UpdateManager");
    GetUpdateManager().Update();
    Phase("UpdateVideoTextures");
    if (DeviceValid(device))
        if (IAudio* audio = GetIAudio())
            audio->UpdateVideoTextures();
    Phase("EndOfFrame");
    {
        PhaseTimer timer(g_Timings.endOfFrame);
        RenderGUIAndPresent();
        Phase("DelayedCallsEndOfFrame");
        // Calls the manager directly instead of through RunDelayedCalls, so this time is not
        // counted under delayedCalls as well.
        GetDelayedCallManager().Update(DelayedCallManager::kEndOfFrame);
        Phase("DeviceEndFrame");
        if (device)
            device->EndFrame();
        Phase("PresentFrame");
        PlayerPresentFrame();
    }
    Phase("ReleaseIntermediateRenderers");
    Call(sub.releaseIntermediateRenderers);
    Phase("ApplyScreenChanges");
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->ApplyRequestedChanges();
    Phase("InputClearFrameState");
    if (input)
        input->ClearFrameState();
    Phase("ClearGUIEventQueue");
    Call(sub.clearGUIEventQueue);
    // Counts frames that run through; a skipped or recursive call returns before reaching this.
    ++g_DynamicFontFrameCounter;
    Phase("FixupFailedShaders");
    Call(sub.fixupFailedShaders);
    // Text field input that went from off to on during the frame resets the input state; if it was
    // already on at the sample, nothing happens.
    if (input && !textFieldInputBefore && input->GetTextFieldInput())
        input->ResetInputState();
    Phase("FrameMaintenance");
    MemoryManager::Instance().FrameMaintenance(false);
    Phase("DeliverQueuedPlatformCall");
    Call(platform.deliverQueuedPlatformCall);
    Phase("ResetFrameStats");
    if (device)
        device->ResetFrameStats();
    state.inPlayerLoop = false;
    return true;
}

void RenderGUIAndPresent()
{
    const PlayerSubsystemHooks& sub = GetPlayerSubsystemHooks();
    if (GfxDevice* device = CurrentGfxDevice())
    {
        // Loops because a recovered device may have to begin its frame again: a valid state ends
        // the loop, a successful HandleInvalidState tries once more, and a failed one gives up
        // drawing. PlayerLoop still goes on to the present in that case.
        for (;;)
        {
            if (!device->IsInsideFrame())
                device->BeginFrame();
            if (device->IsValidState())
                break;
            if (!device->HandleInvalidState())
            {
                LogString("Skipped rendering frame because GfxDevice is in invalid state (device lost)");
                return;
            }
        }
    }
    Phase("RenderCameras");
    Call(sub.renderOffscreenCameras);
    Call(sub.renderScreenCameras);
    Phase("GUIRepaint");
    Call(sub.guiRepaint);
}

void PlayerPresentFrame()
{
    if (GfxDevice* device = CurrentGfxDevice())
        device->PresentFrame();
    // Drops the sums gathered so far, so the script, physics and skinning times of a frame have to
    // be read before this point.
    g_Timings = FrameTimings();
}
