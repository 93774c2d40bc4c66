#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/graphics/ImageCoding.h"
#include "Runtime/graphics/tests/TextureTestSupport.h"

// Under ASan an allocation above 256 MB ends the program, as in the fuzz runs:
// a decoder that allocates for what its input only claims fails here.
extern "C" const char* KavraProgramAsanOptions()
{
    return "max_allocation_size_mb=256";
}

namespace
{
// A 4-component (CMYK) or 3-component JPEG made by libjpeg.
std::vector<uint8_t> MakeTestJPEG(int width, int height, int components)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = components;
    cinfo.in_color_space = components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(size_t(width) * components);
    for (int y = 0; y < height; ++y)
    {
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = uint8_t(y < height / 2 ? 250 - (i * 7 + y * 13) % 40 : 10 + (i * 5 + y) % 30);
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&cinfo, &p, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> bytes(out, out + size);
    free(out);
    return bytes;
}

class ImageCodingTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (Texture2D* t : m_Textures)
            DestroyTestTexture(t);
    }
    Texture2D* Make()
    {
        m_Textures.push_back(NewTestTexture());
        return m_Textures.back();
    }
    std::vector<Texture2D*> m_Textures;
};

TEST_F(ImageCodingTest, PNGLoadsAsARGB32BottomUp)
{
    const std::vector<uint8_t> png = MakeTestPNG(256, 128);
    Texture2D* t = Make();
    ASSERT_TRUE(t->InitTexture(16, 16, kTexFormatRGB24, Texture2D::kMipmapMask, 1));
    ASSERT_TRUE(LoadImageIntoTexture(*t, png.data(), png.size(), false, false));
    EXPECT_EQ(t->GetTextureFormat(), kTexFormatARGB32);
    EXPECT_EQ(t->GetDataWidth(), 256);
    EXPECT_EQ(t->GetDataHeight(), 128);
    EXPECT_TRUE(t->HasMipMap());
    // File row 0 is the top: it lands in texture row 127. Bytes a, r, g, b.
    const uint8_t* top = t->GetRawImageData() + size_t(127) * 256 * 4;
    const uint8_t expected[4] = {255 - 5, 5, 0, 5};
    EXPECT_EQ(0, std::memcmp(top + 5 * 4, expected, 4));
    const uint8_t* bottom = t->GetRawImageData();
    EXPECT_EQ(bottom[3 * 4 + 2], 127); // file row 127 has green 127

    // Loading again into the same ARGB32 texture keeps its buffer.
    const uint8_t* before = t->GetRawImageData();
    ASSERT_TRUE(LoadImageIntoTexture(*t, png.data(), png.size(), false, false));
    EXPECT_EQ(t->GetRawImageData(), before);
}

TEST_F(ImageCodingTest, UndecodableInputGivesTheQuestionMark)
{
    const std::vector<uint8_t> png = MakeTestPNG(4, 4);
    const std::vector<uint8_t> cmyk = MakeTestJPEG(8, 8, 4);
    const std::vector<uint8_t> garbage = {1, 2, 3, 4, 5, 6, 7};
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {{"seven signature bytes", std::vector<uint8_t>(png.begin(), png.begin() + 7)},
                 {"seven garbage bytes", garbage},
                 {"cmyk jpeg", cmyk},
                 {"truncated png", std::vector<uint8_t>(png.begin(), png.begin() + 40)}};
    for (const Case& c : cases)
    {
        Texture2D* t = Make();
        EXPECT_TRUE(LoadImageIntoTexture(*t, c.bytes.data(), c.bytes.size(), false, false)) << c.name;
        EXPECT_EQ(t->GetTextureFormat(), kTexFormatRGB24) << c.name;
        ASSERT_EQ(t->GetDataWidth(), 8) << c.name;
        EXPECT_EQ(0, std::memcmp(t->GetRawImageData(), GetQuestionMarkImage(), 192)) << c.name;
    }
    // Bottom row: W W W R R W W W.
    const uint8_t* q = GetQuestionMarkImage();
    EXPECT_EQ(q[3 * 3 + 1], 0);
    EXPECT_EQ(q[2 * 3 + 1], 255);
}

TEST_F(ImageCodingTest, JPEGDecodesAndTruncatedFilesStillDecode)
{
    const std::vector<uint8_t> jpeg = MakeTestJPEG(64, 64, 3);
    Texture2D* t = Make();
    ASSERT_TRUE(LoadJPGIntoTexture(*t, jpeg.data(), jpeg.size(), false, nullptr));
    EXPECT_EQ(t->GetTextureFormat(), kTexFormatRGB24);
    // The file's top half is bright: it lands in the upper texture rows.
    EXPECT_GT(t->GetRawImageData()[63 * 64 * 3], 190);
    EXPECT_LT(t->GetRawImageData()[0], 60);
    Texture2D* cut = Make();
    EXPECT_TRUE(LoadJPGIntoTexture(*cut, jpeg.data(), jpeg.size() * 3 / 4, false, nullptr));
    EXPECT_EQ(cut->GetDataWidth(), 64);
}

