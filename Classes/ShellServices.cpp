/*
 * Provides small process-wide services to the engine, backed by two plain flags, with no hardware
 * report sent and no keyboard to hide.
 */
#include "Classes/ShellServices.h"

#include "Runtime/foundation/LogReport.h"

#include <cstdio>
#include <unistd.h>

namespace
{
bool g_StatsSkipped = false;
bool g_ScreenCanDarken = true;
} // namespace

void SendHardwareStatsOnce(void** requestSlot)
{
    if (requestSlot)
        *requestSlot = nullptr;
    g_StatsSkipped = true;
}

void ReleaseHardwareStatsRequest(void** requestSlot)
{
    if (requestSlot)
        *requestSlot = nullptr;
}

bool WasHardwareStatsReportSkipped()
{
    return g_StatsSkipped;
}

void HideOnScreenKeyboard()
{
}

bool GetScreenCanDarken()
{
    return g_ScreenCanDarken;
}

void SetScreenCanDarken(bool canDarken)
{
    g_ScreenCanDarken = canDarken;
}

void AbortOnUnhandledException()
{
    // _exit skips exit handlers and static destructors and does not flush stdio, so buffered log
    // output would be lost without these calls.
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(1);
}
