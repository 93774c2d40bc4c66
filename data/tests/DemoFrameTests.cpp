// The default data's demo draws its 4x4 texture as a 64x64 quad at the top
// left of every frame: run the player headless, capture a frame, read it back.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
bool ReadPNG(const std::string& path, std::vector<uint8_t>& pixels, int& width, int& height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    pixels.resize(PNG_IMAGE_SIZE(image));
    width = (int)image.width;
    height = (int)image.height;
    return png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The capture goes through the read-back of whichever device runs: ES 3.0 by
// default, ES 2.0 on a system version the ES 3.0 device needs more than.
struct DeviceCase
{
    const char* name;
    const char* systemVersion;
    const char* creationLine;
};

class DemoFrame : public ::testing::TestWithParam<DeviceCase>
{
};

TEST_P(DemoFrame, CapturedFrameShowsTheTexturedQuad)
{
    const DeviceCase& device = GetParam();
    const std::string work = std::string(KAVRA_DEMO_WORK_DIR) + "/demo-frame-" + device.name;
    const std::string capture = work + ".png", log = work + ".log", config = work + ".cfg";
    std::remove(capture.c_str());
    std::string platform;
    if (device.systemVersion)
    {
        std::ofstream(config) << "system_version = " << device.systemVersion << "\n";
        platform = " --platform-config '" + config + "'";
    }
    const std::string command = std::string("'") + KAVRA_PLAYER_PATH + "' --data '" + KAVRA_DEFAULT_DATA_PATH +
                                "' --app-home '" + KAVRA_DEMO_WORK_DIR + "/home' --frames 4 --capture-frame 3:'" +
                                capture + "'" + platform + " > '" + log + "' 2>&1";
    ASSERT_EQ(0, std::system(command.c_str())) << command;
    EXPECT_NE(std::string::npos, ReadText(log).find(device.creationLine));
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(ReadPNG(capture, pixels, width, height));
    ASSERT_GE(width, 64);
    ASSERT_GE(height, 64);
    // Sixteen pixels per texel; texture row 0 is the quad's bottom row. The
    // texture filters bilinearly, so a texel's centre may carry a few percent
    // of its neighbours (texels differ by 60).
    for (int ty = 0; ty < 4; ++ty)
        for (int tx = 0; tx < 4; ++tx)
        {
            const int px = tx * 16 + 8, py = (3 - ty) * 16 + 8;
            const uint8_t* p = &pixels[((size_t)py * width + px) * 4];
            EXPECT_NEAR(p[0], 60 * tx, 8) << tx << "," << ty;
            EXPECT_NEAR(p[1], 60 * ty, 8) << tx << "," << ty;
            EXPECT_NEAR(p[2], 200, 2) << tx << "," << ty;
        }
}

INSTANTIATE_TEST_SUITE_P(player_capture, DemoFrame,
                         ::testing::Values(DeviceCase{"ES3", nullptr, "Creating OpenGL ES 3.0 graphics device"},
                                           DeviceCase{"ES2", "6.1", "Creating OpenGLES2.0 graphics device"}),
                         [](const ::testing::TestParamInfo<DeviceCase>& info) { return info.param.name; });
} // namespace

namespace
{
// The demo makes a sprite from script and logs what its properties answer.
TEST(DemoSprite, ScriptsCreateSpritesAndReadTheirProperties)
{
    const std::string log = std::string(KAVRA_DEMO_WORK_DIR) + "/demo-sprite.log";
    const std::string command = std::string("KAVRA_DEMO_SPRITE=1 '") + KAVRA_PLAYER_PATH + "' -batchmode --data '" +
                                KAVRA_DEFAULT_DATA_PATH + "' --app-home '" + KAVRA_DEMO_WORK_DIR +
                                "/home' --frames 1 > '" + log + "' 2>&1";
    ASSERT_EQ(0, std::system(command.c_str())) << command;
    const std::string text = ReadText(log);
    for (const char* line :
         {"DemoBehaviour: sprite rect 1 0 2 4 extents 0.5 1 ppu 2 textureRect 2 packed False texture True",
          "DemoBehaviour: sprite KavraException: Sprite is not packed.",
          "DemoBehaviour: sprite KavraException: Could not create sprite (1.000000, 0.000000, 4.000000, 4.000000) "
          "from a 4x4 texture."})
        EXPECT_NE(std::string::npos, text.find(line)) << line << "\n" << text;
}
} // namespace
