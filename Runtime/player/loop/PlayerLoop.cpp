/*
 * Runs a player frame as a fixed sequence of small phase functions, each of which looks up its
 * manager and hands the work on. PlayerLoop guards against re-entry, checks the device, advances
 * time and loading, runs the due fixed steps, then the per-frame updates, and passes to EndOfFrame
 * for rendering and the present; clean-up follows. The phases share g_Timings, which timers add to
 * and PlayerPresentFrame clears, and g_Recorder, which hears of each named phase before it runs.
 * Many managers may be absent, and their phases then do nothing, so the order stays the same in a
 * reduced player.
 */
#include "Runtime/player/loop/PlayerLoop.h"

#include <cmath>

#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/ManagedRecordRelease.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/camera/CameraClasses.h"
#include "Runtime/canvas/CanvasManager.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/foundation/TimeUtilities.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/graphics/SubstanceSystem.h"
#include "Runtime/graphics/TemporaryRenderTexturePool.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/meshes/culling/SceneNodeRegistry.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/particles/ParticleEmitter.h"
#include "Runtime/particles/ParticleSystemUpdate.h"
#include "Runtime/persistence/KavraWebStream.h"
#include "Runtime/persistence/PreloadManager.h"
#include "Runtime/player/BuildSettings.h"
#include "Runtime/player/FrameCounters.h"
#include "Runtime/player/InputManager.h"
#include "Runtime/player/ModuleInterfaces.h"
#include "Runtime/player/ScreenManager.h"
#include "Runtime/player/TimeManager.h"
#include "Runtime/player/loop/PlayerPlatform.h"
#include "Runtime/player/loop/PlayerStartup.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/text/TextMeshGenerator.h"

