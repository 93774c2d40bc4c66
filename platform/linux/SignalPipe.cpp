#include "platform/linux/SignalPipe.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{
int g_Pipe[2] = {-1, -1};

void OnSignal(int signal)
{
    const int saved = errno;
    const unsigned char byte = (unsigned char)signal;
    ssize_t ignored = write(g_Pipe[1], &byte, 1); // a full pipe already holds a wake-up
    (void)ignored;
    errno = saved;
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

int GetSignalPipeFd()
{
    return g_Pipe[0];
}

int TakePendingSignal()
{
    if (g_Pipe[0] < 0)
        return 0;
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
