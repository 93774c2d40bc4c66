/*
 * Tests texture upload on OpenGL ES 3.0, from the format table up to uploads through the
 * GfxDevice. Most tests upload small images with known bytes and read them back through a
 * framebuffer, so that skipped levels, conversion and row padding show up as wrong pixels.
 * Decoding goes through replaceable hooks, and the recorded GL uploads show which internal format
 * was chosen. Capabilities, hooks and the device are global, so the fixture creates or saves them
 * before each test and resets them afterwards. Helpers that bind textures directly in GL bypass
 * the device's cached state.
 */
#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDeviceFactory.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/gfxdevice/TextureUploadGLES.h"
#include "Runtime/gfxdevice/TextureUploadGLES30.h"
#include "Runtime/gfxdevice/tests/GLCallCounter.h"
#include "tests/support/GLTestContext.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// OpenGL ES cannot read a texture's pixels directly, so the level is attached to a temporary
// framebuffer and read as RGBA bytes. Width and height must be those of the level itself.
// Afterwards the context's own back buffer framebuffer is bound again, which need not be 0.
std::vector<uint8_t> ReadLevel(GLuint texture, int level, int width, int height)
{
    GLuint fb = 0;
    glGenFramebuffers(1, &fb);
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, level);
    std::vector<uint8_t> pixels((size_t)width * height * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, GetGLTestContext().GetBackBufferFramebuffer());
    glDeleteFramebuffers(1, &fb);
    return pixels;
}

// Records what the fake decoder was asked for. The count carries over between tests, so a test
// resets it before uploading.
int g_DecodeCalls = 0;
int g_DecodeDims[4];

// Writes a pattern that names each pixel's position in the padded buffer.
bool FakeDecode(int, int width, int height, int, const void*, int dw, int dh, void* destination)
{
    ++g_DecodeCalls;
    g_DecodeDims[0] = width;
    g_DecodeDims[1] = height;
    g_DecodeDims[2] = dw;
    g_DecodeDims[3] = dh;
    uint8_t* d = static_cast<uint8_t*>(destination);
    // Writes the visible pixels only but steps rows by the padded width dw. With dw = 8, pixel (4,
    // 2) starts at byte (2 * 8 + 4) * 4 = 80 and holds 160, 160, 7, 255.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = d + ((size_t)y * dw + x) * 4;
            p[0] = (uint8_t)(x * 40);
            p[1] = (uint8_t)(y * 80);
            p[2] = 7;
            p[3] = 255;
        }
    return true;
}

// Gives each test a fresh device on an ES 3.0 context and undoes changes to the global
// capabilities and image hooks, which would otherwise carry over into the next test.
class TexturesES3 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(MakeGLTestContext(3)) << "no OpenGL ES 3.0 context";
        LogCapture quiet;
        ASSERT_TRUE(InitializeGfxDevice(GetGLTestContext()));
        // Saved after the device is initialized, so that the copy holds the values in force for
        // this device.
        saved = gGraphicsCaps;
    }
    void TearDown() override
    {
        gGraphicsCaps = saved;
        SetTextureImageHooks(TextureImageHooks());
        DestroyGfxDevice();
    }
    GfxDeviceCaps saved;
};
} // namespace

TEST(TextureTableES3, RowsAndFamilies)
{
    EXPECT_EQ((GLenum)GL_COMPRESSED_RGB8_ETC2, GetTextureUploadRowGLES30(34).linearInternal);
    EXPECT_EQ((GLenum)GL_SRGB8_ALPHA8, GetTextureUploadRowGLES30(4).srgbInternal);
    EXPECT_EQ(0u, GetTextureUploadRowGLES30(7).srgbInternal); // RGB565 has no sRGB variant
    // Some formats have no direct upload and name the format they are converted to: 5 becomes 4
    // and 8 becomes 3. ConvertedNativeAndVolumeUploads checks the resulting pixels.
    EXPECT_EQ(4, GetTextureUploadRowGLES30(5).convertTo);
    EXPECT_EQ(3, GetTextureUploadRowGLES30(8).convertTo);
    EXPECT_EQ(GetTextureUploadRowGLES30(48).linearInternal, GetTextureUploadRowGLES30(54).linearInternal);
    EXPECT_EQ((uint32_t)kUploadNone, GetTextureUploadRowGLES30(14).kind);
    EXPECT_STREQ("DXT", GetCompressedFamilyName(12));
    EXPECT_STREQ("UNKNOWN", GetCompressedFamilyName(50));
    EXPECT_STREQ("ETC1", GetCompressedFamilyName(34));
    EXPECT_EQ(32, TextureLevelSizeGLES30(5, 3, 47));       // two 16-byte blocks
    EXPECT_EQ(4 * 16, TextureLevelSizeGLES30(12, 12, 51)); // ASTC 8x8
}

