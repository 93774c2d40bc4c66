/*
 * Pins down exact values and edge cases of the helpers around the graphics device: vertex channel
 * bindings, capability parsing, builtin shader parameter tables and frame statistics. The tests
 * work on local objects and free functions and create no device. The one setting they share is the
 * extension string override, which its test hands back as null at the end. Many expectations are
 * literal table indices or byte counts, so a reordered table shows up here.
 */
#include "Runtime/gfxdevice/BuiltinShaderParams.h"
#include "Runtime/gfxdevice/ChannelBindings.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/gfxdevice/GfxDeviceStats.h"

#include <gtest/gtest.h>

TEST(ChannelBindings, NewBindingsAreEmptyAndDirectlyWired)
{
    ChannelBindings b;
    EXPECT_TRUE(b.directlyWired);
    EXPECT_EQ(0u, b.targetMask);
    EXPECT_EQ(0u, b.sourceMask);
    for (uint8_t slot : b.slots)
        EXPECT_EQ(0xFF, slot);
}

TEST(ChannelBindings, RemappingsAndUnbinding)
{
    ChannelBindings natural;
    // Slots 5 and 6 are the natural places of these two channels, so directlyWired stays true;
    // TexCoord0 in slot 6 below counts as a remapping.
    natural.Bind(kShaderChannelTexCoord0, 5);
    natural.Bind(kShaderChannelTexCoord1, 6);
    EXPECT_TRUE(natural.directlyWired);

    ChannelBindings remapped;
    remapped.Bind(kShaderChannelTexCoord0, 6);
    EXPECT_FALSE(remapped.directlyWired);
    remapped.Unbind(6);
    EXPECT_TRUE(remapped.directlyWired);
    // Unbind restores directlyWired but leaves the source bit set, so sourceMask may name a
    // channel that no slot reads any longer.
    EXPECT_EQ(1u << kShaderChannelTexCoord0, remapped.sourceMask);

    ChannelBindings toNone;
    // Target 0 stands for no target: the channel is noted in sourceMask and clears directlyWired,
    // yet neither slot 0 nor targetMask changes.
    toNone.Bind(kShaderChannelNormal, 0);
    EXPECT_EQ(1u << 1, toNone.sourceMask);
    EXPECT_EQ(0u, toNone.targetMask);
    EXPECT_EQ(0xFF, toNone.slots[0]);
    EXPECT_FALSE(toNone.directlyWired);

    // Replacing the only remapped slot keeps the flag false until recomputed.
    ChannelBindings replaced;
    replaced.Bind(kShaderChannelTexCoord0, 6);
    replaced.Bind(kShaderChannelTexCoord1, 6);
    EXPECT_EQ(kShaderChannelTexCoord1, replaced.slots[6]);
    EXPECT_FALSE(replaced.directlyWired);
    replaced.UpdateDirectlyWired();
    EXPECT_TRUE(replaced.directlyWired);

    ChannelBindings copy = replaced;
    EXPECT_TRUE(copy == replaced);
    copy.Bind(kShaderChannelVertex, 1);
    EXPECT_TRUE(copy != replaced);
}

TEST(ChannelBindings, ChannelFromNameIsCaseInsensitiveInAsciiOnly)
{
    EXPECT_EQ(4, ChannelFromName("texcoord1"));
    EXPECT_EQ(-1, ChannelFromName("TexCoord2"));
    EXPECT_EQ(-1, ChannelFromName(""));
    EXPECT_EQ(2, ChannelFromName("Color"));
    EXPECT_EQ(0, ChannelFromName("vErTeX"));
    EXPECT_EQ("AB\xC3\xA9Z1", ToUpper("ab\xC3\xA9z1"));
}

TEST(GfxDeviceCaps, ExtensionQueryMatchesWholeWordsOnly)
{
    SetGLExtensionStringOverride("GL_EXT_a GL_OES_depth_texture");
    EXPECT_FALSE(QueryGLExtension("GL_OES_depth"));
    EXPECT_TRUE(QueryGLExtension("GL_OES_depth_texture"));
    EXPECT_TRUE(QueryGLExtension("GL_EXT_a"));
    EXPECT_FALSE(QueryGLExtension("GL_EXT_a GL_OES_depth_texture"));
    EXPECT_FALSE(QueryGLExtension(""));
    EXPECT_FALSE(QueryGLExtension(nullptr));
    // The second name begins with the queried one, so a match has to check the character that
    // follows as well.
    SetGLExtensionStringOverride("GL_X_depth_texture_extra GL_OES_depth_texture_extra");
    EXPECT_FALSE(QueryGLExtension("GL_OES_depth_texture"));
    SetGLExtensionStringOverride("");
    EXPECT_FALSE(QueryGLExtension("GL_EXT_a"));
    SetGLExtensionStringOverride(nullptr);
}

