#pragma once
// http and https requests through libcurl, run on the caller's thread (a
// download's worker). TLS peers and host names are always verified.
#include <map>
#include <string_view>

#include "Runtime/foundation/StringUtils.h"
#include "Runtime/foundation/Types.h"

// What a running request reports back.
class HttpTransferSink
{
public:
    virtual ~HttpTransferSink() = default;
    // One response header line without its line break; a new status line
    // starts a new response (after a redirect or an interim answer).
    virtual void OnHeaderLine(std::string_view line) = 0;
    virtual void OnData(const UInt8* bytes, size_t length) = 0;
    virtual void OnProgress(UInt64 expected, UInt64 received, UInt64 toSend, UInt64 sent) = 0;
    // Polled often; true stops the request.
    virtual bool ShouldStop() = 0;
};

struct HttpRequest
{
    std::string_view url;
    // A POST when set (an empty body is still a POST).
    bool post = false;
    const UInt8* postData = nullptr;
    size_t postLength = 0;
    const std::map<EngineString, EngineString>* headers = nullptr;
};

// False with the reason when the request failed; a stopped request fails with
// "Download was cancelled.". An answer with a status of 400 or more fails with
// its status text, after its body was delivered.
bool PerformHttpTransfer(const HttpRequest& request, HttpTransferSink& sink, EngineString& error);

// Seconds without a received byte (or without a connection) before a request
// ends in a timeout error.
void SetHttpStallTimeout(int seconds);

// The protocols a request may be redirected to: a download that started on
// https stays on https; one that started on http may go to either.
std::string_view RedirectProtocolsFor(std::string_view url);

// A PEM file of certificate authorities trusted instead of the system's
// (empty: the system's). Peers are verified either way.
void SetHttpCertificateAuthorities(std::string_view pemFile);
EngineString GetHttpCertificateAuthorities();

// Header names must be RFC 7230 tokens and values free of CR, LF and NUL,
// so that no header can split the request.
bool ValidateRequestHeaders(const std::map<EngineString, EngineString>& headers, EngineString* error = nullptr);

bool IsHttpURL(std::string_view url);
