/*
 * Checks the limits on sparse texture creation and the path of a tile from the texture to the
 * device. SparseDevice fixes the tile size and records each tile upload, so the tests can compare
 * sizes, row lengths and the number of uploads that got through. Refused calls are recognised by
 * their log message and by an unchanged record. The fixture puts this device and permissive
 * capabilities in place for each test and restores the previous ones afterwards.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/graphics/SparseTexture.h"
#include "Runtime/objects/Object.h"
#include "Runtime/shaders/tests/RecordingGfxDevice.h"

namespace
{
class SparseDevice : public RecordingGfxDevice
{
public:
    // Reports tiles of 128 x 128 for any format; the tile counts and byte sizes in the tests
    // follow from this.
    void CreateSparseTexture(TextureID, int, int, int, int, int, int& tw, int& th) override { tw = th = 128; }
    void UploadSparseTextureTile(TextureID, int x, int y, int mip, const void* data, int size, int rowBytes) override
    {
        // Only the presence of data is recorded and not the pointer, since the buffer belongs to
        // the caller.
        tiles.push_back({x, y, mip, data != nullptr, size, rowBytes});
    }
    struct Tile
    {
        int x, y, mip;
        bool hasData;
        int size, rowBytes;
    };
    std::vector<Tile> tiles;
};

struct SparseTextureTest : ::testing::Test
{
    void SetUp() override
    {
        static const bool registered = [] {
            EnsureSparseTextureTransferRegistered();
            RegisterObjectClass<SparseTexture>();
            InitAllClassRecords();
            return true;
        }();
        (void)registered;
        saved = gGraphicsCaps;
        gGraphicsCaps.hasSparseTextures = true;
        for (bool& b : gGraphicsCaps.supportsTextureFormat)
            b = true;
        previous = CurrentGfxDevice();
        SetGfxDevice(&device);
        texture = NewObjectFromCode<SparseTexture>(kMemTexture);
    }
    void TearDown() override
    {
        // Destroyed while the fake device is still current, because that is the device it was
        // created on.
        DestroySingleObject(texture);
        SetGfxDevice(previous);
        gGraphicsCaps = saved;
    }
    SparseDevice device;
    GfxDeviceCaps saved;
    GfxDevice* previous = nullptr;
    SparseTexture* texture = nullptr;
};

TEST_F(SparseTextureTest, CreateChecksSizeAndMipCount)
{
    struct Case
    {
        int width, height, mips;
        bool ok;
        int expectedMips;
    };
    // 16384 is the largest width accepted. A width of 1024 halves ten times down to 1, so a full
    // chain has 11 levels: -1 asks for all of them, 20 is cut to 11, and 0 becomes 1.
    const Case cases[] = {{16384, 4, 1, true, 1},    {16385, 4, 1, false, 0},   {0, 4, 1, false, 0},
                          {1024, 512, -1, true, 11}, {1024, 512, 20, true, 11}, {1024, 512, 0, true, 1}};
    for (const Case& c : cases)
    {
        // A new capture for each case, so a message from an earlier case cannot satisfy a later
        // one.
        LogCapture log;
        EXPECT_EQ(texture->Create(c.width, c.height, kTexFormatRGBA32, c.mips, false), c.ok) << c.width;
        if (c.ok)
            EXPECT_EQ(texture->CountMipmaps(), c.expectedMips);
        else
            EXPECT_TRUE(log.Contains("SparseTexture has out of range width / height"));
    }
    EXPECT_EQ(texture->GetTileWidth(), 128);

    gGraphicsCaps.hasSparseTextures = false;
    SparseTexture* other = NewObjectFromCode<SparseTexture>(kMemTexture);
    LogCapture log;
    EXPECT_FALSE(other->Create(64, 64, kTexFormatRGBA32, 1, false));
    EXPECT_TRUE(log.Contains("Sparse textures are not supported"));
    log.Clear();
    // This texture was never created, so the update has to do nothing, without a message and
    // without reaching the device.
    other->UpdateTileRaw(0, 0, 0, nullptr, 0);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_TRUE(device.tiles.empty());
    DestroySingleObject(other);
}

TEST_F(SparseTextureTest, TilesUploadAndUnload)
{
    // With 128-pixel tiles, 300 x 200 needs 3 columns and 2 rows, so the valid indices are 0 to 2
    // and 0 to 1. The calls at level 2 are held to the same range.
    ASSERT_TRUE(texture->Create(300, 200, kTexFormatRGBA32, -1, false));
    LogCapture log;
    std::vector<ColorRGBA32> colors(128 * 128);
    texture->UpdateTile(2, 1, 2, colors.data(), int(colors.size()));
    ASSERT_EQ(device.tiles.size(), 1u);
    texture->UpdateTile(3, 0, 0, colors.data(), int(colors.size()));
    EXPECT_TRUE(log.Contains("Invalid tile X index for sparse texture tile upload"));
    texture->UpdateTile(0, 2, 2, colors.data(), int(colors.size()));
    EXPECT_TRUE(log.Contains("Invalid tile Y index for sparse texture tile upload"));
    // One row of 128 colours short of a full tile.
    texture->UpdateTile(0, 0, 0, colors.data(), 127 * 128);
    EXPECT_TRUE(log.Contains("Not enough data passed for sparse texture tile upload"));
    // Still the single accepted upload: the three refused calls never reached the device.
    EXPECT_EQ(device.tiles.size(), 1u);

    texture->UpdateTile(0, 0, 0, colors.data(), int(colors.size()));
    ASSERT_EQ(device.tiles.size(), 2u);
    // Four bytes a pixel give 128 x 128 x 4 = 65536 bytes a tile and 512 bytes a row.
    EXPECT_EQ(device.tiles[1].size, 128 * 128 * 4);
    EXPECT_EQ(device.tiles[1].rowBytes, 128 * 4);
    // Unloading reaches the device as an upload with null data and a size of 0.
    texture->UnloadTile(0, 0, 0);
    ASSERT_EQ(device.tiles.size(), 3u);
    EXPECT_FALSE(device.tiles[2].hasData);
    EXPECT_EQ(device.tiles[2].size, 0);

    // Other formats are converted; compressed ones take no colours.
    SparseTexture* alpha = NewObjectFromCode<SparseTexture>(kMemTexture);
    ASSERT_TRUE(alpha->Create(128, 128, kTexFormatAlpha8, 1, true));
    alpha->UpdateTile(0, 0, 0, colors.data(), int(colors.size()));
    ASSERT_EQ(device.tiles.size(), 4u);
    // One byte is left of each four-byte colour, so the tile shrinks to 16384 bytes.
    EXPECT_EQ(device.tiles[3].size, 128 * 128);
    // Creating again on the same object changes its format, here to a compressed one.
    ASSERT_TRUE(alpha->Create(128, 128, kTexFormatDXT5, 1, true));
    alpha->UpdateTile(0, 0, 0, colors.data(), int(colors.size()));
    EXPECT_TRUE(log.Contains("Can't upload color data into a compressed sparse texture"));
    DestroySingleObject(alpha);
}
} // namespace
