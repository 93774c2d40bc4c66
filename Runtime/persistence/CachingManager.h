#pragma once
// The download cache: "KavraCache" under the caches folder, one folder per
// named cache ("Shared" by default), one entry folder per cached download
// (named by the SHA-1 of its URL's file name and version) holding the
// bundle's files and an "__info" text file; LRU eviction and expiry.
#include <atomic>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/foundation/Mutex.h"
#include "Runtime/foundation/Thread.h"
#include "Runtime/foundation/Types.h"

constexpr int kMaxCacheExpirationDelay = 12960000; // 150 days
constexpr SInt64 kUnlimitedCacheSpace = 9223372036854775807LL;

std::string SHA1HexDigest(const std::string& text);
// The entry folder's name: SHA-1 of the URL's file name (cut at '?') and
// "@version" when the version is not 0.
std::string GetCacheEntryName(const std::string& url, int version);

std::string GetCacheRootPath();
// Root joined with the relative path; with create the folders are made and
// a failure gives "".
std::string GetCachePath(const std::string& relative, bool create);
std::string CreateCacheTempFolder();

// A bundle file name that may become a file inside a cache folder: not
// empty, no separators, not "." or "..", and not the cache's own files.
bool IsSafeCacheFileName(const std::string& name);

// Entry "__info": "-1", last-used time, count, the names, then the source
// URL (a line older readers ignore).
struct CacheEntryInfo
{
    int time = 0;
    std::vector<std::string> names;
    std::string url;
};
bool ReadCacheEntryInfo(const std::string& folder, CacheEntryInfo& info, bool wantNames);
// Byte count written, 0 on failure.
size_t WriteCacheEntryInfo(const std::string& folder, const std::vector<std::string>& names, int time,
                           const std::string& url);
// Current time as seconds since 1970 (signed 32-bit).
int GetCacheTimeNow();

// Advisory lock test: true when a file at or below the path is locked.
bool IsPathInUse(const std::string& path);
// Excludes a file from device backup (a user extended attribute); failures
// are ignored.
void ExcludeFromBackup(const std::string& path, bool exclude);

struct CacheIndexEntry
{
    std::string path;
    UInt32 size = 0;
    int time = 0;
};

class DownloadCache
{
public:
    DownloadCache();
    ~DownloadCache();
    DownloadCache(const DownloadCache&) = delete;
    DownloadCache& operator=(const DownloadCache&) = delete;

    void Open(const std::string& name, bool scan);
    bool Clean();
    bool MakeRoom(SInt64 size);
    void AddEntry(const std::string& folder, UInt32 size);
    void Touch(const std::string& folder, int time);
    void SetExpirationDelay(int seconds);
    void WriteInfo(bool renew);
    bool ReadInfo();
    // Waits for the folder scan (tests and shutdown).
    void WaitUntilReady();

    std::string GetFolder(const std::string& name, bool create) const;
    const std::string& GetName() const { return m_Name; }
    bool IsReady() const { return m_Ready.load(); }
    SInt64 GetUsedSpace();
    SInt64 GetMaximumAvailableDiskSpace() const { return m_MaximumSpace.load(); }
    void SetMaximumAvailableDiskSpace(SInt64 bytes) { m_MaximumSpace.store(bytes); }
    int GetExpirationDelay() const { return m_ExpirationDelay; }
    int GetExpirationTime() const { return m_ExpirationTime; }
    std::vector<CacheIndexEntry> GetIndex();

private:
    static void* ScanThread(void* self);
    void StopScan();
    void InsertEntryLocked(const CacheIndexEntry& entry);

    std::string m_Name;
    int m_ExpirationTime = 2147483647;
    SInt64 m_UsedSpace = 0;
    std::atomic<SInt64> m_MaximumSpace{kUnlimitedCacheSpace};
    int m_ExpirationDelay = kMaxCacheExpirationDelay;
    Thread m_Scanner;
    std::atomic<bool> m_Ready{false};
    Mutex m_Mutex;
    std::list<CacheIndexEntry> m_Index;
};

bool DeleteNamedCache(const std::string& name);
// Every cache under the root (except "Temp"); expired ones are deleted.
const std::vector<DownloadCache*>& GetCacheList();
void DeleteCacheList();
void CleanCacheTempFolders();

class AsyncCachedKavraWebStream;

class CachingManager
{
public:
    CachingManager();
    ~CachingManager();

    DownloadCache& GetCurrentCache() { return *m_CurrentCache; }
    void SetCurrentCache(const std::string& name, SInt64 maximumSpace);
    void Clear();

    // The entry folder of a URL and version in the current cache.
    std::string GetEntryFolder(const std::string& url, int version);
    // Reads the entry's "__info" with its names. Entries are named by the
    // URL's file name only, so an entry written for another URL, or one that
    // names no URL at all, is a miss: false.
    bool ReadEntry(const std::string& url, int version, CacheEntryInfo& info, std::string& folder);
    bool IsVersionCached(const std::string& url, int version);
    bool MarkAsUsed(const std::string& url, int version);
    bool SetNoBackupFlag(const std::string& url, int version) { return ApplyBackupFlag(url, version, true); }
    bool ResetNoBackupFlag(const std::string& url, int version) { return ApplyBackupFlag(url, version, false); }

    SInt64 GetSpaceFree() { return GetMaximumAvailableDiskSpace() - GetSpaceOccupied(); }
    SInt64 GetSpaceOccupied() { return m_CurrentCache->GetUsedSpace(); }
    SInt64 GetMaximumAvailableDiskSpace() { return m_CurrentCache->GetMaximumAvailableDiskSpace(); }
    void SetMaximumAvailableDiskSpace(SInt64 bytes) { m_CurrentCache->SetMaximumAvailableDiskSpace(bytes); }
    int GetExpirationDelay() { return m_CurrentCache->GetExpirationDelay(); }
    void SetExpirationDelay(int seconds) { m_CurrentCache->SetExpirationDelay(seconds); }
    bool IsEnabled() const { return m_Enabled.load(); }
    void SetEnabled(bool enabled) { m_Enabled.store(enabled); }
    bool IsReady() { return m_CurrentCache->IsReady(); }
    // Queues the load of a cache entry as an asset bundle; the caller holds
    // one reference.
    AsyncCachedKavraWebStream* LoadFromCacheAsync(const std::string& url, int version, UInt32 crc);

private:
    bool ApplyBackupFlag(const std::string& url, int version, bool exclude);

    std::unique_ptr<DownloadCache> m_CurrentCache;
    std::atomic<bool> m_Enabled{false};
};

CachingManager& GetCachingManager();
// Tests: drops the manager so the next use starts afresh (new folder root).
void ResetCachingManager();
