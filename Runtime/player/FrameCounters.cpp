/*
 * Keeps one global count that the functions below read, advance by one or set outright; it starts
 * at 0.
 */
#include "Runtime/player/FrameCounters.h"

namespace
{
int g_DynamicFontFrameCounter = 0;
} // namespace

int GetDynamicFontFrameCounter()
{
    return g_DynamicFontFrameCounter;
}

void AdvanceDynamicFontFrameCounter()
{
    ++g_DynamicFontFrameCounter;
}

void SetDynamicFontFrameCounter(int frame)
{
    g_DynamicFontFrameCounter = frame;
}
