// A level of three sprites (white, green, a half-transparent blue over the
// green one), a three-point line from yellow to cyan and a trail behind an
// object moving right, run on the virtual clock so the trail is the same
// every time; the frame is compared with a golden frame on both devices.
// The line and trail share a material with no texture of its own: after the
// sprites' draws they must sample the shader's default white, not the
// sprites' texture.
#include <gtest/gtest.h>

#include <string>

#include "PlayerCapture.h"

namespace
{
struct DeviceCase
{
    const char* name;
    const char* systemVersion;
};

class SpritesLinesTrailsFrame : public ::testing::TestWithParam<DeviceCase>
{
protected:
    // On the virtual clock, so the trail is the same ribbon every run.
    const CapturedFrame& Capture()
    {
        return CapturePlayerFrame(KAVRA_PLAYER_PATH, KAVRA_LEVEL_DATA_PATH, KAVRA_LEVEL_WORK_DIR,
                                  "sprites-lines-trails", GetParam().name, GetParam().systemVersion, "",
                                  " --virtual-clock");
    }
};

// After an intended change to the level, look at the new capture
// (sprites-lines-trails-*.png in the build's data folder) and copy it over
// tests/sprites-lines-trails-golden.png.
TEST_P(SpritesLinesTrailsFrame, CapturedFrameMatchesTheGoldenFrame)
{
    const CapturedFrame& frame = Capture();
    ASSERT_FALSE(frame.pixels.empty()) << frame.log;
    EXPECT_EQ(frame.log.find("Exception"), std::string::npos) << frame.log;
    ExpectFrameMatchesGolden(frame, KAVRA_LEVEL_GOLDEN);
}

INSTANTIATE_TEST_SUITE_P(player_capture, SpritesLinesTrailsFrame,
                         ::testing::Values(DeviceCase{"ES3", nullptr}, DeviceCase{"ES2", "6.1"}),
                         [](const ::testing::TestParamInfo<DeviceCase>& info) { return info.param.name; });
} // namespace
