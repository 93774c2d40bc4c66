// Downloads over http from a server the test starts on 127.0.0.1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Runtime/foundation/TimeUtilities.h"
#include "Runtime/persistence/HttpTransfer.h"
#include "Runtime/persistence/WWW.h"
#include "tests/http/TestHttpServer.h"

namespace
{
// Runs real downloads against a local test server and checks what the WWW object reports once it
// is done. The fixture starts a server for each test, and its helpers build URLs, poll for
// completion and turn the received bytes into a string. A test creates a download, waits for it,
// reads the error, body or headers, and releases it last. The stall timeout, download feeder and
// certificate file are settings shared by the whole process, so the order in which they are set
// and put back matters. The redirect and header tests stand outside the fixture and do their own
// setup.
class HttpServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The feeder is cleared before a test creates its first download. If the server fails to
        // start, the fatal assertion keeps the test body from running.
        SetDownloadFeeder(nullptr);
        ASSERT_TRUE(m_Server.Start(KAVRA_HTTP_TEST_SERVER));
    }

    // Runs even when a test stops at a failed assertion, so a shortened timeout does not leak into
    // the next test.
    void TearDown() override { SetHttpStallTimeout(30); }

    std::string URL(const char* path) const { return m_Server.URL(path); }

    // Waits at most the given time; a download that does not finish fails the test.
    static bool WaitDone(WWW& www, double seconds = 15.0)
    {
        // The loop counts nominal sleeps instead of reading a clock: 15 seconds are about 1500
        // polls of 0.01. A download that is already done returns without sleeping.
        for (double waited = 0; waited < seconds; waited += 0.01)
        {
            if (www.IsDone())
                return true;
            SleepSeconds(0.01);
        }
        return false;
    }

    static std::string Body(WWW& www)
    {
        // The length is passed explicitly, so a body may contain zero bytes and needs no
        // terminator.
        return std::string(reinterpret_cast<const char*>(www.GetData()), www.GetSize());
    }

    TestHttpServer m_Server;
};
} // namespace

TEST_F(HttpServerTest, GetAndPostCarryHeadersAndBodies)
{
    // The second name differs from the engine's own header in case only. The checks below expect
    // the engine's value to be sent and the forged one to appear nowhere in the request.
    std::map<EngineString, EngineString> headers{{"X-Custom", "yes"}, {"x-kavra-version", "forged"}};
    WWW* get = CreateWWW(URL("/echo"), nullptr, 0, headers, false, 0, 0);
    ASSERT_NE(nullptr, get);
    ASSERT_TRUE(WaitDone(*get));
    EXPECT_EQ(nullptr, get->GetError());
    const std::string answer = Body(*get);
    EXPECT_EQ(0u, answer.find("GET /echo HTTP/1.1\n")) << answer;
    EXPECT_NE(std::string::npos, answer.find("X-Custom: yes\n")) << answer;
    EXPECT_NE(std::string::npos, answer.find("X-Kavra-Version: 9.1.7q4\n")) << answer;
    EXPECT_EQ(std::string::npos, answer.find("forged")) << answer;
    const EngineString responseHeaders = get->GetResponseHeaders();
    EXPECT_EQ(0u, responseHeaders.find("HTTP/1.1 200 OK\r\n")) << responseHeaders.c_str();
    EXPECT_NE(std::string::npos, responseHeaders.find("X-Served-By: kavra-test\r\n"));
    EXPECT_FLOAT_EQ(1.0f, get->GetProgress());
    get->Release();

    const char body[] = "a=1&b=x+y";
    // Nine is the body length without the terminating zero.
    WWW* post = CreateWWW(URL("/echo"), reinterpret_cast<const UInt8*>(body), 9, {}, false, 0, 0);
    ASSERT_TRUE(WaitDone(*post));
    EXPECT_EQ(nullptr, post->GetError());
    const std::string echoed = Body(*post);
    EXPECT_EQ(0u, echoed.find("POST /echo HTTP/1.1\n")) << echoed;
    // The blank line separates headers from body, and the match shows that & and + arrive
    // unchanged.
    EXPECT_NE(std::string::npos, echoed.find("\n\na=1&b=x+y\n")) << echoed;
    EXPECT_FLOAT_EQ(1.0f, post->GetUploadProgress());
    post->Release();
}