namespace
{
// Fields add up over a frame, because several phases may write to the same one: Update and
// LateUpdate both count towards behaviourUpdate. PlayerPresentFrame sets them back to zero.
FrameTimings g_Timings;
PlayerLoopPhaseRecorder g_Recorder = nullptr;

// Called directly, without Run, where the step returns a value that the frame needs, as
// CheckDevice and the text field sample do.
inline void Phase(const char* name)
{
    if (g_Recorder)
        g_Recorder(name);
}

// One phase of the frame, under its name.
template<class Step>
inline void Run(const char* name, Step step)
{
    Phase(name);
    step();
}

// A null entry means no module has taken this hook, and the call is skipped. The index is not
// range checked, so pass only the kHook constants.
inline void Hook(int index)
{
    if (void (*fn)() = GetPlayerLoopHooks().entries[index])
        fn();
}

// Adds the time of its scope to one field of the frame's timings.
class PhaseTimer
{
public:
    // Holds a reference, so the field must outlive the timer. The elapsed ticks are added on
    // destruction, which also covers early returns from the timed scope.
    explicit PhaseTimer(uint64_t& field) : m_Field(field), m_Start(GetTicks()) {}
    ~PhaseTimer() { m_Field += GetTicks() - m_Start; }

private:
    uint64_t& m_Field;
    UInt64 m_Start;
};

// Clears the recursion guard however the frame ends.
struct FrameGuard
{
    ~FrameGuard() { GetPlayerState().inPlayerLoop = false; }
};

// Having no device counts as valid here, so work that does not draw still runs without graphics.
// Callers that do need a device must test for it as well.
bool DeviceValid()
{
    GfxDevice* device = CurrentGfxDevice();
    return !device || device->IsValidState();
}

// The mask selects which delayed calls run: startup, fixed step or dynamic frame. The end-of-frame
// calls do not come through here, so their time counts as endOfFrame and not as delayedCalls.
void RunDelayedCalls(int mask)
{
    PhaseTimer timer(g_Timings.delayedCalls);
    GetDelayedCallManager().Update(mask);
}

// ---- The phases, in the order the frame runs them ----

// A lost device that cannot recover skips the whole frame: time stands still.
bool CheckDevice()
{
    GfxDevice* device = CurrentGfxDevice();
    // Recovery is tried only for an invalid device, and when it succeeds the frame goes on as
    // usual. A player without a device passes the check.
    if (device && !device->IsValidState() && !device->HandleInvalidState())
    {
        LogString("Skipped frame because GfxDevice is in invalid state (device lost)");
        return false;
    }
    return true;
}

void UpdateTime()
{
    if (TimeManager* time = GetTimeManagerPtr())
        time->Update();
}

void UpdatePreloading()
{
    if (PreloadManager* preload = GetPreloadManagerPtr())
        preload->UpdatePreloading();
}

// Renderers seen last frame and not since get their became-invisible call.
void AgeRendererVisibility()
{
    if (SceneNodeRegistry* registry = GetSceneNodeRegistryPtr())
        registry->BeginFrameVisibility();
}

void CollectTemporaryRenderTextures()
{
    if (TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePoolOrNull())
        pool->GarbageCollect(15);
}

void UpdateInputAxes()
{
    if (InputManager* input = GetInputManagerPtr())
        input->UpdateAxes();
}

void RunStartupDelayedCalls()
{
    RunDelayedCalls(DelayedCallManager::kRunStartupFrame);
}

bool IsTimeStopped()
{
    TimeManager* time = GetTimeManagerPtr();
    // Compares with a small tolerance instead of exactly 0: a scale of 0.0000005 counts as
    // stopped, 0.00001 does not. Without a time manager, time counts as running.
    return time && std::fabs(time->GetTimeScale()) < 0.000001f;
}

void DeliverPlatformNotifications()
{
    GetPlayerPlatform().DeliverNotifications();
}

void FixedUpdateAudio()
{
    if (IAudio* audio = GetIAudio())
        audio->FixedUpdate();
}

void FixedUpdateBehaviours()
{
    PhaseTimer timer(g_Timings.fixedBehaviourUpdate);
    GetFixedBehaviourManager().Update();
}

void AnimateFixedStep()
{
    PhaseTimer timer(g_Timings.animation);
    Hook(kHookAnimatorFixedFirstPass);
    Hook(kHookLegacyAnimation);
}

void SimulatePhysicsStep()
{
    PhaseTimer timer(g_Timings.physics);
    Hook(kHookPhysicsSimulate);
    Hook(kHookPhysics2DFixedStep);
}

// Each due fixed step: physics, FixedUpdate, fixed-step coroutines.
void RunFixedSteps()
{
    int steps = 0;
    TimeManager* time = GetTimeManagerPtr();
    // StepFixedTime both tests for a due step and advances to it, so it must be called exactly
    // once per iteration. A frame may run no step or several: with three due, the body runs three
    // times and the fourth call ends the loop.
    while (time && time->StepFixedTime())
    {
        // Interpolation is reset once, before the first step, and not at all in a frame without
        // fixed steps.
        if (steps == 0)
            Run("ResetInterpolation", [] { Hook(kHookPhysicsResetInterpolation); });
        Run("AudioFixedUpdate", FixedUpdateAudio);
        // Scripts and animation run before the simulation of the same step, so what they change is
        // in place when physics runs. The animator's second pass follows physics and can build on
        // its result.
        Run("FixedUpdate", FixedUpdateBehaviours);
        Run("FixedAnimation", AnimateFixedStep);
        Run("FixedPhysics", SimulatePhysicsStep);
        Run("AnimatorFixedSecondPass", [] { Hook(kHookAnimatorFixedSecondPass); });
        Run("DelayedCallsFixed", [] { RunDelayedCalls(DelayedCallManager::kRunFixedFrameRate); });
        ++steps;
    }
    // Assigned rather than added, and written even when no step ran, so the count is 0 for such a
    // frame.
    g_Timings.fixedStepCount = steps;
}

void InterpolatePhysics()
{
    Hook(kHookPhysicsInterpolate);
    Hook(kHookPhysics2DInterpolate);
}

bool TextFieldInput()
{
    InputManager* input = GetInputManagerPtr();
    return input && input->GetTextFieldInput();
}

// The frame's queued input events to OnGUI.
void ProcessGUIInputEvents()
{
    if (GUIManager* gui = GetGUIManagerPtr())
        gui->ProcessInputEvents();
}

// Scripts' OnMouse events, when the build uses them. The first argument says
// whether the immediate-mode GUI used the last event.
void SendMouseEvents()
{
    BuildSettings* build = GetBuildSettingsOrNull();
    if (!build || !build->usesOnMouseEvents)
        return;
    GUIManager* gui = GetGUIManagerPtr();
    // The count passed to the call below must match this array. Without a GUI manager the first
    // value is 0, as if the GUI had not used the event.
    const int arguments[] = {gui && gui->GetMouseUsed() ? 1 : 0, 1};
    InvokeStaticMethodWithInts("SendMouseEvents", "DoSendMouseEvents", arguments, 2);
}

void UpdateBehaviours()
{
    PhaseTimer timer(g_Timings.behaviourUpdate);
    GetBehaviourManager().Update();
}

void RunDynamicDelayedCalls()
{
    RunDelayedCalls(DelayedCallManager::kRunDynamicFrameRate);
}

void UpdateAnimation()
{
    PhaseTimer timer(g_Timings.animation);
    // The animator's two passes enclose legacy animation, all under one timer. In a fixed step the
    // second pass is a phase of its own instead, because physics runs in between.
    Hook(kHookAnimatorFrameFirstPass);
    Hook(kHookLegacyAnimation);
    Hook(kHookAnimatorFrameSecondPass);
}

void UpdateNetworkManagers()
{
    // Each slot is tested separately, so either manager can be present without the other.
    for (int slot : {kNetworkManager, kMasterServerInterface})
        if (GameManager* network = GetGameManagerByIndexOrNull(slot))
            network->NetworkUpdate();
}

void LateUpdateBehaviours()
{
    PhaseTimer timer(g_Timings.behaviourUpdate);
    GetLateBehaviourManager().Update();
}

void UpdateAudio()
{
    if (IAudio* audio = GetIAudio())
        audio->Update();
}

// Every playing particle system is prepared and its job submitted; the jobs
// run on while LateUpdate and audio go on.
void UpdateParticleSystems()
{
    // Uses the time manager without a null check, unlike UpdateTime; the emitters below do the
    // same, so a time manager must exist by the time these phases run.
    UpdateAllParticleSystems(GetTimeManager().GetDeltaTime());
}

// The legacy emitters emit, age, bounce and flag their renderers.
void UpdateParticleEmitters()
{
    UpdateAllParticleEmitters(GetTimeManager().GetDeltaTime());
}

void UpdateCloth()
{
    // Also runs when there is no device at all; only a device in an invalid state holds cloth
    // back.
    if (DeviceValid())
        Hook(kHookCloth);
}

void UpdateChangedRendererTransforms()
{
    Renderer::ProcessPendingSceneUpdates();
}

// The visible skinned meshes are deformed once, before the cameras render.
void SkinVisibleMeshes()
{
    // The explicit device test is needed because DeviceValid also returns true when there is none.
    if (CurrentGfxDevice() && DeviceValid())
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true, nullptr);
}

