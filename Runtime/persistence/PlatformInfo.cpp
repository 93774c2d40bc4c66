/*
 * Answers platform queries from constants and the argument alone, so calls need no setup and never
 * fail.
 */
#include "Runtime/persistence/PlatformInfo.h"

int GetRuntimePlatform()
{
    return 8;
}
bool IsWebPlayerPlatform(int platform)
{
    return platform == 3 || platform == 5;
}

namespace SystemInfo
{
bool SupportsAccelerometer()
{
    return true;
}
bool SupportsLocationService()
{
    return true;
}
int GetDeviceType()
{
    return 1;
}
} // namespace SystemInfo
