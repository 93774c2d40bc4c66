/*
 * Looks up assets in a loaded bundle by name or type, reads them together with the objects they
 * depend on, and takes the bundle down again. A lookup yields an AssetInfo, whose index and size
 * cut a slice out of the preload table; the IDs in that slice are then dereferenced at once or
 * queued as a PreloadLevelOperation. The bundle also keeps what its files came from: a stream, a
 * cache record or a file list. UnloadAssetBundle needs one of these to learn which paths to close,
 * so it copies them before it destroys anything.
 */
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/persistence/AssetBundle.h"

#include <set>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/persistence/KavraWebStream.h"
#include "Runtime/persistence/PersistentManager.h"
#include "Runtime/persistence/PreloadLevelOperation.h"
#include "Runtime/persistence/PreloadManager.h"

IMPLEMENT_OBJECT_SERIALIZE(AssetBundle)

Object* ClassAssetQuery::FindComponent(Kavra::GameObject& gameObject) const
{
    return gameObject.QueryComponent(m_ClassID);
}

AssetBundle::AssetBundle(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    SetHideFlags(kDontSave);
}

AssetBundle::~AssetBundle()
{
    // Gives back the reference that SetSourceStream took.
    if (m_SourceStream != nullptr)
        m_SourceStream->Release();
    // Normally taken by UnloadAssetBundle; a bundle destroyed any other way
    // (shutdown) must not leak it.
    delete m_FileList;
}

void AssetBundle::RegisterClass()
{
    RegisterClassCallbacks(
        kClassID, [] { RegisterObjectClass<AssetBundle>(); }, nullptr, nullptr, nullptr);
}

void AssetBundle::SetSourceStream(KavraWebStream* stream)
{
    if (stream == m_SourceStream)
        return;
    // The new stream is retained before the old one is released, and passing the stream already
    // held changes nothing, so the count never dips in between. Null just drops the current
    // stream.
    if (stream != nullptr)
        stream->Retain();
    if (m_SourceStream != nullptr)
        m_SourceStream->Release();
    m_SourceStream = stream;
}

void AssetBundle::SetFileList(DynamicArray<AssetBundleFileEntry>* list)
{
    // The bundle owns the list. Without this check, setting the same list again would delete it
    // and keep the dangling pointer.
    if (list == m_FileList)
        return;
    delete m_FileList;
    m_FileList = list;
}

DynamicArray<AssetBundleFileEntry>* AssetBundle::TakeFileList()
{
    // Ownership passes to the caller, who must delete the list; the member is cleared so that the
    // destructor does not free it a second time.
    DynamicArray<AssetBundleFileEntry>* list = m_FileList;
    m_FileList = nullptr;
    return list;
}

AssetBundle::Range AssetBundle::GetPathRange(std::string_view name) const
{
    // Only the query is lower-cased, so keys must be stored in lower case to be found:
    // "Props/Rock" matches the key "props/rock". Several entries may share a key, hence a range.
    EngineString key = name;
    for (char& c : key)
        c = ToLowerChar(c);
    return m_Container.equal_range(key);
}

Object* AssetBundle::Load(std::string_view name, const AssetTypeQuery& type)
{
    DynamicArray<Object*> found;
    const Range range = GetPathRange(name);
    CollectAssetsOfType(range.first, range.second, type, found, true);
    return found.empty() ? nullptr : found.front();
}

void AssetBundle::LoadAll(const AssetTypeQuery& type, DynamicArray<Object*>& out)
{
    CollectAssetsOfType(m_Container.begin(), m_Container.end(), type, out, false);
}

void AssetBundle::CollectAssetsOfType(Container::const_iterator first, Container::const_iterator last,
                                      const AssetTypeQuery& type, DynamicArray<Object*>& out, bool stopAtFirst)
{
    for (auto it = first; it != last; ++it)
    {
        // The entry stays valid: nothing here reads the bundle object again.
        const AssetInfo info = it->second;
        // An entry whose asset can't be resolved is skipped and does not end the search.
        Object* object = info.asset.Dereference();
        if (object == nullptr)
            continue;
        // The slice is loaded only for entries that match. The two tests are not exclusive: when
        // collecting all, a game object that matches by itself is still asked for a component, and
        // both may be added.
        if (type.Matches(*object))
        {
            PreloadEntry(info);
            out.push_back(object);
            if (stopAtFirst)
                return;
        }
        if (object->IsDerivedFrom(kClassGameObject))
        {
            if (Object* component = type.FindComponent(static_cast<Kavra::GameObject&>(*object)))
            {
                PreloadEntry(info);
                out.push_back(component);
                if (stopAtFirst)
                    return;
            }
        }
    }
}

void AssetBundle::CollectPreloadSlice(const AssetInfo& info, DynamicArray<SInt32>& out) const
{
    // Data decides the slice: only elements inside the table are read.
    const SInt64 tableSize = static_cast<SInt64>(m_PreloadTable.size());
    // The sum is taken in 64 bits so that a large index plus size can't wrap. With a table of 10,
    // index 8 and size 5 give elements 8 and 9; index -2 and size 5 give 0, 1 and 2. A negative
    // size gives nothing.
    const SInt64 first = std::max<SInt64>(info.preloadIndex, 0);
    const SInt64 last = std::min<SInt64>(static_cast<SInt64>(info.preloadIndex) + info.preloadSize, tableSize);
    for (SInt64 i = first; i < last; ++i)
        out.push_back(m_PreloadTable[static_cast<size_t>(i)].GetInstanceID());
}

