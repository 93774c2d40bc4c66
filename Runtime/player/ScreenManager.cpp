/*
 * Holds the process's one screen manager and turns requests for size, full screen, orientation and
 * cursor into calls on the platform layer. Resolution and full-screen requests are only stored at
 * first; ApplyRequestedChanges carries them out later through the virtual SetResolutionImmediate.
 * The base class works from stored values, while the Linux class asks the platform for the surface
 * size and passes changes on to it. The platform has to be set before CreateScreenManager, which
 * picks the class by whether there is one.
 */
#include "Runtime/player/ScreenManager.h"

#include <cstdio>
#include <utility>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/objects/Object.h"
#include "Runtime/player/PlayerSettings.h"

namespace
{
ScreenManager* g_ScreenManager = nullptr;
ScreenPlatform* g_ScreenPlatform = nullptr;

// Rounds half up, so 2.5 gives 3 and -0.3 gives 0.
int RoundToPixels(float value)
{
    // Negative sizes (and NaN) give 0, as an unsigned conversion would.
    const float rounded = value + 0.5f;
    if (!(rounded >= 0.0f))
        return 0;
    // As a float this constant is 2147483648, so each value that would overflow the cast below is
    // caught here.
    if (rounded >= 2147483647.0f)
        return 2147483647;
    return static_cast<int>(rounded);
}

// Maps orientations 1 to 4 to the bits 1, 2, 4 and 8. Unknown and auto-rotation give 0, which
// IsOrientationAllowed rejects whatever the mask holds.
int OrientationMaskBit(int orientation)
{
    switch (orientation)
    {
    case kPortrait: return kAutorotateToPortrait;
    case kPortraitUpsideDown: return kAutorotateToPortraitUpsideDown;
    case kLandscapeLeft: return kAutorotateToLandscapeLeft;
    case kLandscapeRight: return kAutorotateToLandscapeRight;
    default: return 0;
    }
}
} // namespace

void ScreenManager::RequestResolution(int width, int height, bool fullScreen, int refreshRate)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedFullScreen = fullScreen ? 1 : 0;
    m_RequestedRefreshRate = refreshRate;
}

// A field of -1 means that nothing is requested. A size request carries its own full-screen flag,
// so both are applied in one call; a full-screen request alone keeps the current size.
bool ScreenManager::ApplyRequestedChanges()
{
    bool changed = false;
    if (m_RequestedWidth != -1 && m_RequestedHeight != -1)
    {
        SetResolutionImmediate(m_RequestedWidth, m_RequestedHeight, m_RequestedFullScreen == 1, m_RequestedRefreshRate);
        // Clearing the full-screen field here too keeps the block below from applying the same
        // request a second time.
        m_RequestedWidth = m_RequestedHeight = m_RequestedFullScreen = m_RequestedRefreshRate = -1;
        changed = true;
    }
    if (m_RequestedFullScreen != -1)
    {
        SetFullScreen(m_RequestedFullScreen != 0);
        m_RequestedFullScreen = -1;
        changed = true;
    }
    return changed;
}

bool ScreenManager::SetResolutionImmediate(int, int, bool, int)
{
    return false;
}

ScreenResolution ScreenManager::GetCurrentResolution() const
{
    return ScreenResolution{GetWidth(), GetHeight(), 0};
}

void ScreenManager::SetCursorInsideWindow(bool inside)
{
    m_CursorInsideWindow = inside;
    // Visibility on Linux depends on m_CursorInsideWindow as well, so the show state is sent again
    // to have it worked out anew.
    SetShowCursor(GetShowCursor());
}

void ScreenManager::SetScreenSize(float width, float height)
{
    m_Width = RoundToPixels(width);
    m_Height = RoundToPixels(height);
}

void ScreenManager::SetAllowedOrientation(int maskBit, bool enabled)
{
    if (enabled)
        m_AllowedOrientations |= maskBit;
    else
        m_AllowedOrientations &= ~maskBit;
}

// Does nothing when the state already matches, which spares the platform a rebuild of its surface.
void ScreenManager::SetFullScreen(bool fullScreen)
{
    if (fullScreen != GetFullScreen())
        SetResolutionImmediate(GetWidth(), GetHeight(), fullScreen, 0);
}

void ScreenManager::SetAllowCursorLock(bool allow)
{
    m_AllowCursorLock = allow;
    // A lock already held is released at once, not just refused from now on.
    if (!allow)
        SetLockCursor(false);
}

void ScreenManager::SetAllowedOrientationsFromSettings()
{
    if (!PlayerSettingsExists())
        return;
    PlayerSettings& settings = GetPlayerSettings();
    // The settings count landscape right as 2 and landscape left as 3, the reverse of their order
    // in ScreenOrientation. The calls are virtual, so on Linux the platform is notified after each
    // of the four.
    SetAllowedOrientation(kAutorotateToPortrait, settings.IsOrientationAllowed(0));
    SetAllowedOrientation(kAutorotateToPortraitUpsideDown, settings.IsOrientationAllowed(1));
    SetAllowedOrientation(kAutorotateToLandscapeRight, settings.IsOrientationAllowed(2));
    SetAllowedOrientation(kAutorotateToLandscapeLeft, settings.IsOrientationAllowed(3));
}

void ScreenManager::RequestOrientationFromSetting(int setting)
{
    static const int kOrientations[4] = {kPortrait, kPortraitUpsideDown, kLandscapeRight, kLandscapeLeft};
    if (setting >= 0 && setting < 4)
        RequestOrientation(kOrientations[setting]);
}