TEST_F(HttpServerTest, FailuresEndWithAnError)
{
    WWW* missing = CreateWWW(URL("/missing"), nullptr, 0, {}, false, 0, 0);
    ASSERT_TRUE(WaitDone(*missing));
    ASSERT_NE(nullptr, missing->GetError());
    // An HTTP error status counts as a failed download, with the status code and reason as its
    // error text.
    EXPECT_STREQ("404 Not Found", missing->GetError());
    missing->Release();

    // Nothing listens on the port after the server is gone.
    m_Server.Stop();
    SleepSeconds(0.2);
    WWW* refused = CreateWWW(URL("/echo"), nullptr, 0, {}, false, 0, 0);
    // A connection that cannot be made must still reach the done state, or callers that poll would
    // wait forever.
    ASSERT_TRUE(WaitDone(*refused));
    EXPECT_NE(nullptr, refused->GetError());
    refused->Release();
}

TEST_F(HttpServerTest, AStalledServerTimesOutAndACancelEndsAtOnce)
{
    // One second keeps the test short and leaves ample room within the 15 seconds of waiting.
    SetHttpStallTimeout(1);
    WWW* stalled = CreateWWW(URL("/stall"), nullptr, 0, {}, false, 0, 0);
    ASSERT_TRUE(WaitDone(*stalled, 15.0));
    ASSERT_NE(nullptr, stalled->GetError());
    EXPECT_NE(nullptr, std::strstr(stalled->GetError(), "timed out")) << stalled->GetError();
    stalled->Release();

    // With the timeout back at 30 seconds, a finish within 5 can only come from the cancel.
    SetHttpStallTimeout(30);
    WWW* slow = CreateWWW(URL("/stall"), nullptr, 0, {}, false, 0, 0);
    // Gives the transfer time to get under way, so the cancel meets a running download.
    SleepSeconds(0.2);
    const double before = GetTimeSinceStartup();
    slow->Cancel();
    EXPECT_LT(GetTimeSinceStartup() - before, 5.0);
    // There is no polling here: the download has to be done by the time Cancel returns.
    ASSERT_TRUE(slow->IsDone());
    EXPECT_STREQ("Download was cancelled.", slow->GetError());
    slow->Release();
}

