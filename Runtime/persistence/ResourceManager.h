#pragma once
// The assets scripts load by path (manager slot 12) and the engine's
// built-in assets in the default resources file. Both tables hold instance
// IDs: an object is read only when a lookup dereferences it.
#include <map>
#include <set>
#include <string_view>
#include <utility>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/ObjectRef.h"

struct ResourceManager_Dependency
{
    PPtr<Object> m_Object;
    DynamicArray<PPtr<Object>> m_Dependencies;

    static const char* GetTypeString() { return "ResourceManager_Dependency"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Object);
        TRANSFER(m_Dependencies);
    }
};

class ResourceManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(ResourceManager, GlobalGameManager, 147)
    DECLARE_OBJECT_SERIALIZE(ResourceManager)
public:
    typedef std::multimap<EngineString, PPtr<Object>> Container;
    typedef std::pair<Container::const_iterator, Container::const_iterator> Range;

    ResourceManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    static void RegisterClass();
    bool IsLeafInDependencyScan() const override { return true; }

    // The path lower-cased (ASCII only); empty when no key matches.
    Range GetPathRange(std::string_view path) const;
    Range GetAll() const { return Range(m_Container.begin(), m_Container.end()); }
    // Loads every recorded dependency, each before its own dependencies.
    void PreloadDependencies(SInt32 instanceID) const;
    // The ID and all its recorded dependencies; loads nothing.
    void CollectDependencies(SInt32 instanceID, std::set<SInt32>& out) const;

    // Sorts the dependency table (after a read, or after filling it in code).
    void SortDependencies();
    Container m_Container;
    DynamicArray<ResourceManager_Dependency> m_DependentAssets;

private:
    const ResourceManager_Dependency* FindDependencies(SInt32 instanceID) const;
};

template<class TransferFunction>
void ResourceManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Container);
    TRANSFER(m_DependentAssets);
    if (transfer.IsReading())
        SortDependencies();
}

ResourceManager& GetResourceManager();
ResourceManager* GetResourceManagerPtr();

struct BuiltinResource
{
    const char* name;
    SInt32 classID;
    SInt32 localFileID;
    SInt32 instanceID;
};

class DefaultResourceManager
{
public:
    // Fills the table from the fixed list and sorts it.
    void Initialize();
    SInt32 RegisterResource(SInt32 localFileID, const char* name, const char* className);
    const BuiltinResource* Find(std::string_view name, int classID) const;
    // Null without a message when the row is unknown; an error when the
    // object cannot be read or is of another class.
    Object* GetResource(int classID, std::string_view name) const;
    bool IsFullyAvailable() const { return m_FullyAvailable; }
    const EngineString& GetResourcePath() const { return m_ResourcePath; }
    const DynamicArray<BuiltinResource>& GetTable() const { return m_Table; }

private:
    DynamicArray<BuiltinResource> m_Table;
    EngineString m_ResourcePath;
    bool m_FullyAvailable = false;
};

// The built-in resources file's logical path.
extern const char* const kDefaultResourcesPath;

void CreateDefaultResourceManager();
void DestroyDefaultResourceManager();
// Created on first use when the init callback has not run.
DefaultResourceManager& GetDefaultResourceManager();
bool InitializeDefaultResources();

template<class T>
T* GetBuiltinResource(std::string_view name)
{
    return static_cast<T*>(GetDefaultResourceManager().GetResource(T::GetClassIDStatic(), name));
}
