/*
 * Holds one global table of service pointers and hands each caller either the installed service or
 * a built-in default. The choice is made on every accessor call, so a newly installed table takes
 * effect at the next call.
 */
#include "Runtime/player/DeviceServices.h"

#include <cstdio>
#include <cstdlib>

namespace
{
DeviceServices g_Services;

DeviceInput g_NoInput;
DeviceSystem g_NoSystem;
DevicePreferences g_NoPreferences;
DeviceKeyboard g_NoKeyboard;
DeviceNotifications g_NoNotifications;
DeviceAds g_NoAds;
DeviceGameCenter g_NoGameCenter;

// Lets accessors return a reference that is valid even when no service was installed.
template<class T>
T& Installed(T* service, T& fallback)
{
    return service ? *service : fallback;
}
} // namespace

void SetDeviceServices(const DeviceServices& services)
{
    g_Services = services;
}

const DeviceServices& GetDeviceServices()
{
    return g_Services;
}

DeviceInput& GetDeviceInput()
{
    return Installed(g_Services.input, g_NoInput);
}

DeviceSystem& GetDeviceSystem()
{
    return Installed(g_Services.system, g_NoSystem);
}

DevicePreferences& GetDevicePreferences()
{
    return Installed(g_Services.preferences, g_NoPreferences);
}

DeviceKeyboard& GetDeviceKeyboard()
{
    return Installed(g_Services.keyboard, g_NoKeyboard);
}

DeviceNotifications& GetDeviceNotifications()
{
    return Installed(g_Services.notifications, g_NoNotifications);
}

DeviceAds& GetDeviceAds()
{
    return Installed(g_Services.ads, g_NoAds);
}

DeviceGameCenter& GetDeviceGameCenter()
{
    return Installed(g_Services.gameCenter, g_NoGameCenter);
}

// _Exit skips exit handlers and static destructors and need not flush stdio, so both streams are
// flushed first.
void DeviceSystem::AbortOnUnhandledException()
{
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(1);
}
