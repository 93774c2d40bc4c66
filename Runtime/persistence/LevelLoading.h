#pragma once
// The main-thread part of loading a level: unloading the old scene (keeping
// what DontDestroyOnLoad objects reach), activating the new file's objects,
// merging the lightmaps of additive loads and the notifications after a load.
// Build settings, time, quality, lightmaps, renderers and the platform live
// above this area and take part through LevelLoadingHooks.
#include <string_view>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/foundation/Types.h"

class Object;
class PostLoadQueue;

enum
{
    kClassRenderer = 25,
    kClassLightmapSettings = 157,
};

struct LevelLoadingHooks
{
    // Build settings: level count, file and scene names, lookup by name
    // (-1 when none).
    int (*getLevelCount)() = nullptr;
    EngineString (*getLevelFileName)(int index) = nullptr;
    EngineString (*getLevelName)(int index) = nullptr;
    int (*getLevelIndexByName)(std::string_view name) = nullptr;
    // Platform.
    void (*hideOnScreenKeyboard)() = nullptr;
    void (*resetPlatformInput)() = nullptr;
    void (*pauseVideoTextures)() = nullptr;
    // After a load.
    void (*clearTextLayoutCache)() = nullptr;
    void (*garbageCollectTemporaryRenderTextures)(int frames) = nullptr;
    void (*invalidateGraphicsState)() = nullptr;
    void (*collectManagedGarbage)() = nullptr;
    void (*updateParticlesAndRenderers)() = nullptr;
    void (*reapplyPhysicsSettings)() = nullptr;
    void (*applyQualityLevel)() = nullptr;
    void (*timeDidLoadLevel)() = nullptr;
    // Lightmaps: the settings' lightmap count and mode, the mode's name,
    // and appending the loaded settings' lightmaps to the current ones.
    int (*getLightmapCount)(Object& settings) = nullptr;
    int (*getLightmapsMode)(Object& settings) = nullptr;
    const char* (*getLightmapsModeName)(int mode) = nullptr;
    void (*appendLightmaps)(Object& current, Object& loaded) = nullptr;
    // A renderer's lightmap index (false when the object is no renderer).
    bool (*getRendererLightmapIndex)(Object& renderer, int& index) = nullptr;
    void (*setRendererLightmapIndex)(Object& renderer, int index) = nullptr;
    // A script component of the built-in "Terrain" script gets
    // "ShiftLightmapIndex" with the offset; others are left alone.
    void (*shiftScriptLightmapIndex)(Object& behaviour, int offset) = nullptr;
};
void SetLevelLoadingHooks(const LevelLoadingHooks& hooks);
LevelLoadingHooks& GetLevelLoadingHooks();

struct LoadedLevelState
{
    int loadedLevelIndex = -1;
    DynamicArray<SInt32> dontDestroyOnLoad; // label DynamicArray
    bool hasStreamedLevelName = false;
    EngineString loadedLevelName;
    EngineString pendingStreamedLevelName;
};
LoadedLevelState& GetLoadedLevelState();

void ResetLoadedLevel(int index);
int GetLoadedLevelIndex();
EngineString GetLoadedLevelName();
bool IsLoadingLevel();
void DontDestroyOnLoad(Object& object);
bool IsStreamedLevelAvailable(std::string_view name);
bool CanStreamedLevelBeLoaded(std::string_view name);

// Level index -1 loads by name. False, with an error, when the level is not
// in the build.
bool GetLevelPathName(std::string_view name, int index, EngineString& levelPath, EngineString& sharedAssetsPath,
                      int& levelIndex);

// Queues the background load of a level (by name when index is -1); null
// when the level is not in the build. The caller holds the first reference.
class PreloadLevelOperation;
PreloadLevelOperation* LoadLevelAsync(std::string_view name, int index, bool additive, bool mustCompleteNextFrame);

void LoadLevel(int index, std::string_view levelPath, PostLoadQueue& queue);
void LoadLevelAdditive(std::string_view levelPath, PostLoadQueue& queue);
void LoadMainDataLevel(PostLoadQueue& queue);
void UnloadCurrentLevel();
void MergeLoadedLightmaps(PostLoadQueue& queue);
void ShiftLightmapIndices(PostLoadQueue& queue, int offset);
