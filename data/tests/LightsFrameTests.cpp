// A wall lit per pixel by a red point light (upper left) and a blue spot
// light (lower right) over a dim ambient, drawn by the forward loop's base
// and additive passes on the ES 3.0 device: the player runs headless and
// captures a frame.
#include <gtest/gtest.h>

#include <string>

#include "PlayerCapture.h"

namespace
{
const CapturedFrame& Capture()
{
    return CapturePlayerFrame(KAVRA_PLAYER_PATH, KAVRA_LEVEL_DATA_PATH, KAVRA_LEVEL_WORK_DIR,
                              "lights-frame", "ES3", nullptr);
}

TEST(LightsFrame, EachLightLightsItsOwnPartOfTheWall)
{
    const CapturedFrame& frame = Capture();
    ASSERT_FALSE(frame.pixels.empty()) << frame.log;
    EXPECT_EQ(frame.log.find("rror"), std::string::npos) << frame.log;
    EXPECT_NE(frame.log.find("Creating OpenGL ES 3.0 graphics device"), std::string::npos) << frame.log;
    // The spot light has no cookie of its own: the built-in one is packed.
    EXPECT_EQ(frame.log.find("Soft.psd"), std::string::npos) << frame.log;
    // The wall spans the middle third of the width; outside it the clear colour.
    const uint8_t* outside = frame.Pixel(10, frame.height / 2);
    EXPECT_EQ(outside[0] + outside[1] + outside[2], 0);
    // Under the point light red leads; under the spot light blue does.
    int redX = -1, redY = -1, blueX = -1, blueY = -1, bestRed = 0, bestBlue = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
        {
            const uint8_t* p = frame.Pixel(x, y);
            if (p[0] - p[2] > bestRed)
                bestRed = p[0] - p[2], redX = x, redY = y;
            if (p[2] - p[0] > bestBlue)
                bestBlue = p[2] - p[0], blueX = x, blueY = y;
        }
    EXPECT_GT(bestRed, 150);
    EXPECT_GT(bestBlue, 100);
    EXPECT_LT(redX, frame.width / 2) << "the point light stands left";
    EXPECT_LT(redY, frame.height / 2) << "and above the middle (y up)";
    EXPECT_GT(blueX, frame.width / 2) << "the spot light stands right";
    EXPECT_GT(blueY, frame.height / 2) << "and below the middle";
    // The spot's cone has an edge: just outside it, little blue remains.
    int edge = blueX;
    while (edge > 0 && frame.Pixel(edge, blueY)[2] > 60)
        --edge;
    EXPECT_GT(blueX - edge, 40) << "a disc of light, not a wash";
}

// After an intended change to the level, look at the new capture
// (lights-frame-*.png in the build's data folder) and copy it over
// tests/lights-frame-golden.png.
TEST(LightsFrame, CapturedFrameMatchesTheGoldenFrame)
{
    ExpectFrameMatchesGolden(Capture(), KAVRA_LEVEL_GOLDEN);
}
} // namespace
