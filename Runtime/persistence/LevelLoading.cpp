/*
 * Swaps the running scene for another, or adds a level to it. LoadLevelAsync turns a name or index
 * into file paths through GetLevelPathName and queues a preload operation; LoadLevel,
 * LoadLevelAdditive and LoadMainDataLevel take a PostLoadQueue, register its objects and finish
 * it. g_State links the steps: a streamed level's name waits in pendingStreamedLevelName from the
 * path lookup until LoadLevel adopts it, and dontDestroyOnLoad lists the objects whose references
 * survive an unload. g_Hooks reaches the build settings, lightmaps and platform, and a hook left
 * null is skipped or gives a neutral default.
 */
#include "Runtime/persistence/LevelLoading.h"

#include <cstdio>
#include <set>
#include <vector>

#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/foundation/TimeUtilities.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/persistence/CopySerialized.h"
#include "Runtime/persistence/PersistentManager.h"
#include "Runtime/objects/PostLoadQueue.h"
#include "Runtime/persistence/PreloadLevelOperation.h"
#include "Runtime/persistence/PreloadManager.h"
#include "Runtime/persistence/UnloadUnusedAssets.h"

namespace
{
LevelLoadingHooks g_Hooks;
LoadedLevelState g_State;

const char* const kMainDataPath = "mainData";

template<class Fn, class... Args>
void CallHook(Fn fn, Args... args)
{
    if (fn != nullptr)
        fn(args...);
}

int LevelCount()
{
    return g_Hooks.getLevelCount ? g_Hooks.getLevelCount() : 0;
}

// An index outside 0 to LevelCount() - 1 gives an empty name, so callers may pass -1. Without a
// count hook, no index is in range.
EngineString LevelName(int index)
{
    return g_Hooks.getLevelName && index >= 0 && index < LevelCount() ? g_Hooks.getLevelName(index) : EngineString();
}

EngineString LevelFileName(int index)
{
    return g_Hooks.getLevelFileName && index >= 0 && index < LevelCount() ? g_Hooks.getLevelFileName(index)
                                                                          : EngineString();
}

// The managers of slots and queue 0, so the slots can be rebuilt.
void RebuildManagerSlotsWithQueue(PostLoadQueue& queue)
{
    DynamicArray<Object*> managers;
    for (int slot = 0; slot < kManagerCount; ++slot)
        if (Object* manager = GetManagerByIndexOrNull(slot))
            managers.push_back(manager);
    for (const PostLoadEntry& entry : queue.GetQueue(0))
        if (entry.object != nullptr && FindObjectByInstanceID(entry.instanceID) == entry.object)
            managers.push_back(entry.object);
    RebuildManagerSlots(managers);
}

void LoadSceneFile(const EngineString& path, PostLoadQueue& queue)
{
    PersistentManager& manager = GetPersistentManager();
    if (!manager.IsStreamLoaded(path))
        manager.UnloadStream(path);
    manager.FinishPostLoadQueue(queue);
}

// Shared by full loads and LoadMainDataLevel; additive loads skip it. Delayed calls waiting for
// the end of loading run between the physics and quality hooks.
void PostLoadLevelTail()
{
    CallHook(g_Hooks.reapplyPhysicsSettings);
    GetDelayedCallManager().Update(DelayedCallManager::kAfterLoadingCompleted);
    CallHook(g_Hooks.applyQualityLevel);
}

void PostLoadLevel()
{
    CollectUnusedAssets(true);
    CallHook(g_Hooks.clearTextLayoutCache);
    CallHook(g_Hooks.garbageCollectTemporaryRenderTextures, 0);
    CallHook(g_Hooks.invalidateGraphicsState);
    CallHook(g_Hooks.collectManagedGarbage);
    CallHook(g_Hooks.updateParticlesAndRenderers);
    PostLoadLevelTail();
}

// Registration comes first because the slot rebuild accepts only queue entries whose instance ID
// already resolves to their object. The managers are then in their slots before the queue is
// finished.
void LoadLevelFile(const EngineString& levelPath, PostLoadQueue& queue)
{
    CallHook(g_Hooks.resetPlatformInput);
    queue.RegisterAll();
    RebuildManagerSlotsWithQueue(queue);
    LoadSceneFile(levelPath, queue);
    PostLoadLevel();
}

// Compares the stored pointer with what the instance ID resolves to now, so an entry whose object
// was destroyed is passed over without reading through the pointer.
bool IsLive(const PostLoadEntry& entry)
{
    return entry.object != nullptr && FindObjectByInstanceID(entry.instanceID) == entry.object;
}
} // namespace

