/*
 * Keeps the list of quality levels and the index of the current one, and pushes part of the
 * current level to the services that use it. FinishLoad, SelectLevel and several setters all end
 * in ApplyCurrentLevel, which hands over the anisotropy, texture limit and level-of-detail values.
 * Anti-aliasing and vertical sync take effect through ReapplyScreenResolution instead, and the
 * shadow distance is read on request. CheckConsistency brings the list and the index back into
 * range, and the code that needs a usable level calls it first.
 */
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/player/QualitySettings.h"

#include <algorithm>

#include "Runtime/objects/Object.h"
#include "Runtime/player/ManagerServices.h"
#include "Runtime/player/ScreenManager.h"

IMPLEMENT_OBJECT_SERIALIZE(QualitySettings)

const char* const kGraphicsQualityPrefKey = "KavraGraphicsQuality";

namespace
{
// Must stay a valid index into CreateDefaultQualityLevels, because FallbackLevel uses it
// unchecked.
constexpr int kDefaultLevel = 3; // "Good"

int ClampRange(int value, int low, int high)
{
    return value < low ? low : (value > high ? high : value);
}

// 1, 2 or 4 (3 becomes 2).
int ClampOneTwoFour(int value)
{
    value = ClampRange(value, 1, 4);
    return value == 3 ? 2 : value;
}

// Rounds down to a supported sample count of 0, 2, 4 or 8: 1 gives 0, 3 gives 2, 7 gives 4 and 100
// gives 8.
int ClampAntiAliasing(int value)
{
    if (value <= 1)
        return 0;
    if (value <= 3)
        return 2;
    if (value <= 7)
        return 4;
    return 8;
}

void MakeConsistent(QualitySetting& q)
{
    q.pixelLightCount = std::max(q.pixelLightCount, 0);
    q.shadows = ClampRange(q.shadows, 0, 2);
    q.shadowResolution = ClampRange(q.shadowResolution, 0, 3);
    q.shadowProjection = ClampRange(q.shadowProjection, 0, 1);
    q.shadowCascades = ClampOneTwoFour(q.shadowCascades);
    q.antiAliasing = ClampAntiAliasing(q.antiAliasing);
    // The negated test also catches NaN, which fails every comparison and would pass a plain "less
    // than zero" check. The lodBias test below works the same way.
    if (!(q.shadowDistance >= 0.0f))
        q.shadowDistance = 0.0f;
    q.blendWeights = ClampOneTwoFour(q.blendWeights);
    q.textureQuality = ClampRange(q.textureQuality, 0, 10);
    q.anisotropicTextures = ClampRange(q.anisotropicTextures, 0, 3);
    q.vSyncCount = ClampRange(q.vSyncCount, 0, 2);
    if (!(q.lodBias > 0.0f))
        q.lodBias = 0.0f;
    q.maximumLODLevel = ClampRange(q.maximumLODLevel, 0, 7);
}

// Built on first use and then kept, so GetCurrentLevel can return a reference to it even when the
// list is empty.
const QualitySetting& FallbackLevel()
{
    static const QualitySetting level = CreateDefaultQualityLevels()[kDefaultLevel];
    return level;
}
} // namespace

std::vector<QualitySetting> CreateDefaultQualityLevels()
{
    std::vector<QualitySetting> levels(6);
    struct Row
    {
        const char* name;
        int pixelLights, shadows, shadowResolution, shadowProjection, cascades;
        float shadowDistance;
        int blendWeights, textureQuality, aniso, antiAliasing, vSync;
        bool softParticles, softVegetation;
        float lodBias;
        int maxLOD, raycastBudget;
    };
    // Values are matched by position, so the columns must keep the order of the fields in Row, and
    // the row count must match the size of levels, since the loop below indexes both with i.
    static const Row kRows[6] = {
        {"Fastest", 0, 0, 0, 1, 1, 15, 1, 1, 0, 0, 0, false, false, 0.3f, 0, 4},
        {"Fast", 0, 0, 0, 1, 1, 20, 2, 0, 0, 0, 0, false, false, 0.4f, 0, 16},
        {"Simple", 1, 1, 0, 1, 1, 20, 2, 0, 1, 0, 0, false, false, 0.7f, 0, 64},
        {"Good", 2, 2, 1, 1, 2, 40, 2, 0, 1, 0, 1, false, true, 1.0f, 0, 256},
        {"Beautiful", 3, 2, 2, 1, 2, 70, 4, 0, 2, 2, 1, true, true, 1.5f, 0, 1024},
        {"Fantastic", 4, 2, 2, 1, 4, 150, 4, 0, 2, 2, 1, true, true, 2.0f, 0, 4096},
    };
    for (size_t i = 0; i < levels.size(); ++i)
    {
        const Row& r = kRows[i];
        QualitySetting& q = levels[i];
        q.name = r.name;
        q.pixelLightCount = r.pixelLights;
        q.shadows = r.shadows;
        q.shadowResolution = r.shadowResolution;
        q.shadowProjection = r.shadowProjection;
        q.shadowCascades = r.cascades;
        q.shadowDistance = r.shadowDistance;
        q.blendWeights = r.blendWeights;
        q.textureQuality = r.textureQuality;
        q.anisotropicTextures = r.aniso;
        q.antiAliasing = r.antiAliasing;
        q.vSyncCount = r.vSync;
        q.softParticles = r.softParticles;
        q.softVegetation = r.softVegetation;
        q.lodBias = r.lodBias;
        q.maximumLODLevel = r.maxLOD;
        q.particleRaycastBudget = r.raycastBudget;
    }
    return levels;
}