TEST(GfxDeviceCaps, DriverVersionVideoMemoryAndVendor)
{
    // The result is the text after the version number. Nothing after it, another prefix, or a
    // non-digit where the version should start gives n/a.
    EXPECT_EQ("Mesa", ParseGLDriverVersion("OpenGL ES 3.2 Mesa"));
    EXPECT_EQ("Mesa 22.3.6", ParseGLDriverVersion("OpenGL ES 3.2 Mesa 22.3.6"));
    EXPECT_EQ("n/a", ParseGLDriverVersion("OpenGL ES 2.0"));
    EXPECT_EQ("n/a", ParseGLDriverVersion("WebGL ES 2.0 Chrome"));
    EXPECT_EQ("n/a", ParseGLDriverVersion("OpenGL ES x2.0 Build"));
    EXPECT_EQ("n/a", ParseGLDriverVersion(""));

    EXPECT_EQ(256.0f, ComputeVideoMemoryMB(768));
    EXPECT_EQ(256.0f, ComputeVideoMemoryMB(1024));
    EXPECT_EQ(0.0f, ComputeVideoMemoryMB(0));

    GfxDeviceCaps caps;
    caps.renderer = "Adreno (TM) 330";
    // Vendor flags are not exclusive: an Adreno renderer sets isPvr too, so isPvr alone does not
    // tell the two apart.
    DetectGPUVendor(caps);
    EXPECT_TRUE(caps.isAdreno);
    EXPECT_TRUE(caps.isPvr); // always taken as PowerVR
    EXPECT_FALSE(caps.isMali);
    EXPECT_TRUE(caps.clearTargetsBeforeUse);
}

TEST(GfxDeviceCaps, DefaultsAndShadowSupport)
{
    GfxDeviceCaps caps;
    EXPECT_EQ(20, caps.shaderLevel);
    EXPECT_TRUE(caps.supportsTextureFormat[14]);
    EXPECT_FALSE(caps.supportsTextureFormat[15]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[7]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[9]);
    EXPECT_FALSE(caps.supportsRenderTextureFormat[0]);

    caps.shaderLevel = 30;
    caps.hasRenderToTexture = caps.hasRenderTargetStencil = caps.hasPackedDepthStencil = true;
    caps.supportsRenderTextureFormat[1] = true;
    // Only the second argument varies over these calls: 449 denies shadows while 0 and 512 allow
    // them, so 0 is not treated as a low value.
    FinishShadowsCaps(caps, 449);
    EXPECT_FALSE(caps.hasShadowsSupport);
    FinishShadowsCaps(caps, 0);
    EXPECT_TRUE(caps.hasShadowsSupport);
    FinishShadowsCaps(caps, 512);
    EXPECT_TRUE(caps.hasShadowsSupport);
}

TEST(BuiltinShaderParams, NameTablesAndTaggedIds)
{
    // An id holds a tag in its top bits and an index below, such as 0x40000000 with 34 or
    // 0xC0000000 with 8. A failed lookup gives -1, which has the top bits set too, so compare with
    // -1 before splitting an id.
    EXPECT_EQ((int)(0x40000000u | 34u), GetBuiltinPropertyNameId("_LightColor0"));
    EXPECT_EQ((int)(0x40000000u | 117u), GetBuiltinPropertyNameId("_glesFogParams"));
    EXPECT_EQ(kShaderVecCount - 1, GetBuiltinVectorParamIndex("_glesFogParams"));
    EXPECT_EQ(25, GetBuiltinVectorParamIndex("glstate_light1_attenuation"));
    EXPECT_EQ(19, GetBuiltinVectorParamIndex("glstate_light3_spotDirection"));
    EXPECT_EQ(5, GetBuiltinMatrixParamIndex("kavra_World2Shadow"));
    EXPECT_EQ(8, GetBuiltinMatrixParamIndex("kavra_World2Shadow3"));
    EXPECT_EQ((int)(0xC0000000u | 8u), GetBuiltinPropertyNameId("lightmap"));
    EXPECT_EQ(kShaderInstanceMatNormalMatrix, GetBuiltinInstanceMatrixParamIndex("_glesNormalMatrix"));
    EXPECT_EQ(0, GetBuiltinInstanceVectorParamIndex("kavra_Scale"));
    EXPECT_EQ(-1, GetBuiltinPropertyNameId("_MainTex"));
    EXPECT_STREQ("kavra_MatrixV", GetBuiltinMatrixParamName(0));
    EXPECT_EQ(nullptr, GetBuiltinVectorParamName(kShaderVecCount));

    BuiltinShaderParamValues values;
    EXPECT_EQ(1.0f, values.vectors[kShaderVecLightPosition0 + 7][0]);
    EXPECT_EQ(0.0f, values.vectors[kShaderVecLightPosition0 + 7][1]);
    EXPECT_EQ(0.0f, values.vectors[kShaderVecLightColor0][0]);
    EXPECT_TRUE(values.textures[3].identityMatrix);
    EXPECT_EQ(1.0f, values.textures[3].texelSize[0]);
}

TEST(GfxDeviceStats, ScreenParamsAndFrameReset)
{
    GfxDeviceStats stats;
    EXPECT_EQ(49152, stats.GetScreenParams().screenBytes);
    // With -1 for the last four arguments a pixel costs 60000 / (100 * 50) = 12 bytes; with 4 for
    // each it costs 4 + 4 * 8 = 36.
    stats.SetScreenParams(100, 50, -1, -1, -1, -1);
    EXPECT_EQ(60000, stats.GetScreenParams().screenBytes);
    stats.SetScreenParams(100, 50, 4, 4, 4, 4);
    EXPECT_EQ(100 * 50 * (4 + 4 * 8), stats.GetScreenParams().screenBytes);

    stats.AddDrawCall(12, 24);
    GfxDeviceStats saved;
    saved.CopyDrawStats(stats);
    stats.AddDrawCall(2, 4);
    // CopyDrawStats overwrites instead of adding, so the second draw call is rolled back and the
    // counts return to 1 call and 12 triangles.
    stats.CopyDrawStats(saved);
    EXPECT_EQ(1, stats.GetDrawStats().calls);
    EXPECT_EQ(12, stats.GetDrawStats().trianglesAgain);
    stats.ResetFrame();
    EXPECT_EQ(0, stats.GetDrawStats().calls);
}
