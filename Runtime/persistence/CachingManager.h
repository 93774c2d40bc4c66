#pragma once
// The download cache: "KavraCache" under the caches folder, one folder per
// named cache ("Shared" by default), one entry folder per cached download
// (named by the SHA-1 of its URL's file name and version) holding the
// bundle's files and an "__info" text file; LRU eviction and expiry.
#include <atomic>
#include <list>
#include <memory>
#include <string_view>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/Mutex.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/foundation/Thread.h"
#include "Runtime/foundation/Types.h"

constexpr int kMaxCacheExpirationDelay = 12960000; // 150 days
constexpr SInt64 kUnlimitedCacheSpace = 9223372036854775807LL;

EngineString SHA1HexDigest(std::string_view text);
// The entry folder's name: SHA-1 of the URL's file name (cut at '?') and
// "@version" when the version is not 0.
EngineString GetCacheEntryName(std::string_view url, int version);

EngineString GetCacheRootPath();
// Root joined with the relative path; with create the folders are made and
// a failure gives "".
EngineString GetCachePath(std::string_view relative, bool create);
EngineString CreateCacheTempFolder();

// A bundle file name that may become a file inside a cache folder: not
// empty, no separators, not "." or "..", and not the cache's own files.
bool IsSafeCacheFileName(std::string_view name);

// Entry "__info": "-1", last-used time, count, the names, then the source
// URL (a line older readers ignore).
struct CacheEntryInfo
{
    int time = 0;
    DynamicArray<EngineString> names;
    EngineString url;
};
bool ReadCacheEntryInfo(std::string_view folder, CacheEntryInfo& info, bool wantNames);
// Byte count written, 0 on failure.
size_t WriteCacheEntryInfo(std::string_view folder, const DynamicArray<EngineString>& names, int time,
                           std::string_view url);
// Current time as seconds since 1970 (signed 32-bit).
int GetCacheTimeNow();

// Advisory lock test: true when a file at or below the path is locked.
bool IsPathInUse(std::string_view path);
// Excludes a file from device backup (a user extended attribute); failures
// are ignored.
void ExcludeFromBackup(std::string_view path, bool exclude);

struct CacheIndexEntry
{
    EngineString path;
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

    void Open(std::string_view name, bool scan);
    bool Clean();
    bool MakeRoom(SInt64 size);
    void AddEntry(std::string_view folder, UInt32 size);
    void Touch(std::string_view folder, int time);
    void SetExpirationDelay(int seconds);
    void WriteInfo(bool renew);
    bool ReadInfo();
    // Waits for the folder scan (tests and shutdown).
    void WaitUntilReady();

    EngineString GetFolder(std::string_view name, bool create) const;
    const EngineString& GetName() const { return m_Name; }
    bool IsReady() const { return m_Ready.load(); }
    SInt64 GetUsedSpace();
    SInt64 GetMaximumAvailableDiskSpace() const { return m_MaximumSpace.load(); }
    void SetMaximumAvailableDiskSpace(SInt64 bytes) { m_MaximumSpace.store(bytes); }
    int GetExpirationDelay() const { return m_ExpirationDelay; }
    int GetExpirationTime() const { return m_ExpirationTime; }
    DynamicArray<CacheIndexEntry> GetIndex();

private:
    static void* ScanThread(void* self);
    void StopScan();
    void InsertEntryLocked(const CacheIndexEntry& entry);

    EngineString m_Name;
    int m_ExpirationTime = 2147483647;
    SInt64 m_UsedSpace = 0;
    std::atomic<SInt64> m_MaximumSpace{kUnlimitedCacheSpace};
    int m_ExpirationDelay = kMaxCacheExpirationDelay;
    Thread m_Scanner;
    std::atomic<bool> m_Ready{false};
    Mutex m_Mutex;
    std::list<CacheIndexEntry> m_Index;
};

bool DeleteNamedCache(std::string_view name);
// Every cache under the root (except "Temp"); expired ones are deleted.
const DynamicArray<DownloadCache*>& GetCacheList();
void DeleteCacheList();
void CleanCacheTempFolders();

class AsyncCachedKavraWebStream;

class CachingManager
{
public:
    CachingManager();
    ~CachingManager();

    DownloadCache& GetCurrentCache() { return *m_CurrentCache; }
    void SetCurrentCache(std::string_view name, SInt64 maximumSpace);
    void Clear();

    // The entry folder of a URL and version in the current cache.
    EngineString GetEntryFolder(std::string_view url, int version);
    // Reads the entry's "__info" with its names. Entries are named by the
    // URL's file name only, so an entry written for another URL, or one that
    // names no URL at all, is a miss: false.
    bool ReadEntry(std::string_view url, int version, CacheEntryInfo& info, EngineString& folder);
    bool IsVersionCached(std::string_view url, int version);
    bool MarkAsUsed(std::string_view url, int version);
    bool SetNoBackupFlag(std::string_view url, int version) { return ApplyBackupFlag(url, version, true); }
    bool ResetNoBackupFlag(std::string_view url, int version) { return ApplyBackupFlag(url, version, false); }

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
    AsyncCachedKavraWebStream* LoadFromCacheAsync(std::string_view url, int version, UInt32 crc);

private:
    bool ApplyBackupFlag(std::string_view url, int version, bool exclude);

    LabelledPtr<DownloadCache, kMemFile> m_CurrentCache;
    std::atomic<bool> m_Enabled{false};
};

CachingManager& GetCachingManager();
// Tests: drops the manager so the next use starts afresh (new folder root).
void ResetCachingManager();