void SetLevelLoadingHooks(const LevelLoadingHooks& hooks)
{
    g_Hooks = hooks;
}

LevelLoadingHooks& GetLevelLoadingHooks()
{
    return g_Hooks;
}

LoadedLevelState& GetLoadedLevelState()
{
    return g_State;
}

// Also forgets both streamed names, so after a negative index GetLoadedLevelName returns an empty
// string until LoadLevel adopts a streamed name.
void ResetLoadedLevel(int index)
{
    g_State.dontDestroyOnLoad.clear_dealloc();
    g_State.loadedLevelIndex = index;
    g_State.hasStreamedLevelName = false;
    g_State.loadedLevelName.clear();
    g_State.pendingStreamedLevelName.clear();
}

int GetLoadedLevelIndex()
{
    return g_State.loadedLevelIndex;
}

EngineString GetLoadedLevelName()
{
    if (g_State.loadedLevelIndex >= 0)
        return LevelName(g_State.loadedLevelIndex);
    return g_State.hasStreamedLevelName ? g_State.loadedLevelName : EngineString();
}

bool IsLoadingLevel()
{
    PreloadManager* manager = GetPreloadManagerPtr();
    return manager != nullptr && manager->IsLoadingOrQueued();
}

// Records the ID rather than the pointer, so the next LoadLevel can drop an object destroyed in
// the meantime. Adding an object twice changes nothing, since the references are gathered in a
// set.
void DontDestroyOnLoad(Object& object)
{
    g_State.dontDestroyOnLoad.push_back(object.GetInstanceID());
}

bool IsStreamedLevelAvailable(std::string_view name)
{
    PersistentManager* manager = GetPersistentManagerPtr();
    return manager != nullptr && manager->IsStreamLoaded(EngineString("BuildPlayer-") + name);
}

bool CanStreamedLevelBeLoaded(std::string_view name)
{
    return (g_Hooks.getLevelIndexByName && g_Hooks.getLevelIndexByName(name) != -1) || IsStreamedLevelAvailable(name);
}

bool GetLevelPathName(std::string_view name, int index, EngineString& levelPath, EngineString& sharedAssetsPath,
                      int& levelIndex)
{
    // Clearing first means a failed call leaves both paths empty and levelIndex at -1.
    levelPath.clear();
    sharedAssetsPath.clear();
    levelIndex = -1;
    // When loading by name, a streamed level wins over a build level of the same name. "Arena"
    // gives BuildPlayer-Arena and BuildPlayer-Arena.sharedAssets; levelIndex stays -1, and a
    // negative index makes LoadLevel take its name from pendingStreamedLevelName.
    if (index == -1 && IsStreamedLevelAvailable(name))
    {
        levelPath = EngineString("BuildPlayer-") + name;
        sharedAssetsPath = EngineString("BuildPlayer-") + name + ".sharedAssets";
        g_State.pendingStreamedLevelName = name;
        return true;
    }
    // An unknown name stays at -1, for which LevelFileName returns an empty path, so it ends in
    // the error below.
    if (index == -1)
        index = g_Hooks.getLevelIndexByName ? g_Hooks.getLevelIndexByName(name) : -1;
    const EngineString path = LevelFileName(index);
    // Level files are files of the data folder.
    if (!path.empty() && FileExists(GetPersistentManager().RemapPath(path)))
    {
        levelPath = path;
        levelIndex = index;
        // Index 3 gives sharedassets3.assets. An int prints as at most 11 characters, so 31 bytes
        // with the terminator are enough.
        char shared[64];
        std::snprintf(shared, sizeof(shared), "sharedassets%d.assets", index);
        sharedAssetsPath = shared;
        return true;
    }
    char number[32];
    std::snprintf(number, sizeof(number), "%d", index);
    const EngineString message = EngineString("Level '") + name + "' (" + number +
                                 ") couldn't be loaded because it has not been added to the build settings.\n"
                                 "To add a level to the build settings use the menu File->Build Settings...";
    ErrorString(message.c_str());
    return false;
}