TEST_F(TexturesES3, SkippedLevelsStartTheChainAtTheSmallerLevel)
{
    GfxDevice& device = GetGfxDevice();
    std::vector<uint8_t> data;
    // Fills a full chain from 256x256 down to 1x1, nine levels, where the bytes of a level are 10
    // plus its number. A value read back thus tells which source level it came from.
    for (int level = 0, s = 256; level < 9; ++level, s = std::max(s / 2, 1))
        data.insert(data.end(), (size_t)s * s * 4, (uint8_t)(10 + level));
    const TextureID id = device.CreateTextureID();
    // Skipping two of the nine levels makes source level 2, 64x64 and filled with 12, the GL level
    // 0. Seven levels remain, so the highest index is 6.
    device.UploadTexture2D(id, 2, data.data(), (int)data.size(), 256, 256, 4, 9, 0, 2, 0, 0);
    const GLuint name = (GLuint)device.GetNativeTexturePointer(id);
    glBindTexture(GL_TEXTURE_2D, name);
    GLint maxLevel = -1;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &maxLevel);
    EXPECT_EQ(6, maxLevel);
    const std::vector<uint8_t> px = ReadLevel(name, 0, 64, 64);
    EXPECT_EQ(12, px[0]);
    EXPECT_EQ(12, px.back());
    EXPECT_EQ(13, ReadLevel(name, 1, 32, 32)[0]);
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());

    // Too little data is refused with an error instead of read past.
    LogCapture log;
    // Level 0 alone needs 256 * 256 * 4 = 262144 bytes, far more than the 100 passed here.
    device.UploadTexture2D(id, 2, data.data(), 100, 256, 256, 4, 9, 0, 0, 0, 0);
    EXPECT_TRUE(log.Contains("smaller than its size"));
    device.DeleteTexture(id);
}

TEST_F(TexturesES3, UnsupportedBlockFormatsDecodeWithPaddedRows)
{
    GfxDevice& device = GetGfxDevice();
    // Turning the capability off forces the decompression path even on hardware that supports the
    // format.
    gGraphicsCaps.supportsTextureFormat[45] = false;
    EXPECT_EQ(kPathDecompress, ChooseTexturePathGLES30(45));
    TextureImageHooks hooks;
    hooks.decompressImage = FakeDecode;
    SetTextureImageHooks(hooks);
    g_DecodeCalls = 0;
    const uint8_t block[16] = {};
    const TextureID id = device.CreateTextureID();
    device.UploadTexture2D(id, 2, block, sizeof(block), 5, 3, 45, 1, 0, 0, 0, 0);
    ASSERT_EQ(1, g_DecodeCalls);
    // The 5x3 image is rounded up to whole 4x4 blocks, so the decoder gets a destination of 8x4
    // pixels.
    EXPECT_EQ(8, g_DecodeDims[2]);
    EXPECT_EQ(4, g_DecodeDims[3]);
    const std::vector<uint8_t> px = ReadLevel((GLuint)device.GetNativeTexturePointer(id), 0, 5, 3);
    // Pixel (4, 2) is read from the padded row, not shifted into the next one.
    const uint8_t* p = &px[(2 * 5 + 4) * 4];
    // Both 160s come from the pattern, 4 * 40 and 2 * 80. If rows were taken as 5 pixels wide,
    // this pixel would be number 14 of the buffer, which is (6, 1) in the padded layout and
    // outside the decoded image.
    EXPECT_EQ(160, p[0]);
    EXPECT_EQ(160, p[1]);
    EXPECT_EQ(7, p[2]);

    // Without a decoder the level is reported and uploaded blank.
    SetTextureImageHooks(TextureImageHooks());
    LogCapture log;
    device.UploadTexture2D(id, 2, block, sizeof(block), 5, 3, 45, 1, 0, 0, 0, 0);
    EXPECT_TRUE(log.Contains("Decompressing level 0 failed!"));
    device.DeleteTexture(id);
}

