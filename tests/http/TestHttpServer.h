#pragma once
// Starts tests/http/serve.py on 127.0.0.1 for the duration of a test.
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/types.h>

class TestHttpServer
{
public:
    TestHttpServer() = default;
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;
    ~TestHttpServer() { Stop(); }

    // False when the server did not report its port. With a certificate and
    // its key the server speaks https.
    bool Start(const char* script, const std::string& certificate = {}, const std::string& key = {})
    {
        std::string command = "exec python3 -u '" + std::string(script) + "'";
        if (!certificate.empty())
            command += " --tls '" + certificate + "' '" + key + "'";
        m_Scheme = certificate.empty() ? "http" : "https";
        m_Pipe = popen(command.c_str(), "r");
        char line[64] = {};
        return m_Pipe != nullptr && fgets(line, sizeof(line), m_Pipe) != nullptr &&
               sscanf(line, "%d %d", &m_Port, &m_Pid) == 2;
    }

    void Stop()
    {
        if (m_Pid > 0)
            kill(pid_t(m_Pid), SIGTERM);
        m_Pid = 0;
        if (m_Pipe != nullptr)
            pclose(m_Pipe);
        m_Pipe = nullptr;
    }

    std::string URL(const char* path) const { return m_Scheme + "://127.0.0.1:" + std::to_string(m_Port) + path; }

private:
    std::string m_Scheme = "http";
    FILE* m_Pipe = nullptr;
    int m_Port = 0;
    int m_Pid = 0;
};
