// Random ETC2 blocks uploaded to the GL ES 3 driver (Mesa llvmpipe here),
// rendered into an RGBA8 target and read back must equal the software
// decoders byte for byte.
#include <gtest/gtest.h>

#include <GLES3/gl3.h>

#include <random>
#include <vector>

#include "Runtime/graphics/TextureDecompression.h"
#include "tests/support/GLTestContext.h"

namespace
{
const char* kVertexShader = R"(#version 300 es
in vec2 position;
void main() { gl_Position = vec4(position, 0.0, 1.0); }
)";

// texelFetch takes integer coordinates and does no filtering, so target pixel (x, y) receives
// exactly texel (x, y) as the driver decoded it.
const char* kFragmentShader = R"(#version 300 es
precision highp float;
uniform highp sampler2D tex;
out vec4 color;
void main() { color = texelFetch(tex, ivec2(gl_FragCoord.xy), 0); }
)";

// A compile error is recorded as a test failure, but the handle is still returned and the caller
// carries on.
GLuint Compile(GLenum type, const char* source)
{
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    EXPECT_TRUE(ok);
    return shader;
}

// Runs once per texture format. The GL context is set up once for the whole suite and shared by
// all formats; s_HaveContext tells each test whether that worked.
class ETC2RoundTrip : public ::testing::TestWithParam<TextureFormat>
{
protected:
    static void SetUpTestSuite()
    {
        // The API version and surface size are chosen before Prepare is called.
        SelectGLTestAPI(3);
        SetGLTestSurfaceSize(64, 64);
        s_HaveContext = GetGLTestContext().Prepare();
    }
    static void TearDownTestSuite() { DestroyGLTestContext(); }
    static bool s_HaveContext;
};
bool ETC2RoundTrip::s_HaveContext = false;

TEST_P(ETC2RoundTrip, DriverAndSoftwareDecodeAgree)
{
    if (!s_HaveContext)
        GTEST_SKIP() << "no OpenGL ES 3 context";
    const TextureFormat format = GetParam();
    const GLenum glFormat = format == kTexFormatETC2_RGB     ? GL_COMPRESSED_RGB8_ETC2
                            : format == kTexFormatETC2_RGBA1 ? GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2
                                                             : GL_COMPRESSED_RGBA8_ETC2_EAC;
    const int size = 64; // 256 random blocks, every mode among them
    // glCompressedTexImage2D rejects a byte count that does not match format and size. For the
    // RGBA8 format, 256 blocks of 16 bytes make 4096.
    const size_t bytes = GetDecompressSourceSize(format, size, size);
    // The seed depends only on the format, so a failing block comes back on every run.
    std::mt19937 random(uint32_t(format) * 7919u);
    std::vector<uint8_t> data(bytes);
    for (auto& b : data)
        b = uint8_t(random());

    GLuint texture = 0, target = 0, framebuffer = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The default minifying filter expects mipmaps. With level 0 alone the texture would be
    // incomplete and could not be read reliably.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glCompressedTexImage2D(GL_TEXTURE_2D, 0, glFormat, size, size, 0, GLsizei(bytes), data.data());
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));

    GLuint program = glCreateProgram();
    glAttachShader(program, Compile(GL_VERTEX_SHADER, kVertexShader));
    glAttachShader(program, Compile(GL_FRAGMENT_SHADER, kFragmentShader));
    // An attribute location takes effect only at the next link, so it must be bound before
    // glLinkProgram.
    glBindAttribLocation(program, 0, "position");
    glLinkProgram(program);
    glUseProgram(program);
    glActiveTexture(GL_TEXTURE0);
    // The render target was the last texture bound here. Without rebinding the source, the shader
    // would sample the image it is drawing into.
    glBindTexture(GL_TEXTURE_2D, texture);
    glUniform1i(glGetUniformLocation(program, "tex"), 0);
    // Four corners in clip space, two floats each; as a strip they cover the whole viewport.
    const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glViewport(0, 0, size, size);
    // Blending would mix the decoded alpha into the colours and spoil the byte comparison.
    glDisable(GL_BLEND);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    std::vector<uint8_t> driver(size_t(size) * size * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Row 0 read back was drawn at y = 0 from texel row 0, so it lines up with the software image
    // without a flip.
    glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, driver.data());
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    std::vector<uint8_t> software(driver.size());
    ASSERT_TRUE(DecompressPVRTCAndETC2(format, size, size, data.data(), size, size, software.data()));
    size_t mismatches = 0;
    // Stops after 8 differing bytes, so a broken decoder does not flood the log.
    for (size_t i = 0; i < software.size() && mismatches < 8; ++i)
        if (software[i] != driver[i])
        {
            ++mismatches;
            // Byte 5001 is pixel 1250, channel 1: x = 34, y = 19, and with 16 blocks per row block
            // 4 * 16 + 8 = 72.
            const size_t pixel = i / 4;
            const int x = int(pixel % size), y = int(pixel / size);
            ADD_FAILURE() << "pixel " << x << "," << y << " channel " << i % 4 << ": software " << int(software[i])
                          << " driver " << int(driver[i]) << " block " << (y / 4) * (size / 4) + x / 4;
        }
    EXPECT_EQ(mismatches, 0u);

    // The context outlives this test, so its GL objects are released here before the next format
    // runs.
    glDeleteBuffers(1, &buffer);
    glDeleteProgram(program);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &target);
    glDeleteTextures(1, &texture);
}

INSTANTIATE_TEST_SUITE_P(Formats, ETC2RoundTrip,
                         ::testing::Values(kTexFormatETC2_RGB, kTexFormatETC2_RGBA1, kTexFormatETC2_RGBA8));
} // namespace