TEST_F(ImageCodingTest, GreyPNGWithTransparency)
{
    // A 2x1 8-bit grey PNG with tRNS grey 0.
    const std::vector<uint8_t> out =
        EncodeTestPNG(2, 1, PNG_COLOR_TYPE_GRAY, {0, 200}, [](png_structp png, png_infop info) {
            png_color_16 transparent{};
            png_set_tRNS(png, info, nullptr, 0, &transparent);
        });
    Texture2D* t = Make();
    ASSERT_TRUE(LoadPNGIntoTexture(*t, out.data(), out.size(), false, nullptr));
    const uint8_t* p = t->GetRawImageData();
    EXPECT_EQ(p[0], 0); // transparent where the tRNS value matched
    EXPECT_EQ(p[4], 255);
    EXPECT_EQ(p[5], 200); // no gAMA: no correction

    // With gAMA 0.45455 the value is corrected towards screen gamma 2.0.
    const std::vector<uint8_t> withGamma = EncodeTestPNG(
        2, 1, PNG_COLOR_TYPE_GRAY, {0, 200}, [](png_structp png, png_infop info) { png_set_gAMA(png, info, 0.45455); });
    ASSERT_TRUE(LoadPNGIntoTexture(*t, withGamma.data(), withGamma.size(), false, nullptr));
    EXPECT_EQ(t->GetRawImageData()[4], 255); // no tRNS: opaque
    EXPECT_LT(t->GetRawImageData()[5], 200);
    EXPECT_GT(t->GetRawImageData()[5], 180);
}

TEST_F(ImageCodingTest, EncodersPickColourTypes)
{
    struct Case
    {
        TextureFormat format;
        int colourType;
    } cases[] = {{kTexFormatRGB565, 2},
                 {kTexFormatAlpha8, 6},
                 {kTexFormatRGB24, 2},
                 {kTexFormatBGR24, 2},
                 {kTexFormatARGB32, 6}};
    for (const Case& c : cases)
    {
        Texture2D* t = Make();
        ASSERT_TRUE(t->InitTexture(3, 2, c.format, 0, 1));
        DynamicArray<uint8_t> png;
        ASSERT_TRUE(t->EncodeToPNG(png)) << c.format;
        ASSERT_GT(png.size(), 26u);
        EXPECT_EQ(png[25], c.colourType) << c.format;
    }
    // BGR24 pixels come back in the right order.
    Texture2D* bgr = Make();
    ASSERT_TRUE(bgr->InitTexture(1, 1, kTexFormatBGR24, 0, 1));
    bgr->GetRawImageData()[0] = 10;  // blue
    bgr->GetRawImageData()[2] = 200; // red
    DynamicArray<uint8_t> png;
    ASSERT_TRUE(bgr->EncodeToPNG(png));
    Texture2D* back = Make();
    ASSERT_TRUE(LoadPNGIntoTexture(*back, png.data(), png.size(), false, nullptr));
    EXPECT_EQ(back->GetRawImageData()[1], 200);
    EXPECT_EQ(back->GetRawImageData()[3], 10);

    Texture2D* j = Make();
    ASSERT_TRUE(j->InitTexture(9, 7, kTexFormatARGB32, 0, 1));
    for (int quality : {0, 100})
    {
        DynamicArray<uint8_t> jpg;
        EXPECT_TRUE(j->EncodeToJPG(jpg, quality));
        EXPECT_GT(jpg.size(), 100u);
        Texture2D* decoded = Make();
        ASSERT_TRUE(LoadJPGIntoTexture(*decoded, jpg.data(), jpg.size(), false, nullptr));
        EXPECT_EQ(decoded->GetDataWidth(), 9);
    }
    LogCapture log;
    Texture2D* dxt = Make();
    ASSERT_TRUE(dxt->InitTexture(4, 4, kTexFormatDXT1, 0, 1));
    DynamicArray<uint8_t> none;
    EXPECT_FALSE(dxt->EncodeToPNG(none));
    EXPECT_TRUE(log.Contains("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8"));
}
void PutBigEndian32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = uint8_t(value >> (24 - 8 * i));
}