// Fills the list at construction, so the initial index of 3 already points at a level before any
// data is loaded.
QualitySettings::QualitySettings(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    m_QualitySettings = CreateDefaultQualityLevels();
}

QualitySettings::~QualitySettings() = default;

// Replaces the list and the index together so that they stay in step. Nothing is applied or
// written to the preferences here.
void QualitySettings::ResetToDefaults()
{
    m_QualitySettings = CreateDefaultQualityLevels();
    m_CurrentQuality = kDefaultLevel;
}

void QualitySettings::CheckConsistency()
{
    // The list is filled before the index is clamped. An empty list with index 3 ends up with one
    // level, a copy of "Good", and index 0.
    if (m_QualitySettings.empty())
        m_QualitySettings.push_back(FallbackLevel());
    for (QualitySetting& q : m_QualitySettings)
        MakeConsistent(q);
    m_CurrentQuality = ClampIndex(m_CurrentQuality);
}

int QualitySettings::ClampIndex(int index) const
{
    // The empty check keeps the result from becoming -1, as size minus one would. With six levels,
    // 9 becomes 5 and -2 becomes 0.
    if (index < 0 || m_QualitySettings.empty())
        return 0;
    return std::min(index, static_cast<int>(m_QualitySettings.size()) - 1);
}

void QualitySettings::FinishLoad(int mode)
{
    Super::FinishLoad(mode);
    // Level application needs a level to apply.
    if (m_QualitySettings.empty())
        CheckConsistency();
    // The loaded index is only the default for when no preference is stored. A stored one may come
    // from a longer list, so the result is clamped.
    m_CurrentQuality = ClampIndex(ManagerPrefsGetInt(kGraphicsQualityPrefKey, m_CurrentQuality));
    // A previous index of -1 means there is no level to compare with, so no resolution request
    // follows.
    ApplyCurrentLevel(-1, false);
}

const QualitySetting& QualitySettings::GetCurrentLevel() const
{
    // A const method cannot repair the list as Current does, so it answers with the fallback level
    // instead.
    if (m_CurrentQuality < 0 || m_CurrentQuality >= GetLevelCount())
        return FallbackLevel();
    return m_QualitySettings[static_cast<size_t>(m_CurrentQuality)];
}

QualitySetting& QualitySettings::Current()
{
    // After the repair the list has at least one level and the index lies inside it, which makes
    // the access below valid.
    if (m_CurrentQuality < 0 || m_CurrentQuality >= GetLevelCount())
        CheckConsistency();
    return m_QualitySettings[static_cast<size_t>(m_CurrentQuality)];
}

std::vector<std::string> QualitySettings::GetLevelNames() const
{
    std::vector<std::string> names;
    names.reserve(m_QualitySettings.size());
    for (const QualitySetting& q : m_QualitySettings)
        names.push_back(q.name);
    return names;
}

void QualitySettings::SelectLevel(int index, bool applyExpensiveChanges)
{
    if (m_QualitySettings.empty())
        CheckConsistency();
    // Taken before the index changes, so ApplyCurrentLevel can compare the old level with the new
    // one.
    const int previous = m_CurrentQuality;
    m_CurrentQuality = ClampIndex(index);
    // The clamped index is stored, not the requested one.
    ManagerPrefsSetInt(kGraphicsQualityPrefKey, m_CurrentQuality);
    ApplyCurrentLevel(previous, applyExpensiveChanges);
}

