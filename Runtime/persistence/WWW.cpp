/*
 * Implements downloads that read on a worker thread while other threads poll them. Constructing a
 * LocalDownload starts its thread, which picks the file, network or feeder source and passes the
 * bytes piece by piece to Deliver. That function collects them in m_Data or feeds them to a web
 * stream, depending on how the data begins. The run ends by setting m_Finished, on success in Read
 * and on failure in Fail, and the data accessors give out nothing before that. Lifetime is by
 * reference count, and the destructor waits for the thread.
 */
#include "Runtime/persistence/WWW.h"

#include <algorithm>
#include <cstring>

#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/foundation/TimeUtilities.h"
#include "Runtime/persistence/HttpTransfer.h"
#include "Runtime/persistence/KavraWebStream.h"

namespace
{

// Read by the worker threads without a lock, so install the feeder before creating downloads.
DownloadFeeder g_Feeder = nullptr;
constexpr size_t kReadPiece = 65536;

bool IsFileURL(const EngineString& url)
{
    return url.compare(0, 7, "file://") == 0;
}

bool StartsLikeWebStream(const UInt8* bytes, size_t length)
{
    // Nine bytes are compared for eight letters: the terminating zero is part of the signature.
    return length >= 9 && (std::memcmp(bytes, "KavraWeb", 9) == 0 || std::memcmp(bytes, "KavraRaw", 9) == 0);
}

} // namespace

void SetDownloadFeeder(DownloadFeeder feeder)
{
    g_Feeder = feeder;
}

WWW::WWW(bool cached, int version, UInt32 crc) : m_Cached(cached), m_Version(version), m_CRC(crc)
{
}

WWW::~WWW()
{
    // Balances the Retain in LocalDownload::Deliver.
    if (KavraWebStream* stream = m_WebStream.load())
        stream->Release();
}