// A PNG signature and a 2 x 2 RGBA header chunk, with correct CRC.
std::vector<uint8_t> PNGHeader(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    png.resize(8 + 8 + 13 + 4);
    PutBigEndian32(png, 16, width);
    PutBigEndian32(png, 20, height);
    png[24] = 8; // bit depth
    png[25] = 6; // RGBA
    PutBigEndian32(png, 29, uint32_t(crc32(0, png.data() + 12, 17)));
    return png;
}

TEST_F(ImageCodingTest, AncillaryChunksCannotClaimHugeBuffers)
{
    // 57 bytes: the header, then a chunk that declares 2^30 - 1 bytes and
    // holds 16. The engine reads none of these chunks, so none is buffered.
    for (const char* type : {"tEXt", "zTXt", "iTXt", "pCAL", "sCAL", "sPLT", "iCCP", "eXIf", "hIST"})
    {
        std::vector<uint8_t> png = PNGHeader(2, 2);
        const size_t at = png.size();
        png.resize(at + 8 + 16, 'a');
        PutBigEndian32(png, at, 0x3FFFFFFF);
        std::memcpy(png.data() + at + 4, type, 4);
        ASSERT_EQ(png.size(), 57u);
        Texture2D* t = Make();
        EXPECT_FALSE(LoadPNGIntoTexture(*t, png.data(), png.size(), false, nullptr)) << type;
    }
}

TEST_F(ImageCodingTest, SmallInputsCannotMakeLargeImages)
{
    // A real 4 x 4 PNG whose header is changed to claim 10000 x 10000.
    std::vector<uint8_t> claimsPNG = MakeTestPNG(4, 4);
    PutBigEndian32(claimsPNG, 16, 10000);
    PutBigEndian32(claimsPNG, 20, 10000);
    PutBigEndian32(claimsPNG, 29, uint32_t(crc32(0, claimsPNG.data() + 12, 17)));
    // A valid 4096 x 2048 grey image of zeros: a few kilobytes of zlib.
    const std::vector<uint8_t> bomb =
        EncodeTestPNG(4096, 2048, PNG_COLOR_TYPE_GRAY, std::vector<uint8_t>(size_t(4096) * 2048),
                      [](png_structp png, png_infop) { png_set_compression_level(png, 9); });
    // A JPEG whose frame header claims 10000 x 10000, cut to its headers and
    // a hundred bytes of scan.
    std::vector<uint8_t> claimsJPEG = MakeTestJPEG(64, 64, 3);
    for (size_t i = 0; i + 9 < claimsJPEG.size(); ++i)
        if (claimsJPEG[i] == 0xFF && claimsJPEG[i + 1] == 0xC0)
        {
            claimsJPEG[i + 5] = claimsJPEG[i + 7] = 10000 >> 8;
            claimsJPEG[i + 6] = claimsJPEG[i + 8] = 10000 & 0xFF;
        }
        else if (claimsJPEG[i] == 0xFF && claimsJPEG[i + 1] == 0xDA)
        {
            claimsJPEG.resize(i + 100);
            break;
        }

    struct Case
    {
        const char* name;
        const std::vector<uint8_t>& bytes;
        bool jpeg;
    } cases[] = {
        {"png header claims", claimsPNG, false}, {"zlib bomb", bomb, false}, {"jpeg header claims", claimsJPEG, true}};
    LogCapture quiet;
    for (const Case& c : cases)
    {
        Texture2D* t = Make();
        ASSERT_TRUE(t->InitTexture(4, 4, kTexFormatRGB24, 0, 1));
        const bool loaded = c.jpeg ? LoadJPGIntoTexture(*t, c.bytes.data(), c.bytes.size(), false, nullptr)
                                   : LoadPNGIntoTexture(*t, c.bytes.data(), c.bytes.size(), false, nullptr);
        EXPECT_FALSE(loaded) << c.name;
        // Refused before the texture was made that large.
        EXPECT_EQ(t->GetDataWidth(), 4) << c.name;
    }

    // A large image whose data carries it still loads: 2500 x 2000 opaque
    // black RGBA compresses about as far as zlib goes.
    std::vector<uint8_t> black(size_t(2500) * 2000 * 4, 0);
    for (size_t i = 3; i < black.size(); i += 4)
        black[i] = 255;
    const std::vector<uint8_t> large =
        EncodeTestPNG(2500, 2000, PNG_COLOR_TYPE_RGB_ALPHA, black,
                      [](png_structp png, png_infop) { png_set_compression_level(png, 9); });
    Texture2D* t = Make();
    ASSERT_TRUE(LoadPNGIntoTexture(*t, large.data(), large.size(), false, nullptr));
    EXPECT_EQ(t->GetDataWidth(), 2500);
}
} // namespace
