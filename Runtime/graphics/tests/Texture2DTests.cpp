/*
 * Checks Texture2D without a real renderer: size and format limits, upload sizes, pixel access,
 * serialization, reloading and the upload queue. Each test builds textures through the fixture,
 * changes gGraphicsCaps or the static Texture settings where it needs to, and then looks at the
 * texture's state and at messages caught by LogCapture. Those caps and settings are process-wide,
 * so the fixture resets them around each test. The file reload test also creates and deletes the
 * persistent manager itself, because objects loaded through it are not tracked by the fixture.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/graphics/tests/TextureTestSupport.h"
#include "Runtime/persistence/MemoryCacher.h"
#include "Runtime/persistence/PersistentManager.h"
#include "Runtime/persistence/SerializedFileWriter.h"
#include "Runtime/persistence/tests/TestFiles.h"
#include "Runtime/shaders/TextureEnvironment.h"
#include "Runtime/persistence/TransferBackEnds.h"

namespace
{
// Owns the textures handed out by Make and shields the other tests from changes to the global caps
// and texture settings.
class Texture2DTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedCaps = gGraphicsCaps;
        Texture::ResetGlobalSettingsForTests();
    }
    void TearDown() override
    {
        // Textures go first, while the caps the test ran with are still in place; only then are
        // the saved caps put back.
        for (Texture2D* t : m_Textures)
            DestroyTestTexture(t);
        gGraphicsCaps = m_SavedCaps;
        Texture::ResetGlobalSettingsForTests();
    }
    // The fixture keeps ownership: a test must not destroy the returned texture, or TearDown would
    // destroy it a second time.
    Texture2D* Make()
    {
        m_Textures.push_back(NewTestTexture());
        return m_Textures.back();
    }
    GfxDeviceCaps m_SavedCaps;
    std::vector<Texture2D*> m_Textures;
};

TEST_F(Texture2DTest, InitTextureChecksSizeAndFormat)
{
    Texture2D* t = Make();
    EXPECT_EQ(t->GetTextureFormat(), kTexFormatARGB32);
    // 10000 is the largest accepted side, so 10001 below is the first refused one; a negative side
    // gives the same message.
    EXPECT_TRUE(t->InitTexture(10000, 1, kTexFormatAlpha8, 0, 1));
    LogCapture log;
    EXPECT_FALSE(t->InitTexture(10001, 1, kTexFormatAlpha8, 0, 1));
    EXPECT_FALSE(t->InitTexture(-1, 1, kTexFormatAlpha8, 0, 1));
    EXPECT_EQ(log.CountContaining("Texture has out of range width / height"), 2u);
    EXPECT_FALSE(t->InitTexture(4, 4, 0, 0, 1));
    EXPECT_TRUE(log.Contains("TextureFormat is invalid!"));
    // Two 10000 x 10000 float images do not fit 32 bits: refused quietly.
    log.Clear();
    // One image takes 10000 * 10000 * 16 = 1,600,000,000 bytes and would still fit a signed 32-bit
    // size; two take 3,200,000,000, above 2,147,483,647.
    EXPECT_FALSE(t->InitTexture(10000, 10000, kTexFormatARGBFloat, 0, 2));
    EXPECT_EQ(log.Count(), 0u);
    // The texture keeps the last good data.
    EXPECT_EQ(t->GetDataWidth(), 10000);
    EXPECT_EQ(t->GetTextureFormat(), kTexFormatAlpha8);

    ASSERT_TRUE(t->InitTexture(4, 2, kTexFormatRGBA32, Texture2D::kMipmapMask, 2));
    // The levels are 4x2, 2x1 and 1x1 at 4 bytes a pixel: 32 + 8 + 4 = 44. The size is that of one
    // image, although the texture holds two.
    EXPECT_EQ(t->GetCompleteImageSize(), 32 + 8 + 4);
    // New pixel memory is filled with 0xCD, which later tests use to recognise bytes that were
    // never written.
    EXPECT_EQ(t->GetRawImageData(0)[0], 0xCD);
    EXPECT_EQ(t->GetMipmapCount(), 3);
}

TEST_F(Texture2DTest, NonPowerOfTwoUploadSizes)
{
    // Restricted devices take an odd size only without mipmaps, and then the wrap mode reads as
    // clamp.
    gGraphicsCaps.npotTextures = kNPOTRestricted;
    Texture2D* plain = Make();
    ASSERT_TRUE(plain->InitTexture(100, 60, kTexFormatRGBA32, 0, 1));
    EXPECT_EQ(plain->GetGLWidth(), 100);
    EXPECT_EQ(plain->GetWrapMode(), kTexWrapClamp);
    plain->UploadTexture(false);
    EXPECT_TRUE(plain->IsUploaded());
    EXPECT_FALSE(plain->IsPaddedCopyUploaded());

    Texture2D* mipped = Make();
    ASSERT_TRUE(mipped->InitTexture(100, 60, kTexFormatRGBA32, Texture2D::kMipmapMask, 1));
    // With mipmaps each side grows to the next power of two: 100 to 128 and 60 to 64.
    EXPECT_EQ(mipped->GetGLWidth(), 128);
    EXPECT_EQ(mipped->GetGLHeight(), 64);
    mipped->UploadTexture(false);
    EXPECT_TRUE(mipped->IsPaddedCopyUploaded());
    // Two device textures exist now, and the padded one is what GetTextureID reports. Both IDs
    // must lead back to the same object, since a lookup may start from either.
    EXPECT_EQ(mipped->GetTextureID(), mipped->GetPaddedTextureID());
    EXPECT_EQ(Texture::FindTextureByID(mipped->GetPaddedTextureID()), mipped);
    EXPECT_EQ(Texture::FindTextureByID(mipped->GetUnscaledTextureID()), mipped);

    // Without any such support even a texture with no mipmaps is enlarged, here from 12 to 16, and
    // compressed data gets a padded copy as well.
    gGraphicsCaps.npotTextures = kNPOTNone;
    Texture2D* compressed = Make();
    ASSERT_TRUE(compressed->InitTexture(12, 12, kTexFormatETC2_RGB, 0, 1));
    EXPECT_EQ(compressed->GetGLWidth(), 16);
    compressed->UploadTexture(false);
    EXPECT_TRUE(compressed->IsPaddedCopyUploaded());
}

TEST_F(Texture2DTest, ExtractImageOfAnUndecodableLevelIsDefined)
{
    Texture2D* t = Make();
    ASSERT_TRUE(t->InitTexture(8, 8, kTexFormatATC_RGB4, 0, 1));
    Image out(8, 8, kTexFormatRGBA32);
    // The 0x77 fill makes the zeros below meaningful: they can only have been written by
    // ExtractImage, which clears the output even though it returns false.
    std::memset(out.GetImageData(), 0x77, 8 * 8 * 4);
    EXPECT_FALSE(t->ExtractImage(&out, false, 0));
    for (int i = 0; i < 8 * 8 * 4; ++i)
        ASSERT_EQ(out.GetImageData()[i], 0);
}

TEST_F(Texture2DTest, PixelAccessChecks)
{
    Texture2D* t = Make();
    {
        LogCapture log;
        // Without pixel data the answer is opaque white plus a message, not a failure the caller
        // could test for.
        EXPECT_EQ(t->GetPixel(0, 0, 0), ColorRGBAf(1, 1, 1, 1));
        EXPECT_TRUE(log.Contains("has no data"));
        t->SetIsReadable(false);
        t->GetPixel(0, 0, 0);
        EXPECT_TRUE(log.Contains("is not readable, the texture memory can not be accessed from scripts"));
        t->SetIsReadable(true);
    }
    ASSERT_TRUE(t->InitTexture(4, 4, kTexFormatRGBA32, Texture2D::kMipmapMask, 1));
    {
        LogCapture log;
        // The first argument is the image index; this texture has one image, so only 0 is valid.
        t->GetPixel(1, 0, 0);
        EXPECT_TRUE(log.Contains("GetPixel called on an undefined image (valid values are 0 - 0"));
        ColorRGBAf out[4];
        // A 4x4 texture has levels 0 to 2, so level 3 is the first one out of range.
        EXPECT_FALSE(t->GetPixels(0, 0, 1, 1, 3, out));
        EXPECT_TRUE(log.Contains("Invalid mip level"));
    }
    std::vector<ColorRGBA32> colors(16, ColorRGBA32(9, 8, 7, 6));
    // One colour short of the 16 that level 0 needs: the whole call is refused, so the first byte
    // still holds the fill value.
    t->SetPixels32(0, colors.data(), 15);
    EXPECT_EQ(t->GetRawImageData()[0], 0xCD);
    t->SetPixels32(0, colors.data(), 16);
    EXPECT_EQ(t->GetPixel(0, 1, 1), ColorRGBAf(ColorRGBA32(9, 8, 7, 6)));
    t->SetPixel(0, 5, 0, ColorRGBAf(1, 0, 0, 1)); // wraps to column 1
    EXPECT_EQ(t->GetPixel(0, 1, 0), ColorRGBAf(1, 0, 0, 1));
    // Apply rebuilds the smaller levels from level 0, which the level 1 check below depends on.
    t->Apply();
    std::vector<ColorRGBA32> level1(4);
    ASSERT_TRUE(t->GetPixels32(1, level1.data()));
    // Entry 3 of the 2x2 level covers columns and rows 2 to 3. The red pixel at (1, 0) falls into
    // entry 0, so this one averages four equal colours and stays exact.
    EXPECT_EQ(level1[3], ColorRGBA32(9, 8, 7, 6));

    LogCapture log;
    t->ReadPixels(0, 0, 0, 2, 2, 0, 0, false, false);
    EXPECT_TRUE(log.Contains("Unsupported image format - the texture needs to be ARGB32 or RGB24"));
    // A block 2 wide placed at column 4 of a 4-wide texture starts past the last column, 3.
    t->ReadPixels(0, 0, 0, 2, 2, 4, 0, false, false);
    EXPECT_TRUE(log.Contains("Trying to read pixels out of bounds"));
}

TEST_F(Texture2DTest, AnisotropyAndGlobalLimits)
{
    Texture2D* t = Make();
    int minimum = 0, maximum = 0;
    // With setting 2 the default range is 9 to 16; it must be active for the user limits set next
    // to show in GetAnisoLimits.
    Texture::SetAnisoLimit(2);
    Texture::GetAnisoLimits(minimum, maximum);
    EXPECT_EQ(minimum, 9);
    EXPECT_EQ(maximum, 16);
    Texture::SetGlobalAnisoLimits(4, 8);
    Texture::GetAnisoLimits(minimum, maximum);
    EXPECT_EQ(minimum, 4);
    EXPECT_EQ(maximum, 8);
    // -1 removes the user limits, so the default minimum of 9 returns.
    Texture::SetGlobalAnisoLimits(-1, -1);
    Texture::GetAnisoLimits(minimum, maximum);
    EXPECT_EQ(minimum, 9);
    // Setting 0 caps the maximum at 1.
    Texture::SetAnisoLimit(0);
    Texture::GetAnisoLimits(minimum, maximum);
    EXPECT_EQ(maximum, 1);
    LogCapture log;
    Texture::SetGlobalAnisoLimits(0, 17);
    Texture::SetAnisoLimit(2);
    // Both messages are looked for after the two calls, so the test leaves open which call reports
    // the bad limits 0 and 17.
    EXPECT_TRUE(log.Contains("gUserMinAniso < 1"));
    EXPECT_TRUE(log.Contains("gUserMaxAniso > 16"));
    t->SetMipMapBias(0.5f);
    EXPECT_EQ(t->GetMipBias(), 0.5f);
}

TEST_F(Texture2DTest, SerializationRoundTripAndCorruptSizes)
{
    Texture2D* source = Make();
    // 4 * 4 pixels of 3 bytes give the 48 bytes filled and compared below; each byte has its own
    // value, so shifted data would show.
    ASSERT_TRUE(source->InitTexture(4, 4, kTexFormatRGB24, 0, 1));
    for (int i = 0; i < 48; ++i)
        source->GetRawImageData()[i] = uint8_t(i);
    source->SetWrapMode(kTexWrapClamp);

    DynamicArray<UInt8> bytes;
    {
        MemoryCacheWriter cacher(bytes);
        BinaryObjectWriter writer(0);
        writer.GetCachedWriter().InitWrite(cacher);
        source->BinaryWriteTransfer(writer);
        // Writing is completed inside this block, so the cacher and writer are gone before the
        // bytes are read or copied.
        writer.GetCachedWriter().CompleteWriting();
    }
    // Reads a whole buffer into the target and reports nothing itself; callers judge the result by
    // the target's state.
    auto read = [&](Texture2D* target, DynamicArray<UInt8>& data) {
        MemoryCacheReader cacher(data);
        BinaryObjectReader reader(0);
        reader.GetCachedReader().InitRead(cacher, 0, data.size());
        target->BinaryReadTransfer(reader);
        reader.GetCachedReader().End();
    };
    Texture2D* copy = Make();
    read(copy, bytes);
    ASSERT_TRUE(copy->HasPixelData());
    EXPECT_EQ(copy->GetDataWidth(), 4);
    EXPECT_EQ(copy->GetTextureFormat(), kTexFormatRGB24);
    EXPECT_EQ(copy->GetWrapMode(), kTexWrapClamp);
    EXPECT_EQ(0, std::memcmp(copy->GetRawImageData(), source->GetRawImageData(), 48));

    // Claim a larger image than the data block holds: the pixels are dropped.
    DynamicArray<UInt8> corrupt = bytes;
    const int bigWidth = 64;
    // The empty name takes only its 4-byte length, which puts the width at offset 4. The header
    // then asks for 64 * 4 * 3 = 768 bytes, while the block holds 48.
    std::memcpy(corrupt.data() + 4, &bigWidth, 4); // m_Width follows the empty name
    Texture2D* broken = Make();
    LogCapture log;
    read(broken, corrupt);
    EXPECT_FALSE(broken->HasPixelData());
    EXPECT_TRUE(log.Contains("does not match"));
    EXPECT_EQ(broken->GetPixel(0, 0, 0), ColorRGBAf(1, 1, 1, 1));
}

TEST_F(Texture2DTest, MasterTextureLimitReloadsReloadableTextures)
{
    Texture2D* readable = Make();
    ASSERT_TRUE(readable->InitTexture(8, 8, kTexFormatRGBA32, Texture2D::kMipmapMask, 1));
    readable->Apply();
    Texture2D* fixed = Make();
    ASSERT_TRUE(fixed->InitTexture(8, 8, kTexFormatRGBA32, 0, 1));
    // The second argument gives up the CPU pixels after the upload, so this texture has nothing to
    // be uploaded from again.
    fixed->ApplyChanges(false, true);
    EXPECT_FALSE(fixed->HasPixelData());
    ASSERT_TRUE(fixed->IsUploaded());

    // The same limit again reloads nothing.
    readable->UnloadFromDevice(true);
    Texture::SetMasterTextureLimit(0, true);
    EXPECT_FALSE(readable->IsUploaded());

    Texture::SetMasterTextureLimit(1, true);
    EXPECT_EQ(Texture::GetMasterTextureLimit(), 1);
    EXPECT_TRUE(readable->IsUploaded());
    // A texture that cannot be reloaded keeps its device copy.
    EXPECT_TRUE(fixed->IsUploaded());
    // This call takes both textures off the device, even the one that has no pixels to return
    // from.
    Texture::ReloadAllTextures(true, false, true);
    EXPECT_FALSE(fixed->IsUploaded());
    EXPECT_FALSE(readable->IsUploaded());
}

// A texture read from a file without keeping its pixels goes back to the
// device by reading the file again; unloading detaches its users.
TEST_F(Texture2DTest, ReloadWithoutACpuCopyRereadsTheFile)
{
    TempFolder folder;
    CreatePersistentManager();
    // Not made with Make, because it is destroyed by hand before the load and TearDown would
    // destroy it again.
    Texture2D* source = NewTestTexture();
    ASSERT_TRUE(source->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
    // Must be set before writing: the loaded texture takes it from the file and so drops its
    // pixels once uploaded.
    source->SetIsReadable(false);
    WriterReferenceTable table;
    // The ID used here, 1, has to match the one in the write list and in the lookup after loading.
    table.Assign(source->GetInstanceID(), "textures", 1);
    ASSERT_TRUE(WriteSerializedFile(folder.Join("textures"), "textures", {{1, source}}, table));
    // Gone before the load, so the texture found below can only come from the file.
    DestroyTestTexture(source);
    GetPersistentManager().SetPathRemap("textures", folder.Join("textures"));

    Texture2D* t = dynamic_cast<Texture2D*>(
        LoadPersistentObject(GetPersistentManager().GetInstanceIDFromPathAndFileID("textures", 1)));
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->IsUploaded());
    EXPECT_FALSE(t->HasPixelData());
    Lumaform::TextureEnvironment user;
    // Registers the environment as a user of the texture, so that the unload has a pointer to
    // clear.
    user.SetTexture(t->GetTextureID(), kTexDim2D, t, nullptr);

    Texture::ReloadAllTextures(true, false, false);
    EXPECT_FALSE(t->IsUploaded());
    EXPECT_EQ(user.m_Texture, nullptr);
    EXPECT_EQ(t->GetTextureUserCount(), 0u);
    t->ReloadToDevice();
    EXPECT_TRUE(t->IsUploaded());
    EXPECT_EQ(t->GetDataWidth(), 4);
    EXPECT_FALSE(t->HasPixelData());

    // A texture made at run time has no file to read: it stays unloaded.
    Texture2D* made = Make();
    ASSERT_TRUE(made->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
    // Unreadable and without a file, the texture has no source left after Apply; the reload must
    // then do nothing and log nothing.
    made->SetIsReadable(false);
    made->Apply();
    made->UnloadFromDevice(false);
    LogCapture log;
    made->ReloadToDevice();
    EXPECT_FALSE(made->IsUploaded());
    EXPECT_EQ(log.Count(), 0u);

    // The loader made this object, so the fixture will not free it; it goes before the manager it
    // was loaded through.
    DestroySingleObject(t);
    DeletePersistentManager();
}

TEST_F(Texture2DTest, UploadQueueUploadsQueuedTextures)
{
    Texture2D* t = Make();
    ASSERT_TRUE(t->InitTexture(256, 256, kTexFormatRGBA32, 0, 3)); // 768 KiB: uploaded under the lock
    // ThreadAwake prepares the upload and UploadQueuedTextures finishes it, so the result is
    // checked only after both.
    t->ThreadAwake();
    UploadQueuedTextures();
    EXPECT_TRUE(t->IsUploaded());
}
} // namespace

#include "Runtime/shaders/SavedPropertySheet.h"

TEST_F(Texture2DTest, MaterialTextureReferencesResolveToTheTexture)
{
    RegisterTextureClasses();
    Texture2D* t = Make();
    // The cast gives the pointer type that Resolve returns. An ID of 0 and an ID that belongs to
    // no object both resolve to null.
    EXPECT_EQ(ShaderTextureRef(t->GetInstanceID()).Resolve(), static_cast<ShaderTexture*>(t));
    EXPECT_EQ(ShaderTextureRef(0).Resolve(), nullptr);
    EXPECT_EQ(ShaderTextureRef(0x7ffffff0).Resolve(), nullptr);
}
