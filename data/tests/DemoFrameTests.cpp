// The default data's demo draws its 4x4 texture as a 64x64 quad at the top
// left of every frame: run the player headless, capture a frame, read it back.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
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

TEST(DemoFrame, CapturedFrameShowsTheTexturedQuad)
{
    const std::string capture = std::string(KAVRA_DEMO_WORK_DIR) + "/demo-frame.png";
    std::remove(capture.c_str());
    const std::string command = std::string("'") + KAVRA_PLAYER_PATH + "' --data '" + KAVRA_DEFAULT_DATA_PATH +
                                "' --app-home '" + KAVRA_DEMO_WORK_DIR + "/home' --frames 4 --capture-frame 3:'" +
                                capture + "' > '" + KAVRA_DEMO_WORK_DIR + "/demo-frame.log' 2>&1";
    ASSERT_EQ(0, std::system(command.c_str())) << command;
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
} // namespace
