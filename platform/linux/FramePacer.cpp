/*
 * Decides when the next tick is due and sleeps until then. TickTaken moves the deadline on by one
 * period; on the virtual clock it moves the time as well, so a tick is always due.
 */
#include "platform/linux/FramePacer.h"

#include "Runtime/foundation/TimeUtilities.h"

#include <cerrno>
#include <cmath>
#include <poll.h>
#include <time.h>

int FrameIntervalForTargetFrameRate(int targetFrameRate)
{
    int rate = targetFrameRate;
    if (rate <= 0)
        rate = 30;
    if (rate > 60)
        rate = 60;
    // Division rounds down, so the real rate may exceed the target: 25 gives 2, which is 30 frames
    // a second.
    const int interval = 60 / rate;
    return interval < 1 ? 1 : interval;
}

FramePacer::FramePacer(bool virtualClock) : m_Virtual(virtualClock), m_Interval(2), m_Next(0), m_VirtualNow(0)
{
    // Set here because Now() may read m_VirtualNow, which is initialized after m_Next.
    m_Next = Now();
}

void FramePacer::SetInterval(int interval)
{
    m_Interval = interval < 1 ? 1 : interval;
}

double FramePacer::Now() const
{
    return m_Virtual ? m_VirtualNow : GetTimeSinceStartup();
}

double FramePacer::TimeUntilDue() const
{
    if (m_Virtual)
        return 0.0;
    const double left = m_Next - Now();
    return left > 0 ? left : 0;
}

void FramePacer::TickTaken()
{
    if (m_Virtual)
    {
        m_VirtualNow += GetPeriod();
        m_Next = m_VirtualNow;
        return;
    }
    TickTakenAt(Now());
}

void FramePacer::TickTakenAt(double now)
{
    const double period = GetPeriod();
    m_Next += period;
    // With period 0.033 and a new deadline of 1.033: at 1.100 it becomes 1.133, at 1.050 it
    // becomes 1.050.
    if (m_Next < now - period)
        m_Next = now + period;
    else if (m_Next < now)
        m_Next = now; // less than a period behind: catch up with the next tick at once
}

void WaitForTimeOrFd(double seconds, int fd)
{
    if (!(seconds > 0))
        return;
    struct timespec timeout;
    timeout.tv_sec = time_t(std::floor(seconds));
    timeout.tv_nsec = long((seconds - std::floor(seconds)) * 1e9);
    if (fd < 0)
    {
        struct timespec remaining;
        // A signal cuts the sleep short; go on with what is left.
        while (clock_nanosleep(CLOCK_MONOTONIC, 0, &timeout, &remaining) == EINTR)
            timeout = remaining;
        return;
    }
    struct pollfd p = {fd, POLLIN, 0};
    ppoll(&p, 1, &timeout, nullptr);
}
