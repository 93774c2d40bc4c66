/*
 * Connects level loading to the player's managers through plain functions stored in a hook table.
 * The functions for build settings, quality and time look their manager up on every call and fall
 * back to an empty result or do nothing while it is missing, so they can be installed before the
 * managers exist. Others pass the call on to a platform or subsystem hook if one is set. The
 * install function fills the table, then sets up the scripting side and registers two classes.
 */
#include "Runtime/player/AssetLifecycleHooks.h"

#include "Runtime/Mono/AssetLifecycleScripting.h"
#include "Runtime/persistence/KavraWebStream.h"
#include "Runtime/persistence/LevelLoading.h"
#include "Runtime/persistence/PreloadLevelOperation.h"
#include "Runtime/persistence/ResourceManager.h"
#include "Runtime/player/BuildSettings.h"
#include "Runtime/player/LightmapSettings.h"
#include "Runtime/player/PlayerStartup.h"
#include "Runtime/player/QualitySettings.h"
#include "Runtime/player/TimeManager.h"

namespace
{
int LevelCount()
{
    BuildSettings* settings = GetBuildSettingsOrNull();
    return settings ? settings->GetLevelCount() : 0;
}

std::string LevelFileName(int index)
{
    BuildSettings* settings = GetBuildSettingsOrNull();
    return settings ? settings->GetLevelFileName(index) : std::string();
}

std::string LevelName(int index)
{
    BuildSettings* settings = GetBuildSettingsOrNull();
    return settings ? settings->GetLevelName(index) : std::string();
}

// Without build settings the answer is -1, the same as for an unknown name, while the count falls
// back to 0.
int LevelIndexByName(const std::string& name)
{
    BuildSettings* settings = GetBuildSettingsOrNull();
    return settings ? settings->GetLevelIndexByName(name) : -1;
}

void ResetPlatformInput()
{
    if (void (*reset)() = GetPlayerPlatformHooks().resetPlatformInput)
        reset();
}

void ClearTextLayoutCache()
{
    if (void (*clear)() = GetPlayerSubsystemHooks().clearTextLayoutCache)
        clear();
}

void GarbageCollectTemporaryRenderTextures(int frames)
{
    if (void (*collect)(int) = GetPlayerSubsystemHooks().garbageCollectTemporaryRenderTextures)
        collect(frames);
}

void UpdateParticlesAndRenderers()
{
    // The steps run in the order listed: the modern systems are updated and ended, then the legacy
    // emitters, then the particle jobs are waited for, and changed renderer transforms come last.
    // A step that is not set is skipped and the rest still run.
    const PlayerSubsystemHooks& hooks = GetPlayerSubsystemHooks();
    for (void (*step)() :
         {hooks.updateAllParticleSystems, hooks.endUpdateAllParticleSystems, hooks.updateLegacyParticleEmitters,
          hooks.waitForParticleJobs, hooks.updateChangedRendererTransforms})
        if (step)
            step();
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

// The cast is unchecked here and in the two functions below, so callers must pass LightmapSettings
// objects.
int LightmapCount(Object& settings)
{
    return static_cast<int>(static_cast<LightmapSettings&>(settings).GetLightmaps().size());
}

int LightmapsModeOf(Object& settings)
{
    return static_cast<LightmapSettings&>(settings).GetLightmapsMode();
}

void AppendLightmaps(Object& current, Object& loaded)
{
    static_cast<LightmapSettings&>(current).AppendLightmaps(static_cast<LightmapSettings&>(loaded).GetLightmaps());
}
} // namespace

void InstallAssetLifecycleHooks()
{
    // Works on a copy of the current set, so hooks installed by others and not assigned here
    // survive. Nothing takes effect until the copy is set back below.
    LevelLoadingHooks hooks = GetLevelLoadingHooks();
    hooks.getLevelCount = &LevelCount;
    hooks.getLevelFileName = &LevelFileName;
    hooks.getLevelName = &LevelName;
    hooks.getLevelIndexByName = &LevelIndexByName;
    hooks.resetPlatformInput = &ResetPlatformInput;
    hooks.clearTextLayoutCache = &ClearTextLayoutCache;
    hooks.garbageCollectTemporaryRenderTextures = &GarbageCollectTemporaryRenderTextures;
    hooks.updateParticlesAndRenderers = &UpdateParticlesAndRenderers;
    hooks.applyQualityLevel = &ApplyQualityLevel;
    hooks.timeDidLoadLevel = &TimeDidLoadLevel;
    hooks.getLightmapCount = &LightmapCount;
    hooks.getLightmapsMode = &LightmapsModeOf;
    hooks.getLightmapsModeName = &LightmapsModeName;
    hooks.appendLightmaps = &AppendLightmaps;
    SetLevelLoadingHooks(hooks);

    // This table is changed in place through the returned reference, so no call to set it back is
    // needed.
    GetPlayerSubsystemHooks().updateAllWebStreams = &UpdateAllWebStreams;

    InstallAssetLifecycleScriptingHooks();
    PreloadData::RegisterClass();
    ResourceManager::RegisterClass();
}
