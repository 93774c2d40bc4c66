#pragma once
// Tags, layers and sorting layers (manager slot 2), and the lists of active
// game objects that tag searches walk.
#include <list>
#include <string_view>

#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObject.h"

enum BuiltinTag
{
    kUntagged = 0,
    kRespawnTag = 1,
    kFinishTag = 2,
    kEditorOnlyTag = 3,
    kMainCameraTag = 5,
    kPlayerTag = 6,
    kGameControllerTag = 7,
    kFirstUserTag = 20000,
    kUndefinedTag = -1,
};

struct SortingLayerEntry
{
    EngineString name;
    unsigned userID = 0;
    unsigned uniqueID = 0;

    static const char* GetTypeString() { return "SortingLayerEntry"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(name);
        TRANSFER(userID);
        TRANSFER(uniqueID);
    }
};

class TagManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(TagManager, GlobalGameManager, kClassTagManager)
    DECLARE_OBJECT_SERIALIZE(TagManager)
public:
    TagManager(MemoryLabel label, ObjectCreationMode mode);
    ~TagManager() override;
    void ResetToDefaults() override;

    // "" when there is none.
    EngineString TagToName(int tag) const;
    // kUndefinedTag when unknown.
    int NameToTag(std::string_view name) const;
    // Adds a user tag; returns its index.
    int AddTag(std::string_view name);

    // 32 or more logs "Layer index out of bounds" and gives "".
    EngineString LayerToName(int layer) const;
    // -1 when unknown.
    int NameToLayer(std::string_view name) const;
    void SetLayerName(int layer, std::string_view name);

    // Sorting layers; the default layer (unique ID 0) is always present.
    const DynamicArray<SortingLayerEntry>& GetSortingLayers() const { return m_SortingLayers; }
    void AddSortingLayer(std::string_view name, unsigned userID, unsigned uniqueID);
    int GetDefaultSortingLayerIndex() const;

private:
    DynamicArray<EngineString> m_Tags;   // user tags from kFirstUserTag
    DynamicArray<EngineString> m_Layers; // 32 names
    DynamicArray<SortingLayerEntry> m_SortingLayers;
};

template<class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Tags, "tags");
    transfer.Transfer(m_Layers, "layers");
    transfer.Transfer(m_SortingLayers, "m_SortingLayers");
}

// The manager of slot 2, or null.
TagManager* GetTagManagerPtr();

EngineString TagToName(int tag);
int NameToTag(std::string_view name);
// False for an unknown name (the binding raises "Tag: %s is not defined!").
bool StringToTag(std::string_view name, int& outTag);
EngineString LayerToName(int layer);
int NameToLayer(std::string_view name);

// Sorting layers.
int GetSortingLayerIDFromName(std::string_view name); // 0 when empty or unknown
int GetSortingLayerIndexFromID(int uniqueID);         // relative to the default; 0
EngineString GetSortingLayerNameFromID(int uniqueID); // "Default" for 0, "<unknown layer>"
bool IsValidSortingLayerID(int uniqueID);
EngineString GetSortingLayerNameFromIndex(int index); // ""
int GetSortingLayerUserIDFromIndex(int index);        // 0
int GetSortingLayerUniqueIDFromUserID(int userID);    // 0
int GetSortingLayerIndexFromName(std::string_view name);

// Active game objects, tagged and untagged.
struct ActiveGameObjectLists
{
    std::list<Kavra::GameObject*> tagged;
    std::list<Kavra::GameObject*> untagged;
};
ActiveGameObjectLists& GetActiveGameObjectLists();

Kavra::GameObject* FindGameObjectWithTagIndex(int tag);
void FindGameObjectsWithTagIndex(int tag, DynamicArray<Kavra::GameObject*>& out);
void FindGameObjectsWithTag(std::string_view tag, DynamicArray<Kavra::GameObject*>& out);
// The first enabled camera (class 20) tagged MainCamera.
Kavra::Component* FindMainCamera();
// The tagged, then the untagged, active lists; a leading "/" means roots only.
Transform* FindGameObjectByPath(std::string_view path);
