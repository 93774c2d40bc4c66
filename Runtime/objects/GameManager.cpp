/*
 * Keeps one table of manager pointers, addressed by slot number, together with lists of plain
 * function callbacks. RebuildManagerSlots files loaded managers under the slot whose class they
 * derive from and creates level managers for slots left empty; the getters then read the table.
 * The table does not own its objects, so the destructors of both manager bases take their own
 * address out of it.
 */
#include "Runtime/objects/GameManager.h"

#include <string>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/objects/GameObjectUtility.h"

namespace
{
Object* g_Managers[kManagerCount] = {};

// Indexed by the ManagerSlots values, so the order must follow that enum: entry 17 is
// "SceneSettings" because kSceneSettings is 17.
const char* const kManagerSlotNames[kManagerCount] = {
    "PlayerSettings",   "InputManager",      "TagManager",      "AudioManager",       "ScriptMapper",
    "MonoManager",      "GraphicsSettings",  "TimeManager",     "DelayedCallManager", "PhysicsManager",
    "BuildSettings",    "QualitySettings",   "ResourceManager", "NetworkManager",     "MasterServerInterface",
    "NavMeshLayers",    "Physics2DSettings", "SceneSettings",   "RenderSettings",     "HaloManager",
    "LightmapSettings", "NavMeshSettings",
};

bool ValidSlot(int slot)
{
    return slot >= 0 && slot < kManagerCount;
}
} // namespace

GlobalGameManager::~GlobalGameManager()
{
    // Walks the whole table because SetManagerAtIndex can store one object in several slots.
    for (Object*& slot : g_Managers)
        if (slot == this)
            slot = nullptr;
}

void GlobalGameManager::RegisterClass()
{
    RegisterObjectClass<GlobalGameManager>();
}

LevelGameManager::~LevelGameManager()
{
    for (Object*& slot : g_Managers)
        if (slot == this)
            slot = nullptr;
}

void InitManagerSlots()
{
    for (Object*& slot : g_Managers)
        slot = nullptr;
}

const char* GetManagerSlotClassName(int slot)
{
    return ValidSlot(slot) ? kManagerSlotNames[slot] : "";
}

Object* GetManagerByIndex(int slot)
{
    Object* manager = GetManagerByIndexOrNull(slot);
    // An out-of-range number takes this path too, with an empty class name: slot 30 logs "Manager
    // slot 30 () is empty."
    if (manager == nullptr)
        ErrorString(std::string("Manager slot ") + std::to_string(slot) + " (" + GetManagerSlotClassName(slot) +
                    ") is empty.");
    return manager;
}

Object* GetManagerByIndexOrNull(int slot)
{
    return ValidSlot(slot) ? g_Managers[slot] : nullptr;
}

GameManager* GetGameManagerByIndexOrNull(int slot)
{
    Object* manager = GetManagerByIndexOrNull(slot);
    // Slots hold plain Object pointers, so the class is checked before the downcast.
    return manager && manager->IsDerivedFrom(kClassGameManager) ? static_cast<GameManager*>(manager) : nullptr;
}

bool HasManagerAtIndex(int slot)
{
    return GetManagerByIndexOrNull(slot) != nullptr;
}

void SetManagerAtIndex(int slot, Object* manager)
{
    if (ValidSlot(slot))
        g_Managers[slot] = manager;
}

void RebuildManagerSlots(const DynamicArray<Object*>& loadedObjects)
{
    for (Object* object : loadedObjects)
    {
        if (object == nullptr || !object->IsDerivedFrom(kClassGameManager))
            continue;
        const std::string className = object->GetClassName();
        for (int slot = 0; slot < kManagerCount; ++slot)
        {
            // A slot name without a class ID gives a negative number and is passed over; such a
            // slot is set only through SetManagerAtIndex.
            const int slotClass = ClassIDFromName(kManagerSlotNames[slot]);
            if (slotClass < 0 || !object->IsDerivedFrom(slotClass))
                continue;
            // The first manager found keeps the slot. Meeting the same object again is no error,
            // so rebuilding over filled slots is allowed.
            if (g_Managers[slot] != nullptr && g_Managers[slot] != object)
                ErrorString("Multiple managers are loaded of type: " + className);
            else
                g_Managers[slot] = object;
            break;
        }
    }
    // Creation starts at slot 17; an empty slot below that stays empty.
    for (int slot = kFirstLevelManager; slot < kManagerCount; ++slot)
    {
        if (g_Managers[slot] != nullptr)
            continue;
        const int classID = ClassIDFromName(kManagerSlotNames[slot]);
        if (classID < 0)
            continue;
        if (Object* manager = CreateObjectByClassID(classID))
        {
            ResetNewObject(manager);
            g_Managers[slot] = manager;
        }
    }
}

void DestroyLevelManagers()
{
    // Covers slots 0 to 21, since the object's class decides and not its slot number.
    for (int slot = 0; slot < kManagerCount; ++slot)
    {
        Object* manager = g_Managers[slot];
        if (manager != nullptr && manager->IsDerivedFrom(kClassLevelGameManager))
        {
            DestroyObjectImmediate(manager);
            g_Managers[slot] = nullptr;
        }
    }
}

void CallbackList::Register(Callback callback)
{
    if (callback)
        m_Callbacks.push_back(callback);
}

void CallbackList::Unregister(Callback callback)
{
    // Entries are nulled, not erased, so the indexes stay valid when a callback unregisters
    // something during Invoke.
    for (Callback& c : m_Callbacks)
        if (c == callback)
            c = nullptr;
}

void CallbackList::Invoke()
{
    // Entries registered while invoking run from the next call on.
    const size_t count = m_Callbacks.size();
    // Goes by index because a callback that registers another may reallocate the vector, which
    // would break iterators.
    for (size_t i = 0; i < count && i < m_Callbacks.size(); ++i)
        if (m_Callbacks[i])
            m_Callbacks[i]();
}

size_t CallbackList::GetCount() const
{
    size_t n = 0;
    for (Callback c : m_Callbacks)
        n += c != nullptr;
    return n;
}

GlobalCallbacks& GetGlobalCallbackLists()
{
    static GlobalCallbacks callbacks;
    return callbacks;
}