PreloadLevelOperation* LoadLevelAsync(std::string_view name, int index, bool additive, bool mustCompleteNextFrame)
{
    EngineString levelPath, sharedAssetsPath;
    int levelIndex = -1;
    if (!GetLevelPathName(name, index, levelPath, sharedAssetsPath, levelIndex))
        return nullptr;
    return CreatePreloadLevelOperation(levelPath, sharedAssetsPath, levelIndex,
                                       additive ? kLoadLevelAdditive : kLoadLevel, mustCompleteNextFrame);
}

// Destroys the game objects that are neither persistent nor flagged kDontSave, then the level
// managers, and invokes the cleanup callbacks last. LoadLevel sets the flag beforehand on what
// must survive.
void UnloadCurrentLevel()
{
    const UInt64 start = GetTicks();
    // IDs are collected before anything is destroyed and looked up again at each use, because
    // destroying one object can take others with it.
    std::vector<int> ids;
    {
        DynamicArray<int> all;
        FindObjectIDsOfClass(kClassGameObject, &all);
        for (int id : all)
        {
            Object* object = FindObjectByInstanceID(id);
            if (object != nullptr && !object->IsPersistent() && (object->GetHideFlags() & kDontSave) == 0)
                ids.push_back(id);
        }
    }
    // Objects without a parent or a transform go first; the loop after this one destroys the
    // listed objects that still exist.
    for (int id : ids)
    {
        Object* object = FindObjectByInstanceID(id);
        if (object == nullptr || object->GetClassID() != kClassGameObject)
            continue;
        Transform* transform = static_cast<Kavra::GameObject*>(object)->GetTransformPtr();
        if (transform == nullptr || transform->GetParent() == nullptr)
            DestroyObjectImmediate(object);
    }
    for (int id : ids)
        if (Object* object = FindObjectByInstanceID(id))
            DestroyObjectImmediate(object);
    DestroyLevelManagers();
    GetGlobalCallbackLists().lists[kCallbacksLevelCleanup].Invoke();
    const UInt64 end = GetTicks();
    // Ticks count as nanoseconds here: a difference of 250,000,000 becomes 0.25 seconds and prints
    // as 250 ms.
    ConsolePrintf("UnloadTime: %f ms\n", static_cast<float>(static_cast<double>(end - start) * 1e-9) * 1000.0f);
}

void LoadLevel(int index, std::string_view levelPath, PostLoadQueue& queue)
{
    CallHook(g_Hooks.hideOnScreenKeyboard);

    DynamicArray<SInt32>& keep = g_State.dontDestroyOnLoad;
    // Drops dead IDs by moving the last one into the gap, and keeps i in place so that the moved
    // ID is checked too. With 7, 8, 9 and 7 dead, the list becomes 9, 8 and 9 is tested next.
    for (size_t i = 0; i < keep.size();)
    {
        if (FindObjectByInstanceID(keep[i]) == nullptr)
        {
            keep[i] = keep.back();
            keep.pop_back();
        }
        else
            ++i;
    }

    std::set<SInt32> reachable;
    for (SInt32 id : keep)
        if (Object* object = FindObjectByInstanceID(id))
            CollectReferencedObjects(*object, reachable);
    // Holds only the objects that gain kDontSave here. Those that already had it are left out, so
    // clearing the flag after the unload can't take it from them.
    std::vector<SInt32> marked;
    for (SInt32 id : reachable)
    {
        Object* object = FindObjectByInstanceID(id);
        if (object == nullptr || (object->GetHideFlags() & kDontSave) != 0)
            continue;
        marked.push_back(id);
        // The qualified call runs Object's own SetHideFlags even if a derived class overrides it.
        object->Object::SetHideFlags(object->GetHideFlags() | kDontSave);
    }

    CallHook(g_Hooks.pauseVideoTextures);
    UnloadCurrentLevel();

    for (SInt32 id : marked)
        if (Object* object = FindObjectByInstanceID(id))
            object->Object::SetHideFlags(object->GetHideFlags() & ~kDontSave);

    // The new index and name are set before the file is activated, so code that runs during
    // activation, in hooks or in message handlers already sees the new level.
    g_State.loadedLevelIndex = index;
    g_State.hasStreamedLevelName = false;
    if (index < 0)
    {
        g_State.hasStreamedLevelName = true;
        g_State.loadedLevelName = g_State.pendingStreamedLevelName;
        g_State.pendingStreamedLevelName.clear();
    }

    LoadLevelFile(levelPath, queue);

    // Sent only after activation and cleanup have finished. For a streamed level the message
    // carries the negative index.
    MessageData data = MessageData::Int(index);
    SendMessageToAllActiveGameObjects(kLevelWasLoaded, data);
    GetGlobalCallbackLists().lists[kCallbacksDidLoadLevel].Invoke();
    CallHook(g_Hooks.timeDidLoadLevel);
}

