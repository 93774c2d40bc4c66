#pragma once
// Opening a cached download's files from the download cache: reads the
// entry's "__info", renews its last use, checks the CRC and registers each
// file with the persistent manager under its bundle name.
#include <string_view>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/foundation/Types.h"

struct CachedBundleFiles
{
    EngineString folder;
    DynamicArray<EngineString> names;
    // A file of that name was already open: final, no new download helps.
    bool fileAlreadyLoaded = false;
};

// Loading thread or main thread. False on failure, with the reason in error
// when given, else in the log.
bool LoadCachedBundleFiles(std::string_view url, int version, UInt32 crc, CachedBundleFiles& result,
                           EngineString* error = nullptr);
// Names a bundle may register: safe as a file name, not a built-in resource
// path and not a file of the data folder, which it would otherwise shadow.
bool IsAcceptableBundleFileName(std::string_view name);

#include <atomic>
#include <memory>

#include "Runtime/persistence/AsyncOperation.h"
#include "Runtime/persistence/WWW.h"

class AssetBundle;

// Opens a cache entry as an asset bundle: the files on the loading thread,
// the bundle object's integration on the main thread.
class AsyncCachedKavraWebStream : public PreloadManagerOperation
{
public:
    AsyncCachedKavraWebStream(std::string_view url, int version, UInt32 crc)
        : m_URL(url), m_Version(version), m_CRC(crc)
    {
    }

    void Perform() override;
    void IntegrateMainThread() override;

    // After done: 0 when no bundle was made.
    int GetBundleInstanceID() const { return m_BundleInstanceID.load(std::memory_order_acquire); }
    const EngineString& GetErrorMessage() const { return m_Error; }
    bool IsFileAlreadyLoaded() const { return m_FileAlreadyLoaded; }

private:
    std::atomic<int> m_BundleInstanceID{0};
    AssetBundle* m_Bundle = nullptr;
    EngineString m_URL;
    EngineString m_Error;
    int m_Version;
    UInt32 m_CRC;
    bool m_FileAlreadyLoaded = false;
};

// A download of an asset bundle through the download cache: the cache first,
// on a miss a download into the cache and a load from it; a plain download
// when caching cannot be used.
class WWWCached : public WWW
{
public:
    WWWCached(std::string_view url, int version, UInt32 crc);

    const UInt8* GetData() override;
    const UInt8* GetPartialData() override;
    size_t GetSize() override;
    size_t GetPartialSize() override;
    float GetETA() override;
    void Cancel() override;
    float GetProgress() override;
    const char* GetError() override;
    const char* GetURL() const override { return m_URL.c_str(); }
    bool HasDownloaded() override;
    void BlockUntilDone() override;
    int GetType() const override { return kWWWTypeCached; }
    KavraWebStream* GetWebStream() override { return nullptr; }
    bool IsCached() override { return false; }
    void SetThreadPriority(int priority) override;

    AssetBundle* GetAssetBundle();
    void StartDownload(bool cached);
    bool Update();

protected:
    ~WWWCached() override;
    bool IsDoneInternal() override { return Update(); }

private:
    bool CacheLoadHasBundle() const;
    void ReleaseDownload();
    void ReleaseCacheLoad();

    EngineString m_URL;
    bool m_DownloadedIntoCache = false;
    bool m_Done = false;
    WWW* m_Download = nullptr;
    AsyncCachedKavraWebStream* m_CacheLoad = nullptr;
    bool m_BundleTaken = false;
};