void QualitySettings::ApplyCurrentLevel(int previousIndex, bool applyExpensiveChanges)
{
    const QualitySetting& level = Current();
    const PlayerManagerServices& services = GetPlayerManagerServices();
    if (services.setGlobalAnisotropicMode)
        services.setGlobalAnisotropicMode(level.anisotropicTextures);
    if (services.setGlobalMipmapLimit)
        services.setGlobalMipmapLimit(level.textureQuality, true);
    if (services.setLODBias)
        services.setLODBias(level.lodBias);
    int maximumLOD = level.maximumLODLevel;
    // In play mode the stripped level acts as a lower bound: a level asking for 0 with a stripped
    // value of 2 applies 2.
    if (IsPlayModeActive())
        maximumLOD = std::max(maximumLOD, m_StrippedMaximumLODLevel);
    if (services.setMaximumLODLevel)
        services.setMaximumLODLevel(maximumLOD);

    // Only a caller that allows expensive changes and names a valid previous level gets past this
    // point. The screen is then requested again only if anti-aliasing or vertical sync differs, so
    // moving from "Beautiful" to "Fantastic" requests nothing.
    if (!applyExpensiveChanges || previousIndex < 0 || previousIndex >= GetLevelCount())
        return;
    const QualitySetting& previous = m_QualitySettings[static_cast<size_t>(previousIndex)];
    if (previous.antiAliasing != level.antiAliasing || previous.vSyncCount != level.vSyncCount)
        ReapplyScreenResolution();
}

void QualitySettings::SetPixelLightCount(int value)
{
    Current().pixelLightCount = value;
}

void QualitySettings::SetShadowProjection(int value)
{
    Current().shadowProjection = ClampRange(value, 0, 1);
}

void QualitySettings::SetShadowCascades(int value)
{
    Current().shadowCascades = ClampOneTwoFour(value);
}

void QualitySettings::SetShadowDistance(float value)
{
    // NaN fails the comparison and is stored as 0, like negative values.
    Current().shadowDistance = value > 0.0f ? value : 0.0f;
}

void QualitySettings::SetSoftVegetation(bool value)
{
    Current().softVegetation = value;
}

void QualitySettings::SetVSyncCount(int value)
{
    if (Current().vSyncCount == value)
        return;
    Current().vSyncCount = value;
    // Runs before the screen request so that the stored value is in range by then: 5 becomes 2.
    CheckConsistency();
    ReapplyScreenResolution();
}

void QualitySettings::SetAntiAliasing(int value)
{
    if (Current().antiAliasing == value)
        return;
    Current().antiAliasing = value;
    CheckConsistency();
    ReapplyScreenResolution();
}

// Each generated setter returns early on an equal value; otherwise it stores the value, lets
// CheckConsistency clamp it and then applies the level, so the services receive the repaired
// value. Passing -1 and false keeps these setters from requesting the resolution again.
#define QUALITY_SETTER_THAT_APPLIES(Setter, Type, field) \
    void QualitySettings::Setter(Type value)             \
    {                                                    \
        if (Current().field == value)                    \
            return;                                      \
        Current().field = value;                         \
        CheckConsistency();                              \
        ApplyCurrentLevel(-1, false);                    \
    }

QUALITY_SETTER_THAT_APPLIES(SetAnisotropicTextures, int, anisotropicTextures)
QUALITY_SETTER_THAT_APPLIES(SetLODBias, float, lodBias)
QUALITY_SETTER_THAT_APPLIES(SetMaximumLODLevel, int, maximumLODLevel)
QUALITY_SETTER_THAT_APPLIES(SetParticleRaycastBudget, int, particleRaycastBudget)
QUALITY_SETTER_THAT_APPLIES(SetBlendWeights, int, blendWeights)
QUALITY_SETTER_THAT_APPLIES(SetMasterTextureLimit, int, textureQuality)

#undef QUALITY_SETTER_THAT_APPLIES

QualitySettings& GetQualitySettings()
{
    // The cast is unchecked, so this slot must hold a QualitySettings.
    return *static_cast<QualitySettings*>(GetManagerByIndex(kQualitySettings));
}

QualitySettings* GetQualitySettingsOrNull()
{
    return static_cast<QualitySettings*>(GetManagerByIndexOrNull(kQualitySettings));
}

float GetShadowDistance()
{
    // No quality settings (a bare scene): no shadows, so no distance.
    const QualitySettings* quality = GetQualitySettingsOrNull();
    return quality ? quality->GetCurrentLevel().shadowDistance : 0.0f;
}

void ReapplyScreenResolution()
{
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        return;
    // A requested value of -1 means nothing is pending for that field. Each field is chosen on its
    // own, so repeating the request keeps a pending change: with a width of 1280 requested and
    // 1024 current, 1280 is sent.
    const int width = screen->GetRequestedWidth() != -1 ? screen->GetRequestedWidth() : screen->GetWidth();
    const int height = screen->GetRequestedHeight() != -1 ? screen->GetRequestedHeight() : screen->GetHeight();
    const bool fullScreen =
        screen->GetRequestedFullScreen() != -1 ? screen->GetRequestedFullScreen() != 0 : screen->GetFullScreen();
    const int refreshRate = screen->GetRequestedRefreshRate() != -1 ? screen->GetRequestedRefreshRate()
                                                                    : screen->GetCurrentResolution().refreshRate;
    screen->RequestResolution(width, height, fullScreen, refreshRate);
}
