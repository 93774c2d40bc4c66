/*
 * Keeps the level's lightmap list together with a flat table of texture identifiers derived from
 * it. Loading, replacing and appending all end by rebuilding that table, so new code that changes
 * the list must do the same.
 */
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/player/LightmapSettings.h"

#include <cstdio>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/player/ManagerServices.h"

IMPLEMENT_OBJECT_SERIALIZE(LightmapSettings)
IMPLEMENT_OBJECT_SERIALIZE(LightProbeGroup)

LightmapSettings::LightmapSettings(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode)
{
}

LightmapSettings::~LightmapSettings() = default;

void LightmapSettings::FinishLoad(int mode)
{
    Super::FinishLoad(mode);
    // Loading fills the list directly through Transfer, bypassing SetLightmaps, so the table has
    // to be built here.
    RebuildLightmapTextureTable();
}

void LightmapSettings::SetLightmaps(const std::vector<LightmapData>& lightmaps)
{
    m_Lightmaps = lightmaps;
    RebuildLightmapTextureTable();
}

void LightmapSettings::AppendLightmaps(const std::vector<LightmapData>& lightmaps)
{
    const int count = static_cast<int>(m_Lightmaps.size());
    int n = static_cast<int>(lightmaps.size());
    if (count + n > kMaxLightmaps)
    {
        // With 250 entries and 10 more offered, 4 fit. The floor of 0 keeps the count from going
        // negative when the list is already past the limit.
        const int remaining = kMaxLightmaps - count > 0 ? kMaxLightmaps - count : 0;
        char message[256];
        std::snprintf(
            message, sizeof(message),
            "Can't append %i lightmaps, since that would exceed the %i lightmaps limit. Appending only %i lightmaps. "
            "Objects that use lightmaps past that limit won't get proper lightmaps.",
            n, kMaxLightmaps, remaining);
        ErrorString(message);
        n = remaining;
    }
    // Nothing to add, from empty input or a full list, leaves the table valid as it is.
    if (n <= 0)
        return;
    m_Lightmaps.insert(m_Lightmaps.end(), lightmaps.begin(), lightmaps.begin() + n);
    RebuildLightmapTextureTable();
}

void LightmapSettings::RebuildLightmapTextureTable()
{
    // Entry i owns elements i * 3 to i * 3 + 2, so entry 2 uses 6, 7 and 8.
    m_LightmapTextureIDs.assign(m_Lightmaps.size() * 3, 0u);
    for (size_t i = 0; i < m_Lightmaps.size(); ++i)
    {
        const LightmapData& entry = m_Lightmaps[i];
        const Texture2DRef* refs[3] = {&entry.m_Lightmap, &entry.m_IndirectLightmap, &entry.m_Third};
        for (size_t k = 0; k < 3; ++k)
            m_LightmapTextureIDs[i * 3 + k] = ManagerTextureIDOf(refs[k]->Dereference());
    }
    // Counts entries, not identifiers: the table is three times as long.
    m_LightmapTextureIDCount = static_cast<int>(m_Lightmaps.size());
}

void LightmapSettings::SetLightProbes(Object* probes)
{
    // Only the instance ID is kept, so the probes are not owned here; null is stored as 0.
    m_LightProbes.SetInstanceID(probes ? probes->GetInstanceID() : 0);
}

const char* LightmapsModeName(int mode)
{
    static const char* const kNames[4] = {"Single Lightmaps", "Dual Lightmaps", "Directional Lightmaps", "RNM"};
    return mode >= 0 && mode < 4 ? kNames[mode] : "";
}

LightmapSettings& GetLightmapSettings()
{
    return *static_cast<LightmapSettings*>(GetManagerByIndex(kLightmapSettings));
}

LightmapSettings* GetLightmapSettingsPtr()
{
    return static_cast<LightmapSettings*>(GetManagerByIndexOrNull(kLightmapSettings));
}

LightProbeGroup::~LightProbeGroup() = default;
