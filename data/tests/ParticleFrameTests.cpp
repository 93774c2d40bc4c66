// A level with two particle systems drawn in one batch: a prewarmed fountain
// of glowing billboards from a cone pointing up, slowed by a downward world
// force, growing and turning from yellow to red over their lives, and a burst of sparks from a
// sphere shell simulated in world space, drawn as quads stretched along their
// velocity, sorted by distance and blown to the right by a wind zone, and
// green shards drawn from a triangle mesh on the left (a mesh that is not
// readable: the data builder keeps its vertices for the particles). The player runs
// headless on the virtual clock (so the frame is the same on every run) and
// its captured frame is checked against the golden frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "PlayerCapture.h"

namespace
{
CapturedFrame RunParticlePlayer()
{
    CapturedFrame frame;
    const std::string work = std::string(KAVRA_PARTICLES_WORK_DIR) + "/particles-frame";
    const std::string capture = work + ".png", log = work + ".log";
    std::remove(capture.c_str());
    const std::string command = std::string("'") + KAVRA_PLAYER_PATH + "' --data '" + KAVRA_PARTICLES_DATA_PATH +
                                "' --app-home '" + KAVRA_PARTICLES_WORK_DIR + "/home' --virtual-clock --frames 4" +
                                " --capture-frame 3:'" + capture + "' > '" + log + "' 2>&1";
    EXPECT_EQ(0, std::system(command.c_str())) << command;
    frame.ran = true;
    frame.log = ReadText(log);
    if (!ReadPNG(capture, frame.pixels, frame.width, frame.height))
        frame.pixels.clear();
    return frame;
}
} // namespace

TEST(ParticleFrame, FountainMatchesTheGoldenFrame)
{
    const CapturedFrame frame = RunParticlePlayer();
    ASSERT_FALSE(frame.pixels.empty()) << frame.log;
    EXPECT_EQ(frame.log.find("rror"), std::string::npos) << frame.log;
    // The fountain rises from below the centre: warm pixels there, the
    // clear colour in the corners.
    int warm = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
        {
            const uint8_t* p = frame.Pixel(x, y);
            warm += p[0] > 120 && p[0] > p[2] + 40;
        }
    EXPECT_GT(warm, 500);
    // The mesh-mode shards: green pixels in the left third.
    int green = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width / 3; ++x)
        {
            const uint8_t* p = frame.Pixel(x, y);
            green += p[1] > 150 && p[0] < 150 && p[2] < 150;
        }
    EXPECT_GT(green, 1000);
    // The sparks' child system has no renderer: the sparks' renderer draws
    // its blue embers, below the sparks on the right.
    int blue = 0;
    for (int y = frame.height * 58 / 100; y < frame.height; ++y)
        for (int x = frame.width * 6 / 10; x < frame.width; ++x)
        {
            const uint8_t* p = frame.Pixel(x, y);
            blue += p[2] > 180 && p[0] < 150;
        }
    EXPECT_GT(blue, 150);
    const uint8_t* corner = frame.Pixel(2, 2);
    EXPECT_LT(corner[0], 30);
    ExpectFrameMatchesGolden(frame, KAVRA_PARTICLES_GOLDEN);
}
