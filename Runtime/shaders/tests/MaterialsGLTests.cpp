/*
 * Draws quads through an OpenGL ES context and compares the centre pixel of a 64 by 64 area with
 * the colour the material should produce. The suite runs once for parameter 2 and once for 3, so
 * the shader text can carry a program variant for either GLSL ES dialect. SetUp creates the
 * context and the device before the shared material fixture, so that the error shader is built
 * with the device in place, and TearDown undoes this in reverse.
 */
#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDeviceFactory.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "tests/support/GLTestContext.h"
#include "Runtime/shaders/ShaderProgram.h"
#include "Runtime/shaders/ShaderTexture.h"
#include "Runtime/shaders/tests/MaterialsTestSupport.h"

#include <cstdlib>
#include <string>

using materials_test::MaterialsFixture;

namespace
{
// One source holds both stages, separated by the VERTEX and FRAGMENT conditionals, so each half
// has to compile without the declarations of the other.
const char* const kGlesSubProgram = R"(SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
void main() { gl_FragColor = _Color; }
#endif
"
})";

// GLSL ES requires the #version directive to come first, so it follows the tag with no line break
// between them.
const char* const kGles3SubProgram = R"(SubProgram "gles3 " {
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
out lowp vec4 fragColor;
void main() { fragColor = _Color; }
#endif
"
})";

// A pass that outputs _Color, with the program variants asked for.
std::string ColorShaderText(bool gles, bool gles3)
{
    return std::string("Shader \"GL/Color\" {\nProperties { _Color (\"Color\", Color) = (1, 1, 1, 1) }\n"
                       "SubShader { Pass {\nCull Off ZTest Always ZWrite Off\nProgram \"vp\" {\n") +
           (gles ? kGlesSubProgram : "") + "\n" + (gles3 ? kGles3SubProgram : "") + "\n}\n} }\n}\n";
}

const char* const kTexturedFixedFunction = R"(Shader "GL/Textured" {
Properties { _MainTex ("Base", 2D) = "white" { } }
SubShader {
    Pass {
        Cull Off ZTest Always ZWrite Off
        Color (0.5, 1, 1, 1)
        SetTexture [_MainTex] { combine texture * primary }
    }
}
})";

class MaterialsGL : public MaterialsFixture, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(MakeGLTestContext(GetParam())) << "no OpenGL ES context";
        {
            LogCapture quiet;
            ASSERT_TRUE(InitializeGfxDevice(GetGLTestContext()));
        }
        MaterialsFixture::SetUp();
    }

    void TearDown() override
    {
        MaterialsFixture::TearDown();
        DestroyGfxDevice();
    }

    // Draws a full-target quad with the material's pass 0 and reads the
    // centre pixel back.
    void DrawQuad(Kavra::Material& material, uint8_t out[4])
    {
        GfxDevice& device = GetGfxDevice();
        device.BeginFrame();
        device.SetViewport(0, 0, 64, 64);
        const float black[4] = {0, 0, 0, 1};
        device.Clear(kClearColor | kClearDepth, black, 1.0f, 0);
        // With the projection, view and world matrices all set to identity, vertex positions are
        // already clip-space positions, and corners at -1 and 1 cover the whole viewport.
        Matrix4x4f identity;
        device.SetProjectionMatrix(identity);
        device.SetViewMatrix(identity);
        device.SetWorldMatrix(identity.GetPtr());
        material.SetPass(0, 0);
        device.ImmediateBegin(2);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners)
        {
            // This equals the Color of kTexturedFixedFunction, so the primary colour is (0.5, 1,
            // 1, 1) whether it comes from the vertices or from the pass.
            device.ImmediateColor(0.5f, 1, 1, 1);
            // Maps positions to texture coordinates: -1 gives (-1 + 1) * 0.5 = 0 and 1 gives 1.
            device.ImmediateTexCoordAll((c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f, 0);
            device.ImmediateVertex(c[0], c[1], 0);
        }
        device.ImmediateEnd();
        uint8_t pixels[64 * 64 * 4];
        ASSERT_TRUE(device.CaptureScreenshot(0, 0, 64, 64, pixels));
        // Row 32, column 32 of a 64-pixel-wide RGBA image starts at byte (32 * 64 + 32) * 4 =
        // 8320.
        const uint8_t* centre = pixels + (32 * 64 + 32) * 4;
        for (int i = 0; i < 4; ++i)
            out[i] = centre[i];
        device.EndFrame();
    }
};

