/*
 * Adapts free functions to the callback tables that loading code calls, so that it can reach build
 * settings, renderers, audio, the platform and the managed heap. Adapters whose manager may be
 * missing look it up at call time and then do nothing or return a neutral value, so they can be
 * installed before the managers exist. InstallAssetLifecycleHooks reads the current level loading,
 * preload and bundle tables, replaces its own entries and writes each table back, which keeps
 * entries set elsewhere. The coroutine wait hooks start from an empty table instead, and class
 * registration comes last.
 */
#include "Runtime/player/loop/AssetLifecycleHooks.h"

#include <mono/metadata/mono-gc.h>

#include "Runtime/Mono/AssetLifecycleScripting.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/graphics/SubstanceSystem.h"
#include "Runtime/graphics/TemporaryRenderTexturePool.h"
#include "Runtime/graphics/Texture2D.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/persistence/AssetBundleCreation.h"
#include "Runtime/persistence/LevelLoading.h"
#include "Runtime/persistence/PreloadLevelOperation.h"
#include "Runtime/persistence/PreloadManager.h"
#include "Runtime/persistence/ResourceManager.h"
#include "Runtime/player/BuildSettings.h"
#include "Runtime/player/LightmapSettings.h"
#include "Runtime/player/ModuleInterfaces.h"
#include "Runtime/player/QualitySettings.h"
#include "Runtime/player/TimeManager.h"
#include "Runtime/player/loop/PlayerPlatform.h"
#include "Runtime/text/Font.h"
#include "Runtime/text/TextMeshGenerator.h"

namespace
{
int LevelCount()
{
    BuildSettings* settings = GetBuildSettingsOrNull();
    return settings ? settings->GetLevelCount() : 0;
}

// An empty string stands for missing build settings. The index is passed on unchecked here, so
// callers keep it below LevelCount.
EngineString LevelFileName(int index)
{
    BuildSettings* settings = GetBuildSettingsOrNull();
    return settings ? EngineString(settings->GetLevelFileName(index)) : EngineString();
}

EngineString LevelName(int index)
{
    BuildSettings* settings = GetBuildSettingsOrNull();
    return settings ? EngineString(settings->GetLevelName(index)) : EngineString();
}

// The answer without build settings is -1, since 0 would be a valid level index. The name is
// copied explicitly because a string_view does not convert to std::string by itself.
int LevelIndexByName(std::string_view name)
{
    BuildSettings* settings = GetBuildSettingsOrNull();
    return settings ? settings->GetLevelIndexByName(std::string(name)) : -1;
}

void HideOnScreenKeyboard()
{
    GetPlayerPlatform().HideOnScreenKeyboard();
}

void ResetPlatformInput()
{
    GetPlayerPlatform().ResetInput();
}

void PauseVideoTextures()
{
    if (IAudio* audio = GetIAudio())
        audio->PauseVideoTextures();
}

void GarbageCollectTemporaryRenderTextures(int frames)
{
    if (TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePoolOrNull())
        pool->GarbageCollect(frames);
}

void InvalidateGraphicsState()
{
    if (GfxDevice* device = CurrentGfxDevice())
        device->InvalidateState();
}

// A full collection of the managed heap, while the runtime is up.
void CollectManagedGarbage()
{
    // The highest generation number makes the collector take the younger generations as well. The
    // check comes first because there is no managed heap to collect before the runtime is
    // initialized.
    if (IsMonoInitialized())
        mono_gc_collect(mono_gc_max_generation());
}

// What a load moved or created reaches its renderers before the next frame;
// particle systems join here once they exist.
void UpdateRenderers()
{
    Renderer::ProcessPendingSceneUpdates();
}

// The physics manager re-applies its settings when a level brings one.
void ReapplyPhysicsSettings()
{
    // The manager is found by its slot and reached through the GameManager base, so no physics
    // type is needed here. An empty slot means there is nothing to re-apply.
    if (GameManager* physics = GetGameManagerByIndexOrNull(kPhysicsManager))
        physics->FinishLoad(0);
}

void ApplyQualityLevel()
{
    if (QualitySettings* quality = GetQualitySettingsOrNull())
        quality->ApplyCurrentLevel(-1, false);
}

void TimeDidLoadLevel()
{
    if (TimeManager* time = GetTimeManagerPtr())
        time->DidLoadLevel();
}

// The cast is unchecked, here and in the next two functions: callers must pass objects that really
// are LightmapSettings.
int LightmapCount(Object& settings)
{
    return static_cast<int>(static_cast<LightmapSettings&>(settings).GetLightmaps().size());
}

int LightmapsModeOf(Object& settings)
{
    return static_cast<LightmapSettings&>(settings).GetLightmapsMode();
}

// Appending changes the count that LightmapCount reports for the current settings, so an offset
// based on the old count has to be read before this call.
void AppendLightmaps(Object& current, Object& loaded)
{
    static_cast<LightmapSettings&>(current).AppendLightmaps(static_cast<LightmapSettings&>(loaded).GetLightmaps());
}

// Objects that are not renderers return false and leave index untouched, so the caller must test
// the result before using it.
bool RendererLightmapIndex(Object& object, int& index)
{
    Renderer* renderer = dynamic_cast<Renderer*>(&object);
    if (!renderer)
        return false;
    index = renderer->GetLightmapIndex();
    return true;
}

void SetRendererLightmapIndex(Object& object, int index)
{
    if (Renderer* renderer = dynamic_cast<Renderer*>(&object))
        renderer->SetLightmapIndex(index);
}

// Script components of the built-in "Terrain" script move their own
// lightmap indices.
void ShiftScriptLightmapIndex(Object& object, int offset)
{
    MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(&object);
    if (!behaviour)
        return;
    // The script is matched by instance ID against the built-in resource, so another script that
    // merely has the same name is not shifted.
    Object* terrain = GetDefaultResourceManager().GetResource(MonoScript::kClassID, "Terrain");
    if (!terrain || behaviour->GetScript().GetInstanceID() != terrain->GetInstanceID())
        return;
    // The message carries the distance to move, not a final index; the component applies it to the
    // indices it holds.
    MessageData data = MessageData::Int(offset);
    behaviour->SendMessageToComponent(kShiftLightmapIndex, data);
}

// The class layout hashes an asset bundle is checked against.
UInt32 RuntimeClassHash(int classID)
{
    // A hash of 0 is returned when there are no build settings to ask.
    const BuildSettings* settings = GetBuildSettingsOrNull();
    return settings ? settings->GetRuntimeClassHash(classID) : 0;
}
} // namespace

