#pragma once
// Runs a program (the real player, the data builder) as a child process, with its output captured, a time
// limit, and optionally a signal sent once a given line has been printed.
#include <csignal>
#include <string>
#include <utility>
#include <vector>

struct ChildRunOptions
{
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> environment;
    // Killed (SIGKILL) when still running after this long.
    double timeoutSeconds = 60.0;
    // When set: once the output holds this text, `signal` is sent.
    std::string signalAfter;
    int signal = SIGTERM;
};

struct ChildRunResult
{
    bool started = false;
    bool timedOut = false;
    bool exited = false; // else ended by a signal
    int status = -1;     // exit status, or the signal number
    std::string output;  // stdout and stderr together
    // Seconds from sending the signal to the end of the process (-1 if none sent).
    double secondsAfterSignal = -1.0;
};

ChildRunResult RunChildProcess(const std::string& program, const ChildRunOptions& options);
