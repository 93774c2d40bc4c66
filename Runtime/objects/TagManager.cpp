/*
 * Translates between names and numbers for tags, layers and sorting layers, and searches the
 * active game objects by tag, by path or for the main camera. The free functions go through
 * Tags(), which picks the loaded manager or a lazily built default one, so lookups work before any
 * manager is loaded. Searches walk two shared lists, tagged and untagged, which hold plain
 * pointers and are filled elsewhere. A tag name is first turned into its number, and the game
 * objects are then compared by number alone.
 */
#include "Runtime/objects/TagManager.h"

#include <cstring>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/Transform.h"

namespace
{
// The position in this array is the tag number, so the order must match BuiltinTag. Slot 4 has no
// tag, and its empty string keeps MainCamera at 5.
const char* const kBuiltinTags[] = {"Untagged", "Respawn",    "Finish", "EditorOnly",
                                    "",         "MainCamera", "Player", "GameController"};
constexpr int kBuiltinTagCount = 8;
const char* const kBuiltinLayers[] = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", "", ""};
constexpr int kLayerCount = 32;
constexpr int kCameraClassID = 20;

// Tags and layers when no tag manager is loaded.
TagManager* g_DefaultLookup = nullptr;
} // namespace

TagManager::TagManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    // All 32 slots exist from the start; the 24 after the built-in names stay empty until they are
    // named.
    m_Layers.assign(kLayerCount, EngineString());
    for (int i = 0; i < 8; ++i)
        m_Layers[i] = kBuiltinLayers[i];
    m_SortingLayers.push_back(SortingLayerEntry{"Default", 0, 0});
}

TagManager::~TagManager() = default;

void TagManager::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Tags.clear();
    m_Layers.assign(kLayerCount, EngineString());
    for (int i = 0; i < 8; ++i)
        m_Layers[i] = kBuiltinLayers[i];
    // The list is replaced by a single entry with unique ID 0, the value that marks the default
    // layer.
    m_SortingLayers.assign(1, SortingLayerEntry{"Default", 0, 0});
}

EngineString TagManager::TagToName(int tag) const
{
    if (tag >= 0 && tag < kBuiltinTagCount)
        return kBuiltinTags[tag];
    // User tags are numbered from 20000, so 20002 reads m_Tags[2]. Numbers from 8 to 19999 belong
    // to neither range and give an empty name.
    if (tag >= kFirstUserTag && tag - kFirstUserTag < static_cast<int>(m_Tags.size()))
        return m_Tags[tag - kFirstUserTag];
    return EngineString();
}

int TagManager::NameToTag(std::string_view name) const
{
    // Without this test an empty name would match the empty built-in slot and return 4.
    if (name.empty())
        return kUndefinedTag;
    for (int i = 0; i < kBuiltinTagCount; ++i)
        if (name == kBuiltinTags[i])
            return i;
    for (size_t i = 0; i < m_Tags.size(); ++i)
        if (m_Tags[i] == name)
            return kFirstUserTag + static_cast<int>(i);
    return kUndefinedTag;
}

int TagManager::AddTag(std::string_view name)
{
    // A name already known, built-in or user, keeps its number and nothing is added.
    const int existing = NameToTag(name);
    if (existing != kUndefinedTag)
        return existing;
    m_Tags.push_back(name);
    // The size already includes the new tag: the first one gives 20000 + 1 - 1 = 20000.
    return kFirstUserTag + static_cast<int>(m_Tags.size()) - 1;
}

EngineString TagManager::LayerToName(int layer) const
{
    if (layer < 0 || layer >= kLayerCount)
    {
        ErrorString("Layer index out of bounds");
        return EngineString();
    }
    // The array is also filled by Transfer, so its length is checked separately from the fixed
    // limit of 32.
    return layer < static_cast<int>(m_Layers.size()) ? m_Layers[layer] : EngineString();
}

int TagManager::NameToLayer(std::string_view name) const
{
    // Unnamed layers hold empty strings, so an empty name would otherwise return the first unnamed
    // slot.
    if (name.empty())
        return -1;
    for (size_t i = 0; i < m_Layers.size(); ++i)
        if (m_Layers[i] == name)
            return static_cast<int>(i);
    return -1;
}

