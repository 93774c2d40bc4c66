#pragma once
// Monotonic time.
#include "Runtime/foundation/Types.h"

// Seconds since the process started (CLOCK_MONOTONIC).
double GetTimeSinceStartup();
// Nanoseconds of the monotonic clock; differences are elapsed times.
UInt64 GetTicks();
inline double TicksToSeconds(UInt64 ticks)
{
    return double(ticks) * 1e-9;
}
// Sleeps the calling thread; interruptions are retried.
void SleepSeconds(double seconds);
