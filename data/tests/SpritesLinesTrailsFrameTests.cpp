// A level of three sprites (white, green, a half-transparent blue over the
// green one), a three-point line from yellow to cyan and a trail behind an
// object moving right, run on the virtual clock so the trail is the same
// every time; the frame is compared with a golden frame on both devices.
#include <gtest/gtest.h>

#include <cstdlib>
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
    // Frame 6 of 8 on the virtual clock (the trail is then a short ribbon).
    CapturedFrame Capture()
    {
        const std::string work = std::string(KAVRA_SLT_WORK_DIR) + "/sprites-lines-trails-" + GetParam().name;
        const std::string capture = work + ".png", log = work + ".log", config = work + ".cfg";
        std::remove(capture.c_str());
        std::string platform;
        if (GetParam().systemVersion)
        {
            std::ofstream(config) << "system_version = " << GetParam().systemVersion << "\n";
            platform = " --platform-config '" + config + "'";
        }
        const std::string command = std::string("'") + KAVRA_PLAYER_PATH + "' --data '" + KAVRA_SLT_DATA_PATH +
                                    "' --app-home '" + work + "-home' --virtual-clock --frames 8 --capture-frame 6:'" +
                                    capture + "'" + platform + " > '" + log + "' 2>&1";
        CapturedFrame frame;
        EXPECT_EQ(0, std::system(command.c_str())) << command;
        frame.log = ReadText(log);
        if (!ReadPNG(capture, frame.pixels, frame.width, frame.height))
            frame.pixels.clear();
        return frame;
    }
};

// After an intended change to the level, look at the new capture
// (sprites-lines-trails-*.png in the build's data folder) and copy it over
// tests/sprites-lines-trails-golden.png.
TEST_P(SpritesLinesTrailsFrame, CapturedFrameMatchesTheGoldenFrame)
{
    const CapturedFrame frame = Capture();
    ASSERT_FALSE(frame.pixels.empty()) << frame.log;
    EXPECT_EQ(frame.log.find("Exception"), std::string::npos) << frame.log;
    ExpectFrameMatchesGolden(frame, KAVRA_SLT_GOLDEN);
}

INSTANTIATE_TEST_SUITE_P(player_capture, SpritesLinesTrailsFrame,
                         ::testing::Values(DeviceCase{"ES3", nullptr}, DeviceCase{"ES2", "6.1"}),
                         [](const ::testing::TestParamInfo<DeviceCase>& info) { return info.param.name; });
} // namespace
