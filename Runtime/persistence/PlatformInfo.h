#pragma once
// Fixed answers about the platform the player runs on.

namespace SystemInfo
{
bool SupportsAccelerometer();
bool SupportsLocationService();
int GetDeviceType();
} // namespace SystemInfo

// The runtime platform number reported to scripts (8: the phone player).
int GetRuntimePlatform();
// Web players are platforms 3 and 5.
bool IsWebPlayerPlatform(int platform);