TEST_F(TexturesES3, ConvertedNativeAndVolumeUploads)
{
    GfxDevice& device = GetGfxDevice();
    // BGR24 is converted to RGB24.
    const uint8_t bgr[4 * 3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const TextureID id = device.CreateTextureID();
    device.UploadTexture2D(id, 2, bgr, sizeof(bgr), 2, 2, 8, 1, 0, 0, 0, 0);
    std::vector<uint8_t> px = ReadLevel((GLuint)device.GetNativeTexturePointer(id), 0, 2, 2);
    // The first pixel, 1, 2, 3 in BGR order, must come back as 3, 2, 1.
    EXPECT_EQ(3, px[0]);
    EXPECT_EQ(1, px[2]);
    // Sub-rectangle of converted data.
    const uint8_t argb[4] = {255, 90, 91, 92};
    // Clears the texture to zeros in format 4 first, so that the sub-rectangle has existing
    // storage to go into.
    device.UploadTexture2D(id, 2, std::vector<uint8_t>(16, 0).data(), 16, 2, 2, 4, 1, 0, 0, 0, 0);
    device.UploadTextureSubData2D(id, argb, 4, 0, 1, 1, 1, 1, 5, 0);
    px = ReadLevel((GLuint)device.GetNativeTexturePointer(id), 0, 2, 2);
    // Pixel (1, 1) of the 2x2 image starts at (1 * 2 + 1) * 4 = 12. Alpha comes first in the
    // source, so 255, 90, 91, 92 turns into 90, 91, 92, 255.
    EXPECT_EQ(90, px[12]);
    EXPECT_EQ(255, px[15]);

    // ETC natively when the device has it.
    if (gGraphicsCaps.supportsTextureFormat[34])
    {
        const uint8_t etc[8] = {};
        device.UploadTexture2D(id, 2, etc, sizeof(etc), 4, 4, 34, 1, 0, 0, 0, 0);
        EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
    }

    const uint8_t voxels[2 * 2 * 2 * 4] = {};
    LogCapture log;
    device.UploadTexture3D(device.CreateTextureID(), voxels, sizeof(voxels), 2, 2, 2, 4, 1, 0);
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
    // An accepted volume upload must log nothing. The count is checked before the compressed
    // upload below, which is refused with a message.
    EXPECT_EQ(0u, log.Count());
    device.UploadTexture3D(device.CreateTextureID(), voxels, sizeof(voxels), 4, 4, 1, 10, 1, 0);
    EXPECT_TRUE(log.Contains("Compressed 3D textures are not supported!"));
    device.DeleteTexture(id);
}

TEST_F(TexturesES3, ColourSpaceSelectsTheSRGBInternalFormatWhereOneExists)
{
    GfxDevice& device = GetGfxDevice();
    const uint8_t pixels[2 * 2 * 4] = {};
    const TextureID id = device.CreateTextureID();
    // Cleared after the texture is created, so that the list holds just the two uploads that
    // follow.
    ResetGLCallCounts();
    device.UploadTexture2D(id, 2, pixels, sizeof(pixels), 2, 2, 4, 1, 0, 0, 0, 2);
    device.UploadTexture2D(id, 2, pixels, 8, 2, 2, 7, 1, 0, 0, 0, 1);
    const std::vector<GLTexUpload>& uploads = GetGLTexUploads();
    ASSERT_EQ(2u, uploads.size());
    EXPECT_EQ(GL_SRGB8_ALPHA8, uploads[0].internalFormat);
    // A nonzero colour space asks for sRGB, but the table has no such variant for RGB565, so the
    // upload keeps the linear format instead of failing.
    EXPECT_EQ(GL_RGB565, uploads[1].internalFormat);
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
    device.DeleteTexture(id);
}

namespace
{
// Binds the texture on whichever unit is active and leaves it there without telling the device, so
// a caller that goes on drawing or binding through the device must invalidate its state. The -1
// remains if the query writes nothing.
GLint BoundTextureParameter(GLuint name, GLenum parameter)
{
    glBindTexture(GL_TEXTURE_2D, name);
    GLint value = -1;
    glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
    return value;
}
} // namespace

// A texture without mipmaps must be complete with one level: its minifying
// filter may not ask for mipmaps, whichever texture unit was active last.
TEST_F(TexturesES3, TextureWithoutMipmapsIsCompleteWithOneLevel)
{
    GfxDevice& device = GetGfxDevice();
    const std::vector<uint8_t> texels(4 * 4 * 4, 200);
    const TextureID a = device.CreateTextureID(), b = device.CreateTextureID();
    device.UploadTexture2D(a, 2, texels.data(), (int)texels.size(), 4, 4, 4, 1, 0, 0, 0, 0);
    device.UploadTexture2D(b, 2, texels.data(), (int)texels.size(), 4, 4, 4, 1, 0, 0, 0, 0);
    // a stays bound on unit 0 while unit 1 is the active one.
    device.SetTexture(kShaderFragment, 0, 0, a, 2, -1.0f);
    device.SetTexture(kShaderFragment, 1, 1, b, 2, -1.0f);
    for (int filter = 0; filter < 3; ++filter)
    {
        // Unit 1 is active and holds b, so the call has to reach a by its own binding rather than
        // change whatever the active unit holds. The loop covers the three filter settings, and
        // none of them may lead to a mipmap filter here.
        device.SetTextureParams(a, 2, filter, 1, 1, false, 0);
        const GLuint name = (GLuint)device.GetNativeTexturePointer(a);
        const GLint min = BoundTextureParameter(name, GL_TEXTURE_MIN_FILTER);
        EXPECT_TRUE(min == GL_NEAREST || min == GL_LINEAR) << "filter " << filter << ": " << min;
        // With a single level the highest index is 0; a larger value would make GL expect levels
        // that were not uploaded once a mipmap filter is used.
        EXPECT_EQ(0, BoundTextureParameter(name, GL_TEXTURE_MAX_LEVEL));
        EXPECT_EQ(GL_CLAMP_TO_EDGE, BoundTextureParameter(name, GL_TEXTURE_WRAP_S));
        // Rebind through the device so that its cache matches GL again.
        device.InvalidateState();
        device.SetTexture(kShaderFragment, 0, 0, a, 2, -1.0f);
        device.SetTexture(kShaderFragment, 1, 1, b, 2, -1.0f);
    }
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
    device.DeleteTexture(a);
    device.DeleteTexture(b);
}
