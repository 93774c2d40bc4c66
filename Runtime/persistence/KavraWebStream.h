#pragma once
// A web stream being received: bytes are fed in 128 KB blocks, a worker
// thread parses the header and decompresses into a FileStream (memory, or
// the download cache when the stream carries a cache name). Live streams sit
// in a registry that the player loop updates each frame.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string_view>

#include "Runtime/foundation/Mutex.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/foundation/Thread.h"
#include "Runtime/persistence/FileStream.h"

constexpr UInt32 kWebStreamFeedBlockSize = 131072;
constexpr int kWebStreamMaxPendingBlocks = 9;

class KavraWebStream
{
public:
    // cacheName: the download's URL when the result is to be cached, else
    // empty. The reference count starts at 0: creators Retain.
    KavraWebStream(std::string_view cacheName, int cacheVersion, UInt32 expectedCRC);
    KavraWebStream(const KavraWebStream&) = delete;
    KavraWebStream& operator=(const KavraWebStream&) = delete;

    void Retain();
    void Release();

    // Appends file bytes (header included); last marks the download complete.
    // Blocks while 9 blocks wait for the worker; stops once the stream failed.
    void FeedData(const UInt8* bytes, size_t length, bool last);
    bool IsDone();
    float GetProgressForLevel(int level);
    float GetProgress();
    // Main thread: publishes the levels whose data is available.
    void UpdateLevels();
    // After the last FeedData: waits for the worker, then UpdateLevels.
    void WaitForCompletion();
    void ChangePriority(int priority) { m_Worker.ChangePriority(priority); }

    // Under the registry mutex when the worker may replace it.
    FileStream* GetFileStream() { return m_FileStream.get(); }
    const KavraWebStreamHeader& GetHeader() const { return m_Header; }
    bool IsHeaderParsed() const { return m_HeaderParsed.load(); }
    bool HasError() const { return m_Error.load(); }
    EngineString GetErrorMessage();
    EngineString GetCacheName();
    int GetCacheVersion() const { return m_CacheVersion; }
    int GetLevelsLoaded() const { return m_LevelsLoaded.load(); }
    bool IsFinished() const { return m_Finished.load(); }
    int GetAssetBundleInstanceID() const { return m_AssetBundleInstanceID; }
    void SetAssetBundleInstanceID(int id) { m_AssetBundleInstanceID = id; }

private:
    friend struct WebStreamRegistryAccess;
    ~KavraWebStream();

    static void* DecompressionThread(void* self);
    void RunWorker();
    bool ProcessBlock(const UInt8* block, UInt32 length);
    bool ParseHeader(const UInt8*& block, UInt32& length);
    void CreateFileStream();
    bool CheckLength();
    void Finish();
    void Fail(std::string_view message);
    UInt8* AcquireStreamBlock();
    void ReleaseStreamBlock(UInt8* block);

    KavraWebStream* m_Prev = nullptr;
    KavraWebStream* m_Next = nullptr;
    std::atomic<int> m_PendingBlockCount{0};
    EngineString m_CacheName;
    int m_CacheVersion;
    std::atomic<int> m_LevelsLoaded{0};
    int m_RefCount = 0;
    std::atomic<UInt32> m_BytesReceived{0};
    int m_AssetBundleInstanceID = 0;
    UInt32 m_ExpectedCRC;
    std::atomic<bool> m_EnoughLevels{false};
    std::atomic<bool> m_HeaderParsed{false};
    std::atomic<bool> m_Quit{false};
    std::atomic<bool> m_DownloadComplete{false};
    std::atomic<bool> m_Finished{false};
    std::atomic<bool> m_Error{false};
    EngineString m_ErrorMessage;
    Mutex m_MessageMutex;
    KavraWebStreamHeader m_Header;
    Thread m_Worker;
    FileStreamPtr m_FileStream;
    std::deque<std::pair<UInt32, UInt8*>> m_PendingBlocks;
    std::mutex m_PendingMutex;
    std::condition_variable m_PendingChanged;
};

// Player loop, once per frame: UpdateLevels of every registered stream.
void UpdateAllWebStreams();
int GetRegisteredWebStreamCount();

// Disk-cache file streams, made by the caching layer for a cached download.
FileStreamPtr CreateDiskCacheFileStream(bool compressed, std::string_view url, int version);