void FlushSendMessageQueue()
{
    GetPlayerPlatform().FlushSendMessageQueue();
}

void UpdateRegisteredBehaviours()
{
    GetUpdateManager().Update();
}

void UpdateVideoTextures()
{
    if (!DeviceValid())
        return;
    if (IAudio* audio = GetIAudio())
        audio->UpdateVideoTextures();
}

// Cameras and GUI, end-of-frame coroutines, the device's end of frame and
// the present.
void EndOfFrame()
{
    // The timer adds its total when this function returns, after PlayerPresentFrame has cleared
    // the timings. So endOfFrame keeps this frame's value until the next present, while the other
    // fields are already back at zero.
    PhaseTimer timer(g_Timings.endOfFrame);
    RenderGUIAndPresent();
    Run("DelayedCallsEndOfFrame", [] { GetDelayedCallManager().Update(DelayedCallManager::kEndOfFrame); });
    Run("DeviceEndFrame", [] {
        if (GfxDevice* device = CurrentGfxDevice())
            device->EndFrame();
    });
    Run("PresentFrame", PlayerPresentFrame);
}

void ReleaseIntermediateRenderers()
{
    if (SceneNodeRegistry* registry = GetSceneNodeRegistryPtr())
        registry->ClearIntermediateRenderers();
}

void ApplyScreenChanges()
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->ApplyRequestedChanges();
}

void ClearInputFrameState()
{
    if (InputManager* input = GetInputManagerPtr())
        input->ClearFrameState();
}

// Shaders that fell back to the error shader while being built this frame
// take its compiled form; materials then refresh their cached state.
void FixupFailedShaders()
{
    ApplyQueuedErrorFallbacks();
}

void ResetInputState()
{
    if (InputManager* input = GetInputManagerPtr())
        input->ResetInputState();
}

