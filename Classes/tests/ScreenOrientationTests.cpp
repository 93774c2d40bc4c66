#include "Classes/DisplayManager.h"
#include "Classes/ScreenOrientation.h"

#include <gtest/gtest.h>

TEST(OrientationController, RequestsAutoRotationAndAllowedSet)
{
    DisplayManager& display = DisplayManager::Instance();
    display.Reset();
    display.mainDisplay.systemWidth = display.mainDisplay.renderingWidth = 1136;
    display.mainDisplay.systemHeight = display.mainDisplay.renderingHeight = 640;
    OrientationController& o = OrientationController::Instance();
    o.Reset(kLandscapeLeft);

    // A fixed request applies at once; portrait swaps the display's axes.
    o.RequestOrientation(kPortrait);
    EXPECT_EQ(kPortrait, o.GetScreenOrientation());
    EXPECT_EQ(640, display.mainDisplay.systemWidth);
    EXPECT_EQ(1136, display.mainDisplay.renderingHeight);
    o.RequestOrientation(kPortraitUpsideDown); // portrait to portrait: no swap
    EXPECT_EQ(640, display.mainDisplay.systemWidth);
    o.RequestOrientation(7); // out of range: ignored
    EXPECT_EQ(kPortraitUpsideDown, o.GetScreenOrientation());

    // Auto: follows the device among the allowed orientations only.
    o.SetAllowedMask(4 | 8);
    o.DeviceOrientationChanged(kLandscapeRight);
    EXPECT_EQ(kPortraitUpsideDown, o.GetScreenOrientation()); // not auto yet
    o.RequestOrientation(kAutoRotation);
    EXPECT_EQ(kLandscapeRight, o.GetScreenOrientation());
    EXPECT_EQ(1136, display.mainDisplay.systemWidth);
    o.DeviceOrientationChanged(kPortrait); // not allowed: stays
    EXPECT_EQ(kLandscapeRight, o.GetScreenOrientation());
    o.DeviceOrientationChanged(kLandscapeLeft);
    EXPECT_EQ(kLandscapeLeft, o.GetScreenOrientation());

    // Removing the current orientation turns to the first allowed one.
    o.SetAllowedMask(2);
    NotifyAllowedOrientationsChanged();
    EXPECT_EQ(kPortraitUpsideDown, o.GetScreenOrientation());
    o.SetAllowedMask(0);
    NotifyAllowedOrientationsChanged(); // nothing allowed: no change
    EXPECT_EQ(kPortraitUpsideDown, o.GetScreenOrientation());
    display.Reset();
}
