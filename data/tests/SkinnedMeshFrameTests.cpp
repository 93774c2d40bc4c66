// A level with one skinned bar whose second bone is turned 45 degrees: the
// player skins it before the cameras render (on the device through transform
// feedback where the OpenGL ES 3.0 device offers it, on the CPU batch on
// OpenGL ES 2.0) and both frames match one golden frame.
#include <gtest/gtest.h>

#include "PlayerCapture.h"

namespace
{
struct DeviceCase
{
    const char* name;
    const char* systemVersion;
};

class SkinnedMeshFrame : public ::testing::TestWithParam<DeviceCase>
{
protected:
    const CapturedFrame& Capture()
    {
        return CapturePlayerFrame(KAVRA_PLAYER_PATH, KAVRA_LEVEL_DATA_PATH, KAVRA_LEVEL_WORK_DIR, "skinned-mesh",
                                  GetParam().name, GetParam().systemVersion);
    }
};

bool Magenta(const uint8_t* p)
{
    return p[0] > 200 && p[1] < 60 && p[2] > 200;
}

// The forearm rises to the right of the joint: magenta above the bar's
// straight half only right of the screen's middle.
TEST_P(SkinnedMeshFrame, TheSecondBoneBendsTheBar)
{
    const CapturedFrame& frame = Capture();
    ASSERT_FALSE(frame.pixels.empty()) << frame.log;
    EXPECT_EQ(frame.log.find("rror"), std::string::npos) << frame.log;
    int leftHigh = 0, rightHigh = 0, total = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            if (Magenta(frame.Pixel(x, y)))
            {
                ++total;
                if (y < frame.height / 2)
                    (x < frame.width / 2 ? leftHigh : rightHigh)++;
            }
    EXPECT_GT(total, 1000);
    EXPECT_EQ(leftHigh, 0);
    EXPECT_GT(rightHigh, 1000);
}

// After an intended change to the level, look at the new capture
// (skinned-mesh-*.png in the build's data folder) and copy it over
// tests/skinned-mesh-golden.png.
TEST_P(SkinnedMeshFrame, CapturedFrameMatchesTheGoldenFrame)
{
    ExpectFrameMatchesGolden(Capture(), KAVRA_LEVEL_GOLDEN);
}

INSTANTIATE_TEST_SUITE_P(player_capture, SkinnedMeshFrame,
                         ::testing::Values(DeviceCase{"ES3", nullptr}, DeviceCase{"ES2", "6.1"}),
                         [](const ::testing::TestParamInfo<DeviceCase>& info) { return info.param.name; });
} // namespace
