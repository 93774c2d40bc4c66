/*
 * Exercises render texture creation, limits, activation, serialization and the temporary pool
 * without a GPU. SurfaceDevice stands in for the graphics device: it hands out plain surface
 * records and notes targets, viewports and discards, which the tests read back next to the
 * captured log. The fixture installs it as the current device, opens up the global capabilities
 * and puts both back afterwards. Before doing so, TearDown requires that no surface is alive and
 * that the total texture memory is zero, so a leak in one of the tests fails there.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/gfxdevice/RenderSurfaceGLES.h"
#include "Runtime/graphics/RenderTexture.h"
#include "Runtime/graphics/TemporaryRenderTexturePool.h"
#include "Runtime/graphics/tests/TextureTestSupport.h"
#include "Runtime/objects/Object.h"
#include "Runtime/persistence/MemoryCacher.h"
#include "Runtime/persistence/TransferBackEnds.h"
#include "Runtime/shaders/tests/RecordingGfxDevice.h"

namespace
{
// A device without a GPU whose render surfaces are plain records.
class SurfaceDevice : public RecordingGfxDevice
{
public:
    SurfaceDevice()
    {
        // The back buffer surfaces are members and do not come from Make, so they are not counted
        // in liveSurfaces.
        m_BackColor.backBuffer = m_BackDepth.backBuffer = 1;
        SetBackBufferColorSurface(&m_BackColor);
        SetBackBufferDepthSurface(&m_BackDepth);
    }
    RenderSurfaceHandle CreateRenderColorSurfaceImpl(TextureID tex, int width, int height, int samples, int, int, int,
                                                     uint32_t flags) override
    {
        return Make(tex, width, height, samples, flags, true);
    }
    RenderSurfaceHandle CreateRenderDepthSurfaceImpl(TextureID tex, int width, int height, int samples, int, int,
                                                     uint32_t flags) override
    {
        // Lets a test make the depth surface fail on demand, to check that Create then leaves no
        // surface alive.
        if (failDepth)
            return nullptr;
        return Make(tex, width, height, samples, flags, false);
    }
    void DestroyRenderSurfaceImpl(RenderSurfaceHandle& s) override
    {
        if (m_Color == s)
            m_Color = nullptr;
        delete s;
        s = nullptr;
        // Balances the increment in Make; the fixture expects the count to be back at 0 when a
        // test ends.
        --liveSurfaces;
    }
    void SetRenderTargetsImpl(int, RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mipLevel, int) override
    {
        // Only the first colour target is kept, which is enough for textures with a single colour
        // surface. The mip level is noted so that a test can see the value after clamping.
        m_Color = colors[0];
        m_Depth = depth;
        lastMip = mipLevel;
    }
    RenderSurfaceHandle GetActiveRenderColorSurface(int) override { return m_Color; }
    RenderSurfaceHandle GetActiveRenderDepthSurface() override { return m_Depth; }
    void SetViewportImpl(int x, int y, int w, int h) override
    {
        viewport[0] = x, viewport[1] = y, viewport[2] = w, viewport[3] = h;
        ++viewportCalls;
    }
    void DiscardContentsImpl(RenderSurfaceHandle&) override { ++discards; }

    // lastMip starts at -1, which is no valid level, so a test can tell that a target has been
    // set.
    int liveSurfaces = 0, lastMip = -1, viewportCalls = 0, discards = 0;
    int viewport[4] = {};
    bool failDepth = false;

private:
    // The caller owns the new record until it comes back through DestroyRenderSurfaceImpl. The
    // color argument only marks the kind of surface, since colour and depth records are otherwise
    // filled in the same way.
    RenderSurfaceHandle Make(TextureID tex, int width, int height, int samples, uint32_t flags, bool color)
    {
        auto* s = new RenderSurfaceBase;
        s->textureID = tex;
        s->width = width;
        s->height = height;
        s->samples = samples;
        s->flags = flags;
        s->colorSurface = color;
        ++liveSurfaces;
        return s;
    }
    RenderSurfaceBase m_BackColor, m_BackDepth;
    RenderSurfaceHandle m_Color = nullptr, m_Depth = nullptr;
};

class RenderTextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A static initializer runs once per process, so the classes are registered by the first
        // test and the later ones skip it.
        static const bool registered = [] {
            RegisterTextureClassesForTests();
            EnsureRenderTextureTransferRegistered();
            RegisterObjectClass<RenderTexture>();
            InitAllClassRecords();
            return true;
        }();
        (void)registered;
        // The capabilities are global, so they are saved before the first change and restored in
        // TearDown; a test may then alter them freely.
        m_SavedCaps = gGraphicsCaps;
        gGraphicsCaps.hasRenderToTexture = true;
        gGraphicsCaps.hasRenderToCubemap = true;
        // The size cases depend on this limit: 3000 and 4096 are both above it.
        gGraphicsCaps.maxRenderTextureSize = 2048;
        gGraphicsCaps.npotRenderTextures = kNPOTFull;
        gGraphicsCaps.hasRenderTextureMipMaps = true;
        // Each format in the table counts as supported, so the case with format 40 has to be
        // refused by something other than a cleared entry.
        for (bool& b : gGraphicsCaps.supportsRenderTextureFormat)
            b = true;
        m_Previous = CurrentGfxDevice();
        SetGfxDevice(&device);
    }
    void TearDown() override
    {
        // The pool destroys its own textures and the loop destroys those in m_Made. Both must
        // happen while the fake device is still current, because it owns the surface count that is
        // checked next.
        DestroyTemporaryRenderTexturePool();
        for (RenderTexture* rt : m_Made)
            DestroySingleObject(rt);
        // The camera size hook is global and the pool test leaves it set, so it is cleared here
        // for the tests that follow.
        SetCurrentCameraPixelSizeHook(nullptr);
        EXPECT_EQ(device.liveSurfaces, 0);
        EXPECT_EQ(RenderTexture::GetTotalRenderTextureMemory(), 0);
        SetGfxDevice(m_Previous);
        gGraphicsCaps = m_SavedCaps;
    }
    // Returns a texture that has its settings but no surfaces yet; a test calls Create or
    // SetActive to get them. The fixture destroys it through m_Made, so a test must not destroy it
    // as well.
    RenderTexture* Make(int width, int height)
    {
        RenderTexture* rt = NewObjectFromCode<RenderTexture>();
        rt->SetWidth(width);
        rt->SetHeight(height);
        rt->FinishLoad(kFinishLoadCreated);
        m_Made.push_back(rt);
        return rt;
    }
    SurfaceDevice device;
    GfxDeviceCaps m_SavedCaps;
    GfxDevice* m_Previous = nullptr;
    std::vector<RenderTexture*> m_Made;
};

TEST_F(RenderTextureTest, CreateChecksSizeFormatAndDimension)
{
    struct Case
    {
        int width, height, dimension, format;
        // Doubles as the expected result: Create must succeed exactly when this is null.
        const char* error; // null: created
        int createdWidth;
    };
    // With the limit at 2048, 3000 is refused while 4096, a power of two, is created at 2048. The
    // cube map with format 1 is refused even though the fixture switches cube map rendering on.
    const Case cases[] = {
        {3000, 3000, kRTDimension2D, 0, "requested size is too large.", 0},
        {4096, 4096, kRTDimension2D, 0, nullptr, 2048},
        {0, 16, kRTDimension2D, 0, "width & height must be larger than 0", 0},
        {256, 128, kRTDimensionCube, 0, "cube maps must be power of two and width must match height", 0},
        {256, 256, kRTDimensionCube, 1, "cubemap not supported.", 0},
        {64, 64, kRTDimension3D, 0, "volume texture not supported.", 0},
        {64, 64, kRTDimension2D, 40, "format unsupported.", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // Made without the helper, whose FinishLoad call could interfere: loading raises a width
        // of 0 to 1, and the 0 x 16 case needs the 0 to reach Create.
        RenderTexture* rt = NewObjectFromCode<RenderTexture>();
        // Listed before Create is tried, so textures whose creation fails are destroyed too.
        m_Made.push_back(rt);
        rt->SetWidth(c.width);
        rt->SetHeight(c.height);
        rt->SetDimension(c.dimension);
        rt->SetColorFormat(c.format);
        LogCapture log;
        EXPECT_EQ(rt->Create(), c.error == nullptr);
        EXPECT_EQ(rt->IsCreated(), c.error == nullptr);
        if (c.error)
            EXPECT_TRUE(log.Contains(std::string("RenderTexture.Create failed: ") + c.error)) << c.error;
        else
            EXPECT_EQ(rt->GetWidth(), c.createdWidth);
    }
    // Non-power-of-two sizes need the capability.
    gGraphicsCaps.npotRenderTextures = kNPOTNone;
    LogCapture log;
    // The height of 64 is a power of two, so it is the width of 100 that brings on the refusal.
    EXPECT_FALSE(Make(100, 64)->Create());
    EXPECT_TRUE(log.Contains("non-power-of-two sizes not supported."));
}

TEST_F(RenderTextureTest, MemoryAndSurfaceLifetime)
{
    RenderTexture* rt = Make(256, 128);
    ASSERT_TRUE(rt->Create());
    // One colour surface and one depth surface.
    EXPECT_EQ(device.liveSurfaces, 2);
    // Four colour bytes and four depth bytes a pixel.
    EXPECT_EQ(rt->RuntimeMemorySize(), 256u * 128u * 8u);
    // The total covers all render textures, and this is the only one created: 256 x 128 x 8 =
    // 262144 bytes.
    EXPECT_EQ(RenderTexture::GetTotalRenderTextureMemory(), 256 * 128 * 8);
    EXPECT_EQ(rt->GetColorSurfaceHandle()->textureID, rt->GetTextureID());
    EXPECT_EQ(rt->GetColorSurfaceHandle()->flags, 0x80u); // generate mips
    EXPECT_FLOAT_EQ(rt->GetTexelSizeX(), 1.0f / 256.0f);

    // Creating again releases the old surfaces first.
    ASSERT_TRUE(rt->Create());
    // The count would be 4 if the second Create had kept the first pair.
    EXPECT_EQ(device.liveSurfaces, 2);
    rt->Release();
    EXPECT_FALSE(rt->IsCreated());
    EXPECT_EQ(RenderTexture::GetTotalRenderTextureMemory(), 0);

    // A failed depth surface leaves nothing behind.
    device.failDepth = true;
    LogCapture log;
    EXPECT_FALSE(rt->Create());
    EXPECT_TRUE(log.Contains("RenderTexture.Create failed"));
    EXPECT_EQ(device.liveSurfaces, 0);
    // Must be cleared again, or the Create below would fail for the wrong reason.
    device.failDepth = false;

    // Switching render textures off releases every one of them.
    ASSERT_TRUE(rt->Create());
    RenderTexture::SetEnabled(false);
    EXPECT_FALSE(rt->IsCreated());
    EXPECT_FALSE(rt->Create());
    // The switch is static and outlives this test, so leaving it off would make Create fail in the
    // tests after this one.
    RenderTexture::SetEnabled(true);
}

TEST_F(RenderTextureTest, SettersRefuseChangesWhileCreated)
{
    RenderTexture* rt = Make(64, 64);
    LogCapture log;
    rt->SetAntiAliasing(3);
    EXPECT_TRUE(log.Contains("Invalid antiAliasing value (must be 1, 2, 4 or 8)"));
    EXPECT_EQ(rt->GetAntiAliasing(), 1);
    ASSERT_TRUE(rt->Create());
    log.Clear();
    // Setting the value the texture already has is accepted in silence, even while it is created.
    rt->SetAntiAliasing(1);
    EXPECT_EQ(log.Count(), 0u);
    // None of these four changes may take effect; each leaves its own message in the same log, and
    // two of the values are read back below.
    rt->SetAntiAliasing(4);
    rt->SetWidth(32);
    rt->SetColorFormat(4);
    rt->SetSRGB(false);
    EXPECT_TRUE(log.Contains("Setting anti-aliasing of already created render texture is not supported!"));
    EXPECT_TRUE(log.Contains("Resizing of render texture that is loaded not supported!"));
    EXPECT_TRUE(log.Contains("Changing format of render texture that is loaded not supported!"));
    EXPECT_TRUE(log.Contains("Changing srgb mode of render texture that is loaded not supported!"));
    EXPECT_EQ(rt->GetWidth(), 64);
    EXPECT_EQ(rt->GetAntiAliasing(), 1);

    // Loaded values are brought into range.
    RenderTexture* loaded = NewObjectFromCode<RenderTexture>();
    m_Made.push_back(loaded);
    // The height is never set. As the texture is a cube map, it is expected to end up equal to the
    // corrected width of 1.
    loaded->SetWidth(0);
    loaded->SetDimension(kRTDimensionCube);
    loaded->FinishLoad(kFinishLoadFromFile);
    EXPECT_EQ(loaded->GetWidth(), 1);
    EXPECT_EQ(loaded->GetHeight(), 1);
}

TEST_F(RenderTextureTest, SerializedSettingsRoundTrip)
{
    RenderTexture* source = Make(64, 32);
    // Set after the helper has called FinishLoad, so the 0 really gets written and the reading
    // side has to correct it.
    source->SetWidth(0);
    source->SetColorFormat(4);
    source->SetDepthFormat(1);
    source->SetAntiAliasing(2);
    DynamicArray<UInt8> bytes;
    {
        MemoryCacheWriter cacher(bytes);
        BinaryObjectWriter writer(0);
        writer.GetCachedWriter().InitWrite(cacher);
        source->BinaryWriteTransfer(writer);
        // Finishes the cached write; bytes is complete only after this and must not be read
        // earlier.
        writer.GetCachedWriter().CompleteWriting();
    }
    RenderTexture* copy = NewObjectFromCode<RenderTexture>();
    m_Made.push_back(copy);
    {
        MemoryCacheReader cacher(bytes);
        BinaryObjectReader reader(0);
        reader.GetCachedReader().InitRead(cacher, 0, bytes.size());
        copy->BinaryReadTransfer(reader);
        reader.GetCachedReader().End();
    }
    // The transfer only fills in the raw settings; this call brings them into range, which turns
    // the width from 0 to 1.
    copy->FinishLoad(kFinishLoadFromFile);
    EXPECT_EQ(copy->GetWidth(), 1); // width 0 loads as 1
    EXPECT_EQ(copy->GetHeight(), 32);
    EXPECT_EQ(copy->GetColorFormat(), 4);
    EXPECT_EQ(copy->GetDepthFormat(), 1);
    EXPECT_EQ(copy->GetAntiAliasing(), 2);
    // The wrap mode was never set on the source, so clamp is what a render texture has by itself.
    EXPECT_EQ(copy->GetWrapMode(), kTexWrapClamp);
}

TEST_F(RenderTextureTest, SetActiveSwitchesTargetsAndViewport)
{
    RenderTexture* rt = Make(256, 256);
    rt->SetMipMap(true);
    // Level 20 does not exist: 256 halves eight times down to 1, so the last level is 8 and its
    // viewport is 1 wide.
    EXPECT_TRUE(RenderTexture::SetActive(rt, 20));
    EXPECT_EQ(RenderTexture::GetActive(), rt);
    EXPECT_EQ(device.lastMip, 8);
    EXPECT_EQ(device.viewport[2], 1);
    EXPECT_TRUE(device.GetInvertProjectionMatrix());
    const int calls = device.viewportCalls;
    // The same texture and level are active already, so the call returns false and leaves the
    // viewport alone.
    EXPECT_FALSE(RenderTexture::SetActive(rt, 20));
    EXPECT_EQ(device.viewportCalls, calls);

    // The back buffer resets its viewport every time.
    SetBackBufferViewportHook([](int r[4]) {
        r[0] = 0, r[1] = 0, r[2] = 800, r[3] = 600;
        return true;
    });
    EXPECT_TRUE(RenderTexture::SetActive(nullptr));
    EXPECT_TRUE(RenderTexture::SetActive(nullptr));
    EXPECT_EQ(device.viewportCalls, calls + 2);
    EXPECT_EQ(device.viewport[2], 800);
    EXPECT_FALSE(device.GetInvertProjectionMatrix());
    // TearDown does not clear this hook, so the test has to do it.
    SetBackBufferViewportHook(nullptr);

    // A texture that cannot be created falls back to the back buffer.
    RenderTexture* bad = Make(3000, 3000);
    LogCapture log;
    RenderTexture::SetActive(bad);
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), device.GetBackBufferColorSurface());

    // Releasing the active texture reports it and clears the active pointer.
    RenderTexture::SetActive(rt);
    rt->Release();
    EXPECT_TRUE(log.Contains("Releasing render texture that is set to be RenderTexture.active!"));
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
}

TEST_F(RenderTextureTest, PoolReusesMatchingTextures)
{
    TemporaryRenderTexturePool& pool = GetTemporaryRenderTexturePool();
    // The third and fourth arguments are the depth and colour formats and the last is the
    // anti-aliasing. The fifth is 1 for a cube map, as the calls further down show.
    RenderTexture* a = pool.Get(128, 128, 2, 0, 2, 1, 1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetName(), std::string("TempBuffer 1"));
    // The pool hands out a texture without surfaces; the user creates them, here with Create.
    EXPECT_FALSE(a->IsCreated());
    // The first texture is still taken, so an equal request has to get a second one.
    RenderTexture* b = pool.Get(128, 128, 2, 0, 2, 1, 1);
    EXPECT_NE(a, b);
    pool.Release(a);
    ASSERT_TRUE(a->Create());
    // By now the texture has surfaces, so getting it again has contents to discard. The count is
    // noted first because only the increase matters.
    const int discards = device.discards;
    EXPECT_EQ(pool.Get(128, 128, 2, 0, 2, 1, 1), a);
    EXPECT_GT(device.discards, discards);
    EXPECT_TRUE(a->GetDisposableContents());
    pool.Release(a);
    // Format 7 is the device's default format (0) and matches.
    EXPECT_EQ(pool.Get(128, 128, 2, kRTFormatDefault, 0, 1, 1), a);
    pool.Release(a);
    RenderTexture* aa = pool.Get(128, 128, 2, 0, 2, 1, 2);
    EXPECT_NE(aa, a);
    // The number counts the textures the pool has made: this is the third, since handing out the
    // first one again did not use up a number.
    EXPECT_EQ(aa->GetName(), std::string("TempBuffer 3"));

    // Cube maps must be square powers of two; anti-aliasing a power of two.
    EXPECT_NE(pool.Get(256, 256, 0, 0, 1, 1, 1), nullptr);
    // Refused because it is not square. The next call fails because 300 is not a power of two, and
    // the last because 3 samples is not one either.
    EXPECT_EQ(pool.Get(256, 128, 0, 0, 1, 1, 1), nullptr);
    EXPECT_EQ(pool.Get(300, 300, 0, 0, 1, 1, 1), nullptr);
    EXPECT_EQ(pool.Get(64, 64, 0, 0, 0, 1, 3), nullptr);

    // Camera-relative sizes.
    EXPECT_EQ(pool.Get(0, 0, 0, 0, 0, 1, 1), nullptr);
    // Until this hook is set the pool has no camera size to work from, which is why the request
    // above gave null.
    SetCurrentCameraPixelSizeHook([](int& w, int& h) {
        w = 800, h = 600;
        return true;
    });
    // A size of 0 means the full camera size and a negative one divides it: -4 gives 800 / 4 = 200
    // by 600 / 4 = 150.
    RenderTexture* full = pool.Get(0, 0, 0, 0, 0, 1, 1);
    RenderTexture* quarter = pool.Get(-4, -4, 0, 0, 0, 1, 1);
    RenderTexture* mixed = pool.Get(512, -2, 0, 0, 0, 1, 1);
    EXPECT_EQ(full->GetWidth(), 800);
    EXPECT_EQ(full->GetHeight(), 600);
    EXPECT_EQ(quarter->GetWidth(), 200);
    EXPECT_EQ(quarter->GetHeight(), 150);
    // A non-positive height makes the width camera-relative too.
    EXPECT_EQ(mixed->GetWidth(), 800);
    // The height of -2 gives 600 / 2 = 300, while the 512 asked for as width is dropped.
    EXPECT_EQ(mixed->GetHeight(), 300);
}

TEST_F(RenderTextureTest, PoolReleaseErrorsAndGarbageCollection)
{
    TemporaryRenderTexturePool& pool = GetTemporaryRenderTexturePool();
    LogCapture log;
    // Releasing null is allowed and logs nothing.
    pool.Release(nullptr);
    EXPECT_EQ(log.Count(), 0u);
    pool.Release(Make(32, 32));
    EXPECT_TRUE(log.Contains("Attempting to release RenderTexture that were not gotten as a temp buffer"));

    RenderTexture* rt = pool.Get(64, 64, 0, 0, 2, 1, 1);
    // Kept because the pointer is of no use once the pool has destroyed the texture; looking up
    // the id shows whether it still exists.
    const int id = rt->GetInstanceID();
    const int released = pool.GetFrameCounter();
    pool.Release(rt);
    log.Clear();
    // After the first release the texture no longer counts as taken, so a second one is refused
    // like that of a texture from outside the pool.
    pool.Release(rt);
    EXPECT_TRUE(log.Contains("not gotten as a temp buffer"));
    // Each call moves the frame counter on by one. After 15 calls the texture has been free for
    // exactly 15 frames and is still kept; the call after the loop makes it 16 and destroys it.
    for (int frame = 1; frame <= 15; ++frame)
        pool.GarbageCollect(15);
    EXPECT_EQ(pool.GetFrameCounter(), released + 15);
    EXPECT_NE(FindObjectByInstanceID(id), nullptr);
    pool.GarbageCollect(15);
    EXPECT_EQ(FindObjectByInstanceID(id), nullptr);
    EXPECT_EQ(pool.GetFreeCount(), 0u);

    // Taken textures are never collected; 0 frees every released one.
    RenderTexture* kept = pool.Get(64, 64, 0, 0, 2, 1, 1);
    RenderTexture* freed = pool.Get(64, 64, 0, 0, 2, 1, 1);
    const int freedID = freed->GetInstanceID();
    pool.Release(freed);
    // With 0 the texture goes at once, although it was released in this same frame. The one still
    // taken stays until TearDown destroys the pool.
    pool.GarbageCollect(0);
    EXPECT_EQ(FindObjectByInstanceID(freedID), nullptr);
    EXPECT_NE(FindObjectByInstanceID(kept->GetInstanceID()), nullptr);
}
} // namespace
