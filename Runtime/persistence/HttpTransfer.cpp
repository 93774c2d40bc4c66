/*
 * Runs one blocking HTTP or HTTPS request on a libcurl easy handle and passes what arrives to the
 * caller's sink. PerformHttpTransfer sets the handle up, and curl_easy_perform then calls
 * WriteHeader, WriteBody and Progress on the same thread, each getting the request's Transfer as
 * its user pointer. The sink can end the request from the body and progress callbacks, and its
 * stop state is checked again before the result is turned into an error text. The stall time and
 * the certificate authority file are process-wide settings read once for each transfer, so a
 * change affects later requests only.
 */
#include "Runtime/persistence/HttpTransfer.h"

#include <atomic>
#include <cstring>
#include <strings.h>
#include <mutex>

#include <curl/curl.h>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Mutex.h"

namespace
{
std::atomic<int> g_StallSeconds{30};
Mutex g_AuthoritiesLock;
EngineString g_Authorities;

void InitializeCurlOnce()
{
    // The once_flag lets transfers start on several threads at the same time while the global
    // libcurl setup runs a single time, before the first handle is made.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool IsTokenCharacter(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // strchr also finds the terminating NUL of its string, so a NUL character would pass as a
    // token character without the second test.
    return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

// State of one request. It lives on the stack of PerformHttpTransfer, which is enough because the
// callbacks run only inside curl_easy_perform.
struct Transfer
{
    HttpTransferSink* sink = nullptr;
    int status = 0;
    EngineString statusText;
    // The last redirect's target, for the error when it is refused.
    EngineString location;
};

size_t WriteBody(char* bytes, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    // Returning fewer bytes than were offered makes libcurl abort with a write error.
    // PerformHttpTransfer asks the sink first, so this surfaces as a cancellation.
    if (transfer->sink->ShouldStop())
        return 0;
    transfer->sink->OnData(reinterpret_cast<const UInt8*>(bytes), size * count);
    return size * count;
}

size_t WriteHeader(char* bytes, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    // libcurl does not terminate header data with a NUL, so the line is handled by its length.
    std::string_view line(bytes, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    // The blank line that closes a header block is accepted but not passed on.
    if (line.empty())
        return size * count;
    if (line.substr(0, 5) == "HTTP/")
    {
        // "HTTP/1.1 404 Not Found": the text after the version.
        const size_t space = line.find(' ');
        // "HTTP/1.1 404 Not Found" is stored as "404 Not Found". Each new status line replaces the
        // text, so after redirects it belongs to the last response.
        transfer->statusText = space == std::string_view::npos ? EngineString() : EngineString(line.substr(space + 1));
    }
    // "location:" has 9 characters, so a longer line holds at least one character after the colon.
    // Header names are case-insensitive.
    if (line.size() > 9 && strncasecmp(line.data(), "location:", 9) == 0)
    {
        std::string_view target = line.substr(9);
        while (!target.empty() && (target.front() == ' ' || target.front() == '\t'))
            target.remove_prefix(1);
        transfer->location = EngineString(target);
    }
    transfer->sink->OnHeaderLine(line);
    return size * count;
}

int Progress(void* user, curl_off_t expected, curl_off_t received, curl_off_t toSend, curl_off_t sent)
{
    auto* transfer = static_cast<Transfer*>(user);
    transfer->sink->OnProgress(UInt64(expected), UInt64(received), UInt64(toSend), UInt64(sent));
    // A nonzero result aborts the transfer. libcurl calls this even while no body data arrives, so
    // a stalled request can still be stopped.
    return transfer->sink->ShouldStop() ? 1 : 0;
}
} // namespace

std::string_view RedirectProtocolsFor(std::string_view url)
{
    // Schemes are case-insensitive ("HTTPS://" is https to curl): only a URL
    // that plainly starts on http may be redirected to http.
    constexpr std::string_view kHttp = "http://";
    const bool plainHttp = url.size() >= kHttp.size() && strncasecmp(url.data(), kHttp.data(), kHttp.size()) == 0;
    // Both results are views of whole literals and so end in a NUL, which PerformHttpTransfer
    // needs when it hands data() to libcurl.
    return plainHttp ? std::string_view("http,https") : std::string_view("https");
}

void SetHttpCertificateAuthorities(std::string_view pemFile)
{
    Mutex::AutoLock lock(g_AuthoritiesLock);
    g_Authorities = EngineString(pemFile);
}

EngineString GetHttpCertificateAuthorities()
{
    Mutex::AutoLock lock(g_AuthoritiesLock);
    return g_Authorities;
}

void SetHttpStallTimeout(int seconds)
{
    // At least one second, because libcurl reads 0 as "no low-speed check" and as its own default
    // for the connect timeout.
    g_StallSeconds = seconds < 1 ? 1 : seconds;
}

bool IsHttpURL(std::string_view url)
{
    return url.substr(0, 7) == "http://" || url.substr(0, 8) == "https://";
}

bool ValidateRequestHeaders(const std::map<EngineString, EngineString>& headers, EngineString* error)
{
    for (const auto& [name, value] : headers)
    {
        bool token = !name.empty();
        for (char c : name.view())
            token = token && IsTokenCharacter(c);
        if (!token)
        {
            ErrorStringTo(error, "The request header name \"" + name + "\" is not a valid token.");
            return false;
        }
        // The explicit length of 3 keeps the NUL in the search set; built from the bare literal,
        // the view would end before it.
        if (value.view().find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        {
            ErrorStringTo(error,
                          "The value of the request header \"" + name + "\" contains a line break or a NUL character.");
            return false;
        }
    }
    return true;
}

bool PerformHttpTransfer(const HttpRequest& request, HttpTransferSink& sink, EngineString& error)
{
    InitializeCurlOnce();
    CURL* curl = curl_easy_init();
    if (curl == nullptr)
    {
        error = "Couldn't start the network request.";
        return false;
    }
    Transfer transfer;
    transfer.sink = &sink;
    // libcurl wants a C string, and the request's view need not be terminated.
    const std::string url(request.url);
    // Starts out empty so that a first character of NUL later means libcurl left no detailed
    // message. It has to outlive the handle's use.
    char curlError[CURL_ERROR_SIZE] = {};
    curl_slist* headerList = nullptr;
    if (request.headers != nullptr)
        for (const auto& [name, value] : *request.headers)
            headerList = curl_slist_append(headerList, std::string((name + ": " + value).view()).c_str());

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, curlError);
    // Keeps libcurl from using signals for timeouts, which would not work with transfers on
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    // Neither the URL nor a redirect may leave http and https, and a request
    // that started on https never falls back to plain http.
    const std::string_view redirects = RedirectProtocolsFor(request.url);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, redirects.data());
    const EngineString authorities = GetHttpCertificateAuthorities();
    if (!authorities.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, authorities.c_str());
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    const long stall = g_StallSeconds.load();
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, stall);
    // Together with the next option: fewer than 1 byte per second over the stall time ends the
    // request, 30 seconds by default. A slow download that keeps moving is not cut off, as no
    // total time limit is set.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, stall);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &WriteHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    // libcurl leaves the progress callback uncalled unless this is switched off.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    if (headerList != nullptr)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList);
    if (request.post)
    {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // The size must be set before COPYPOSTFIELDS, which copies that many bytes at once;
        // otherwise libcurl would measure the body with strlen and stop at its first NUL.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.postLength));
        curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS,
                         request.postLength != 0 ? reinterpret_cast<const char*>(request.postData) : "");
    }

    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    // Has to be read before the handle is cleaned up. It stays 0 when no response came.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // libcurl uses the header list without copying it, so it is freed only after the transfer.
    curl_slist_free_all(headerList);
    curl_easy_cleanup(curl);

    // Comes before the result code, since a stop otherwise looks like a write or callback error. A
    // transfer that completed is also reported as cancelled if the sink wants to stop by now.
    if (sink.ShouldStop())
    {
        error = "Download was cancelled.";
        return false;
    }
    // The first URL was https, so an unsupported protocol can only be a
    // redirect's target.
    if (result == CURLE_UNSUPPORTED_PROTOCOL && redirects == "https")
    {
        error = "The https download was redirected to a URL that is not https";
        error += transfer.location.empty() ? EngineString(".") : " (" + transfer.location + ").";
        return false;
    }
    if (result != CURLE_OK)
    {
        // The buffer's text is specific to this failure; the generic text for the code is the
        // fallback.
        error = curlError[0] != '\0' ? EngineString(curlError) : EngineString(curl_easy_strerror(result));
        if (result == CURLE_OPERATION_TIMEDOUT)
            error = "The request timed out: " + error;
        return false;
    }
    // libcurl counts an answer such as 404 as a successful transfer, so the status needs its own
    // test.
    if (status >= 400)
    {
        error = transfer.statusText.empty() ? EngineString(std::to_string(status)) : transfer.statusText;
        return false;
    }
    return true;
}
