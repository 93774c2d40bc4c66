#pragma once
// The table of contents of a loaded asset bundle: asset names -> assets, the
// preload slices that must come with each asset, the main asset, and what the
// bundle was built against. Assets are read on demand through it.
#include <map>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/NamedObject.h"
#include "Runtime/objects/ObjectRef.h"

class KavraWebStream;
class PreloadLevelOperation;

struct AssetInfo
{
    SInt32 preloadIndex = 0;
    SInt32 preloadSize = 0;
    PPtr<Object> asset;

    static const char* GetTypeString() { return "AssetInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(preloadIndex);
        TRANSFER(preloadSize);
        TRANSFER(asset);
    }
};

struct AssetBundleScriptInfo
{
    EngineString className;
    EngineString nameSpace;
    EngineString assemblyName;
    UInt32 hash = 0;

    static const char* GetTypeString() { return "AssetBundleScriptInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(className);
        TRANSFER(nameSpace);
        TRANSFER(assemblyName);
        TRANSFER(hash);
    }
};

struct AssetBundleFileEntry
{
    EngineString name; // the path registered with the persistent manager
    SInt32 offset = 0; // where the file starts inside the bundle file
    SInt32 size = 0;
};

// A bundle from the download cache: its version and its files' names.
struct CachedAssetBundleRecord
{
    int version = 0;
    DynamicArray<EngineString> names;
};

// Which assets a lookup wants. The scripting layer matches managed types;
// ClassAssetQuery matches native classes.
class AssetTypeQuery
{
public:
    virtual ~AssetTypeQuery() = default;
    // The object (through its managed wrapper) is of the type or derives from it.
    virtual bool Matches(Object& object) const = 0;
    // The game object's component of the type, or null.
    virtual Object* FindComponent(Kavra::GameObject& gameObject) const = 0;
};

class ClassAssetQuery : public AssetTypeQuery
{
public:
    explicit ClassAssetQuery(int classID) : m_ClassID(classID) {}
    bool Matches(Object& object) const override { return object.IsDerivedFrom(m_ClassID); }
    Object* FindComponent(Kavra::GameObject& gameObject) const override;

private:
    int m_ClassID;
};

class AssetBundle : public NamedObject
{
    DECLARE_OBJECT_CLASS(AssetBundle, NamedObject, kClassAssetBundle)
    DECLARE_OBJECT_SERIALIZE(AssetBundle)
public:
    typedef std::multimap<EngineString, AssetInfo> Container;
    typedef std::pair<Container::const_iterator, Container::const_iterator> Range;

    AssetBundle(MemoryLabel label, ObjectCreationMode mode);
    ~AssetBundle() override;
    static void RegisterClass();
    bool IsLeafInDependencyScan() const override { return true; }

    // The name lower-cased (ASCII only); empty when no key matches.
    Range GetPathRange(std::string_view name) const;
    Range GetAll() const { return Range(m_Container.begin(), m_Container.end()); }
    Object* Load(std::string_view name, const AssetTypeQuery& type);
    void LoadAll(const AssetTypeQuery& type, DynamicArray<Object*>& out);
    void CollectAssetsOfType(Container::const_iterator first, Container::const_iterator last,
                             const AssetTypeQuery& type, DynamicArray<Object*>& out, bool stopAtFirst);
    // Loads the slice's objects; elements outside the preload table are skipped.
    void PreloadEntry(const AssetInfo& info) const;
    Object* GetMainAsset();
    // The asset and its slice for a name (the main asset for ""); false when none.
    bool FindAssetInfo(std::string_view name, AssetInfo& out) const;
    // The instance IDs of the slice that lie inside the preload table.
    void CollectPreloadSlice(const AssetInfo& info, DynamicArray<SInt32>& out) const;

    // The source stream: one reference is held (released by the destructor).
    void SetSourceStream(KavraWebStream* stream);
    KavraWebStream* GetSourceStream() const { return m_SourceStream; }
    void SetCachedRecord(LabelledPtr<CachedAssetBundleRecord, kMemFile> record) { m_CachedRecord = std::move(record); }
    const CachedAssetBundleRecord* GetCachedRecord() const { return m_CachedRecord.get(); }
    // Replaces (and frees) an earlier list.
    void SetFileList(DynamicArray<AssetBundleFileEntry>* list);
    DynamicArray<AssetBundleFileEntry>* TakeFileList();
    const DynamicArray<AssetBundleFileEntry>* GetFileList() const { return m_FileList; }

    UInt32 m_RuntimeCompatibility = 1;
    DynamicArray<AssetBundleScriptInfo> m_ScriptCompatibility;
    DynamicArray<std::pair<SInt32, UInt32>> m_ClassCompatibility;
    AssetInfo m_MainAsset;
    DynamicArray<PPtr<Object>> m_PreloadTable;
    Container m_Container;

private:
    KavraWebStream* m_SourceStream = nullptr;
    LabelledPtr<CachedAssetBundleRecord, kMemFile> m_CachedRecord;
    DynamicArray<AssetBundleFileEntry>* m_FileList = nullptr;
};

template<class TransferFunction>
void AssetBundle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    TRANSFER(m_PreloadTable);
    TRANSFER(m_Container);
    TRANSFER(m_MainAsset);
    TRANSFER(m_ScriptCompatibility);
    TRANSFER(m_ClassCompatibility);
    TRANSFER(m_RuntimeCompatibility);
}

// Destroys the bundle object and closes its files; with unloadAllLoadedObjects
// the objects already loaded from them go too.
void UnloadAssetBundle(AssetBundle& bundle, bool unloadAllLoadedObjects);
void UnloadObjectsOfFile(std::string_view path);

// The asset's preload slice, read at once on the calling thread, unless the
// asset is unknown, already in memory or has an empty slice.
void PreloadAssetBundleAsset(AssetBundle& bundle, std::string_view name);
// The same slice read on the loading thread; the caller holds the first
// reference. Done at once when there is nothing to read.
PreloadLevelOperation* LoadAssetBundleAssetAsync(AssetBundle& bundle, std::string_view name);
