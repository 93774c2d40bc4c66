/*
 * Packs small textures built in memory into one atlas and checks the atlas size and format, the
 * rectangles handed back in input order and, in two tests, the bytes that were copied. The fixture
 * owns the textures: Make records each one, the atlas included, and TearDown destroys them, so a
 * test only builds inputs and calls PackTextures. A test starts with a 1x1 ARGB32 atlas, which
 * packing resizes and may give another format. Where a test packs more than once it reuses that
 * atlas, so its checks must follow the call they belong to.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/camera/TexturePacking.h"
#include "Runtime/camera/tests/CameraTestSupport.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/graphics/Texture2D.h"

namespace
{
class TexturePackingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Registration comes first, then the class records are initialised, and only then can Make
        // create the atlas as an object of a registered class.
        RegisterTextureClasses();
        EnsureCameraTestClasses();
        InitAllClassRecords();
        m_Atlas = Make(1, 1, kTexFormatARGB32);
    }
    void TearDown() override
    {
        for (Texture2D* t : m_Textures)
            DestroySingleObject(t);
    }
    Texture2D* Make(int w, int h, TextureFormat format, bool mips = false, uint8_t fill = 0x40)
    {
        Texture2D* t = NewObjectFromCode<Texture2D>(kMemTexture);
        // Recorded before the image is set up, so TearDown destroys the texture even when
        // InitTexture fails.
        m_Textures.push_back(t);
        EXPECT_TRUE(t->InitTexture(w, h, format, mips ? Texture2D::kMipmapMask : 0, 1));
        std::memset(t->GetRawImageData(), fill, size_t(t->GetCompleteImageSize()));
        return t;
    }
    std::vector<Texture2D*> m_Textures;
    Texture2D* m_Atlas = nullptr;
};

TEST_F(TexturePackingTest, FourSquaresFillAnAtlasAndCopyTheirPixels)
{
    std::vector<Texture2D*> in;
    for (int i = 0; i < 4; ++i)
        in.push_back(Make(64, 64, kTexFormatARGB32, false, uint8_t(0x10 * (i + 1))));
    Rectf rects[4];
    // The inputs hold 4 * 64 * 64 = 16384 pixels, exactly a 128x128 atlas, so a correct packing
    // leaves no gap.
    ASSERT_TRUE(PackTextures(*m_Atlas, 2048, 4, in.data(), rects, 0, false, false));
    EXPECT_EQ(m_Atlas->GetDataWidth(), 128);
    EXPECT_EQ(m_Atlas->GetDataHeight(), 128);
    const Rectf expected[4] = {Rectf(0, 0, 0.5f, 0.5f), Rectf(0.5f, 0, 0.5f, 0.5f), Rectf(0, 0.5f, 0.5f, 0.5f),
                               Rectf(0.5f, 0.5f, 0.5f, 0.5f)};
    // Equal areas may be placed in any order: each rectangle is one of the quarters, all different.
    std::vector<bool> seen(4, false);
    for (int i = 0; i < 4; ++i)
    {
        int match = -1;
        for (int k = 0; k < 4; ++k)
            if (rects[i] == expected[k])
                match = k;
        ASSERT_GE(match, 0) << i;
        EXPECT_FALSE(seen[size_t(match)]);
        seen[size_t(match)] = true;
        // The texture's bytes landed in its quarter.
        const int px = int(rects[i].x * 128) + 10, py = int(rects[i].y * 128) + 20;
        // Four bytes a pixel and 128 pixels a row: in the quarter at (0.5, 0) the probe is pixel
        // (74, 20), byte (20 * 128 + 74) * 4 = 10536.
        EXPECT_EQ(m_Atlas->GetRawImageData()[(size_t(py) * 128 + px) * 4], uint8_t(0x10 * (i + 1)));
    }
}

TEST_F(TexturePackingTest, OversizedTextureIsHalvedAndTheAtlasGrows)
{
    Texture2D* big = Make(300, 200, kTexFormatARGB32);
    Rectf rect;
    ASSERT_TRUE(PackTextures(*m_Atlas, 256, 1, &big, &rect, 0, false, false));
    // In pixels this is 150x200 in a 256x256 atlas: 150 / 256 = 0.5859375 and 200 / 256 = 0.78125.
    // Only the width was over the limit of 256, so only the width is halved.
    EXPECT_EQ(rect, Rectf(0, 0, 0.5859375f, 0.78125f));
    EXPECT_EQ(m_Atlas->GetDataWidth(), 256);
    EXPECT_EQ(m_Atlas->GetDataHeight(), 256);
}

TEST_F(TexturePackingTest, DuplicatesShareAPlaceAndNullsGetNothing)
{
    Texture2D* a = Make(32, 32, kTexFormatARGB32);
    Texture2D* b = Make(16, 16, kTexFormatARGB32);
    Texture2D* in[4] = {a, nullptr, b, a};
    Rectf rects[4];
    ASSERT_TRUE(PackTextures(*m_Atlas, 1024, 4, in, rects, 2, true, true));
    EXPECT_EQ(rects[0], rects[3]);
    // A null input keeps its slot in the output, so rectangles and inputs still match by index.
    EXPECT_EQ(rects[1], Rectf(0, 0, 0, 0));
    EXPECT_FALSE(rects[0] == rects[2]);
    EXPECT_FALSE(m_Atlas->IsReadable());
}

TEST_F(TexturePackingTest, BlockCompressedInputsKeepTheirBlocks)
{
    Texture2D* a = Make(16, 8, kTexFormatDXT1, false, 0x5A);
    Texture2D* b = Make(8, 8, kTexFormatDXT1, false, 0x33);
    Texture2D* in[2] = {a, b};
    Rectf rects[2];
    ASSERT_TRUE(PackTextures(*m_Atlas, 256, 2, in, rects, 0, false, false));
    EXPECT_EQ(m_Atlas->GetTextureFormat(), kTexFormatDXT1);
    const int w = m_Atlas->GetDataWidth(), h = m_Atlas->GetDataHeight();
    for (int i = 0; i < 2; ++i)
    {
        const int x = int(rects[i].x * w), y = int(rects[i].y * h);
        // A DXT block covers 4x4 pixels, so blocks can be copied whole only to places that are
        // multiples of four.
        EXPECT_EQ(x % 4, 0);
        EXPECT_EQ(y % 4, 0);
        // A DXT1 block takes 8 bytes and a row holds w / 4 of them: in an atlas 32 wide, pixel
        // (16, 0) is in block 4, at byte 32.
        const uint8_t* block = m_Atlas->GetRawImageData() + (size_t(y / 4) * (w / 4) + x / 4) * 8;
        EXPECT_EQ(block[0], i == 0 ? 0x5A : 0x33);
    }

    // DXT1 with DXT5 gives DXT5; one mipmapped input among plain ones gives pixels.
    Texture2D* c = Make(8, 8, kTexFormatDXT5);
    Texture2D* mixed[2] = {a, c};
    ASSERT_TRUE(PackTextures(*m_Atlas, 256, 2, mixed, rects, 0, false, false));
    EXPECT_EQ(m_Atlas->GetTextureFormat(), kTexFormatDXT5);
    Texture2D* d = Make(8, 8, kTexFormatDXT1, true);
    Texture2D* mips[2] = {a, d};
    ASSERT_TRUE(PackTextures(*m_Atlas, 256, 2, mips, rects, 0, false, false));
    EXPECT_EQ(m_Atlas->GetTextureFormat(), kTexFormatARGB32);
}

TEST_F(TexturePackingTest, MaximumIsRoundedToAPowerOfTwoAndShrinksToFit)
{
    // 200 acts as 128: twenty 64x64 textures cannot fit, so they shrink
    // until they do instead of growing the atlas past the maximum.
    std::vector<Texture2D*> in;
    for (int i = 0; i < 20; ++i)
        in.push_back(Make(64, 64, kTexFormatARGB32));
    std::vector<Rectf> rects(in.size());
    ASSERT_TRUE(PackTextures(*m_Atlas, 200, int(in.size()), in.data(), rects.data(), -3, false, false));
    EXPECT_EQ(m_Atlas->GetDataWidth(), 128);
    EXPECT_EQ(m_Atlas->GetDataHeight(), 128);
    for (const Rectf& r : rects)
    {
        // Unshrunk, a texture would span 64 / 128 = 0.5 of the atlas, so a smaller width proves
        // the shrinking.
        EXPECT_LT(r.width, 0.5f);
        EXPECT_LE(r.x + r.width, 1.0f);
        EXPECT_LE(r.y + r.height, 1.0f);
    }
}

TEST_F(TexturePackingTest, FailedAtlasCreationFailsAndWritesNothing)
{
    TexturePackNode node;
    node.width = node.height = 4;
    EXPECT_EQ(node.Insert(5, 5, 0, false), nullptr);

    // A 10000-pixel-wide input needs a 16384-wide atlas, which the texture refuses.
    const int savedMax = gGraphicsCaps.maxTextureSize;
    // This global outlives the test, so it is put back as soon as packing returns.
    gGraphicsCaps.maxTextureSize = 16384;
    Texture2D* wide = Make(10000, 1, kTexFormatARGB32);
    // Starting from nines tells an untouched rectangle from one that was cleared to zero.
    Rectf rect(9, 9, 9, 9);
    LogCapture log;
    EXPECT_FALSE(PackTextures(*m_Atlas, 16384, 1, &wide, &rect, 0, true, false));
    gGraphicsCaps.maxTextureSize = savedMax;
    EXPECT_EQ(rect, Rectf(9, 9, 9, 9));
    EXPECT_EQ(log.CountContaining("Texture has out of range width / height"), 1u);
}
} // namespace
