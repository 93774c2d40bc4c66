/*
 * Writes SIGTERM and SIGINT as bytes into a non-blocking pipe that ordinary code can poll and
 * drain, and optionally ends the process when it does not stop in time. InstallSignalPipe must
 * come first; SetSignalDeadline then starts one thread that the handler wakes through a semaphore,
 * and that thread re-raises the first signal once the time is up.
 */
#include "platform/linux/SignalPipe.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <thread>
#include <unistd.h>

namespace
{
int g_Pipe[2] = {-1, -1};
// Posted by the handler for the deadline thread (sem_post is async-signal-safe).
sem_t g_Arrived;
volatile sig_atomic_t g_FirstSignal = 0;
std::atomic<bool> g_DeadlineSet{false};

void OnSignal(int signal)
{
    // write and sem_post may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    if (g_FirstSignal == 0)
        g_FirstSignal = signal;
    const unsigned char byte = (unsigned char)signal;
    ssize_t ignored = write(g_Pipe[1], &byte, 1); // a full pipe already holds a wake-up
    (void)ignored;
    if (g_DeadlineSet)
        sem_post(&g_Arrived);
    errno = saved;
}

sigset_t HandledSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

void EnforceDeadline(double seconds)
{
    // The handler runs on the other threads, never in the middle of the wait.
    const sigset_t handled = HandledSignals();
    pthread_sigmask(SIG_BLOCK, &handled, nullptr);
    while (sem_wait(&g_Arrived) != 0)
    {
    }
    timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    // Nanoseconds are carried into seconds: 1.5 s added to 700000000 ns gives 2200000000, so 2 s
    // and 200000000 ns.
    const long long nanoseconds = (long long)(seconds * 1e9) + deadline.tv_nsec;
    deadline.tv_sec += time_t(nanoseconds / 1000000000LL);
    deadline.tv_nsec = long(nanoseconds % 1000000000LL);
    // Later signals do not move the deadline.
    while (sem_timedwait(&g_Arrived, &deadline) == 0 || errno == EINTR)
    {
    }
    const int signal = g_FirstSignal ? int(g_FirstSignal) : SIGTERM;
    char line[160];
    const int n = std::snprintf(
        line, sizeof(line), "The process did not stop within %g seconds of signal %d; ending it.\n", seconds, signal);
    ssize_t ignored = write(STDERR_FILENO, line, n > 0 ? size_t(n) : 0);
    (void)ignored;
    // The default action ends the process as killed by this signal; _exit is reached only if that
    // fails, with 143 for SIGTERM.
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    _exit(128 + signal);
}
} // namespace

bool InstallSignalPipe()
{
    if (g_Pipe[0] >= 0)
        return true;
    if (pipe2(g_Pipe, O_NONBLOCK | O_CLOEXEC) != 0)
    {
        g_Pipe[0] = g_Pipe[1] = -1;
        return false;
    }
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    return true;
}

bool SetSignalDeadline(double seconds)
{
    // Written as a negation so that NaN is rejected too.
    if (g_Pipe[0] < 0 || g_DeadlineSet || !(seconds > 0))
        return false;
    if (sem_init(&g_Arrived, 0, 0) != 0)
        return false;
    std::thread(EnforceDeadline, seconds).detach();
    g_DeadlineSet = true;
    return true;
}

int GetSignalPipeFd()
{
    return g_Pipe[0];
}

int TakePendingSignal()
{
    if (g_Pipe[0] < 0)
        return 0;
    // Of several waiting signals the last is returned and the others are dropped; the non-blocking
    // read ends the loop once the pipe is empty.
    int last = 0;
    unsigned char buffer[64];
    for (;;)
    {
        const ssize_t n = read(g_Pipe[0], buffer, sizeof(buffer));
        if (n > 0)
        {
            last = buffer[n - 1];
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    return last;
}
