#pragma once
// The interface orientation of the main display: requested by scripts or
// followed from the device when auto-rotating, limited to the allowed set.
// Turning between portrait and landscape swaps the display's width and height.

#include "Runtime/player/ScreenManager.h" // ScreenOrientation

class OrientationController
{
public:
    static OrientationController& Instance();

    // Allowed mask: 1 portrait, 2 upside down, 4 landscape left, 8 right.
    void SetAllowedMask(int mask);
    int GetAllowedMask() const { return m_AllowedMask; }
    // 1-4 apply at once; 5 follows the device among the allowed ones.
    void RequestOrientation(int orientation);
    int GetScreenOrientation() const { return m_Current; }
    bool IsAutoRotating() const { return m_Auto; }
    // The device turned (1-4).
    void DeviceOrientationChanged(int deviceOrientation);
    // When the current orientation is no longer allowed, turn to the first
    // allowed one.
    void NotifyAllowedOrientationsChanged();

    void Reset(int initial = kLandscapeLeft);

private:
    void Apply(int orientation);
    bool IsAllowed(int orientation) const;

    int m_AllowedMask = 15;
    int m_Current = kLandscapeLeft;
    int m_Device = kLandscapeLeft;
    bool m_Auto = false;
};

inline bool IsPortraitOrientation(int orientation)
{
    return orientation == kPortrait || orientation == kPortraitUpsideDown;
}

void NotifyAllowedOrientationsChanged();
