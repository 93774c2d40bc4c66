#pragma once
// The process-wide screen: size, full-screen state, orientation and the
// orientations the device may turn to, cursor, sleep timeout, DPI, and
// resolution requests applied at the end of a frame.
#include <vector>

class Object;

enum ScreenOrientation
{
    kOrientationUnknown = 0,
    kPortrait = 1,
    kPortraitUpsideDown = 2,
    kLandscapeLeft = 3,
    kLandscapeRight = 4,
    kAutoRotation = 5,
};

// Autorotation mask bits.
enum
{
    kAutorotateToPortrait = 1,
    kAutorotateToPortraitUpsideDown = 2,
    kAutorotateToLandscapeLeft = 4,
    kAutorotateToLandscapeRight = 8,
};

struct ScreenResolution
{
    int width = 0;
    int height = 0;
    int refreshRate = 0;
};

class ScreenManager
{
public:
    ScreenManager() = default;
    virtual ~ScreenManager() = default;
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    virtual void RequestResolution(int width, int height, bool fullScreen, int refreshRate);
    // At the fixed point of the frame; true when something was applied.
    virtual bool ApplyRequestedChanges();
    virtual bool SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate);
    virtual std::vector<ScreenResolution> GetResolutions() const { return {}; }
    virtual ScreenResolution GetCurrentResolution() const;
    virtual bool GetShowCursor() const { return true; }
    virtual void SetShowCursor(bool) {}
    virtual bool GetLockCursor() const { return false; }
    virtual void SetLockCursor(bool) {}
    virtual int GetSleepTimeout() const { return -1; }
    virtual void SetSleepTimeout(int) {}
    virtual bool GetCursorInsideWindow() const { return m_CursorInsideWindow; }
    virtual void SetCursorInsideWindow(bool inside);
    virtual int GetWidth() const { return m_Width; }
    virtual int GetHeight() const { return m_Height; }
    virtual float GetDPI() const { return 0.0f; }
    virtual bool GetFullScreen() const { return m_FullScreen; }
    virtual bool IsStereoscopic() const { return false; }
    virtual void RequestOrientation(int orientation) { m_RequestedOrientation = orientation; }
    virtual int GetScreenOrientation() const { return m_Orientation; }
    virtual void SetScreenOrientation(int orientation) { m_Orientation = orientation; }
    virtual void SetScreenSize(float width, float height);
    virtual void SetAllowedOrientation(int maskBit, bool enabled);

    void RequestFullScreen(bool fullScreen) { m_RequestedFullScreen = fullScreen ? 1 : 0; }
    void SetFullScreen(bool fullScreen);
    bool GetAllowCursorLock() const { return m_AllowCursorLock; }
    void SetAllowCursorLock(bool allow);
    int GetAllowedOrientations() const { return m_AllowedOrientations; }
    bool IsOrientationAllowed(int maskBit) const { return (m_AllowedOrientations & maskBit) != 0; }
    // From the player settings' four autorotation switches.
    void SetAllowedOrientationsFromSettings();
    // Player-settings orientation 0..3 -> portrait, upside down, landscape
    // right, landscape left; other values do nothing.
    void RequestOrientationFromSetting(int setting);
    // The object that stands for the platform's lower-resolution target;
    // made on first use when the texture area registered the class, else null.
    Object* GetLowerResBlitTexture();

    int GetRequestedWidth() const { return m_RequestedWidth; }
    int GetRequestedHeight() const { return m_RequestedHeight; }
    int GetRequestedFullScreen() const { return m_RequestedFullScreen; }
    int GetRequestedRefreshRate() const { return m_RequestedRefreshRate; }
    int GetRequestedOrientation() const { return m_RequestedOrientation; }

protected:
    int m_RequestedWidth = -1;
    int m_RequestedHeight = -1;
    int m_RequestedFullScreen = -1;
    int m_RequestedRefreshRate = -1;
    bool m_AllowCursorLock = true;
    bool m_CursorInsideWindow = false;
    bool m_FullScreen = false;
    int m_Width = 0;
    int m_Height = 0;
    int m_AllowedOrientations = 0;
    int m_Orientation = kPortrait;
    int m_RequestedOrientation = kOrientationUnknown;
    int m_LowerResBlitTextureID = 0;
};

// What the Linux screen manager asks of the platform layer (the shell
// implements it over the rendering surface and the device profile).
class ScreenPlatform
{
public:
    virtual ~ScreenPlatform() = default;
    // Size of the rendering surface in pixels.
    virtual void GetSurfaceSize(int& width, int& height) const = 0;
    // From the device profile.
    virtual float GetDPI() const = 0;
    virtual int GetDeviceOrientation() const = 0;
    // Rebuilds the surface at the size; false when it cannot.
    virtual bool ResizeSurface(int width, int height, bool fullScreen) = 0;
    virtual void SetOrientation(int) {}
    virtual void NotifyAllowedOrientationsChanged() {}
    virtual void SetSleepTimeout(int) {}
    virtual void SetCursorVisible(bool) {}
};

// The Linux screen: size from the rendering surface, DPI and orientation
// from the device profile.
class ScreenManagerLinux : public ScreenManager
{
public:
    explicit ScreenManagerLinux(ScreenPlatform* platform);

    void RequestResolution(int width, int height, bool fullScreen, int refreshRate) override;
    bool SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate) override;
    ScreenResolution GetCurrentResolution() const override;
    int GetSleepTimeout() const override { return m_SleepTimeout; }
    void SetSleepTimeout(int timeout) override;
    void SetShowCursor(bool show) override;
    int GetWidth() const override;
    int GetHeight() const override;
    float GetDPI() const override;
    void RequestOrientation(int orientation) override;
    int GetScreenOrientation() const override { return m_Orientation; }
    void SetScreenOrientation(int orientation) override;
    void SetAllowedOrientation(int maskBit, bool enabled) override;

private:
    bool IsLandscape() const { return m_Orientation == kLandscapeLeft || m_Orientation == kLandscapeRight; }

    ScreenPlatform* m_Platform;
    int m_SleepTimeout = -2; // the system's setting
};

// Null before CreateScreenManager.
ScreenManager* GetScreenManagerPtr();
ScreenManager& GetScreenManager();
// The platform the Linux screen manager is made over (set by the shell
// before CreateScreenManager; without one the base manager is made).
void SetScreenPlatform(ScreenPlatform* platform);
void CreateScreenManager();
void DestroyScreenManager();
