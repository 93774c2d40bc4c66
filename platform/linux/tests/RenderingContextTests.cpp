/*
 * Runs the rendering context without a window, from creation through drawing, PNG output and
 * restoring to destruction at both API versions, and checks how system version strings compare.
 * The context tests need a working GLES driver.
 */
#include "platform/linux/DeviceInfo.h"
#include "platform/linux/RenderingContext.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

TEST(RenderingContext, SurfacelessContextRendersIntoItsFramebufferAndWritesPNG)
{
    SetSelectedRenderingAPI(kRenderingAPIGLES2);
    SetRenderingSurfaceSize(32, 16);
    int reportedW = 0, reportedH = 0;
    static int* w = &reportedW;
    static int* h = &reportedH;
    SetScreenSizeHook([](int width, int height) {
        *w = width;
        *h = height;
    });
    ASSERT_TRUE(PrepareRenderingContext());
    EXPECT_EQ(2, GetRenderingContextAPI());
    EXPECT_EQ(32, reportedW);
    EXPECT_EQ(16, reportedH);
    // Without a surface, framebuffer 0 has nothing to draw into, so the context must supply its
    // own.
    ASSERT_NE(0u, GetRenderingSurfaceFramebuffer());
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ((GLint)GetRenderingSurfaceFramebuffer(), bound);

    // Top half green, bottom half red: the PNG must start with the top row.
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    // GL counts rows from the bottom: y = 8 with height 8 covers rows 8 to 15, the top half of the
    // 16.
    glScissor(0, 8, 32, 8);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    const std::string path = ::testing::TempDir() + "kavra_surface.png";
    std::string error;
    ASSERT_TRUE(WriteFramebufferPNG(path, &error)) << error;
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 8u);
    // Bytes 1 to 3 of a PNG signature spell its name; byte 0 is not text.
    EXPECT_EQ(0, std::string(bytes.data() + 1, 3).compare("PNG"));
    std::remove(path.c_str());

    unsigned char pixel[4] = {};
    glReadPixels(0, 15, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(255, pixel[1]);

    EXPECT_FALSE(WriteFramebufferPNG("/nonexistent-dir/x.png", &error));
    EXPECT_FALSE(error.empty());

    // Starts true so that the later check proves the call wrote false.
    bool lost = true;
    EXPECT_TRUE(RestoreRenderingContext(lost));
    EXPECT_FALSE(lost);
    SetScreenSizeHook(nullptr);
    DestroyRenderingContext();
    EXPECT_EQ(0u, GetRenderingSurfaceFramebuffer());

    // A second context at the other API version.
    SetSelectedRenderingAPI(kRenderingAPIGLES3);
    ASSERT_TRUE(PrepareRenderingContext());
    EXPECT_EQ(3, GetRenderingContextAPI());
    ReleaseRenderingContext();
    // The path was writable above; what fails here is writing after the context is released.
    EXPECT_FALSE(WriteFramebufferPNG(path, &error));
    DestroyRenderingContext();
}

TEST(DeviceInfo, VersionRangesCompareNumerically)
{
    // As plain text "4.10" would sort before "4.9".
    EXPECT_LT(CompareVersionStrings("4.9", "4.10"), 0);
    EXPECT_EQ(0, CompareVersionStrings("5", "5.0"));
    EXPECT_GT(CompareVersionStrings("6.2.0-13-amd64", "6.1"), 0);
    SetSystemVersionOverride("4.3.1");
    EXPECT_TRUE(IsSystemVersionInRange("4.3", "5.0"));
    SetSystemVersionOverride("5.0");
    // The range includes its lower bound and excludes its upper one.
    EXPECT_FALSE(IsSystemVersionInRange("4.3", "5.0"));
    SetSystemVersionOverride(nullptr);
    EXPECT_GE(GetProcessorCount(), 1);
    EXPECT_GT(GetPhysicalMemoryMB(), 0);
}
