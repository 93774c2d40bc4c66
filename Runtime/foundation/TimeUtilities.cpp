/*
 * Reads the monotonic clock as nanoseconds, measures elapsed time from a tick taken at static
 * initialisation, and sleeps for fractional seconds.
 */
#include "Runtime/foundation/TimeUtilities.h"

#include <cerrno>
#include <cmath>
#include <ctime>

UInt64 GetTicks()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return UInt64(ts.tv_sec) * 1000000000ull + UInt64(ts.tv_nsec);
}

namespace
{
// Taken during static initialisation, as close to process start as we get.
const UInt64 g_StartTicks = GetTicks();
} // namespace

double GetTimeSinceStartup()
{
    return TicksToSeconds(GetTicks() - g_StartTicks);
}

void SleepSeconds(double seconds)
{
    // Written as a negated test so that NaN returns here too, along with zero and negative values.
    if (!(seconds > 0.0))
        return;
    struct timespec request;
    request.tv_sec = time_t(std::floor(seconds));
    request.tv_nsec = long((seconds - std::floor(seconds)) * 1e9);
    if (request.tv_nsec >= 1000000000L)
    {
        request.tv_sec += 1;
        request.tv_nsec -= 1000000000L;
    }
    struct timespec remaining;
    // An interrupted sleep resumes with the time left, not the full request.
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR)
        request = remaining;
}
