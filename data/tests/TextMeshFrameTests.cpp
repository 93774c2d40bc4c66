// A level of two TextMesh components drawn by their MeshRenderers with the
// built-in font's texture: a white title centred above the screen's middle,
// and a yellow two-line caption at the left with a red word from markup and
// a bold one. The player runs headless and captures a frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "PlayerCapture.h"

namespace
{
struct DeviceCase
{
    const char* name;
    const char* systemVersion;
};

class TextMeshFrame : public ::testing::TestWithParam<DeviceCase>
{
protected:
    const CapturedFrame& Capture()
    {
        return CapturePlayerFrame(KAVRA_PLAYER_PATH, KAVRA_TEXT_MESH_DATA_PATH, KAVRA_TEXT_MESH_WORK_DIR, "text-mesh",
                                  GetParam().name, GetParam().systemVersion);
    }
};

bool White(const uint8_t* p)
{
    return p[0] > 180 && p[1] > 180 && p[2] > 180;
}
bool Red(const uint8_t* p)
{
    return p[0] > 150 && p[1] < 110 && p[2] < 110;
}
bool Yellow(const uint8_t* p)
{
    return p[0] > 150 && p[1] > 150 && p[2] < 90;
}

TEST_P(TextMeshFrame, TitleAndCaptionStandWhereTheirAnchorsPutThem)
{
    const CapturedFrame& frame = Capture();
    ASSERT_FALSE(frame.pixels.empty()) << frame.log;
    EXPECT_EQ(frame.log.find("rror"), std::string::npos) << frame.log;
    const PixelBox title = FindPixels(frame, White), red = FindPixels(frame, Red), yellow = FindPixels(frame, Yellow);
    ASSERT_GT(title.count, 100);
    ASSERT_GT(red.count, 20);
    ASSERT_GT(yellow.count, 100);
    // Middle centre with centred lines: the title's middle is the screen's.
    EXPECT_NEAR((title.left + title.right) / 2, frame.width / 2, 4);
    EXPECT_LT(title.bottom, frame.height / 2) << "placed 0.8 units above the middle, y up";
    // Upper left: the caption hangs below and right of its point, left of the title.
    EXPECT_LT(yellow.left, title.left);
    EXPECT_GT(yellow.top, title.bottom);
    EXPECT_GT(yellow.bottom - yellow.top, 2 * (red.bottom - red.top)) << "two lines";
    // The red word follows "left " on the first line.
    EXPECT_GT(red.left, yellow.left);
    EXPECT_LT(red.bottom, yellow.bottom);
    // Glyph edges blend with the clear colour: the coverage comes from the font texture.
    int partial = 0;
    for (int y = title.top; y <= title.bottom; ++y)
        for (int x = title.left; x <= title.right; ++x)
        {
            const uint8_t* p = frame.Pixel(x, y);
            partial += p[0] > 60 && p[0] < 180;
        }
    EXPECT_GT(partial, 50);
    const uint8_t* corner = frame.Pixel(4, 4);
    EXPECT_NEAR(corner[0], 26, 2);
    EXPECT_NEAR(corner[2], 51, 2);
}

// After an intended change to the level, look at the new capture
// (text-mesh-*.png in the build's data folder) and copy it over
// tests/text-mesh-golden.png.
TEST_P(TextMeshFrame, CapturedFrameMatchesTheGoldenFrame)
{
    ExpectFrameMatchesGolden(Capture(), KAVRA_TEXT_MESH_GOLDEN);
}

INSTANTIATE_TEST_SUITE_P(player_capture, TextMeshFrame,
                         ::testing::Values(DeviceCase{"ES3", nullptr}, DeviceCase{"ES2", "6.1"}),
                         [](const ::testing::TestParamInfo<DeviceCase>& info) { return info.param.name; });
} // namespace