void TagManager::SetLayerName(int layer, std::string_view name)
{
    if (layer >= 0 && layer < kLayerCount)
    {
        // Brings an array of another length back to 32 entries before indexing. An out-of-range
        // layer is ignored without a log message.
        m_Layers.resize(kLayerCount);
        m_Layers[layer] = name;
    }
}

void TagManager::AddSortingLayer(std::string_view name, unsigned userID, unsigned uniqueID)
{
    m_SortingLayers.push_back(SortingLayerEntry{EngineString(name), userID, uniqueID});
}

int TagManager::GetDefaultSortingLayerIndex() const
{
    // The default layer is recognised by unique ID 0, not by name or position, so it may sit
    // anywhere in the list.
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
        if (m_SortingLayers[i].uniqueID == 0)
            return static_cast<int>(i);
    return 0;
}

TagManager* GetTagManagerPtr()
{
    Object* manager = GetManagerByIndexOrNull(kTagManager);
    // The class is checked before the downcast, so an object of another class in the slot reads as
    // no manager.
    if (manager && manager->IsDerivedFrom(kClassTagManager))
        return static_cast<TagManager*>(manager);
    return nullptr;
}

namespace
{
// The loaded manager, else a built-in one with the default tags and layers.
const TagManager& Tags()
{
    // Asked anew on each call, so a manager loaded later takes over from the default one.
    if (TagManager* manager = GetTagManagerPtr())
        return *manager;
    if (g_DefaultLookup == nullptr)
        g_DefaultLookup = KAVRA_NEW(TagManager, kMemManager)(kMemManager, kCreateObjectFromNonMainThread);
    return *g_DefaultLookup;
}
} // namespace

EngineString TagToName(int tag)
{
    return Tags().TagToName(tag);
}

int NameToTag(std::string_view name)
{
    return Tags().NameToTag(name);
}

bool StringToTag(std::string_view name, int& outTag)
{
    // outTag is written even on failure, when it becomes kUndefinedTag.
    outTag = NameToTag(name);
    return outTag != kUndefinedTag;
}

EngineString LayerToName(int layer)
{
    return Tags().LayerToName(layer);
}

int NameToLayer(std::string_view name)
{
    return Tags().NameToLayer(name);
}

int GetSortingLayerIDFromName(std::string_view name)
{
    // An unknown name also gives 0, which is the default layer's ID, so the result alone cannot
    // tell the two apart.
    if (name.empty())
        return 0;
    for (const SortingLayerEntry& e : Tags().GetSortingLayers())
        if (e.name == name)
            return static_cast<int>(e.uniqueID);
    return 0;
}

int GetSortingLayerIndexFromID(int uniqueID)
{
    const auto& layers = Tags().GetSortingLayers();
    for (size_t i = 0; i < layers.size(); ++i)
        if (static_cast<int>(layers[i].uniqueID) == uniqueID)
            return static_cast<int>(i) - Tags().GetDefaultSortingLayerIndex();
    return 0;
}

EngineString GetSortingLayerNameFromID(int uniqueID)
{
    // ID 0 is answered without a look at the list, so the stored name of that entry does not
    // matter.
    if (uniqueID == 0)
        return "Default";
    for (const SortingLayerEntry& e : Tags().GetSortingLayers())
        if (static_cast<int>(e.uniqueID) == uniqueID)
            return e.name;
    return "<unknown layer>";
}

bool IsValidSortingLayerID(int uniqueID)
{
    if (uniqueID == 0)
        return true;
    for (const SortingLayerEntry& e : Tags().GetSortingLayers())
        if (static_cast<int>(e.uniqueID) == uniqueID)
            return true;
    return false;
}

EngineString GetSortingLayerNameFromIndex(int index)
{
    const auto& layers = Tags().GetSortingLayers();
    return index >= 0 && index < static_cast<int>(layers.size()) ? layers[index].name : EngineString();
}

int GetSortingLayerUserIDFromIndex(int index)
{
    const auto& layers = Tags().GetSortingLayers();
    return index >= 0 && index < static_cast<int>(layers.size()) ? static_cast<int>(layers[index].userID) : 0;
}

