#pragma once
// Tags, layers and sorting layers (manager slot 2), and the lists of active
// game objects that tag searches walk.
#include <list>
#include <string>
#include <vector>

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
    std::string name;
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
    std::string TagToName(int tag) const;
    // kUndefinedTag when unknown.
    int NameToTag(const std::string& name) const;
    // Adds a user tag; returns its index.
    int AddTag(const std::string& name);

    // 32 or more logs "Layer index out of bounds" and gives "".
    std::string LayerToName(int layer) const;
    // -1 when unknown.
    int NameToLayer(const std::string& name) const;
    void SetLayerName(int layer, const std::string& name);

    // Sorting layers; the default layer (unique ID 0) is always present.
    const std::vector<SortingLayerEntry>& GetSortingLayers() const { return m_SortingLayers; }
    void AddSortingLayer(const std::string& name, unsigned userID, unsigned uniqueID);
    int GetDefaultSortingLayerIndex() const;

private:
    std::vector<std::string> m_Tags;   // user tags from kFirstUserTag
    std::vector<std::string> m_Layers; // 32 names
    std::vector<SortingLayerEntry> m_SortingLayers;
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

std::string TagToName(int tag);
int NameToTag(const std::string& name);
// False for an unknown name (the binding raises "Tag: %s is not defined!").
bool StringToTag(const std::string& name, int& outTag);
std::string LayerToName(int layer);
int NameToLayer(const std::string& name);

// Sorting layers.
int GetSortingLayerIDFromName(const std::string& name); // 0 when empty or unknown
int GetSortingLayerIndexFromID(int uniqueID);           // relative to the default; 0
std::string GetSortingLayerNameFromID(int uniqueID);    // "Default" for 0, "<unknown layer>"
bool IsValidSortingLayerID(int uniqueID);
std::string GetSortingLayerNameFromIndex(int index); // ""
int GetSortingLayerUserIDFromIndex(int index);       // 0
int GetSortingLayerUniqueIDFromUserID(int userID);   // 0
int GetSortingLayerIndexFromName(const std::string& name);

// Active game objects, tagged and untagged.
struct ActiveGameObjectLists
{
    std::list<Kavra::GameObject*> tagged;
    std::list<Kavra::GameObject*> untagged;
};
ActiveGameObjectLists& GetActiveGameObjectLists();

Kavra::GameObject* FindGameObjectWithTagIndex(int tag);
void FindGameObjectsWithTagIndex(int tag, std::vector<Kavra::GameObject*>& out);
void FindGameObjectsWithTag(const std::string& tag, std::vector<Kavra::GameObject*>& out);
// The first enabled camera (class 20) tagged MainCamera.
Kavra::Component* FindMainCamera();
// The tagged, then the untagged, active lists; a leading "/" means roots only.
Transform* FindGameObjectByPath(const char* path);
