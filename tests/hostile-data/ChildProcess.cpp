/*
 * Runs a program as a child process, collects its stdout and stderr through one pipe and reports
 * how it ended. A single loop polls the pipe, so the same thread can also enforce the time limit
 * and send a signal once a given text has appeared. The child is reaped before a normal return,
 * after a timeout kill too.
 */
#include "tests/hostile-data/ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

ChildRunResult RunChildProcess(const std::string& program, const ChildRunOptions& options)
{
    using Clock = std::chrono::steady_clock;
    ChildRunResult result;
    int out[2];
    // Both ends close on exec; the dup2 copies lack the flag and stay open.
    if (pipe2(out, O_CLOEXEC) != 0)
        return result;
    std::vector<std::string> args = {program};
    args.insert(args.end(), options.arguments.begin(), options.arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child < 0)
        return result;
    if (child == 0)
    {
        dup2(out[1], STDOUT_FILENO);
        dup2(out[1], STDERR_FILENO);
        for (const auto& [name, value] : options.environment)
            setenv(name.c_str(), value.c_str(), 1);
        execv(program.c_str(), argv.data());
        // Reached only if execv fails; _exit skips the exit handlers and buffers inherited from
        // the parent.
        _exit(127);
    }
    // While the parent held this end open, read would never report the end.
    close(out[1]);
    result.started = true;
    const Clock::time_point start = Clock::now();
    Clock::time_point signalled{};
    bool sent = false;
    char buffer[4096];
    for (;;)
    {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        if (elapsed > options.timeoutSeconds)
        {
            result.timedOut = true;
            kill(child, SIGKILL);
            break;
        }
        pollfd fd = {out[0], POLLIN, 0};
        // Waits at most 50 ms, so a silent child still meets the time limit.
        const int ready = poll(&fd, 1, 50);
        if (ready > 0)
        {
            const ssize_t n = read(out[0], buffer, sizeof(buffer));
            if (n == 0)
                break; // every writer closed: the process is ending
            if (n > 0)
                result.output.append(buffer, size_t(n));
        }
        // Searches all output so far, so a text split between two reads is found.
        if (!sent && !options.signalAfter.empty() && result.output.find(options.signalAfter) != std::string::npos)
        {
            kill(child, options.signal);
            signalled = Clock::now();
            sent = true;
        }
    }
    close(out[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (sent)
        result.secondsAfterSignal = std::chrono::duration<double>(Clock::now() - signalled).count();
    result.exited = WIFEXITED(status);
    result.status = result.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    return result;
}