int GetSortingLayerUniqueIDFromUserID(int userID)
{
    for (const SortingLayerEntry& e : Tags().GetSortingLayers())
        if (static_cast<int>(e.userID) == userID)
            return static_cast<int>(e.uniqueID);
    return 0;
}

int GetSortingLayerIndexFromName(std::string_view name)
{
    const auto& layers = Tags().GetSortingLayers();
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i].name == name)
            return static_cast<int>(i);
    return 0;
}

ActiveGameObjectLists& GetActiveGameObjectLists()
{
    // Built on the first call and shared by all callers, which receive a reference and can change
    // the lists.
    static ActiveGameObjectLists lists;
    return lists;
}

Kavra::GameObject* FindGameObjectWithTagIndex(int tag)
{
    for (Kavra::GameObject* go : GetActiveGameObjectLists().tagged)
        if (static_cast<int>(go->GetTag()) == tag)
            return go;
    // Objects with tag 0 are kept in their own list, so the front one is already a match.
    if (tag == kUntagged && !GetActiveGameObjectLists().untagged.empty())
        return GetActiveGameObjectLists().untagged.front();
    return nullptr;
}

void FindGameObjectsWithTagIndex(int tag, DynamicArray<Kavra::GameObject*>& out)
{
    // Only the list that can hold the tag is walked. Matches are appended, and what out already
    // contains stays.
    const auto& list = tag == kUntagged ? GetActiveGameObjectLists().untagged : GetActiveGameObjectLists().tagged;
    for (Kavra::GameObject* go : list)
        if (static_cast<int>(go->GetTag()) == tag)
            out.push_back(go);
}

void FindGameObjectsWithTag(std::string_view tag, DynamicArray<Kavra::GameObject*>& out)
{
    // An unknown tag leaves out unchanged.
    const int index = NameToTag(tag);
    if (index != kUndefinedTag)
        FindGameObjectsWithTagIndex(index, out);
}

Kavra::Component* FindMainCamera()
{
    for (Kavra::GameObject* go : GetActiveGameObjectLists().tagged)
    {
        if (go->GetTag() != kMainCameraTag)
            continue;
        Kavra::Component* camera = go->QueryComponent(kCameraClassID);
        // A disabled camera does not end the search; the next object tagged MainCamera is tried. A
        // component that is not a Behaviour has no enabled flag to read and is accepted.
        if (camera != nullptr &&
            (!camera->IsDerivedFrom(kClassBehaviour) || static_cast<Behaviour*>(camera)->GetEnabled()))
            return camera;
    }
    return nullptr;
}

Transform* FindGameObjectByPath(std::string_view path)
{
    // For "/A/B" the text becomes "A/B"; a parentless object named "A" leaves "B", which is
    // searched below its transform. A lone "/" gives null.
    const bool rootsOnly = !path.empty() && path.front() == '/';
    const std::string_view text = rootsOnly ? path.substr(1) : path;
    if (text.empty())
        return nullptr;
    for (const std::list<Kavra::GameObject*>* list :
         {&GetActiveGameObjectLists().tagged, &GetActiveGameObjectLists().untagged})
    {
        for (Kavra::GameObject* go : *list)
        {
            // The name is a prefix of the text; what follows it (after one
            // "/") is a path below this game object. Names may hold "/".
            const std::string_view name = go->GetName();
            if (!go->IsActive() || text.substr(0, name.size()) != name)
                continue;
            std::string_view rest = text.substr(name.size());
            if (!rest.empty() && rest.front() == '/')
                rest.remove_prefix(1);
            Transform* t = go->GetTransformPtr();
            // The roots-only rule applies to the object whose name starts the path, not to the
            // descendant found below it.
            if (t == nullptr || (rootsOnly && t->GetParent() != nullptr))
                continue;
            Transform* found = rest.empty() ? t : t->Find(rest);
            // An inactive or missing target does not stop the search, so a later object with the
            // same name can still supply it.
            if (found && found->GetGameObjectPtr() && found->GetGameObjectPtr()->IsActive())
                return found;
        }
    }
    return nullptr;
}
