#pragma once
// What the global managers need from areas built after this one (graphics
// device, textures, level-of-detail groups, the immediate-mode GUI, player
// preferences). Those areas fill the hooks at start-up; an empty hook means
// the service is not there and the caller skips it or takes the default.
#include <string>

class Object;

struct PlayerManagerServices
{
    // Graphics device.
    bool (*isGfxDeviceCreated)() = nullptr;
    bool (*deviceSupportsSRGB)() = nullptr;
    void (*beforePluginEvent)() = nullptr;
    void (*afterPluginEvent)() = nullptr;

    // Textures: the identifier of a texture object (0 when it has none),
    // the global anisotropic mode and the global mipmap limit.
    unsigned (*textureIDOf)(Object* texture) = nullptr;
    void (*setGlobalAnisotropicMode)(int mode) = nullptr;
    void (*setGlobalMipmapLimit)(int limit, bool reload) = nullptr;

    // Level-of-detail group manager; both empty while it does not exist.
    void (*setLODBias)(float bias) = nullptr;
    void (*setMaximumLODLevel)(int level) = nullptr;

    // Whether the immediate-mode GUI shows a modal window.
    bool (*isModalWindowShown)() = nullptr;

    // Player preferences (integers only are needed here).
    int (*prefsGetInt)(const std::string& key, int defaultValue) = nullptr;
    void (*prefsSetInt)(const std::string& key, int value) = nullptr;
};

// Replaces every hook at once.
void SetPlayerManagerServices(const PlayerManagerServices& services);
const PlayerManagerServices& GetPlayerManagerServices();

// Convenience wrappers with the fallbacks callers rely on.
bool ManagerIsGfxDeviceCreated();
bool ManagerDeviceSupportsSRGB();
unsigned ManagerTextureIDOf(Object* texture);
// Without a store, preferences live in memory for the run of the process.
int ManagerPrefsGetInt(const std::string& key, int defaultValue);
void ManagerPrefsSetInt(const std::string& key, int value);
