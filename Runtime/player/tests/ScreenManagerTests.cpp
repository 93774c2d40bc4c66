/*
 * Tests how resolution and orientation requests, size rounding, cursor locking and manager
 * lifetime behave. A subclass that records resolution changes is used where no platform is needed;
 * other tests go through a fake screen whose platform fields they set and read back. Resolution
 * requests wait until ApplyRequestedChanges, so the tests make requests, apply them, and then look
 * at the recorded calls or the resulting size.
 */
#include <gtest/gtest.h>

#include "Runtime/player/PlayerSettings.h"
#include "Runtime/player/ScreenManager.h"
#include "Runtime/player/tests/PlayerTestSupport.h"

namespace
{

// The base manager with its resolution changes counted.
class RecordingScreen : public ScreenManager
{
public:
    // Records the arguments instead of changing a display. The inherited full-screen flag has to
    // follow the request, because later requests in the tests depend on the mode now in force.
    bool SetResolutionImmediate(int w, int h, bool fullScreen, int rate) override
    {
        calls.push_back({w, h, fullScreen ? 1 : 0, rate});
        m_FullScreen = fullScreen;
        return true;
    }
    void SetLockCursor(bool lock) override { locked = lock; }
    bool GetLockCursor() const override { return locked; }
    struct Call
    {
        int w, h, fullScreen, rate;
    };
    std::vector<Call> calls;
    bool locked = false;
};

// Two requests before one apply leave a single call, 800 by 600 windowed. Applying clears the
// request, so the requested width reads -1 and a second apply returns false.
TEST(ScreenManager, OnlyTheLastRequestOfAFrameApplies)
{
    RecordingScreen screen;
    EXPECT_FALSE(screen.ApplyRequestedChanges());
    EXPECT_TRUE(screen.calls.empty());

    screen.RequestResolution(1024, 768, true, 60);
    screen.RequestResolution(800, 600, false, 0);
    EXPECT_TRUE(screen.ApplyRequestedChanges());
    ASSERT_EQ(screen.calls.size(), 1u);
    EXPECT_EQ(screen.calls[0].w, 800);
    EXPECT_EQ(screen.calls[0].fullScreen, 0);
    EXPECT_EQ(screen.GetRequestedWidth(), -1);
    EXPECT_FALSE(screen.ApplyRequestedChanges());

    // A full-screen request without a size rebuilds only on a real change.
    screen.RequestFullScreen(false);
    // Apply returns true because a request was pending, yet the mode is already windowed, so the
    // call count stays at 1.
    EXPECT_TRUE(screen.ApplyRequestedChanges());
    EXPECT_EQ(screen.calls.size(), 1u);
    screen.RequestFullScreen(true);
    EXPECT_TRUE(screen.ApplyRequestedChanges());
    ASSERT_EQ(screen.calls.size(), 2u);
    EXPECT_EQ(screen.calls[1].fullScreen, 1);
    EXPECT_EQ(screen.calls[1].rate, 0);
}

TEST(ScreenManager, SizesMasksAndCursor)
{
    RecordingScreen screen;
    // Sizes round to the nearest integer: 1023.6 gives 1024 and 767.4 gives 767. The negative and
    // NaN sizes below become 0.
    screen.SetScreenSize(1023.6f, 767.4f);
    EXPECT_EQ(screen.GetWidth(), 1024);
    EXPECT_EQ(screen.GetHeight(), 767);
    screen.SetScreenSize(-20.0f, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(screen.GetWidth(), 0);
    EXPECT_EQ(screen.GetHeight(), 0);

    screen.SetAllowedOrientation(kAutorotateToLandscapeLeft, true);
    EXPECT_TRUE(screen.IsOrientationAllowed(kAutorotateToLandscapeLeft));
    screen.SetAllowedOrientation(kAutorotateToLandscapeLeft, false);
    EXPECT_EQ(screen.GetAllowedOrientations(), 0);

    screen.SetLockCursor(true);
    screen.SetAllowCursorLock(true);
    EXPECT_TRUE(screen.GetLockCursor());
    // Forbidding the lock releases it, and allowing it again does not bring the old lock back.
    screen.SetAllowCursorLock(false);
    EXPECT_FALSE(screen.GetLockCursor());
    screen.SetAllowCursorLock(true);
    EXPECT_FALSE(screen.GetLockCursor());

    // Base defaults.
    EXPECT_EQ(screen.GetSleepTimeout(), -1);
    EXPECT_EQ(screen.GetDPI(), 0.0f);
    EXPECT_EQ(screen.GetScreenOrientation(), kPortrait);
    EXPECT_EQ(screen.GetLowerResBlitTexture(), nullptr); // no texture class here
}

TEST(ScreenManager, OrientationsFromPlayerSettings)
{
    ScopedFakeScreen fake;
    ScreenManager& screen = fake.screen();
    {
        ScopedManager<PlayerSettings> settings(kPlayerSettings);
        settings->allowedAutorotateToPortraitUpsideDown = false;
        settings->allowedAutorotateToLandscapeRight = false;
        screen.SetAllowedOrientationsFromSettings();
        EXPECT_EQ(screen.GetAllowedOrientations(), kAutorotateToPortrait | kAutorotateToLandscapeLeft);
        EXPECT_EQ(fake.platform.allowedChanges, 4);
    }
    struct Case
    {
        int setting, orientation;
    } cases[] = {{0, kPortrait}, {1, kPortraitUpsideDown}, {2, kLandscapeRight}, {3, kLandscapeLeft}};
    for (const Case& c : cases)
    {
        screen.RequestOrientationFromSetting(c.setting);
        EXPECT_EQ(screen.GetScreenOrientation(), c.orientation) << c.setting;
        EXPECT_EQ(fake.platform.orientationSet, c.orientation);
    }
    // A setting outside 0 to 3 leaves the request at landscape left, the value of the last case in
    // the loop.
    screen.RequestOrientationFromSetting(4);
    EXPECT_EQ(screen.GetRequestedOrientation(), kLandscapeLeft);

    // Automatic rotation follows the device only into allowed orientations.
    fake.platform.deviceOrientation = kLandscapeRight;
    // The mask built from the settings above still holds: landscape right is not in it, so the
    // screen stays at landscape left, while portrait is in it and is followed.
    screen.RequestOrientation(kAutoRotation);
    EXPECT_EQ(screen.GetScreenOrientation(), kLandscapeLeft);
    fake.platform.deviceOrientation = kPortrait;
    screen.RequestOrientation(kAutoRotation);
    EXPECT_EQ(screen.GetScreenOrientation(), kPortrait);
}

TEST(ScreenManager, LinuxScreenReadsTheSurfaceAndProfile)
{
    ScopedFakeScreen fake;
    ScreenManager& screen = fake.screen();
    EXPECT_EQ(screen.GetWidth(), 1136);
    EXPECT_EQ(screen.GetHeight(), 640);
    EXPECT_EQ(screen.GetDPI(), 326.0f);
    EXPECT_EQ(screen.GetScreenOrientation(), kLandscapeLeft);

    // Requests keep the shape of the current orientation.
    screen.RequestResolution(480, 960, false, 0);
    // The screen is in landscape, so the portrait request of 480 by 960 is turned into 960 by 480.
    EXPECT_EQ(screen.GetRequestedWidth(), 960);
    EXPECT_EQ(screen.GetRequestedHeight(), 480);
    EXPECT_TRUE(screen.ApplyRequestedChanges());
    EXPECT_EQ(screen.GetWidth(), 960);
    EXPECT_EQ(screen.GetCurrentResolution().height, 480);

    // A surface that cannot be resized is reported and keeps its size.
    fake.platform.resizable = false;
    LogCapture log;
    screen.RequestResolution(2000, 1000, false, 0);
    screen.ApplyRequestedChanges();
    EXPECT_TRUE(log.Contains("could not be resized"));
    EXPECT_EQ(screen.GetWidth(), 960);

    screen.SetSleepTimeout(-1);
    EXPECT_EQ(screen.GetSleepTimeout(), -1);
    screen.SetCursorInsideWindow(true);
    EXPECT_TRUE(fake.platform.cursorVisible);
    screen.SetCursorInsideWindow(false);
    EXPECT_FALSE(fake.platform.cursorVisible);

    const int before = screen.GetScreenOrientation();
    testing::internal::CaptureStdout();
    // This setter prints its message to standard output and leaves the orientation alone, so the
    // test captures the output and compares with the value read before.
    screen.SetScreenOrientation(kPortrait);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
    EXPECT_EQ(screen.GetScreenOrientation(), before);
}

TEST(ScreenManager, CreateAndDestroy)
{
    // Starts with no platform and no manager, whatever ran before. A manager created without a
    // platform has no surface to read, so its width is 0.
    SetScreenPlatform(nullptr);
    DestroyScreenManager();
    EXPECT_EQ(GetScreenManagerPtr(), nullptr);
    CreateScreenManager();
    ASSERT_NE(GetScreenManagerPtr(), nullptr);
    EXPECT_EQ(GetScreenManager().GetWidth(), 0);
    DestroyScreenManager();
    EXPECT_EQ(GetScreenManagerPtr(), nullptr);
}

} // namespace
