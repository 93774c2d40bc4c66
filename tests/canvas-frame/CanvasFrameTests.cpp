// A screen-space overlay canvas through the real player: a fixture behaviour
// fills two canvas images (red, then an overlapping blue) when the canvas
// asks the managed UI to rebuild; the canvas batches them and draws them
// over the camera's clear colour. Captured on both devices.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "data/tests/PlayerCapture.h"

namespace
{
struct DeviceCase
{
    const char* name;
    const char* systemVersion;
};

bool Red(const uint8_t* p)
{
    return p[0] > 180 && p[1] < 80 && p[2] < 80;
}
bool Blue(const uint8_t* p)
{
    return p[0] < 80 && p[1] < 120 && p[2] > 180;
}

class CanvasFrame : public ::testing::TestWithParam<DeviceCase>
{
protected:
    const CapturedFrame& Capture()
    {
        return CapturePlayerFrame(KAVRA_PLAYER_PATH, KAVRA_CANVAS_FRAME_DATA, KAVRA_CANVAS_FRAME_WORK_DIR,
                                  "canvas-frame", GetParam().name, GetParam().systemVersion);
    }
};

TEST_P(CanvasFrame, BothImagesAreDrawnTheLaterOneOnTop)
{
    const CapturedFrame& frame = Capture();
    ASSERT_FALSE(frame.pixels.empty()) << frame.log;
    EXPECT_NE(frame.log.find("CanvasFrame: rebuilding the images"), std::string::npos) << frame.log;
    EXPECT_EQ(frame.log.find("rror"), std::string::npos) << frame.log;
    const PixelBox red = FindPixels(frame, Red), blue = FindPixels(frame, Blue);
    // 200 x 150 pixels each at scale factor 1, centred on the screen's middle
    // 60 pixels to either side (blue 20 pixels higher: y grows downwards here).
    EXPECT_NEAR(red.right - red.left + 1, 200, 2);
    EXPECT_NEAR(red.bottom - red.top + 1, 150, 2);
    EXPECT_NEAR(blue.right - blue.left + 1, 200, 2);
    EXPECT_NEAR(blue.bottom - blue.top + 1, 150, 2);
    EXPECT_NEAR((red.left + blue.right) / 2, frame.width / 2, 2);
    EXPECT_NEAR(red.top - blue.top, 20, 2);
    // Red's right part is under blue: the later sibling draws over the
    // earlier one.
    EXPECT_LT(red.left, blue.left);
    EXPECT_GT(red.bottom, blue.bottom);
    const uint8_t* overlap = frame.Pixel(frame.width / 2, frame.height / 2);
    EXPECT_TRUE(Blue(overlap)) << int(overlap[0]) << "," << int(overlap[1]) << "," << int(overlap[2]);
    // The camera's clear colour around them.
    const uint8_t* corner = frame.Pixel(2, 2);
    EXPECT_NEAR(corner[0], 31, 2);
    EXPECT_NEAR(corner[2], 46, 2);
}

// After an intended change, look at the new capture (canvas-frame-*.png in
// the build's tests folder) and copy it over tests/canvas-frame/canvas-frame-golden.png.
TEST_P(CanvasFrame, CapturedFrameMatchesTheGoldenFrame)
{
    ExpectFrameMatchesGolden(Capture(), KAVRA_CANVAS_FRAME_GOLDEN);
}

INSTANTIATE_TEST_SUITE_P(player_capture, CanvasFrame,
                         ::testing::Values(DeviceCase{"ES3", nullptr}, DeviceCase{"ES2", "6.1"}),
                         [](const ::testing::TestParamInfo<DeviceCase>& info) { return info.param.name; });
} // namespace
