/*
 * Hands the class callbacks of the global managers in this area to the class registry, which runs
 * them later: a register function for each class and, where given, initialise, post-initialise and
 * cleanup functions.
 */
#include "Runtime/player/PlayerManagerClasses.h"

#include "Runtime/player/InputManager.h"
#include "Runtime/player/LightmapSettings.h"
#include "Runtime/player/PlayerSettings.h"
#include "Runtime/player/QualitySettings.h"
#include "Runtime/player/TimeManager.h"

namespace
{
// Bases that are not registered yet are registered first.
template<class T>
void RegisterManagerClass()
{
    RegisterObjectClass<T>();
}

void PostInitializePlayerSettings()
{
    // GetPlayerSettings dereferences its slot, so the slot is tested first.
    if (PlayerSettingsExists())
        GetPlayerSettings().ApplyDefaultCursor();
}
} // namespace

void RegisterPlayerManagerClasses()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the work, so a second call returns without adding the callbacks twice.
    registered = true;
    RegisterClassCallbacks(TimeManager::kClassID, &RegisterManagerClass<TimeManager>, nullptr, nullptr, nullptr);
    // The key name tables are built in the initialise step and freed by the matching cleanup step.
    RegisterClassCallbacks(InputManager::kClassID, &RegisterManagerClass<InputManager>, &InitializeKeyNameTables,
                           nullptr, &CleanupKeyNameTables);
    RegisterClassCallbacks(QualitySettings::kClassID, &RegisterManagerClass<QualitySettings>, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(PlayerSettings::kClassID, &RegisterManagerClass<PlayerSettings>,
                           &RegisterPlayerSettingsFieldNameConversions, &PostInitializePlayerSettings, nullptr);
    RegisterClassCallbacks(LightmapSettings::kClassID, &RegisterManagerClass<LightmapSettings>, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(LightProbeGroup::kClassID, &RegisterManagerClass<LightProbeGroup>, nullptr, nullptr,
                           nullptr);
}