Object* ScreenManager::GetLowerResBlitTexture()
{
    // An instance ID is kept instead of a pointer, so an object destroyed in the meantime is
    // noticed by the failed lookup and a new one is made.
    if (Object* existing = FindObjectByInstanceID(m_LowerResBlitTextureID))
        return existing;
    m_LowerResBlitTextureID = 0;
    const int classID = ClassIDFromName("LowerResBlitTexture");
    if (classID < 0)
        return nullptr;
    Object* texture = CreateObjectByClassID(classID);
    if (texture == nullptr)
        return nullptr;
    texture->ResetToDefaults();
    texture->FinishLoad(kFinishLoadCreated);
    texture->SetHideFlags(kHideAndDontSave);
    m_LowerResBlitTextureID = texture->GetInstanceID();
    return texture;
}

// ---------------------------------------------------------------------------

ScreenManagerLinux::ScreenManagerLinux(ScreenPlatform* platform) : m_Platform(platform)
{
    // Start from the device's real orientation, because RequestResolution shapes sizes by it.
    if (m_Platform)
        m_Orientation = m_Platform->GetDeviceOrientation();
}

void ScreenManagerLinux::RequestResolution(int width, int height, bool fullScreen, int refreshRate)
{
    // Keep the request in the shape of the current orientation.
    if ((IsLandscape() && width < height) || (!IsLandscape() && width > height))
        std::swap(width, height);
    ScreenManager::RequestResolution(width, height, fullScreen, refreshRate);
}

// The size is not stored here, since GetWidth and GetHeight read it back from the surface. The
// refresh rate is not used.
bool ScreenManagerLinux::SetResolutionImmediate(int width, int height, bool fullScreen, int)
{
    if (m_Platform && !m_Platform->ResizeSurface(width, height, fullScreen))
        ErrorString("The rendering surface could not be resized to " + std::to_string(width) + " x " +
                    std::to_string(height) + ".");
    m_FullScreen = fullScreen;
    return true;
}

ScreenResolution ScreenManagerLinux::GetCurrentResolution() const
{
    return ScreenResolution{GetWidth(), GetHeight(), 60};
}

void ScreenManagerLinux::SetSleepTimeout(int timeout)
{
    m_SleepTimeout = timeout;
    if (m_Platform)
        m_Platform->SetSleepTimeout(timeout);
}

void ScreenManagerLinux::SetShowCursor(bool show)
{
    if (m_Platform)
        m_Platform->SetCursorVisible(show && m_CursorInsideWindow);
}

int ScreenManagerLinux::GetWidth() const
{
    // Both variables start from the stored size, which is the answer when there is no platform.
    // The platform call fills the two together, so the height is fetched here as well.
    int width = m_Width, height = m_Height;
    if (m_Platform)
        m_Platform->GetSurfaceSize(width, height);
    return width;
}

int ScreenManagerLinux::GetHeight() const
{
    int width = m_Width, height = m_Height;
    if (m_Platform)
        m_Platform->GetSurfaceSize(width, height);
    return height;
}

float ScreenManagerLinux::GetDPI() const
{
    return m_Platform ? m_Platform->GetDPI() : 0.0f;
}

// Records the request first, even if no turn follows. With auto-rotation, a device standing in
// landscape left (3) turns the screen only if mask bit 4 is set; m_RequestedOrientation then stays
// 5 while m_Orientation becomes 3.
void ScreenManagerLinux::RequestOrientation(int orientation)
{
    m_RequestedOrientation = orientation;
    int target = orientation;
    if (orientation == kAutoRotation)
    {
        // Follow the device when it stands in an allowed orientation.
        target = m_Platform ? m_Platform->GetDeviceOrientation() : kOrientationUnknown;
        if (!IsOrientationAllowed(OrientationMaskBit(target)))
            return;
    }
    // Stops values that name no concrete orientation, such as unknown, from reaching the platform.
    if (target < kPortrait || target > kLandscapeRight)
        return;
    m_Orientation = target;
    if (m_Platform)
        m_Platform->SetOrientation(target);
}

// Leaves m_Orientation alone, unlike the base method; on Linux the orientation changes through
// RequestOrientation, which also tells the platform.
void ScreenManagerLinux::SetScreenOrientation(int)
{
    std::fputs("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n", stdout);
}

void ScreenManagerLinux::SetAllowedOrientation(int maskBit, bool enabled)
{
    // The mask is changed before the notification, so a platform that reads it back sees the new
    // value.
    ScreenManager::SetAllowedOrientation(maskBit, enabled);
    if (m_Platform)
        m_Platform->NotifyAllowedOrientationsChanged();
}

// ---------------------------------------------------------------------------

ScreenManager* GetScreenManagerPtr()
{
    return g_ScreenManager;
}

// The manager must exist; use GetScreenManagerPtr where it may not.
ScreenManager& GetScreenManager()
{
    return *g_ScreenManager;
}

void SetScreenPlatform(ScreenPlatform* platform)
{
    g_ScreenPlatform = platform;
}

// Replaces an existing manager. The platform pointer is handed over here, so a later
// SetScreenPlatform does not reach a manager already made. The platform is not owned and must
// outlive the manager.
void CreateScreenManager()
{
    DestroyScreenManager();
    if (g_ScreenPlatform)
        g_ScreenManager = KAVRA_NEW(ScreenManagerLinux, kMemManager)(g_ScreenPlatform);
    else
        g_ScreenManager = KAVRA_NEW(ScreenManager, kMemManager)();
}

void DestroyScreenManager()
{
    if (g_ScreenManager)
        KAVRA_DELETE(g_ScreenManager, kMemManager);
    g_ScreenManager = nullptr;
}