// Managed Coroutine objects the finalizer let go of since the last frame.
void ReleaseQueuedCoroutines()
{
    ProcessQueuedCoroutineReleases();
}

// Native records of managed wrappers (events, styles, curves) that the
// finalizer let go of since the last frame.
void ReleaseQueuedManagedRecords()
{
    ProcessQueuedManagedRecordReleases();
}

void MaintainMemory()
{
    MemoryManager::Instance().FrameMaintenance(false);
}

void DeliverQueuedPlatformCall()
{
    GetPlayerPlatform().DeliverQueuedCall();
}

// After the present, so that the present request carried this frame's counts.
void ResetFrameStats()
{
    if (GfxDevice* device = CurrentGfxDevice())
        device->ResetFrameStats();
}
} // namespace

// The frame, top to bottom.
bool PlayerLoop()
{
    PlayerState& state = GetPlayerState();
    // The guard object is created only after this test, so a nested call returns without clearing
    // the flag that belongs to the outer frame.
    if (state.inPlayerLoop)
    {
        ErrorString("PlayerLoop called recursively!");
        return true;
    }
    state.inPlayerLoop = true;
    FrameGuard guard;

    Phase("CheckDevice");
    if (!CheckDevice())
        return false;
    // The phase is left out entirely without a substance system, so a recorder should not expect
    // the same list of names in every player. The TimeStopped and ResetInputState phases are
    // conditional too.
    if (SubstanceSystem* substances = GetSubstanceSystem())
        Run("ProceduralMaterials", [substances] { substances->Integrate(false); });
    Run("UpdateMouseInsideScreen", UpdateMouseInsideScreen);
    Run("TimeUpdate", UpdateTime);
    Run("UpdateAllWebStreams", UpdateAllWebStreams);
    Run("UpdatePreloading", UpdatePreloading);
    Run("AgeVisibility", AgeRendererVisibility);
    Run("GarbageCollectTemporaryRenderTextures", CollectTemporaryRenderTextures);
    Run("GarbageCollectTextMeshGenerators", GarbageCollectTextMeshGenerators);
    // Screen-space canvases size and place their rect transforms.
    Run("CanvasUpdateRectTransforms", CanvasUpdateRectTransforms);
    Run("InputUpdateAxes", UpdateInputAxes);
    Run("DelayedCallsStartup", RunStartupDelayedCalls);
    if (IsTimeStopped())
        Run("TimeStopped", [] { Hook(kHookPhysicsSkipped); });
    Run("DeliverPlatformNotifications", DeliverPlatformNotifications);
    RunFixedSteps();
    Run("PhysicsInterpolate", InterpolatePhysics);

    Phase("SampleTextFieldInput");
    // Sampled before GUI events and scripts run, since either may move focus to a text field. The
    // value is compared near the end of the frame.
    const bool textFieldInputBefore = TextFieldInput();
    Run("GUIInputEvents", ProcessGUIInputEvents);
    Run("SendMouseEvents", SendMouseEvents);
    Run("Navigation", [] { Hook(kHookNavigation); });
    Run("Update", UpdateBehaviours);
    Run("DelayedCallsAfterUpdate", RunDynamicDelayedCalls);
    Run("Animation", UpdateAnimation);
    Run("NetworkUpdate", UpdateNetworkManagers);
    Run("ParticleSystems", UpdateParticleSystems);
    Run("LateUpdate", LateUpdateBehaviours);
    // The same group of delayed calls gets a second run, so a call that falls due during animation
    // or LateUpdate need not wait for the next frame.
    Run("DelayedCallsAfterLateUpdate", RunDynamicDelayedCalls);
    Run("AudioUpdate", UpdateAudio);
    Run("ParticleEmitters", UpdateParticleEmitters);
    Run("Cloth", UpdateCloth);
    // Must stay after the phase that submits the particle jobs and before EndOfFrame, where
    // cameras draw. The phases in between are the time the jobs have to run alongside the main
    // thread.
    Run("FinishParticleSystems", FinishParticleSystems);
    // Placed after the scripts, animation and cloth, so that one pass picks up the transform
    // changes they made before skinning and rendering.
    Run("UpdateChangedRendererTransforms", UpdateChangedRendererTransforms);
    Run("SkinVisibleMeshes", SkinVisibleMeshes);
    Run("FlushSendMessageQueue", FlushSendMessageQueue);
    Run("UpdateManager", UpdateRegisteredBehaviours);
    Run("UpdateVideoTextures", UpdateVideoTextures);
    // Camera canvases follow their cameras, the managed UI rebuilds, and the
    // world and camera canvases are queued for the cameras.
    Run("CanvasPrepareForCameras", CanvasPrepareForCameras);
    Run("EndOfFrame", EndOfFrame);

    // Kept until EndOfFrame is over, because the cameras render there.
    Run("ReleaseIntermediateRenderers", ReleaseIntermediateRenderers);
    // Requested screen changes wait until the present is done, so the size does not change in the
    // middle of a frame.
    Run("ApplyScreenChanges", ApplyScreenChanges);
    Run("InputClearFrameState", ClearInputFrameState);
    Run("ClearGUIEvents", [] {
        if (GUIEventQueue* queue = GetGUIEventQueuePtr())
            queue->Clear();
    });
    AdvanceDynamicFontFrameCounter();
    Run("FixupFailedShaders", FixupFailedShaders);
    // Input is reset only in the frame where text input turns on: false before and true now
    // resets, while true at both points leaves the state alone.
    if (!textFieldInputBefore && TextFieldInput())
        Run("ResetInputState", ResetInputState);
    Run("ReleaseQueuedCoroutines", ReleaseQueuedCoroutines);
    Run("ReleaseQueuedManagedRecords", ReleaseQueuedManagedRecords);
    Run("FrameMaintenance", MaintainMemory);
    Run("DeliverQueuedPlatformCall", DeliverQueuedPlatformCall);
    Run("ResetFrameStats", ResetFrameStats);
    return true;
}

