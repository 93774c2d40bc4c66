/*
 * Keeps the main display's orientation in step with script requests, device turns and changes to
 * the allowed mask. These paths meet in Apply, which swaps the display axes when needed and
 * records the result.
 */
#include "Classes/ScreenOrientation.h"

#include "Classes/DisplayManager.h"

OrientationController& OrientationController::Instance()
{
    static OrientationController controller;
    return controller;
}

void OrientationController::Reset(int initial)
{
    *this = OrientationController();
    // The assignment above has already restored the full mask and switched auto-rotation off.
    m_Current = m_Device = initial;
}

bool OrientationController::IsAllowed(int orientation) const
{
    // Orientation 3 tests bit 1 << 2 = 4. The range test comes first so that 0 cannot cause a
    // negative shift.
    return orientation >= kPortrait && orientation <= kLandscapeRight &&
           (m_AllowedMask & (1 << (orientation - 1))) != 0;
}

void OrientationController::SetAllowedMask(int mask)
{
    m_AllowedMask = mask & 15;
}

void OrientationController::Apply(int orientation)
{
    if (orientation == m_Current || orientation < kPortrait || orientation > kLandscapeRight)
        return;
    // Must run before m_Current changes, since it compares old with new.
    if (IsPortraitOrientation(orientation) != IsPortraitOrientation(m_Current))
        DisplayManager::Instance().SwapDisplayAxes();
    m_Current = orientation;
}

void OrientationController::RequestOrientation(int orientation)
{
    if (orientation == kAutoRotation)
    {
        m_Auto = true;
        if (IsAllowed(m_Device))
            Apply(m_Device);
        return;
    }
    if (orientation < kPortrait || orientation > kLandscapeRight)
        return;
    m_Auto = false;
    Apply(orientation);
}

void OrientationController::DeviceOrientationChanged(int deviceOrientation)
{
    if (deviceOrientation < kPortrait || deviceOrientation > kLandscapeRight)
        return;
    // Remembered even when not followed, so a later switch to auto-rotation can use it.
    m_Device = deviceOrientation;
    if (m_Auto && IsAllowed(deviceOrientation))
        Apply(deviceOrientation);
}

void OrientationController::NotifyAllowedOrientationsChanged()
{
    if (IsAllowed(m_Current) || m_AllowedMask == 0)
        return;
    // With mask 12 and portrait current, 1 and 2 fail and 3 is applied.
    for (int o = kPortrait; o <= kLandscapeRight; ++o)
        if (IsAllowed(o))
        {
            Apply(o);
            return;
        }
}

void NotifyAllowedOrientationsChanged()
{
    OrientationController::Instance().NotifyAllowedOrientationsChanged();
}