void InstallAssetLifecycleHooks()
{
    // Starting from the installed table matters: a fresh LevelLoadingHooks would drop any entry
    // that is not assigned below.
    LevelLoadingHooks hooks = GetLevelLoadingHooks();
    hooks.getLevelCount = &LevelCount;
    hooks.getLevelFileName = &LevelFileName;
    hooks.getLevelName = &LevelName;
    hooks.getLevelIndexByName = &LevelIndexByName;
    hooks.hideOnScreenKeyboard = &HideOnScreenKeyboard;
    hooks.resetPlatformInput = &ResetPlatformInput;
    hooks.pauseVideoTextures = &PauseVideoTextures;
    hooks.clearTextLayoutCache = &ClearTextMeshGenerators;
    hooks.garbageCollectTemporaryRenderTextures = &GarbageCollectTemporaryRenderTextures;
    hooks.invalidateGraphicsState = &InvalidateGraphicsState;
    hooks.collectManagedGarbage = &CollectManagedGarbage;
    hooks.updateParticlesAndRenderers = &UpdateRenderers;
    hooks.reapplyPhysicsSettings = &ReapplyPhysicsSettings;
    hooks.applyQualityLevel = &ApplyQualityLevel;
    hooks.timeDidLoadLevel = &TimeDidLoadLevel;
    hooks.getLightmapCount = &LightmapCount;
    hooks.getLightmapsMode = &LightmapsModeOf;
    hooks.getLightmapsModeName = &LightmapsModeName;
    hooks.appendLightmaps = &AppendLightmaps;
    hooks.getRendererLightmapIndex = &RendererLightmapIndex;
    hooks.setRendererLightmapIndex = &SetRendererLightmapIndex;
    hooks.shiftScriptLightmapIndex = &ShiftScriptLightmapIndex;
    SetLevelLoadingHooks(hooks);

    // The loading thread leaves texture uploads to the main thread.
    PreloadManagerHooks preload = GetPreloadManagerHooks();
    preload.textureUploadStep = &UploadQueuedTextures;
    // Without a substance system the answer is true, so loading never waits for procedural work
    // that nothing would finish. The system is looked up again on each call, so it may appear
    // after installation.
    preload.proceduralIsReady = [] { return !GetSubstanceSystem() || GetSubstanceSystem()->IsBatchDone(); };
    preload.proceduralMainThreadStep = [](bool force) {
        if (SubstanceSystem* system = GetSubstanceSystem())
            system->Integrate(force);
    };
    // Opens a load batch; the finish hook below waits for the batch and receives the load's
    // progress object.
    preload.proceduralLoadStarted = [] {
        if (SubstanceSystem* system = GetSubstanceSystem())
            system->IncrementLoadBatch();
    };
    preload.proceduralFinishLoad = [](LoadProgress* progress) {
        if (SubstanceSystem* system = GetSubstanceSystem())
            system->WaitForBatch(progress);
    };
    SetPreloadManagerHooks(preload);

    AssetBundleCompatibilityHooks bundleChecks = GetAssetBundleCompatibilityHooks();
    bundleChecks.runtimeClassHash = &RuntimeClassHash;
    SetAssetBundleCompatibilityHooks(bundleChecks);

    InstallAssetLifecycleScriptingHooks();
    // Coroutines that yield an asynchronous operation go on when it completes.
    CoroutineWaitHooks waits;
    // Both installers fill the same local table, which is then set once. Setting a separate table
    // for each could replace the other's entries, so further wait hooks belong before the
    // SetCoroutineWaitHooks call.
    InstallAsyncOperationCoroutineHooks(waits);
    InstallDownloadCoroutineHooks(waits);
    SetCoroutineWaitHooks(waits);
    PreloadData::RegisterClass();
    ResourceManager::RegisterClass();
}