// The tolerance of 2 absorbs rounding to eight bits: 0.25 * 255 is 63.75 and 0.5 * 255 is 127.5,
// while the tests expect 64 and 128.
void ExpectPixel(const uint8_t p[4], int r, int g, int b)
{
    EXPECT_NEAR(r, p[0], 2);
    EXPECT_NEAR(g, p[1], 2);
    EXPECT_NEAR(b, p[2], 2);
}
} // namespace

TEST_P(MaterialsGL, ProgramPassDrawsMaterialColor)
{
    Shader* shader = MakeShader(ColorShaderText(true, true));
    ASSERT_TRUE(shader->IsSupported());
    Kavra::Material* material = MakeMaterial(shader);
    material->SetColor(FastPropertyName("_Color"), ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    uint8_t pixel[4];
    DrawQuad(*material, pixel);
    ExpectPixel(pixel, 64, 128, 191);

    // Draws again with the same shader and material, so a colour left over from the first pass
    // application would show up here.
    material->SetColor(FastPropertyName("_Color"), ColorRGBAf(1, 0, 0, 1));
    DrawQuad(*material, pixel);
    ExpectPixel(pixel, 255, 0, 0);
}

TEST_P(MaterialsGL, FixedFunctionTextureTimesPrimary)
{
    GfxDevice& device = GetGfxDevice();
    // All four texels are alike, so filtering and texture coordinates cannot change the result.
    // Multiplied by the primary colour, red becomes 255 * 0.5, about 128, green stays 128 and blue
    // stays 0.
    const uint8_t texel[4 * 4] = {255, 128, 0, 255, 255, 128, 0, 255, 255, 128, 0, 255, 255, 128, 0, 255};
    const TextureID id = device.CreateTextureID();
    device.UploadTexture2D(id, 2, texel, sizeof(texel), 2, 2, 4, 1, 0, 0, 0, 0);
    device.SetTextureParams(id, 2, 0, 1, 1, false, 0);
    SimpleShaderTexture texture(id, 2, 2, 2);

    Shader* shader = MakeShader(kTexturedFixedFunction);
    ASSERT_TRUE(shader->IsSupported());
    Kavra::Material* material = MakeMaterial(shader);
    material->GetWritableProperties().SetTexture(FastPropertyName("_MainTex"), &texture);
    uint8_t pixel[4];
    DrawQuad(*material, pixel);
    ExpectPixel(pixel, 128, 128, 0);
    // The texture is a local while the material lives until TearDown, so the properties that refer
    // to the texture are dropped before it goes away.
    material->ReleaseProperties();
    device.DeleteTexture(id);
}

TEST_P(MaterialsGL, ProgramsFollowTheDeviceRenderer)
{
    // Only the variant in this device's program language survives the build.
    Shader* both = MakeShader(ColorShaderText(true, true));
    Lumaform::Program* vp = both->GetRuntimeShader()->m_SubShaders[0]->m_Passes[0]->m_State.GetProgram(1);
    ASSERT_NE(nullptr, vp);
    EXPECT_EQ(1u, vp->GetSubProgramCount());
    EXPECT_TRUE(vp->IsUsable());

    // "!!GLES" runs on the ES 2.0 device only, "!!GLES3" on the ES 3.0 one.
    EXPECT_EQ(GetParam() == 2, MakeShader(ColorShaderText(true, false), false)->IsSupported());
    // The shaders in this test share the name "GL/Color", so the single-variant ones are kept out
    // of the name lookup.
    EXPECT_EQ(GetParam() == 3, MakeShader(ColorShaderText(false, true), false)->IsSupported());
}

INSTANTIATE_TEST_SUITE_P(Api, MaterialsGL, ::testing::Values(2, 3));