void WWW::Release()
{
    // fetch_sub returns the old count, so 1 means this was the last reference. The acquire-release
    // order makes the other owners' writes visible before the delete.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

const char* WWW::GetError()
{
    Mutex::AutoLock lock(m_ErrorMutex);
    // The pointer leads into m_Error and holds until the next SetError.
    return m_Error.empty() ? nullptr : m_Error.c_str();
}

void WWW::SetError(std::string_view error)
{
    Mutex::AutoLock lock(m_ErrorMutex);
    m_Error = error;
}

bool WWW::IsCached()
{
    if (KavraWebStream* stream = GetWebStream())
        return !stream->GetCacheName().empty();
    return m_Cached;
}

void WWW::SetThreadPriority(int priority)
{
    // Stored before looking for a stream: one that exists is told directly, and one created later
    // takes the stored value in Deliver.
    m_ThreadPriority = priority;
    if (KavraWebStream* stream = GetWebStream())
        stream->ChangePriority(priority);
}

bool WWW::IsDone()
{
    // The arrival of all bytes does not complete a web stream, so the stream's own state decides.
    if (KavraWebStream* stream = GetWebStream())
        return stream->IsDone();
    return IsDoneInternal();
}

// ---------------------------------------------------------------------------
LocalDownload::LocalDownload(std::string_view url, bool cached, int version, UInt32 crc)
    : LocalDownload(url, nullptr, 0, {}, cached, version, crc)
{
}

LocalDownload::LocalDownload(std::string_view url, const UInt8* postData, size_t postLength,
                             const std::map<EngineString, EngineString>& headers, bool cached, int version, UInt32 crc)
    : WWW(cached, version, crc), m_URL(url), m_Post(postData != nullptr), m_Headers(headers)
{
    // Copied, so the caller's buffer need not outlive this call.
    if (postData != nullptr)
        m_PostData.assign(postData, postData + postLength);
    m_ToSend.store(postLength);
    m_Reader.SetName("KavraDownload");
    // Comes last, as the thread uses the members set above right away.
    m_Reader.Start(&LocalDownload::ReadThread, this);
}

// Hands a network request's answer to its download.
class LocalDownloadSink : public HttpTransferSink
{
public:
    explicit LocalDownloadSink(LocalDownload& download) : m_Download(download) {}
    void OnHeaderLine(std::string_view line) override { m_Download.AddResponseHeaderLine(line); }
    void OnData(const UInt8* bytes, size_t length) override { m_Download.Deliver(bytes, length); }
    // A total of 0 is taken as unknown and leaves the earlier value in place, such as the body
    // length stored by the constructor.
    void OnProgress(UInt64 expected, UInt64, UInt64 toSend, UInt64 sent) override
    {
        if (expected != 0)
            m_Download.m_Expected.store(expected);
        if (toSend != 0)
            m_Download.m_ToSend.store(toSend);
        m_Download.m_Sent.store(sent);
    }
    // Lets a transfer in progress end early once the reader has been told to quit.
    bool ShouldStop() override { return m_Download.m_Reader.IsQuitSignaled(); }

private:
    LocalDownload& m_Download;
};

void LocalDownload::AddResponseHeaderLine(std::string_view line)
{
    Mutex::AutoLock lock(m_ErrorMutex);
    // A redirect or an interim answer is followed by the real one.
    if (line.substr(0, 5) == "HTTP/")
        m_ResponseHeaders.clear();
    m_ResponseHeaders.append(line);
    m_ResponseHeaders.append("\r\n");
}

EngineString LocalDownload::GetResponseHeaders()
{
    Mutex::AutoLock lock(m_ErrorMutex);
    // Returns a copy made under the lock, because lines may still be arriving.
    return m_ResponseHeaders;
}

float LocalDownload::GetUploadProgress()
{
    if (IsDoneInternal())
        return 1.0f;
    const UInt64 toSend = m_ToSend.load();
    // 250 of 1000 bytes gives 0.25; a request without a body stays at 0 until the download is
    // done.
    return toSend == 0 ? 0.0f : static_cast<float>(m_Sent.load()) / static_cast<float>(toSend);
}

void LocalDownload::ReadHttp()
{
    HttpRequest request;
    // The request borrows the URL, body and headers from members, which stay alive because the
    // destructor joins this thread.
    request.url = m_URL.view();
    request.post = m_Post;
    request.postData = m_PostData.data();
    request.postLength = m_PostData.size();
    request.headers = &m_Headers;
    LocalDownloadSink sink(*this);
    EngineString error;
    if (!PerformHttpTransfer(request, sink, error))
    {
        Fail(error);
        return;
    }
    // Brings the upload to its full total even if the last progress report fell short of it.
    m_Sent.store(m_ToSend.load());
}

LocalDownload::~LocalDownload()
{
    // The thread works on this object's members, so it must have ended before they are destroyed.
    m_Reader.Join(true);
}

void* LocalDownload::ReadThread(void* self)
{
    static_cast<LocalDownload*>(self)->Read();
    return nullptr;
}

void LocalDownload::Read()
{
    if (IsFileURL(m_URL))
    {
        const EngineString path = m_URL.substr(7);
        File file;
        if (!file.Open(path, File::kReadPermission, File::kSilentReturnOnOpenFail))
        {
            Fail("Couldn't open file " + path);
            return;
        }
        m_Expected.store(GetFileLength(path));
        std::vector<UInt8> piece(kReadPiece);
        size_t read;
        while (!m_Reader.IsQuitSignaled() && (read = file.Read(piece.data(), piece.size())) > 0)
            Deliver(piece.data(), read);
        // Tested before the length check, so that a cancelled read is reported as cancelled and
        // not as a read error.
        if (m_Reader.IsQuitSignaled())
        {
            Fail("Download was cancelled.");
            return;
        }
        // A read error or a file that shrank must not pass for the whole file.
        if (m_Received.load() != m_Expected.load())
        {
            Fail("Couldn't read file " + path);
            return;
        }
    }
    else if (g_Feeder == nullptr && IsHttpURL(m_URL.view()))
    {
        ReadHttp();
        // Fail has already stored the error and ended the stream, so there is nothing left to
        // finish.
        if (m_Finished.load())
            return;
    }
    else
    {
        DynamicArray<UInt8> bytes;
        EngineString error;
        if (g_Feeder == nullptr || !g_Feeder(m_URL, bytes, error))
        {
            Fail(error.empty() ? "Couldn't resolve host name: no network downloads are available" : error);
            return;
        }
        m_Expected.store(bytes.size());
        // The feeder returns the whole answer at once; it is cut up so that quitting is noticed
        // between pieces. 150,000 bytes make pieces of 65536, 65536 and 18928.
        for (size_t at = 0; at < bytes.size() && !m_Reader.IsQuitSignaled(); at += kReadPiece)
            Deliver(bytes.data() + at, std::min(kReadPiece, bytes.size() - at));
        if (m_Reader.IsQuitSignaled())
        {
            Fail("Download was cancelled.");
            return;
        }
    }
    // The end of data goes to the stream before m_Finished is set, so BlockUntilDone waits on a
    // stream that has all its input.
    if (KavraWebStream* stream = GetWebStream())
        stream->FeedData(nullptr, 0, true);
    // Pairs with the acquire load in IsDoneInternal: whoever sees true also sees the complete
    // m_Data.
    m_Finished.store(true, std::memory_order_release);
}

void LocalDownload::Deliver(const UInt8* bytes, size_t length)
{
    // The reader thread is the one writer of m_Received, so a relaxed load is enough here.
    const size_t before = m_Received.load(std::memory_order_relaxed);
    // Tested while nothing has been received, so the start of the data settles the kind for the
    // whole download.
    if (before == 0 && StartsLikeWebStream(bytes, length))
    {
        auto* stream = new KavraWebStream(m_Cached ? m_URL.view() : std::string_view(), m_Version, m_CRC);
        stream->Retain();
        stream->ChangePriority(m_ThreadPriority);
        // Published after Retain and ChangePriority, so other threads find the stream set up.
        m_WebStream.store(stream, std::memory_order_release);
    }
    if (KavraWebStream* stream = GetWebStream())
        stream->FeedData(bytes, length, false);
    else
        m_Data.insert(m_Data.end(), bytes, bytes + length);
    m_Received.store(before + length, std::memory_order_release);
}

void LocalDownload::Fail(std::string_view error)
{
    // The error is stored before m_Finished, so a caller that sees the download done can also read
    // why it failed.
    SetError(error);
    if (KavraWebStream* stream = GetWebStream())
        stream->FeedData(nullptr, 0, true);
    m_Finished.store(true, std::memory_order_release);
}

const UInt8* LocalDownload::GetData()
{
    // m_Data may reallocate while it grows, so no pointer is given out before the end. Data that
    // went to a web stream does not appear here.
    return IsDoneInternal() && !m_Data.empty() ? m_Data.data() : nullptr;
}

size_t LocalDownload::GetSize()
{
    return IsDoneInternal() ? m_Data.size() : 0;
}

void LocalDownload::Cancel()
{
    // Blocks until the thread has ended; by then Read or Fail has set m_Finished.
    m_Reader.Join(true);
}

float LocalDownload::GetProgress()
{
    if (KavraWebStream* stream = GetWebStream())
        return stream->GetProgress();
    if (IsDoneInternal())
        return 1.0f;
    const UInt64 expected = m_Expected.load();
    return expected == 0 ? 0.0f : static_cast<float>(m_Received.load()) / static_cast<float>(expected);
}

const char* LocalDownload::GetError()
{
    if (const char* own = WWW::GetError())
        return own;
    KavraWebStream* stream = GetWebStream();
    if (stream == nullptr || !stream->HasError())
        return nullptr;
    Mutex::AutoLock lock(m_ErrorMutex);
    // Kept in a member so that the returned pointer does not depend on the stream's own string.
    m_StreamError = stream->GetErrorMessage();
    return m_StreamError.c_str();
}

bool LocalDownload::HasDownloaded()
{
    if (!IsDoneInternal())
        return false;
    // Includes errors of the web stream, which can turn up although all bytes arrived.
    if (const char* error = GetError())
    {
        ErrorString(FormatString(
            "You are trying to load data from a www stream which had the following error when downloading.\n%s",
            error));
        return false;
    }
    return true;
}

void LocalDownload::BlockUntilDone()
{
    while (!IsDoneInternal())
        SleepSeconds(0.001);
    // The stream is looked up after the wait, since the reader may create it at any time before it
    // finishes.
    if (KavraWebStream* stream = GetWebStream())
        stream->WaitForCompletion();
}

WWW* CreateWWW(std::string_view url, const UInt8* postData, size_t postLength,
               const std::map<EngineString, EngineString>& headers, bool cached, int version, UInt32 crc,
               EngineString* error)
{
    // Checked before the download exists, as its constructor already starts the transfer.
    if (!ValidateRequestHeaders(headers, error))
        return nullptr;
    std::map<EngineString, EngineString> sent = headers;
    // Matches https as well, since only the first four characters are compared.
    if (url.size() > 3 && url.substr(0, 4) == "http")
    {
        // The engine's own value replaces a caller's, whatever its case.
        for (auto it = sent.begin(); it != sent.end();)
            it = EqualsIgnoreCase(it->first.view(), kVersionHeaderName) ? sent.erase(it) : std::next(it);
        sent[kVersionHeaderName] = kEngineVersion;
    }
    return new LocalDownload(url, postData, postLength, sent, cached, version, crc);
}
