/*
 * Keeps the loaded player settings within range and answers the questions other code asks of them.
 * CheckConsistency clamps stored values, and the colour space query falls back to 0 when the
 * device cannot do sRGB. The default cursor is applied at load when a graphics device exists;
 * otherwise the class's post-initialise callback does it later.
 */
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/player/PlayerSettings.h"

#include "Runtime/foundation/LogReport.h"
#include "Runtime/objects/CursorRegistry.h"
#include "Runtime/persistence/TypeTree.h"
#include "Runtime/player/ManagerServices.h"

IMPLEMENT_OBJECT_SERIALIZE(PlayerSettings)

PlayerSettings::PlayerSettings(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
}

PlayerSettings::~PlayerSettings() = default;

void PlayerSettings::FinishLoad(int mode)
{
    Super::FinishLoad(mode);
    // Loaded on the calling thread (1), on the loading thread (2) or both.
    const bool loaded = mode >= kFinishLoadFromFile && mode <= (kFinishLoadFromFile | kFinishLoadThreaded);
    if (loaded && ManagerIsGfxDeviceCreated())
        ApplyDefaultCursor();
}

void PlayerSettings::CheckConsistency()
{
    // Values outside 0 to 2 are moved to the nearer end: -1 becomes 0 and 7 becomes 2.
    if (m_RenderingPath < 0)
        m_RenderingPath = 0;
    else if (m_RenderingPath > 2)
        m_RenderingPath = 2;
    if (m_ActiveColorSpace < 0)
        m_ActiveColorSpace = 0;
    else if (m_ActiveColorSpace > 1)
        m_ActiveColorSpace = 1;
}

bool PlayerSettings::IsOrientationAllowed(int orientation) const
{
    switch (orientation)
    {
    case 0: return allowedAutorotateToPortrait;
    case 1: return allowedAutorotateToPortraitUpsideDown;
    case 2: return allowedAutorotateToLandscapeRight;
    case 3: return allowedAutorotateToLandscapeLeft;
    default: ErrorString("orientation out of range"); return false;
    }
}

int PlayerSettings::GetUsableColorSpace() const
{
    return ManagerDeviceSupportsSRGB() ? m_ActiveColorSpace : 0;
}

void PlayerSettings::ApplyDefaultCursor()
{
    Object* texture = defaultCursor.Dereference();
    // Without a texture the current cursor image is left alone.
    if (texture != nullptr)
        SetCursorImage(texture, cursorHotspot.x, cursorHotspot.y);
}

PlayerSettings& GetPlayerSettings()
{
    return *static_cast<PlayerSettings*>(GetManagerByIndex(kPlayerSettings));
}

bool PlayerSettingsExists()
{
    return GetManagerByIndexOrNull(kPlayerSettings) != nullptr;
}

int GetPlayerActiveColorSpace()
{
    // Tested first because GetPlayerSettings dereferences the slot without a check.
    if (!PlayerSettingsExists())
        return -1;
    return GetPlayerSettings().GetUsableColorSpace();
}

void RegisterPlayerSettingsFieldNameConversions()
{
    // The old stored name comes first, the present field name second, so data stored under the old
    // name still fills the field.
    RegisterFieldNameConversion("PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb");
    RegisterFieldNameConversion("PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb");
}
