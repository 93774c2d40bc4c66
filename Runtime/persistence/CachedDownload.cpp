/*
 * Opens asset bundles through the download cache with two cooperating parts. A preload operation
 * reads a cache entry, checks it and registers its files on the loading thread, then settles the
 * bundle object's instance ID on the main thread. A WWW object steps through stages around it: a
 * cache load first, on a miss a download, then either a second cache load or a bundle built from
 * the downloaded stream. Update makes these steps and runs through IsDoneInternal, so the stages
 * advance when the object is polled or blocked on.
 */
#include "Runtime/persistence/CachedDownload.h"

#include <cstdio>
#include <memory>

#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/TimeUtilities.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/persistence/AssetBundleCreation.h"
#include "Runtime/persistence/CachingManager.h"
#include "Runtime/persistence/KavraWebStream.h"
#include "Runtime/persistence/PersistentManager.h"
#include "Runtime/persistence/PreloadLevelOperation.h"
#include "Runtime/persistence/PreloadManager.h"
#include "Runtime/persistence/FileStream.h"

namespace
{

constexpr size_t kCRCPiece = 65536;

// One running CRC spans the files in list order, so the order of names is part of the result. A
// file that cannot be opened adds no bytes and the run goes on with the next.
UInt32 ComputeFilesCRC(const EngineString& folder, const DynamicArray<EngineString>& names)
{
    std::unique_ptr<UInt8[]> buffer(new UInt8[kCRCPiece]);
    UInt32 reg = CRC32Begin();
    for (const EngineString& name : names)
    {
        const EngineString path(JoinPath(folder, name));
        FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr)
            continue;
        size_t read;
        // A return of 0 ends the file, at its end or on a read error alike. A file of 100000 bytes
        // takes two rounds, of 65536 and 34464 bytes.
        while ((read = std::fread(buffer.get(), 1, kCRCPiece, file)) > 0)
            reg = CRC32RegisterUpdate(reg, buffer.get(), read);
        std::fclose(file);
    }
    return CRC32End(reg);
}

} // namespace

bool IsAcceptableBundleFileName(std::string_view name)
{
    if (!IsSafeCacheFileName(name) || PersistentManager::IsBuiltinResourcesPath(name))
        return false;
    // The persistent manager folds case, so "Level0" would shadow "level0".
    const EngineString data = GetDataFolder();
    StringSet files;
    // With no data folder, or one that cannot be listed, there is nothing to compare with and the
    // name passes.
    if (data.empty() || !ListDirectory(data, files))
        return true;
    const EngineString lower = ToLower(name);
    for (const EngineString& file : files)
        if (ToLower(GetPathFileName(file)) == lower)
            return false;
    return true;
}

// On true, the files in result.names are registered and the caller has to unload them at some
// point. On false, nothing registered by this call remains, but result.folder and result.names may
// already be filled, so the return value decides.
bool LoadCachedBundleFiles(std::string_view url, int version, UInt32 crc, CachedBundleFiles& result,
                           EngineString* error)
{
    auto fail = [&](const EngineString& sentence) {
        ErrorStringTo(error, sentence);
        return false;
    };
    CachingManager& caching = GetCachingManager();
    DownloadCache& cache = caching.GetCurrentCache();
    CacheEntryInfo info;
    // An entry of another URL is a miss. An entry without files (a stream
    // with an empty directory, or an edited "__info") holds no bundle to load.
    if (!caching.ReadEntry(url, version, info, result.folder) || info.names.empty())
    {
        return fail("Could not read __info file.");
    }
    result.names = info.names;
    const int now = GetCacheTimeNow();
    // The new time goes to disk for later scans and through Touch into the index for this session.
    // The URL is written back as well, because ReadEntry treats an entry without one as a miss.
    WriteCacheEntryInfo(result.folder, info.names, now, info.url);
    cache.Touch(result.folder, now);

    // A crc of 0 skips the check. It comes before registration, so a bad entry can be deleted
    // before this call has opened any of its files in the persistent manager.
    if (crc != 0)
    {
        const UInt32 calculated = ComputeFilesCRC(result.folder, info.names);
        if (calculated != crc)
        {
            // Without the folder the next lookup is a miss, which lets a new download replace the
            // data. The index record may outlast the folder; MakeRoom copes with that.
            RemovePathRecursive(result.folder);
            return fail(FormatString(
                "CRC Mismatch. Provided %x, calculated %x from downloaded data. Will not load cached AssetBundle", crc,
                calculated));
        }
    }

    PersistentManager& pm = GetPersistentManager();
    // Held from the test to the registration, so that another thread using this lock cannot open a
    // file of the same name in between.
    PersistentManagerAutoLock lock(pm);
    std::vector<EngineString> registered;
    for (const EngineString& name : info.names)
    {
        const bool alreadyOpen = pm.IsSerializedFileOpen(name);
        if (!alreadyOpen && IsAcceptableBundleFileName(name) &&
            pm.LoadExternalStream(name, EngineString(JoinPath(result.folder, name))))
        {
            registered.push_back(name);
            continue;
        }
        // A refused name or a failed LoadExternalStream leaves the flag false, and Update then
        // goes on to a download. With files a, b and c where b is already open, a is unloaded
        // again and c is not tried.
        result.fileAlreadyLoaded = alreadyOpen;
        // Leave nothing half-registered behind.
        for (const EngineString& done : registered)
            pm.UnloadStream(done);
        return fail(result.fileAlreadyLoaded ? "Cannot load cached AssetBundle. A file of the same name is already "
                                               "loaded from another AssetBundle."
                                             : "Cannot load cached AssetBundle.");
    }
    return true;
}

