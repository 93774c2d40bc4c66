#pragma once
// Helpers of the tests that run kavra-player on a data folder and read the
// frame it captures.
#include <gtest/gtest.h>
#include <png.h>

// Found from this folder: the frame tests build without the repository root on their path.
#include "../../tests/support/PNGFiles.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct CapturedFrame
{
    bool ran = false;
    std::string log;
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    const uint8_t* Pixel(int x, int y) const { return &pixels[((size_t)y * width + x) * 4]; }
};

// The bounding box of the pixels a test picks, and how many there are.
struct PixelBox
{
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, count = 0;
    void Add(int x, int y)
    {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        ++count;
    }
};

template<class Test>
PixelBox FindPixels(const CapturedFrame& frame, Test test)
{
    PixelBox box;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            if (test(frame.Pixel(x, y)))
                box.Add(x, y);
    return box;
}

// Runs the player on a data folder for four frames and captures the third,
// once per name and device: the checks of one test program share the run. A
// system version makes the player pick the device that version allows; the
// environment ("NAME=value ") is set for the player's run, and the extra
// arguments (" --virtual-clock") are added to its command line.
inline const CapturedFrame& CapturePlayerFrame(const std::string& player, const std::string& dataFolder,
                                               const std::string& workFolder, const std::string& name,
                                               const std::string& device, const char* systemVersion,
                                               const std::string& environment = "",
                                               const std::string& extraArguments = "")
{
    static std::map<std::string, CapturedFrame> frames;
    CapturedFrame& frame = frames[name + "/" + device];
    if (frame.ran)
        return frame;
    frame.ran = true;
    // Named after the test ("Check/ES3"): the test runner may run this
    // device's tests in parallel processes.
    std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(test.begin(), test.end(), '/', '-');
    const std::string work = workFolder + "/" + name + "-" + test;
    const std::string capture = work + ".png", log = work + ".log", config = work + ".cfg";
    std::remove(capture.c_str());
    std::string platform;
    if (systemVersion)
    {
        std::ofstream(config) << "system_version = " << systemVersion << "\n";
        platform = " --platform-config '" + config + "'";
    }
    const std::string command = environment + "'" + player + "' --data '" + dataFolder + "' --app-home '" + workFolder +
                                "/home' --frames 4 --capture-frame 3:'" + capture + "'" + platform + extraArguments +
                                " > '" + log + "' 2>&1";
    EXPECT_EQ(0, std::system(command.c_str())) << command;
    frame.log = ReadText(log);
    if (!ReadPNG(capture, frame.pixels, frame.width, frame.height))
        frame.pixels.clear();
    return frame;
}

// Every channel of the frame within 8 of the checked-in frame's.
inline void ExpectFrameMatchesGolden(const CapturedFrame& frame, const std::string& goldenPath)
{
    ASSERT_FALSE(frame.pixels.empty());
    std::vector<uint8_t> golden;
    int width = 0, height = 0;
    ASSERT_TRUE(ReadPNG(goldenPath, golden, width, height));
    ASSERT_EQ(width, frame.width);
    ASSERT_EQ(height, frame.height);
    size_t differing = 0;
    for (size_t i = 0; i < golden.size(); ++i)
        differing += std::abs(int(golden[i]) - int(frame.pixels[i])) > 8;
    EXPECT_EQ(differing, 0u);
}
