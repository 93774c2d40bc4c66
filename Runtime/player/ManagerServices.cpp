/*
 * Holds one process-wide set of service hooks and wraps some of them with fallbacks, so callers
 * need not test for an absent service.
 */
#include "Runtime/player/ManagerServices.h"

#include <map>

namespace
{
PlayerManagerServices g_Services;

std::map<std::string, int>& MemoryPrefs()
{
    static std::map<std::string, int> prefs;
    return prefs;
}

// Preference keys never carry '@' (the store's own rule).
std::string EscapeKey(const std::string& key)
{
    // Reads and writes of the in-memory store both escape, so "a@b" and "a_b" share one entry.
    std::string escaped = key;
    for (char& c : escaped)
        if (c == '@')
            c = '_';
    return escaped;
}
} // namespace

void SetPlayerManagerServices(const PlayerManagerServices& services)
{
    g_Services = services;
}

const PlayerManagerServices& GetPlayerManagerServices()
{
    return g_Services;
}

bool ManagerIsGfxDeviceCreated()
{
    // An empty hook reads as no device.
    return g_Services.isGfxDeviceCreated && g_Services.isGfxDeviceCreated();
}

bool ManagerDeviceSupportsSRGB()
{
    return g_Services.deviceSupportsSRGB && g_Services.deviceSupportsSRGB();
}

unsigned ManagerTextureIDOf(Object* texture)
{
    if (texture == nullptr || g_Services.textureIDOf == nullptr)
        return 0;
    return g_Services.textureIDOf(texture);
}

int ManagerPrefsGetInt(const std::string& key, int defaultValue)
{
    // The hook gets the key unescaped. Fill both preference hooks or neither, or reads and writes
    // go to different stores.
    if (g_Services.prefsGetInt)
        return g_Services.prefsGetInt(key, defaultValue);
    auto it = MemoryPrefs().find(EscapeKey(key));
    return it == MemoryPrefs().end() ? defaultValue : it->second;
}

void ManagerPrefsSetInt(const std::string& key, int value)
{
    if (g_Services.prefsSetInt)
        g_Services.prefsSetInt(key, value);
    else
        MemoryPrefs()[EscapeKey(key)] = value;
}
