// A block standing on a floor under a directional light that casts shadows,
// drawn by the forward loop on the ES 3.0 device with the light's shadow
// map, and a projector throwing a green disc onto the floor beside it: the
// player runs headless and captures a frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "PlayerCapture.h"

namespace
{
const CapturedFrame& Capture()
{
    return CapturePlayerFrame(KAVRA_PLAYER_PATH, KAVRA_LEVEL_DATA_PATH, KAVRA_LEVEL_WORK_DIR, "shadow-frame", "ES3",
                              nullptr);
}

TEST(ShadowFrame, TheBlockShadowsTheFloorAndTheProjectorLightsIt)
{
    const CapturedFrame& frame = Capture();
    ASSERT_FALSE(frame.pixels.empty()) << frame.log;
    EXPECT_EQ(frame.log.find("rror"), std::string::npos) << frame.log;
    EXPECT_NE(frame.log.find("Creating OpenGL ES 3.0 graphics device"), std::string::npos) << frame.log;
    // The lit floor, near the bottom of the frame, is a light grey.
    const uint8_t* lit = frame.Pixel(frame.width / 2, frame.height * 9 / 10);
    ASSERT_GT(lit[0], 150) << "the floor is lit";
    // The shadow: floor-coloured (grey, a touch of blue from the ambient)
    // but far darker, beside the block on the side away from the light.
    const PixelBox shadow = FindPixels(frame, [&](const uint8_t* p) {
        return p[0] < lit[0] / 2 && p[0] > 20 && std::abs(p[0] - p[1]) < 8 && p[2] >= p[0];
    });
    EXPECT_GT(shadow.count, 500);
    EXPECT_LT(shadow.left, frame.width / 2) << "the shadow reaches left of the middle";
    EXPECT_GT(shadow.bottom, frame.height / 2) << "and falls towards the camera";
    // The projector's disc: green added to the floor, left of the block.
    const PixelBox disc = FindPixels(frame, [](const uint8_t* p) { return p[1] - p[0] > 20; });
    EXPECT_GT(disc.count, 2000);
    EXPECT_LT(disc.right, shadow.left + 10) << "the disc lies on the floor left of the shadow";
}

// After an intended change to the level, look at the new capture
// (shadow-frame-*.png in the build's data folder) and copy it over
// tests/shadow-frame-golden.png.
TEST(ShadowFrame, CapturedFrameMatchesTheGoldenFrame)
{
    ExpectFrameMatchesGolden(Capture(), KAVRA_LEVEL_GOLDEN);
}
} // namespace
