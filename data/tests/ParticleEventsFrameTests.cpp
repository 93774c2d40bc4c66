// A level of particle events drawn by the player on the virtual clock: on
// the left a prewarmed fountain whose drops bounce on a floor plane and
// burst into yellow sparks when they die (collisions and death
// sub-emitters); on the right a legacy one-shot burst coloured by its
// animator and a stream of stretched legacy sparks.
#include <gtest/gtest.h>

#include <string>

#include "PlayerCapture.h"

namespace
{
const CapturedFrame& Capture()
{
    return CapturePlayerFrame(KAVRA_PLAYER_PATH, KAVRA_LEVEL_DATA_PATH, KAVRA_LEVEL_WORK_DIR, "particle-events", "ES3",
                              nullptr, "", " --virtual-clock");
}

// Pixels of a region whose channel c leads the other two by margin.
int CountLeading(const CapturedFrame& frame, int x0, int x1, int y0, int y1, int c, int margin)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
        {
            const uint8_t* p = frame.Pixel(x, y);
            if (p[c] > p[(c + 1) % 3] + margin && p[c] > p[(c + 2) % 3] + margin)
                ++n;
        }
    return n;
}

TEST(ParticleEventsFrame, BouncesPopsAndLegacyParticlesAreDrawn)
{
    const CapturedFrame& frame = Capture();
    ASSERT_FALSE(frame.pixels.empty()) << frame.log;
    EXPECT_EQ(frame.log.find("rror"), std::string::npos) << frame.log;
    const int w = frame.width, h = frame.height;
    // No drop falls through the floor (its line is at 65% of the height):
    // below it only the yellow pops of drops that died on it show, never
    // an orange drop (red leading both other channels).
    EXPECT_EQ(0, CountLeading(frame, 0, w / 2, h * 69 / 100, h, 0, 40));
    int pops = 0;
    for (int y = h * 69 / 100; y < h; ++y)
        for (int x = 0; x < w / 2; ++x)
        {
            const uint8_t* p = frame.Pixel(x, y);
            pops += p[0] > 150 && p[1] > 150 && p[2] < 140;
        }
    EXPECT_GT(pops, 20) << "yellow pops below the drops' lowest point";
    // The fountain's drops are orange (red leads), the pops yellow, the
    // legacy burst green to blue on the right.
    EXPECT_GT(CountLeading(frame, 0, w / 2, 0, h, 0, 40), 200);
    EXPECT_GT(CountLeading(frame, w / 2, w, 0, h, 1, 20) + CountLeading(frame, w / 2, w, 0, h, 2, 20), 200);
}

// After an intended change to the level, look at the new capture
// (particle-events-*.png in the build's data folder) and copy it over
// tests/particle-events-golden.png.
TEST(ParticleEventsFrame, CapturedFrameMatchesTheGoldenFrame)
{
    ExpectFrameMatchesGolden(Capture(), KAVRA_LEVEL_GOLDEN);
}
} // namespace