// Redirects keep to the protocol the download started on, or go up to https.
TEST(HttpRedirects, AnHttpsDownloadNeverFallsBackToHttp)
{
    EXPECT_EQ("https", RedirectProtocolsFor("https://example.org/a"));
    EXPECT_EQ("http,https", RedirectProtocolsFor("http://example.org/a"));
    // URL schemes ignore case, so an uppercase or mixed-case https must get the same strict
    // answer.
    EXPECT_EQ("https", RedirectProtocolsFor("HTTPS://example.org/a"));
    EXPECT_EQ("https", RedirectProtocolsFor("hTtPs://example.org/a"));
    EXPECT_EQ("http,https", RedirectProtocolsFor("HTTP://example.org/a"));
    EXPECT_EQ("https", RedirectProtocolsFor(""));

    // A self-signed certificate for 127.0.0.1, trusted for this test only.
    char folder[] = "/tmp/kavra-tls-XXXXXX";
    // mkdtemp replaces the X characters in place, which is why the folder name is a writable
    // array.
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string certificate = std::string(folder) + "/cert.pem", key = std::string(folder) + "/key.pem";
    // The server is reached by its IP address, so the certificate names that address as a subject
    // alternative name. The key is left unencrypted, so no passphrase is asked for.
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
                             "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
                             key + "' -out '" + certificate + "' > /dev/null 2>&1";
    ASSERT_EQ(0, std::system(make.c_str()));
    // Must come before the first https download, which can verify the self-signed certificate only
    // against this file.
    SetHttpCertificateAuthorities(certificate);
    SetDownloadFeeder(nullptr);
    TestHttpServer secure, plain;
    ASSERT_TRUE(secure.Start(KAVRA_HTTP_TEST_SERVER, certificate, key));
    ASSERT_TRUE(plain.Start(KAVRA_HTTP_TEST_SERVER));

    struct Case
    {
        std::string from;
        std::string to;
        bool follows;
    };
    // Covers all four pairings of start and target. Only the step from https down to http must be
    // refused.
    const Case cases[] = {
        {secure.URL("/redirect?to="), secure.URL("/echo"), true},
        {secure.URL("/redirect?to="), plain.URL("/echo"), false},
        {plain.URL("/redirect?to="), plain.URL("/echo"), true},
        {plain.URL("/redirect?to="), secure.URL("/echo"), true},
    };
    for (const Case& c : cases)
    {
        WWW* www = CreateWWW(c.from + c.to, nullptr, 0, {}, false, 0, 0);
        ASSERT_NE(nullptr, www);
        // Up to 1500 polls of 0.01 seconds, the same limit as WaitDone, which belongs to the
        // fixture and is out of reach here.
        for (int i = 0; i < 1500 && !www->IsDone(); ++i)
            SleepSeconds(0.01);
        ASSERT_TRUE(www->IsDone()) << c.from << c.to;
        if (c.follows)
        {
            EXPECT_EQ(nullptr, www->GetError()) << c.from << c.to << ": " << www->GetError();
            EXPECT_EQ(0, std::string(reinterpret_cast<const char*>(www->GetData()), www->GetSize()).find("GET /echo"));
        }
        else
        {
            ASSERT_NE(nullptr, www->GetError()) << c.from << c.to;
            // The error names the redirect target in full, so the expected text is built from the
            // case.
            EXPECT_EQ("The https download was redirected to a URL that is not https (" + c.to + ").",
                      std::string(www->GetError()));
            // No bytes of a refused redirect may be left for the caller to read.
            EXPECT_EQ(0u, www->GetSize());
        }
        www->Release();
    }
    // Put back before the certificate file is deleted, so later downloads do not refer to a
    // missing file.
    SetHttpCertificateAuthorities({});
    std::system(("rm -rf '" + std::string(folder) + "'").c_str());
}

TEST(HttpRequestHeaders, HeadersThatCouldSplitARequestAreRefused)
{
    // The cases are a space, a line break and a colon in the name, an empty name, and a value with
    // CRLF or a bare line feed. A line break would let the text after it pass as a header of its
    // own.
    const std::map<EngineString, EngineString> refused[] = {
        {{"Bad Name", "x"}}, {{"X-A\r\nX-B", "x"}},        {{"", "x"}},
        {{"X-A:", "x"}},     {{"X-A", "one\r\nX-B: two"}}, {{"X-A", "line\nbreak"}},
    };
    for (const auto& headers : refused)
    {
        EngineString error;
        // Refusal comes at creation as a null result, so nothing has to be waited for or released,
        // and the reason is returned through the last argument.
        EXPECT_EQ(nullptr, CreateWWW("http://127.0.0.1:9/", nullptr, 0, headers, false, 0, 0, &error))
            << headers.begin()->first.c_str();
        EXPECT_FALSE(error.empty());
    }
    // The name uses the punctuation HTTP allows in header names. The value shows that colons,
    // quotes and tabs are fine there, so the check must not be tightened to letters and digits.
    EXPECT_TRUE(ValidateRequestHeaders({{"X-Fine_1!#$%&'*+.^`|~", "any text: \"quoted\"\t"}}));
}