// Leaves the current scene, the loaded level index and the manager slots alone, and sends no level
// message.
void LoadLevelAdditive(std::string_view levelPath, PostLoadQueue& queue)
{
    queue.RegisterAll();
    LoadSceneFile(levelPath, queue);
    MergeLoadedLightmaps(queue);
}

// Replaces the level managers without unloading game objects, changing the loaded level index or
// sending the level message. Of the work after a load, only the tail runs, without the asset and
// memory cleanup.
void LoadMainDataLevel(PostLoadQueue& queue)
{
    CallHook(g_Hooks.resetPlatformInput);
    DestroyLevelManagers();
    queue.RegisterAll();
    RebuildManagerSlotsWithQueue(queue);
    LoadSceneFile(kMainDataPath, queue);
    PostLoadLevelTail();
}

// Handles the first live lightmap settings object in queue 0, then returns. That object is
// destroyed whether or not its lightmaps were merged.
void MergeLoadedLightmaps(PostLoadQueue& queue)
{
    for (const PostLoadEntry& entry : queue.GetQueue(0))
    {
        if (!IsLive(entry) || !entry.object->IsDerivedFrom(kClassLightmapSettings))
            continue;
        Object& loaded = *entry.object;
        Object* current = GetManagerByIndexOrNull(kLightmapSettings);
        // If the slot already holds the loaded settings, there is nothing to merge into, so the
        // shift and append are skipped.
        if (current == &loaded)
            current = nullptr;
        const int loadedCount = g_Hooks.getLightmapCount ? g_Hooks.getLightmapCount(loaded) : 0;
        if (loadedCount > 0 && current != nullptr)
        {
            if (g_Hooks.getLightmapsMode)
            {
                const int currentMode = g_Hooks.getLightmapsMode(*current);
                const int loadedMode = g_Hooks.getLightmapsMode(loaded);
                // Differing modes don't stop the merge; the warning names the current mode as the
                // one used.
                if (currentMode != loadedMode)
                {
                    auto name = [](int mode) {
                        return g_Hooks.getLightmapsModeName ? g_Hooks.getLightmapsModeName(mode) : "";
                    };
                    char message[512];
                    std::snprintf(message, sizeof(message),
                                  "The loaded level has a different lightmaps mode than the current one. Current: %s. "
                                  "Loaded: %s. Will use: %s.",
                                  name(currentMode), name(loadedMode), name(currentMode));
                    WarningString(message);
                }
            }
            // Must come before appendLightmaps, which changes the count used as the offset. With 3
            // current lightmaps, a loaded renderer's index 0 becomes 3. The count hook can't be
            // null here, because loadedCount is above 0.
            ShiftLightmapIndices(queue, g_Hooks.getLightmapCount(*current));
            if (g_Hooks.appendLightmaps)
                g_Hooks.appendLightmaps(*current, loaded);
        }
        DestroyObjectImmediate(&loaded);
        return;
    }
}

// Walks only the queue's objects, so renderers already in the scene keep their indices.
void ShiftLightmapIndices(PostLoadQueue& queue, int offset)
{
    if (g_Hooks.getRendererLightmapIndex && g_Hooks.setRendererLightmapIndex)
    {
        for (const PostLoadEntry& entry : queue.GetQueue(4))
        {
            if (!IsLive(entry) || !entry.object->IsDerivedFrom(kClassRenderer))
                continue;
            int index = 0;
            // Indices of 254 and above stay as they are: with offset 3, 10 becomes 13 but 254
            // remains 254.
            if (g_Hooks.getRendererLightmapIndex(*entry.object, index) && index < 254)
                g_Hooks.setRendererLightmapIndex(*entry.object, index + offset);
        }
    }
    if (g_Hooks.shiftScriptLightmapIndex)
        for (const PostLoadEntry& entry : queue.GetQueue(7))
            if (IsLive(entry))
                g_Hooks.shiftScriptLightmapIndex(*entry.object, offset);
}