// ---------------------------------------------------------------------------
AsyncCachedKavraWebStream* CachingManager::LoadFromCacheAsync(std::string_view url, int version, UInt32 crc)
{
    // The caller ends its use with Release, as ReleaseCacheLoad does, and not with delete, because
    // the preload queue holds the operation too.
    auto* operation = new AsyncCachedKavraWebStream(url, version, crc);
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

// Leaves its result in m_Bundle for IntegrateMainThread. On failure m_Bundle stays null, the
// published ID is 0 and Update picks the next stage.
void AsyncCachedKavraWebStream::Perform()
{
    CachedBundleFiles files;
    EngineString error;
    if (!LoadCachedBundleFiles(m_URL, m_Version, m_CRC, files, &error))
    {
        m_Error = error;
        m_FileAlreadyLoaded = files.fileAlreadyLoaded;
        SetProgress(1.0f);
        return;
    }
    PersistentManager& manager = GetPersistentManager();
    // front() is valid here because LoadCachedBundleFiles fails on an empty name list.
    const EngineString& first = files.names.front();
    // The bundle object is looked for at local ID 1, or at 2 when a PreloadData object takes the
    // first place. If another class is found there, a new bundle object is created below.
    const SInt32 local = manager.GetClassIDFromPathAndFileID(first, 1) == PreloadData::kClassID ? 2 : 1;
    if (manager.GetClassIDFromPathAndFileID(first, local) == kClassAssetBundle)
    {
        Object* object = LookupObjectByInstanceIDThreaded(manager.GetInstanceIDFromPathAndFileID(first, local));
        if (object != nullptr && object->IsDerivedFrom(kClassAssetBundle))
            m_Bundle = static_cast<AssetBundle*>(object);
    }
    if (m_Bundle == nullptr)
    {
        // Created off the main thread and left at ID 0, which is how IntegrateMainThread
        // recognises an object that still needs an ID and FinishLoad.
        m_Bundle = static_cast<AssetBundle*>(
            CreateObjectByClassID(kClassAssetBundle, 0, kMemBaseObject, kCreateObjectFromNonMainThread));
        if (m_Bundle != nullptr)
        {
            // Registered with its ID on the main thread.
            m_Bundle->SetInstanceIDDirect(0);
            m_Bundle->ResetToDefaults();
            m_Bundle->ThreadAwake();
        }
    }
    if (m_Bundle != nullptr)
    {
        auto record = MakeLabelled<CachedAssetBundleRecord, kMemFile>();
        record->version = m_Version;
        record->names = files.names;
        m_Bundle->SetCachedRecord(std::move(record));
    }
    else
    {
        // No bundle class registered: nothing may keep the files open.
        for (const EngineString& name : files.names)
            manager.UnloadStream(name);
        m_Error = "Cannot load cached AssetBundle.";
    }
    SetProgress(1.0f);
}

void AsyncCachedKavraWebStream::IntegrateMainThread()
{
    GetPersistentManager().IntegrateAllPendingObjects();
    if (m_Bundle != nullptr && m_Bundle->GetInstanceID() == 0)
    {
        AssignNewInstanceID(m_Bundle);
        m_Bundle->FinishLoad(kFinishLoadThreaded);
    }
    // Stored before Complete, so a poller that sees the operation done also finds the final ID.
    // The release order pairs with the acquire in GetBundleInstanceID.
    m_BundleInstanceID.store(m_Bundle != nullptr ? m_Bundle->GetInstanceID() : 0, std::memory_order_release);
    m_Bundle = nullptr;
    Complete();
}

// ---------------------------------------------------------------------------
WWWCached::WWWCached(std::string_view url, int version, UInt32 crc) : WWW(false, version, crc), m_URL(url)
{
    CachingManager& caching = GetCachingManager();
    // The lookup reads the entry folder itself, so it need not wait for the scan that fills the
    // cache index.
    if (caching.IsEnabled())
        m_CacheLoad = caching.LoadFromCacheAsync(m_URL, version, crc);
    else
        StartDownload(false);
}

WWWCached::~WWWCached()
{
    ReleaseCacheLoad();
    ReleaseDownload();
}

// Clearing the pointer matters as much as the release: Update and the getters tell the current
// stage by which of m_Download and m_CacheLoad is set.
void WWWCached::ReleaseDownload()
{
    if (m_Download != nullptr)
        m_Download->Release();
    m_Download = nullptr;
}

void WWWCached::ReleaseCacheLoad()
{
    if (m_CacheLoad != nullptr)
        m_CacheLoad->Release();
    m_CacheLoad = nullptr;
}

namespace
{
constexpr const char* kDataAccessError = "WWWCached data can only be accessed using the assetBundle property!";
}

const UInt8* WWWCached::GetData()
{
    ErrorString(kDataAccessError);
    return nullptr;
}

const UInt8* WWWCached::GetPartialData()
{
    ErrorString(kDataAccessError);
    return nullptr;
}

size_t WWWCached::GetSize()
{
    ErrorString(kDataAccessError);
    return 0;
}

size_t WWWCached::GetPartialSize()
{
    ErrorString(kDataAccessError);
    return 0;
}

bool WWWCached::CacheLoadHasBundle() const
{
    return m_CacheLoad != nullptr && m_CacheLoad->IsDone() && m_CacheLoad->GetBundleInstanceID() != 0;
}

float WWWCached::GetETA()
{
    // The flag covers the second cache load, when m_Download is already released and has no
    // estimate to give; the other test covers a cache hit.
    if (m_DownloadedIntoCache || CacheLoadHasBundle())
        return 0.0f;
    return m_Download != nullptr ? m_Download->GetETA() : 0.0f;
}

float WWWCached::GetProgress()
{
    if (m_DownloadedIntoCache || CacheLoadHasBundle())
        return 1.0f;
    return m_Download != nullptr ? m_Download->GetProgress() : 0.0f;
}

const char* WWWCached::GetError()
{
    // Update records a final error here before it releases the download that reported it, so the
    // own error is asked first.
    if (const char* own = WWW::GetError())
        return own;
    return m_Download != nullptr ? m_Download->GetError() : nullptr;
}

bool WWWCached::HasDownloaded()
{
    if (const char* error = GetError())
    {
        ErrorString(FormatString(
            "You are trying to load data from a www stream which had the following error when downloading.\n%s",
            error));
        return false;
    }
    return m_Download != nullptr ? m_Download->HasDownloaded() : true;
}

void WWWCached::SetThreadPriority(int priority)
{
    m_ThreadPriority = priority;
    if (m_Download != nullptr)
        m_Download->SetThreadPriority(priority);
}

// Replaces any earlier download, which also drops that download's error from GetError. The
// priority is kept in m_ThreadPriority because each new download object has to be given it again.
void WWWCached::StartDownload(bool cached)
{
    ReleaseDownload();
    ConsolePrintf("starting www download: %s\n", m_URL.c_str());
    m_Download = CreateWWW(m_URL, nullptr, 0, {}, cached, m_Version, m_CRC);
    m_Download->SetThreadPriority(m_ThreadPriority);
}

// Returns true when polling can end. The branches that record an error set m_Done but still return
// false, so completion shows on the following call.
bool WWWCached::Update()
{
    if (m_Done)
        return true;
    if (m_Download != nullptr)
    {
        if (!m_Download->IsDone())
            return false;
        const char* error = m_Download->GetError();
        // A plain download that succeeds stays in m_Download, since GetAssetBundle builds the
        // bundle from its stream.
        if (!m_Download->IsCached())
        {
            if (error == nullptr)
                return true;
            SetError(error);
            m_Done = true;
            ReleaseDownload();
            return false;
        }
        if (error == nullptr)
        {
            // Remembered so that a failed load of the fresh entry leads to a plain download below;
            // otherwise download and cache load could alternate without end.
            m_DownloadedIntoCache = true;
            ConsolePrintf("loading from cache: %s\n", m_URL.c_str());
            ReleaseCacheLoad();
            m_CacheLoad = GetCachingManager().LoadFromCacheAsync(m_URL, m_Version, m_CRC);
            ReleaseDownload();
            return false;
        }
        // An error recorded by the web stream earns another try without the cache, while other
        // download errors are final.
        KavraWebStream* stream = m_Download->GetWebStream();
        if (stream != nullptr && !stream->GetErrorMessage().empty())
        {
            StartDownload(false);
            return false;
        }
        SetError(error);
        m_Done = true;
        ReleaseDownload();
        return false;
    }
    if (m_CacheLoad == nullptr || !m_CacheLoad->IsDone())
        return false;
    if (const int id = m_CacheLoad->GetBundleInstanceID())
    {
        Object* object = FindObjectByInstanceID(id);
        if (object == nullptr || !object->IsDerivedFrom(kClassAssetBundle))
            return true;
        EngineString error;
        if (CheckAssetBundleCompatibility(static_cast<AssetBundle&>(*object), m_URL, &error))
        {
            m_Done = true; // checked once, not on every poll
            return true;
        }
        // A refused bundle must not keep its files registered.
        SetError(error);
        UnloadAssetBundle(static_cast<AssetBundle&>(*object), true);
        m_Done = true;
        return false;
    }
    if (m_CacheLoad->IsFileAlreadyLoaded())
    {
        SetError(m_CacheLoad->GetErrorMessage());
        m_Done = true;
        ReleaseCacheLoad();
        return false;
    }
    // A first miss downloads into the cache if the caching manager is ready, else past it.
    if (m_DownloadedIntoCache)
        StartDownload(false);
    else
        StartDownload(GetCachingManager().IsReady());
    ReleaseCacheLoad();
    return false;
}

AssetBundle* WWWCached::GetAssetBundle()
{
    BlockUntilDone();
    if (m_Download != nullptr && !m_Download->IsCached())
        return CreateAssetBundleFromStream(m_Download->GetWebStream(), m_URL, true);
    if (m_CacheLoad == nullptr)
        return nullptr;
    // From here on the bundle belongs to the caller, and Cancel leaves it loaded.
    m_BundleTaken = true;
    return PPtr<AssetBundle>(m_CacheLoad->GetBundleInstanceID()).Dereference();
}

void WWWCached::BlockUntilDone()
{
    // Each round serves the stage that is current. IsDone may run Update, which can swap a
    // finished download for a cache load, so both pointers are tested afresh; UpdatePreloading is
    // what moves a cache load forward on this thread.
    while (!IsDone())
    {
        if (m_Download != nullptr)
            m_Download->BlockUntilDone();
        if (m_CacheLoad != nullptr)
            GetPreloadManager().UpdatePreloading();
        if (!IsDone())
            SleepSeconds(0.05);
    }
}

void WWWCached::Cancel()
{
    if (m_Download != nullptr)
        m_Download->Cancel();
    if (m_CacheLoad != nullptr && !m_BundleTaken)
    {
        // The load is waited for and not just dropped: if it finished later, its bundle would keep
        // the files registered with nobody left to unload it.
        while (!m_CacheLoad->IsDone())
        {
            GetPreloadManager().UpdatePreloading();
            SleepSeconds(0.05);
        }
        if (AssetBundle* bundle = PPtr<AssetBundle>(m_CacheLoad->GetBundleInstanceID()).Dereference())
        {
            m_BundleTaken = true;
            UnloadAssetBundle(*bundle, true);
        }
    }
    m_Done = true;
}
