#pragma once
// Download objects. LocalDownload serves "file://" URLs from disk, other URLs
// from an in-process feeder when one is installed (tests, tools), and else
// http and https URLs through the network. Data that begins like a web stream file is fed to a KavraWebStream,
// which decompresses it and, for cached downloads, writes the download cache.
#include <atomic>
#include <map>
#include <string_view>
#include <vector>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/Mutex.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/foundation/Thread.h"
#include "Runtime/foundation/Types.h"

class KavraWebStream;

enum WWWType
{
    kWWWTypeDownload = 1,
    kWWWTypeCached = 2,
};

class WWW
{
public:
    WWW(bool cached, int version, UInt32 crc);
    WWW(const WWW&) = delete;
    WWW& operator=(const WWW&) = delete;

    virtual const UInt8* GetData() = 0;
    virtual const UInt8* GetPartialData() = 0;
    virtual size_t GetSize() = 0;
    virtual size_t GetPartialSize() = 0;
    virtual float GetETA() = 0;
    virtual void LockPartialData() {}
    virtual void UnlockPartialData() {}
    virtual void Cancel() = 0;
    virtual float GetProgress() = 0;
    virtual float GetUploadProgress() { return 0.0f; }
    // Null when there is none.
    virtual const char* GetError();
    virtual void SetError(std::string_view error);
    virtual const char* GetURL() const = 0;
    virtual EngineString GetResponseHeaders() { return EngineString(); }
    virtual bool HasDownloaded() = 0;
    virtual void BlockUntilDone() = 0;
    virtual bool HasSecurityPolicy() { return true; }
    virtual int GetType() const = 0;
    virtual KavraWebStream* GetWebStream() { return m_WebStream.load(std::memory_order_acquire); }
    virtual bool IsCached();
    virtual void SetThreadPriority(int priority);

    // With a web stream its completion; else the download's own test.
    bool IsDone();
    int GetVersion() const { return m_Version; }
    UInt32 GetCRC() const { return m_CRC; }
    int GetThreadPriority() const { return m_ThreadPriority; }

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The last release deletes the object.
    void Release();

protected:
    virtual ~WWW();
    virtual bool IsDoneInternal() = 0;

    // Published by the thread that delivers the data.
    std::atomic<KavraWebStream*> m_WebStream{nullptr};
    EngineString m_Error;
    Mutex m_ErrorMutex;
    bool m_Cached;
    int m_Version;
    UInt32 m_CRC;
    std::atomic<int> m_ThreadPriority{2};
    std::atomic<int> m_RefCount{1};
};

// Serves the bytes of a URL that is not a "file://" URL. False with an
// error message when the URL is unknown.
typedef bool (*DownloadFeeder)(std::string_view url, DynamicArray<UInt8>& bytes, EngineString& error);
void SetDownloadFeeder(DownloadFeeder feeder);

// A download read on a worker thread from a file, the feeder or the network.
class LocalDownload : public WWW
{
public:
    LocalDownload(std::string_view url, bool cached, int version, UInt32 crc);
    // A request with headers, and a body when postData is given (a POST
    // even when postLength is 0).
    LocalDownload(std::string_view url, const UInt8* postData, size_t postLength,
                  const std::map<EngineString, EngineString>& headers, bool cached, int version, UInt32 crc);

    const UInt8* GetData() override;
    const UInt8* GetPartialData() override { return GetData(); }
    size_t GetSize() override;
    size_t GetPartialSize() override { return m_Received.load(std::memory_order_acquire); }
    float GetETA() override { return m_Finished.load() ? 0.0f : 1.0f; }
    void Cancel() override;
    float GetProgress() override;
    float GetUploadProgress() override;
    EngineString GetResponseHeaders() override;
    // Its own error, else the web stream's.
    const char* GetError() override;
    const char* GetURL() const override { return m_URL.c_str(); }
    bool HasDownloaded() override;
    void BlockUntilDone() override;
    int GetType() const override { return kWWWTypeDownload; }

protected:
    ~LocalDownload() override;
    bool IsDoneInternal() override { return m_Finished.load(std::memory_order_acquire); }

private:
    static void* ReadThread(void* self);
    void Read();
    void Deliver(const UInt8* bytes, size_t length);
    void Fail(std::string_view error);
    void ReadHttp();
    void AddResponseHeaderLine(std::string_view line);

    friend class LocalDownloadSink;

    EngineString m_URL;
    bool m_Post = false;
    std::vector<UInt8> m_PostData;
    std::map<EngineString, EngineString> m_Headers;
    // Under m_ErrorMutex.
    EngineString m_ResponseHeaders;
    std::atomic<UInt64> m_ToSend{0};
    std::atomic<UInt64> m_Sent{0};
    EngineString m_StreamError;
    std::vector<UInt8> m_Data;
    std::atomic<size_t> m_Received{0};
    std::atomic<UInt64> m_Expected{0};
    std::atomic<bool> m_Finished{false};
    Thread m_Reader;
};

// The request header that every http download carries with the engine version.
inline constexpr const char* kVersionHeaderName = "X-Kavra-Version";
inline constexpr const char* kEngineVersion = "9.1.7q4";

// A new download with reference count 1. http URLs carry the version header
// (replacing a caller's). Null when a header could split the request
// (reported through error, or the log).
WWW* CreateWWW(std::string_view url, const UInt8* postData, size_t postLength,
               const std::map<EngineString, EngineString>& headers, bool cached, int version, UInt32 crc,
               EngineString* error = nullptr);