void AssetBundle::PreloadEntry(const AssetInfo& info) const
{
    // The IDs are copied out first, so the loop does not walk the table while objects load.
    // Dereferencing is done for its effect; the results are not needed.
    DynamicArray<SInt32> ids;
    CollectPreloadSlice(info, ids);
    for (SInt32 id : ids)
        DereferenceInstanceID(id);
}

bool AssetBundle::FindAssetInfo(std::string_view name, AssetInfo& out) const
{
    // The empty name succeeds even if no main asset was set, so callers must still cope with an
    // asset that resolves to null. For a shared key the first entry wins.
    if (name.empty())
    {
        out = m_MainAsset;
        return true;
    }
    const Range range = GetPathRange(name);
    if (range.first == range.second)
        return false;
    out = range.first->second;
    return true;
}

Object* AssetBundle::GetMainAsset()
{
    // The empty name selects the main asset, so its slice is read before the asset itself is
    // resolved.
    PreloadAssetBundleAsset(*this, EngineString());
    return m_MainAsset.asset.Dereference();
}

void PreloadAssetBundleAsset(AssetBundle& bundle, std::string_view name)
{
    AssetInfo info;
    if (!bundle.FindAssetInfo(name, info) || FindObjectByInstanceID(info.asset.GetInstanceID()) != nullptr)
        return;
    DynamicArray<SInt32> ids;
    bundle.CollectPreloadSlice(info, ids);
    for (SInt32 id : ids)
        DereferenceInstanceID(id);
}

PreloadLevelOperation* LoadAssetBundleAssetAsync(AssetBundle& bundle, std::string_view name)
{
    AssetInfo info;
    DynamicArray<SInt32> ids;
    if (bundle.FindAssetInfo(name, info) && FindObjectByInstanceID(info.asset.GetInstanceID()) == nullptr)
        bundle.CollectPreloadSlice(info, ids);
    // An unknown name, an asset already in memory and an empty slice all end up here with no IDs,
    // so the caller gets a finished operation and need not handle null.
    if (ids.empty())
    {
        PreloadLevelOperation* done = CreateCompletedPreloadOperation();
        done->SetProgress(1.0f);
        return done;
    }
    PreloadLevelOperation* operation =
        new PreloadLevelOperation(EngineString(), EngineString(), -1, kPreloadAssetBundleAsset, false);
    for (SInt32 id : ids)
        operation->GetPreloadInstanceIDs().push_back(id);
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

void UnloadObjectsOfFile(const EngineString& path)
{
    PersistentManager& manager = GetPersistentManager();
    std::set<SInt32> ids;
    manager.CollectLoadedInstanceIDsAtPath(path, ids);
    // DestroyObjectBatch takes a contiguous array, so the set is copied; the IDs stay in ascending
    // order. They are collected before the manager forgets the path, since the path is what they
    // are found by.
    const std::vector<int> ordered(ids.begin(), ids.end());
    DestroyObjectBatch(ordered.data(), ordered.size());
    manager.ForgetFileInstanceIDs(path);
}

void UnloadAssetBundle(AssetBundle& bundle, bool unloadAllLoadedObjects)
{
    PreloadManager& preload = GetPreloadManager();
    // Held until the end so that no preloading runs while objects and files go away. Each way out
    // of this function has to unlock it.
    preload.LockPreloading();
    // Read now because the bundle object can itself be among the objects destroyed in the loop
    // below; after that the reference must not be used.
    const int bundleID = bundle.GetInstanceID();

    // Taken before anything is destroyed: the bundle goes with its stream and record.
    DynamicArray<EngineString> paths;
    DynamicArray<AssetBundleFileEntry>* fileList = nullptr;
    KavraWebStream* stream = bundle.GetSourceStream();
    FileStream* fileStream = stream != nullptr ? stream->GetFileStream() : nullptr;
    // The sources are tried in order: an in-memory or uncompressed stream, then the cache record,
    // then the file list. A stream of another kind falls through to the next source.
    if (fileStream != nullptr &&
        (fileStream->GetKind() == kCompressedFileStreamMemory || fileStream->GetKind() == kUncompressedFileStream))
    {
        for (const FileStreamEntry& entry : fileStream->GetEntries())
            paths.push_back(entry.name);
    }
    else if (const CachedAssetBundleRecord* record = bundle.GetCachedRecord())
        paths = record->names;
    else if ((fileList = bundle.TakeFileList()) != nullptr)
    {
        // The list now belongs to this function and is deleted at the end.
        for (const AssetBundleFileEntry& entry : *fileList)
            paths.push_back(entry.name);
    }
    else
    {
        ErrorString("Resource file has already been unloaded.");
        preload.UnlockPreloading();
        return;
    }

    PersistentManager& manager = GetPersistentManager();
    for (const EngineString& path : paths)
    {
        if (unloadAllLoadedObjects)
            UnloadObjectsOfFile(path);
        else
            manager.ForgetFileInstanceIDs(path);
    }
    // Goes by ID, not through the reference, which may already dangle. The stream and record
    // pointers are not used from here on either. The files are closed only after the objects are
    // gone.
    DestroyObjectByInstanceID(bundleID);
    for (const EngineString& path : paths)
        manager.UnloadStream(path);
    delete fileList;
    preload.UnlockPreloading();
}
