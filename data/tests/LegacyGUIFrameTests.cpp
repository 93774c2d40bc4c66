// A level drawn by its camera's GUI layer: an orange badge with a blue frame
// (a GUITexture with its pixel inset around the screen's middle) and a white
// title in the built-in font (a GUIText near the top). Scripted touches press
// and release the badge, and its script hears the mouse messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "PlayerCapture.h"

namespace
{
struct DeviceCase
{
    const char* name;
    const char* systemVersion;
};

class LegacyGUIFrame : public ::testing::TestWithParam<DeviceCase>
{
protected:
    const CapturedFrame& Capture()
    {
        const std::string events = std::string(KAVRA_LEVEL_WORK_DIR) + "/legacy-gui-" + GetParam().name + ".events";
        std::ofstream(events) << "frame 1\ntouch down 1 " << kTouchX << " " << kTouchY << "\nframe 1\ntouch up 1 "
                              << kTouchX << " " << kTouchY << "\nframe 4\nquit\n";
        return CapturePlayerFrame(KAVRA_PLAYER_PATH, KAVRA_LEVEL_DATA_PATH, KAVRA_LEVEL_WORK_DIR, "legacy-gui",
                                  GetParam().name, GetParam().systemVersion, "",
                                  " --virtual-clock --event-script '" + events + "'");
    }
    // The badge's middle, in view points from the top left.
    static constexpr int kTouchX = 568, kTouchY = 320;
};

TEST_P(LegacyGUIFrame, TheBadgeAndTitleAreDrawnAndTheBadgeHearsTheTap)
{
    const CapturedFrame& frame = Capture();
    ASSERT_FALSE(frame.pixels.empty()) << frame.log;
    EXPECT_EQ(frame.log.find("rror"), std::string::npos) << frame.log;
    EXPECT_EQ(frame.log.find("xception"), std::string::npos) << frame.log;
    for (const char* line : {"DemoMouseLog: enter Badge", "DemoMouseLog: down Badge", "DemoMouseLog: upAsButton Badge",
                             "DemoMouseLog: up Badge"})
        EXPECT_NE(frame.log.find(line), std::string::npos) << line << "\n" << frame.log;
    ExpectFrameMatchesGolden(frame, KAVRA_LEVEL_GOLDEN);
}

const DeviceCase kDevices[] = {DeviceCase{"ES3", nullptr}, DeviceCase{"ES2", "6.1"}};
INSTANTIATE_TEST_SUITE_P(player_capture, LegacyGUIFrame, ::testing::ValuesIn(kDevices),
                         [](const ::testing::TestParamInfo<DeviceCase>& info) { return info.param.name; });
} // namespace