void UpdateMouseInsideScreen()
{
    ScreenManager* screen = GetScreenManagerPtr();
    InputManager* input = GetInputManagerPtr();
    if (!screen || !input)
        return;
    const Vector2f& mouse = input->GetMousePosition();
    // Both edges count as inside: on a screen 800 wide, x from 0 to 800 passes, while -1 and 801
    // do not.
    const bool inside =
        mouse.x >= 0 && mouse.x <= float(screen->GetWidth()) && mouse.y >= 0 && mouse.y <= float(screen->GetHeight());
    screen->SetCursorInsideWindow(inside);
}

void RenderGUIAndPresent()
{
    if (GfxDevice* device = CurrentGfxDevice())
    {
        // Repeats until the device is valid inside a begun frame. After a successful recovery the
        // loop starts again, because the recovered device may need a new BeginFrame and its state
        // has to be checked once more.
        for (;;)
        {
            if (!device->IsInsideFrame())
                device->BeginFrame();
            if (device->IsValidState())
                break;
            if (!device->HandleInvalidState())
            {
                LogString("Skipped rendering frame because GfxDevice is in invalid state (device lost)");
                // Leaves out cameras, overlays and GUI only; EndOfFrame still runs its remaining
                // phases afterwards.
                return;
            }
        }
    }
    Run("RenderCameras", [] {
        // A player without graphics has nothing to draw into.
        if (!CurrentGfxDevice())
            return;
        // Offscreen cameras go first, so that screen cameras can use what was rendered to textures
        // in this frame. Overlay canvases and then the GUI follow, each drawn over the earlier
        // result.
        RenderOffscreenCamerasForFrame();
        RenderScreenCamerasForFrame();
    });
    Run("CanvasRenderOverlays", [] {
        if (CurrentGfxDevice())
            CanvasRenderOverlays();
    });
    Run("GUIRepaint", [] {
        if (GUIManager* gui = GetGUIManagerPtr())
            gui->Repaint();
    });
}

void PlayerPresentFrame()
{
    if (GfxDevice* device = CurrentGfxDevice())
        device->PresentFrame();
    // Clears the timings even without a device, so they do not pile up over frames in a player
    // without graphics.
    g_Timings = FrameTimings();
}

// Returns the live record, not a copy: values needed after the present must be copied out before
// it.
FrameTimings& GetFrameTimings()
{
    return g_Timings;
}

// Passing null turns recording off. There is one recorder at a time, so a new one replaces the
// last.
void SetPlayerLoopPhaseRecorder(PlayerLoopPhaseRecorder recorder)
{
    g_Recorder = recorder;
}
