/*
 * Checks the generated default textures while 3D textures are switched off in the global graphics
 * caps. The first test initializes twice, reads raw bytes against worked values, then looks the
 * textures up again by dimension and by shader property name. It changes shared state, so cleanup
 * and restoring the caps close the test. The second calls the dither function directly and needs
 * no textures.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/foundation/Hash.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/graphics/BuiltinTextures.h"
#include "Runtime/graphics/Cubemap.h"
#include "Runtime/graphics/Texture3D.h"
#include "Runtime/graphics/tests/TextureTestSupport.h"
#include "Runtime/objects/Object.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/RuntimePropertySheet.h"
#include "Runtime/shaders/TextureEnvironment.h"

namespace
{
TEST(BuiltinTexturesTest, GeneratesOnceWithoutVolumeSupport)
{
    RegisterTextureClassesForTests();
    EnsureCubemapTransferRegistered();
    EnsureTexture3DTransferRegistered();
    RegisterObjectClass<Cubemap>();
    RegisterObjectClass<Texture3D>();
    InitAllClassRecords();
    const GfxDeviceCaps saved = gGraphicsCaps;
    gGraphicsCaps.has3DTexture = false;
    // The attenuation texture is then expected in Alpha8, so a byte index below is also a texel
    // index.
    gGraphicsCaps.supportsTextureFormat[kTexFormatAlphaLum16] = false;

    InitializeBuiltinTextures();
    // The count is taken between the two calls; a second set of textures would raise it.
    const size_t objects = GetLoadedObjectCount();
    InitializeBuiltinTextures();
    EXPECT_EQ(GetLoadedObjectCount(), objects);

    Texture2D* white = GetWhiteTexture();
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(white->GetRawImageData()[0], 255);
    EXPECT_EQ(white->GetHideFlags(), 13);
    EXPECT_EQ(GetBlackTexture()->GetRawImageData()[3], 0);
    EXPECT_EQ(GetBlackTextureID(), GetBlackTexture()->GetTextureID());

    // Attenuation: 1 at the start, 1 / 13.5 half way, nearly 0 at the end.
    Texture2D* atten = GetAttenuationTexture();
    ASSERT_EQ(atten->GetTextureFormat(), kTexFormatAlpha8);
    EXPECT_EQ(atten->GetRawImageData()[0], 255);
    EXPECT_FLOAT_EQ(BuiltinAttenuation(0.5f), 1.0f / 13.5f);
    EXPECT_LE(atten->GetRawImageData()[1023], 1);
    EXPECT_EQ(atten->GetWrapMode(), kTexWrapClamp);

    Texture2D* halo = GetHaloTexture();
    const uint8_t* h = halo->GetRawImageData();
    // Row 32, column 32 of a 64-wide image is byte 2080, the bright middle. The next four reads
    // are the corners.
    EXPECT_EQ(h[32 * 64 + 32], 255);
    EXPECT_EQ(h[0], 0);
    EXPECT_EQ(h[63], 0);
    EXPECT_EQ(h[63 * 64], 0);
    EXPECT_EQ(h[63 * 64 + 63], 0);

    // The rotation texture is the same on every run.
    Texture2D* rotation = GetRandomRotationTexture();
    EXPECT_EQ(ComputeCRC32(rotation->GetRawImageData(), 16 * 16 * 4), 2637614652u);
    // The first texel from the first step of the seeded generator.
    const uint32_t w = 0x714ACB3Fu ^ (0x714ACB3Fu >> 19);
    // The low 23 bits divided by 2^23 - 1 give a fraction from 0 to 1, scaled to a full turn.
    const float angle = 2.0f * 3.14159265f * float(w & 0x7FFFFFu) / 8388607.0f;
    // Maps a cosine of -1..1 onto 0..255; the added 0.5 makes the cast round instead of truncate.
    EXPECT_EQ(rotation->GetRawImageData()[0], uint8_t((0.5f * std::cos(angle) + 0.5f) * 255.0f + 0.5f));

    // With volume support off, dimension 3 answers with ID 0, and 5 shares the texture of
    // dimension 2.
    EXPECT_EQ(GetDefaultTextureID(3), 0u);
    EXPECT_NE(GetDefaultTextureID(2), 0u);
    EXPECT_EQ(GetDefaultTextureID(5), GetDefaultTextureID(2));
    EXPECT_NE(GetDefaultTextureID(4), 0u);
    EXPECT_EQ(GetDitherMaskTexture(), nullptr);

    auto slot = [](const char* name) {
        return Lumaform::GetBuiltinTexEnv(FastPropertyName(name).BuiltinIndex()).m_TextureID;
    };
    EXPECT_EQ(slot("white"), white->GetTextureID());
    EXPECT_EQ(slot("kavra_LightmapInd"), GetBlackTextureID());
    EXPECT_EQ(slot("_DitherMaskLOD"), 0u);
    CleanupBuiltinTextures();
    gGraphicsCaps = saved;
}

TEST(BuiltinTexturesTest, DitherSlices)
{
    for (int j = 0; j < 16; ++j)
    {
        EXPECT_EQ(BuiltinDitherMask(j, 0), 0);
        EXPECT_EQ(BuiltinDitherMask(j, 15), 255);
        // Slices 7 and 8 complement each other: at every index their values add up to 255.
        EXPECT_EQ(BuiltinDitherMask(j, 8), 255 - BuiltinDitherMask(j, 7));
    }
}
} // namespace
