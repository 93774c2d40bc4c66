// A dynamic font on a real device: glyphs go to the GPU texture as
// sub-images, and what the GPU holds equals what the CPU path packs.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GLESIncludes.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/gfxdevice/GfxDeviceFactory.h"
#include "Runtime/graphics/Texture2D.h"
#include "Runtime/text/tests/TextTestSupport.h"
#include "tests/support/GLTestContext.h"

namespace
{
// Caches the same text in two dynamic fonts, one whose glyphs go to a GL texture and one that
// keeps its pixels in memory, and compares the two texture images. The fixture makes a context,
// then the device on top of it. OpenGL ES has no call that reads a texture back, so the helpers
// draw the texture over the surface with raw GL calls and read the pixels of the surface. The flag
// gGraphicsCaps.fontTexturesKeepCPUCopy selects the path and is shared state, so the device font
// comes first and the flag is cleared again after the second font.
GLuint Compile(GLenum kind, const char* source)
{
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// Draws the alpha of a texture over the whole surface and reads it back.
std::vector<UInt8> ReadAlphaThroughDraw(GLuint texture, int width, int height)
{
    // Clip position -1 maps to uv 0 and 1 maps to uv 1, so texture row 0 lands on the bottom row
    // of the surface. glReadPixels returns that row first, so the result needs no vertical flip.
    const char* vs = "attribute vec2 p; varying vec2 uv; void main() { uv = p * 0.5 + 0.5; gl_Position = "
                     "vec4(p, 0.0, 1.0); }";
    // The alpha goes out in the red channel, which is the one byte in four that the loop below
    // keeps.
    const char* fs = "precision mediump float; uniform sampler2D t; varying vec2 uv; void main() { gl_FragColor = "
                     "vec4(texture2D(t, uv).a, 0.0, 0.0, 1.0); }";
    GLuint program = glCreateProgram();
    GLuint v = Compile(GL_VERTEX_SHADER, vs), f = Compile(GL_FRAGMENT_SHADER, fs);
    glAttachShader(program, v);
    glAttachShader(program, f);
    // An attribute binding takes effect at link time, so it must come before glLinkProgram.
    glBindAttribLocation(program, 0, "p");
    glLinkProgram(program);
    glUseProgram(program);
    // With no buffer bound, the last argument of glVertexAttribPointer is an address in client
    // memory. With one bound, it would be taken as an offset into that buffer. The array must live
    // until the draw call.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The default minification filter needs mipmaps, and linear filtering could mix neighbours.
    // With nearest filtering and a viewport of the texture's size, each pixel shows one texel.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glUniform1i(glGetUniformLocation(program, "t"), 0);
    glViewport(0, 0, width, height);
    // State left over from the device could blend, reject, clip or mask pixels, so whatever could
    // alter the copy is set here.
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Rows of four-byte pixels meet GL's default pack alignment of 4, so the rows follow each
    // other without gaps.
    std::vector<UInt8> rgba(size_t(width) * height * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glDeleteProgram(program);
    glDeleteShader(v);
    glDeleteShader(f);
    std::vector<UInt8> alpha(size_t(width) * height);
    for (size_t i = 0; i < alpha.size(); ++i)
        alpha[i] = rgba[i * 4];
    return alpha;
}

// The parameter is the number handed to the context maker, 2 or 3 here, so each test runs once for
// each of them.
class DynamicFontTextureGL : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        InitTextTests();
        ASSERT_TRUE(MakeGLTestContext(GetParam()));
        // The readback covers 256 x 256 pixels, and pixels outside the surface would be undefined.
        // TearDown puts the size back to 64 x 64 for other tests.
        SetGLTestSurfaceSize(256, 256);
        LogCapture quiet;
        ASSERT_TRUE(InitializeGfxDevice(GetGLTestContext()));
    }
    void TearDown() override
    {
        DestroyGfxDevice();
        SetGLTestSurfaceSize(64, 64);
    }
};
} // namespace

TEST_P(DynamicFontTextureGL, GlyphsReachTheDeviceAsTheyWouldThePixelCopy)
{
    // The mix covers a space, which has no pixels, flat shapes such as the dash, which are stored
    // rotated, and a character beyond ASCII.
    static const UInt16 kText[] = {'K', 'a', 'v', 'r', 'a', ' ', 'W', 'g', '-', '=', 0xDF};
    const int count = int(sizeof(kText) / sizeof(kText[0]));

    Font* gpu = NewDynamicTestFont("LiberationSans-Regular.ttf", 16);
    // The padding is set before the reset, so the texture is packed with it from the first glyph
    // on.
    gpu->SetCharacterPadding(1);
    ASSERT_TRUE(gpu->ResetCachedTexture());
    ASSERT_TRUE(gpu->CacheFontForText(kText, count, 24, 0));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    Texture2D* texture = static_cast<Texture2D*>(gpu->GetTexture().Dereference());
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->IsUnreloadable());
    const GLuint name = GLuint(GetGfxDevice().GetNativeTexturePointer(texture->GetTextureID()));
    ASSERT_NE(name, 0u);
    const std::vector<UInt8> onDevice = ReadAlphaThroughDraw(name, 256, 256);

    // The same glyphs packed into the texture's pixels.
    gGraphicsCaps.fontTexturesKeepCPUCopy = true;
    // This font repeats the file, size, padding and text of the first one. Packing then gives the
    // same boxes, and the images can be compared texel by texel.
    Font* cpu = NewDynamicTestFont("LiberationSans-Regular.ttf", 16);
    cpu->SetCharacterPadding(1);
    ASSERT_TRUE(cpu->ResetCachedTexture());
    ASSERT_TRUE(cpu->CacheFontForText(kText, count, 24, 0));
    gGraphicsCaps.fontTexturesKeepCPUCopy = false;
    const UInt8* pixels = static_cast<Texture2D*>(cpu->GetTexture().Dereference())->GetRawImageData();
    ASSERT_NE(pixels, nullptr);

    size_t inked = 0, differing = 0;
    for (size_t i = 0; i < onDevice.size(); ++i)
    {
        // Counting strong pixels guards against two blank images that would agree. A difference of
        // 1 is allowed because the device value passes through shader floats and is rounded back
        // to 8 bits.
        inked += pixels[i] > 128;
        differing += std::abs(int(onDevice[i]) - int(pixels[i])) > 1;
    }
    EXPECT_GT(inked, 300u);
    EXPECT_EQ(differing, 0u);
    DestroyTestFont(cpu);
    DestroyTestFont(gpu);
}

INSTANTIATE_TEST_SUITE_P(API, DynamicFontTextureGL, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return "ES" + std::to_string(info.param); });
