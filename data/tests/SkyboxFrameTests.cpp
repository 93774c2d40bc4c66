// A level whose render settings give a six-pass skybox material, one colour
// per face, seen by two cameras looking into opposite corners of the box:
// the player runs headless and captures a frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "PlayerCapture.h"

namespace
{
const CapturedFrame& Capture()
{
    return CapturePlayerFrame(KAVRA_PLAYER_PATH, KAVRA_LEVEL_DATA_PATH, KAVRA_LEVEL_WORK_DIR, "skybox-frame", "ES3",
                              nullptr, "", " --platform-config '" KAVRA_SKYBOX_PROFILE "'");
}

TEST(SkyboxFrame, EveryFaceShowsItsPassColour)
{
    const CapturedFrame& frame = Capture();
    ASSERT_FALSE(frame.pixels.empty()) << frame.log;
    EXPECT_EQ(frame.log.find("rror"), std::string::npos) << frame.log;
    EXPECT_EQ(64, frame.width);
    EXPECT_EQ(64, frame.height);
    // Faces +z, -z, +x, -x, +y, -y draw red, green, blue, yellow, cyan, magenta.
    const int colours[6][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
    int found[6] = {};
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
        {
            const uint8_t* p = frame.Pixel(x, y);
            for (int face = 0; face < 6; ++face)
                if (std::abs(p[0] - colours[face][0]) < 8 && std::abs(p[1] - colours[face][1]) < 8 &&
                    std::abs(p[2] - colours[face][2]) < 8)
                    ++found[face];
        }
    for (int face = 0; face < 6; ++face)
        EXPECT_GT(found[face], 0) << "face " << face;
    // The corner cameras see three faces each, on their own half.
    const uint8_t* left = frame.Pixel(frame.width / 4, frame.height / 2);
    const uint8_t* right = frame.Pixel(frame.width * 3 / 4, frame.height / 2);
    EXPECT_NE(left[0] + left[1] * 2 + left[2] * 4, right[0] + right[1] * 2 + right[2] * 4);
}

// After an intended change to the level, look at the new capture
// (skybox-frame-*.png in the build's data folder) and copy it over
// tests/skybox-frame-golden.png.
TEST(SkyboxFrame, CapturedFrameMatchesTheGoldenFrame)
{
    ExpectFrameMatchesGolden(Capture(), KAVRA_LEVEL_GOLDEN);
}
} // namespace
