/*
 * Exercises cubemaps and volume textures on the CPU side: which sizes and formats they accept, how
 * much storage they get, how pixels are read and written per mip level, and what upload does.
 * Faces are filled with flat values that differ per face, so an average across a seam shows which
 * faces took part. Textures come from one helper that registers the classes first, and a scope
 * guard destroys them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/graphics/Cubemap.h"
#include "Runtime/graphics/Texture3D.h"
#include "Runtime/graphics/tests/TextureTestSupport.h"
#include "Runtime/objects/Object.h"

namespace
{
template<class T>
T* NewTexture()
{
    // A static in a template exists once per instantiation, so this block runs for Cubemap and
    // again for Texture3D. The registration calls must therefore stand being repeated.
    static const bool registered = [] {
        RegisterTextureClassesForTests();
        EnsureCubemapTransferRegistered();
        EnsureTexture3DTransferRegistered();
        RegisterObjectClass<Cubemap>();
        RegisterObjectClass<Texture3D>();
        InitAllClassRecords();
        return true;
    }();
    (void)registered;
    return NewObjectFromCode<T>(kMemTexture);
}

// Destroys the object when the scope ends, also when a failed ASSERT returns from the test early.
struct Destroyer
{
    Object* object;
    ~Destroyer() { DestroySingleObject(object); }
};

TEST(CubemapTest, InitTextureNeedsSquarePowerOfTwoFaces)
{
    Cubemap* cube = NewTexture<Cubemap>();
    Destroyer d{cube};
    EXPECT_EQ(cube->GetDimension(), 4);
    EXPECT_EQ(cube->GetSourceTextures().size(), 6u);
    LogCapture log;
    EXPECT_FALSE(cube->InitTexture(64, 32, kTexFormatRGBA32, 0, 6));
    EXPECT_TRUE(log.Contains("Cubemap faces must be square"));
    EXPECT_FALSE(cube->InitTexture(48, 48, kTexFormatRGBA32, 0, 6));
    EXPECT_TRUE(log.Contains("Texture has non-power of two size"));
    // One image is asked for, yet the cubemap still gets its six faces.
    ASSERT_TRUE(cube->InitTexture(16, 16, kTexFormatRGBA32, 0, 1));
    EXPECT_EQ(cube->GetImageCount(), 6);

    // Upload clamps addressing whatever was asked.
    cube->SetWrapMode(kTexWrapRepeat);
    cube->UploadTexture(true);
    EXPECT_EQ(cube->GetWrapMode(), kTexWrapClamp);
    EXPECT_TRUE(cube->IsUploaded());
}

TEST(CubemapTest, SmoothEdgesAveragesSeams)
{
    Cubemap* cube = NewTexture<Cubemap>();
    Destroyer d{cube};
    // Without a mip chain nothing changes.
    ASSERT_TRUE(cube->InitTexture(2, 2, kTexFormatRGBA32, 0, 6));
    // Face f is filled with f * 40, so the faces hold 0, 40, 80, 120, 160 and 200.
    for (int f = 0; f < 6; ++f)
        std::memset(cube->GetRawImageData(f), f * 40, cube->GetCompleteImageSize());
    cube->SmoothEdges(1);
    EXPECT_EQ(cube->GetRawImageData(5)[0], 200);

    // With mips the 1 x 1 level takes the mean of the six faces, and each
    // 2 x 2 corner texel the mean of its three faces.
    ASSERT_TRUE(cube->InitTexture(2, 2, kTexFormatRGBA32, Texture2D::kMipmapMask, 6));
    for (int f = 0; f < 6; ++f)
        std::memset(cube->GetRawImageData(f), f * 40, cube->GetCompleteImageSize());
    cube->SmoothEdges(1);
    // Level 0 is 2 x 2 texels of 4 bytes, so the 1 x 1 level starts at byte 16.
    const int level1 = 2 * 2 * 4;
    for (int f = 0; f < 6; ++f)
        EXPECT_EQ(cube->GetRawImageData(f)[level1], 100) << f; // (0+40+...+200)/6
    // Texel (0,0) of face 0 is cube corner 7, shared with faces 2 (3) and 4 (1).
    EXPECT_NEAR(cube->GetRawImageData(0)[0], (0 + 80 + 160) / 3, 1);
}

TEST(CubemapTest, EdgeFixupBlendsPairedSides)
{
    const int s = 4;
    std::vector<float> data[6];
    float* faces[6];
    for (int f = 0; f < 6; ++f)
    {
        // Each face holds its own number, so a blended texel is the mean of two face numbers. The
        // texels checked below avoid corners, where two sides meet.
        data[f].assign(s * s, float(f));
        faces[f] = data[f].data();
    }
    FixupCubemapEdges(faces, s, 1, 4, 0);
    EXPECT_EQ(data[0][1], 0.0f); // width 0: nothing
    FixupCubemapEdges(faces, s, 1, 4, 1);
    // Face 0 side 2 (row 0) meets face 2 side 1 (column s-1).
    EXPECT_FLOAT_EQ(data[0][1], 1.0f);
    EXPECT_FLOAT_EQ(data[2][1 * s + (s - 1)], 1.0f);
    // Face 1 side 0 meets face 5 side 1.
    EXPECT_FLOAT_EQ(data[1][1 * s], 3.0f);
    // Index 2 * 4 + 3 = 11 is row 2, last column; faces 1 and 5 average to 3.
    EXPECT_FLOAT_EQ(data[5][2 * s + (s - 1)], 3.0f);
    // Inner texels stay with width 1.
    EXPECT_FLOAT_EQ(data[0][1 * s + 1], 0.0f);
}

TEST(Texture3DTest, InitTextureChecksAndSizes)
{
    Texture3D* t = NewTexture<Texture3D>();
    Destroyer d{t};
    EXPECT_EQ(t->GetDimension(), 3);
    ASSERT_TRUE(t->InitTexture(4, 4, 16, kTexFormatAlpha8, false));
    // 4 * 4 * 16 texels of one byte make 256.
    EXPECT_EQ(t->GetDataSize(), 256u);
    EXPECT_EQ(t->GetData()[0], 0xCD);
    LogCapture log;
    EXPECT_FALSE(t->InitTexture(4, 4, 3, kTexFormatAlpha8, false));
    EXPECT_TRUE(log.Contains("Texture3D has non-power of two size"));
    EXPECT_FALSE(t->InitTexture(4, 4, 4, kTexFormatDXT1, false));
    EXPECT_TRUE(log.Contains("Invalid texture format for Texture3D"));
    EXPECT_FALSE(t->InitTexture(2048, 4, 4, kTexFormatAlpha8, false));
    EXPECT_TRUE(log.Contains("Texture3D has out of range width / height / depth"));
    // The three rejected calls leave the earlier 256 bytes in place.
    EXPECT_EQ(t->GetDataSize(), 256u); // kept

    ASSERT_TRUE(t->InitTexture(4, 4, 4, kTexFormatRGBA32, true));
    EXPECT_EQ(t->CountMipmaps(), 3);
    // Levels of 4, 2 and 1 texels a side hold 64 + 8 + 1 = 73 texels, at 4 bytes each 292.
    EXPECT_EQ(t->GetDataSize(), 292u);
}

TEST(Texture3DTest, PixelsPerLevelAndUpload)
{
    GfxDeviceCaps saved = gGraphicsCaps;
    gGraphicsCaps.has3DTexture = false;
    Texture3D* t = NewTexture<Texture3D>();
    Destroyer d{t};
    ASSERT_TRUE(t->InitTexture(8, 8, 2, kTexFormatRGBA32, true));
    // Level 1 of 8 x 8 x 2 is 4 x 4 x 1, so 16 colours fill it and out[15] is its last texel.
    std::vector<ColorRGBAf> level1(4 * 4 * 1, ColorRGBAf(1, 0, 0, 1));
    t->SetPixels(int(level1.size()), level1.data(), 1);
    std::vector<ColorRGBAf> out(16);
    ASSERT_TRUE(t->GetPixels(out.data(), 1));
    EXPECT_FLOAT_EQ(out[15].r, 1.0f);
    LogCapture log;
    EXPECT_FALSE(t->GetPixels(out.data(), 9));
    EXPECT_TRUE(log.Contains("Invalid mip level"));
    EXPECT_FALSE(t->UploadTexture(true));
    EXPECT_FALSE(t->IsUploaded());
    // A refused upload must also leave the texture ID out of the lookup by ID.
    EXPECT_EQ(Texture::FindTextureByID(t->GetTextureID()), nullptr);
    gGraphicsCaps = saved;
}
} // namespace
