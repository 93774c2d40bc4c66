#pragma once
// Manager bases and the fixed manager slots.
#include <vector>

#include "Runtime/objects/Object.h"

class GameManager : public Object
{
    DECLARE_ABSTRACT_OBJECT_CLASS(GameManager, Object, kClassGameManager)
    DECLARE_OBJECT_SERIALIZE(GameManager)
public:
    GameManager(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    virtual void NetworkOnQuit() {}
    virtual void NetworkUpdate() {}
};

class GlobalGameManager : public GameManager
{
    DECLARE_ABSTRACT_OBJECT_CLASS(GlobalGameManager, GameManager, kClassGlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(GlobalGameManager)
public:
    GlobalGameManager(MemoryLabel label, ObjectCreationMode mode) : GameManager(label, mode) {}
    // Clears every slot that holds this manager.
    ~GlobalGameManager() override;
    static void RegisterClass();
};

class LevelGameManager : public GameManager
{
    DECLARE_ABSTRACT_OBJECT_CLASS(LevelGameManager, GameManager, kClassLevelGameManager)
    DECLARE_OBJECT_SERIALIZE(LevelGameManager)
public:
    LevelGameManager(MemoryLabel label, ObjectCreationMode mode) : GameManager(label, mode) {}
    ~LevelGameManager() override;
};

template<class TransferFunction>
void GameManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
template<class TransferFunction>
void GlobalGameManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
template<class TransferFunction>
void LevelGameManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

enum ManagerSlots
{
    kPlayerSettings = 0,
    kInputManager = 1,
    kTagManager = 2,
    kAudioManager = 3,
    kScriptMapper = 4,
    kMonoManager = 5, // the scripting manager
    kGraphicsSettings = 6,
    kTimeManager = 7,
    kDelayedCallManager = 8,
    kPhysicsManager = 9,
    kBuildSettings = 10,
    kQualitySettings = 11,
    kResourceManager = 12,
    kNetworkManager = 13,
    kMasterServerInterface = 14,
    kNavMeshLayers = 15,
    kPhysics2DSettings = 16,
    kSceneSettings = 17, // 17-21 hold level managers
    kRenderSettings = 18,
    kHaloManager = 19,
    kLightmapSettings = 20,
    kNavMeshSettings = 21,
    kManagerCount = 22,
    kFirstLevelManager = kSceneSettings,
};

// Fills the slot class names.
void InitManagerSlots();
// The class name a slot holds ("DelayedCallManager" has no class ID).
const char* GetManagerSlotClassName(int slot);
// Callers expect the manager to exist; an empty slot logs an error and gives null.
Object* GetManagerByIndex(int slot);
Object* GetManagerByIndexOrNull(int slot);
GameManager* GetGameManagerByIndexOrNull(int slot);
bool HasManagerAtIndex(int slot);
void SetManagerAtIndex(int slot, Object* manager);

// Fills the slots from the managers among the objects; missing level
// managers are created from code. Several of one type are reported.
void RebuildManagerSlots(const DynamicArray<Object*>& loadedObjects);
// DestroyObjectImmediate on every slot manager derived from LevelGameManager.
void DestroyLevelManagers();

// Global callback lists.
class CallbackList
{
public:
    typedef void (*Callback)();
    // Repeats are allowed; the list grows as needed.
    void Register(Callback callback);
    // Clears every entry holding the function.
    void Unregister(Callback callback);
    void Invoke();
    size_t GetCount() const;

private:
    std::vector<Callback> m_Callbacks;
};

enum GlobalCallbackListIndex
{
    kCallbacksDidLoadLevel = 0,          // after a level load
    kCallbacksClearAnimationScripts = 1, // the animation registry clears its script table
    kCallbacksLevelCleanup = 2,          // after the old level's objects were destroyed
    kCallbacksList3 = 3,
    kCallbacksList4 = 4,
    kCallbacksGraphicsStarted = 5, // end of graphics start-up
    kGlobalCallbackListCount = 6,
};

struct GlobalCallbacks
{
    CallbackList lists[kGlobalCallbackListCount];
    CallbackList& didLoadLevel = lists[kCallbacksDidLoadLevel];
    CallbackList& levelCleanupCallbacks = lists[kCallbacksLevelCleanup];
    CallbackList& LevelCleanupCallbacks = lists[kCallbacksLevelCleanup];
    CallbackList& graphicsStarted = lists[kCallbacksGraphicsStarted];
};
GlobalCallbacks& GetGlobalCallbackLists();
