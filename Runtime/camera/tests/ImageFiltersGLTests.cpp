// Image filter chains and blits on both OpenGL ES devices: which textures
// the filters read and write, and what the blits draw.
#include "Runtime/camera/ImageFilters.h"
#include "Runtime/camera/tests/CameraGLFixture.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "tests/support/GLTestContext.h"
#include "Runtime/graphics/RenderTexture.h"
#include "Runtime/graphics/TemporaryRenderTexturePool.h"
#include "Runtime/graphics/tests/TextureTestSupport.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/shaders/tests/MaterialsTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Runs filter chains and blits on a real GL device and checks both the targets chosen and the
// pixels drawn. A typical chain test adds filters, calls Prepare(), looks at the first target and
// then calls DoRender(); each recording filter appends its source and destination to the shared
// g_Calls, which the test compares afterwards. The fixture starts a new device for each test,
// opens a frame around the body and destroys the test's targets before the device goes. Pixels
// come back as four bytes each, read through the active render texture.
const int kSize = 32;
using camera_gl_test::ReadBuiltinShader;

struct FilterCall
{
    int filter;
    RenderTexture* source;
    RenderTexture* destination;
    // Sampled while the filter is still running, so a release that follows filter 1 shows only in
    // the entry of filter 2.
    RenderTexture* firstTargetAfter;
};
std::vector<FilterCall> g_Calls;
// Needed for firstTargetAfter: while this is null, entries record null there. The chain it points
// at lives on the test's stack, so TearDown() clears it.
ImageFilters* g_Filters = nullptr;
// False leaves the targets' contents alone, so a test can check which ones are handed out even
// where their format cannot be drawn to.
bool g_CopyInFilters = true;

// Each N gives a separate function, so filters can be told apart by address in the chain as well
// as by the number recorded here.
template<int N>
void RecordingFilter(Kavra::Component*, RenderTexture* source, RenderTexture* destination)
{
    if (g_CopyInFilters)
        ImageFilters::BlitCopy(source, destination);
    g_Calls.push_back({N, source, destination, g_Filters ? g_Filters->GetTargetBeforeOpaque() : nullptr});
}

class ImageFiltersGL : public materials_test::MaterialsFixture, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        EnsureCameraTestClasses();
        RegisterTextureClassesForTests();
        EnsureRenderTextureTransferRegistered();
        RegisterObjectClass<RenderTexture>();
        InitAllClassRecords();
        // A fatal failure inside the helper only returns from the helper; the wrapper is what
        // makes SetUp() stop there too.
        ASSERT_NO_FATAL_FAILURE(camera_gl_test::StartGLDevice(GetParam()));
        // The value returned is written back to the global graphics caps in TearDown(), so one
        // device's setting does not carry over to the next test.
        m_DepthTexture = camera_gl_test::AvoidES2DepthTextures(GetParam());
        MaterialsFixture::SetUp();
        // Checked here so that a copy shader that does not compile fails in SetUp() and not later
        // as wrong pixels.
        Shader* copy = MakeShader(ReadBuiltinShader("Internal-BlitCopy.shader"));
        ASSERT_TRUE(copy->IsSupported());
        ASSERT_EQ(copy->GetDeclaredName(), "Hidden/BlitCopy");
        // Stands in for a current camera of 32 x 32 pixels, the default size of MakeTarget(), as
        // the target tests create no camera.
        SetCurrentCameraPixelSizeHook([](int& w, int& h) {
            w = h = kSize;
            return true;
        });
        // The globals outlive a test, and the same tests run again for the second device in the
        // same process.
        g_Calls.clear();
        g_CopyInFilters = true;
        GetGfxDevice().BeginFrame();
    }
    void TearDown() override
    {
        GetGfxDevice().EndFrame();
        g_Filters = nullptr;
        ImageFilters::CleanupClass();
        // Fill() and Read() leave their texture active, so it is unbound before the textures are
        // destroyed.
        RenderTexture::SetActive(nullptr);
        for (RenderTexture* rt : m_Textures)
            DestroySingleObject(rt);
        DestroyTemporaryRenderTexturePool();
        SetCurrentCameraPixelSizeHook(nullptr);
        // Instance IDs are kept instead of pointers: an object a test has already destroyed
        // resolves to null and is skipped.
        for (int id : m_Objects)
            if (Object* o = FindObjectByInstanceID(id))
                DestroyObjectImmediate(o, true);
        MaterialsFixture::TearDown();
        gGraphicsCaps.hasStencilInDepthTexture = m_DepthTexture;
        DestroyGfxDevice();
        // A fresh context per test: the device assumes GL's initial state.
        DestroyGLTestContext();
    }
    // The fixture owns the texture and destroys it in TearDown(), so a test must not. Size and
    // depth format are set before FinishLoad(); depth format 0 differs from the 2 that a chain's
    // first target has.
    RenderTexture* MakeTarget(int width = kSize, int height = kSize)
    {
        RenderTexture* rt = NewObjectFromCode<RenderTexture>();
        rt->SetWidth(width);
        rt->SetHeight(height);
        rt->SetDepthFormat(0);
        rt->FinishLoad(kFinishLoadCreated);
        m_Textures.push_back(rt);
        return rt;
    }
    // Clears colour only, with alpha 1, and leaves rt as the active texture.
    static void Fill(RenderTexture* rt, float r, float g, float b)
    {
        RenderTexture::SetActive(rt);
        const float c[4] = {r, g, b, 1};
        GetGfxDevice().Clear(kClearColor, c, 1.0f, 0);
    }
    // Leaves rt active. Channel c of pixel (x, y) is at (y * width + x) * 4 + c, with row 0 at the
    // bottom. The capture is checked with EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    static std::vector<uint8_t> Read(RenderTexture* rt)
    {
        RenderTexture::SetActive(rt);
        std::vector<uint8_t> pixels((size_t)rt->GetWidth() * rt->GetHeight() * 4);
        EXPECT_TRUE(GetGfxDevice().CaptureScreenshot(0, 0, rt->GetWidth(), rt->GetHeight(), pixels.data()));
        return pixels;
    }
    std::vector<RenderTexture*> m_Textures;
    std::vector<int> m_Objects;
    bool m_DepthTexture = false;
};

// With three filters the path is first to temporary, temporary back to first, first to final. A
// filter never reads the texture it writes, and one extra texture is enough.
TEST_P(ImageFiltersGL, ThreeAfterEverythingFiltersAlternateOneTemporaryWithTheFirstTarget)
{
    ImageFilters filters;
    g_Filters = &filters;
    filters.AddImageFilter({nullptr, &RecordingFilter<1>, false, false});
    filters.AddImageFilter({nullptr, &RecordingFilter<2>, false, false});
    filters.AddImageFilter({nullptr, &RecordingFilter<3>, false, false});
    RenderTexture* final = MakeTarget();
    Fill(final, 0, 0, 0);

    filters.Prepare(false, false, 1);
    RenderTexture* first = filters.GetTargetBeforeOpaque();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetDepthFormat(), 2);
    Fill(first, 1, 0, 0);
    // Proves that red is in the source before the chain runs, so a wrong final pixel points at the
    // chain and not at the clear.
    ASSERT_EQ(Read(first)[0], 255);
    TemporaryRenderTexturePool& pool = GetTemporaryRenderTexturePool();
    // Prepare() alone takes two textures, before any filter has run; DoRender() has to return both
    // for the count of 0 below.
    EXPECT_EQ(pool.GetTakenCount(), 2u);

    filters.DoRender(final, false, false, false, false);
    ASSERT_EQ(g_Calls.size(), 3u);
    // The temporary is not exposed by the chain, so it is known only as the destination of the
    // first call.
    RenderTexture* temporary = g_Calls[0].destination;
    EXPECT_EQ(g_Calls[0].source, first);
    EXPECT_NE(temporary, first);
    EXPECT_NE(temporary, nullptr);
    EXPECT_EQ(g_Calls[1].source, temporary);
    EXPECT_EQ(g_Calls[1].destination, first);
    EXPECT_EQ(g_Calls[2].source, first);
    EXPECT_EQ(g_Calls[2].destination, final);
    // Everything taken for the frame went back to the pool.
    EXPECT_EQ(pool.GetTakenCount(), 0u);
    EXPECT_EQ(filters.GetTargetBeforeOpaque(), nullptr);
    EXPECT_EQ(filters.GetFinalTarget(), final);

    // First and last pixel are both checked to show that the copy covers the whole target: the
    // last one starts at byte (32 * 32 - 1) * 4 = 4092, and its green byte at 4093 must be 0.
    const std::vector<uint8_t> pixels = Read(final);
    EXPECT_EQ(pixels[0], 255);
    EXPECT_EQ(pixels[(kSize * kSize - 1) * 4], 255);
    EXPECT_EQ(pixels[(kSize * kSize - 1) * 4 + 1], 0);
}

TEST_P(ImageFiltersGL, OneFilterWritesStraightIntoTheFinalTarget)
{
    ImageFilters filters;
    filters.AddImageFilter({nullptr, &RecordingFilter<1>, false, false});
    RenderTexture* final = MakeTarget();
    filters.Prepare(false, false, 1);
    RenderTexture* first = filters.GetTargetBeforeOpaque();
    // Sampled after Prepare(), so equality at the end means that DoRender() itself created no
    // texture for a single filter.
    const int created = GetTemporaryRenderTexturePool().GetCreatedCount();
    filters.DoRender(final, false, false, false, false);
    ASSERT_EQ(g_Calls.size(), 1u);
    EXPECT_EQ(g_Calls[0].source, first);
    EXPECT_EQ(g_Calls[0].destination, final);
    EXPECT_EQ(GetTemporaryRenderTexturePool().GetCreatedCount(), created);
}

TEST_P(ImageFiltersGL, TransformsToLDRSwitchesTargetsAndFreesTheHDRFirstTarget)
{
    g_CopyInFilters = false;
    GfxDevice& device = GetGfxDevice();
    const int ldr = device.GetDefaultRTFormat(), hdr = device.GetDefaultHDRRTFormat();
    LogCapture quiet; // the HDR format may not render here; only the bookkeeping counts

    ImageFilters opaque;
    opaque.AddImageFilter({nullptr, &RecordingFilter<9>, true, true});
    opaque.Prepare(false, true, 1);
    ASSERT_NE(opaque.GetTargetBeforeOpaque(), nullptr);
    EXPECT_EQ(opaque.GetTargetBeforeOpaque()->GetColorFormat(), hdr);
    // Only asks for the target and does not run filter 9: the second chain below still finds its
    // own first call at g_Calls[0] and three calls in all.
    EXPECT_EQ(opaque.GetTargetAfterOpaque(true, false)->GetColorFormat(), ldr);
    // DoRender() is not called on this chain, so its textures are returned by hand; otherwise the
    // final taken count could not be 0.
    opaque.ReleaseTargets();

    ImageFilters filters;
    g_Filters = &filters;
    filters.AddImageFilter({nullptr, &RecordingFilter<1>, true, false});
    filters.AddImageFilter({nullptr, &RecordingFilter<2>, false, false});
    filters.AddImageFilter({nullptr, &RecordingFilter<3>, false, false});
    RenderTexture* final = MakeTarget();
    filters.Prepare(false, true, 1);
    RenderTexture* first = filters.GetTargetBeforeOpaque();
    ASSERT_NE(first, nullptr);
    // The last flag goes with the second one of Prepare(): both are true for this HDR chain and
    // false in the other tests.
    filters.DoRender(final, false, false, false, true);
    ASSERT_EQ(g_Calls.size(), 3u);
    EXPECT_EQ(g_Calls[0].source, first);
    ASSERT_NE(g_Calls[0].destination, nullptr);
    EXPECT_EQ(g_Calls[0].destination->GetColorFormat(), ldr);
    // The HDR first target was handed back once the first filter ran.
    EXPECT_EQ(g_Calls[0].firstTargetAfter, first);
    EXPECT_EQ(g_Calls[1].firstTargetAfter, nullptr);
    // Without the switch to LDR the second filter would write back into the first target, as in
    // the three-filter test above. Here that target is already released, so another one has to be
    // used.
    EXPECT_NE(g_Calls[1].destination, first);
    EXPECT_EQ(g_Calls[1].source, g_Calls[0].destination);
    EXPECT_EQ(g_Calls[2].destination, final);
    EXPECT_EQ(GetTemporaryRenderTexturePool().GetTakenCount(), 0u);
}

TEST_P(ImageFiltersGL, ForcedWithoutFiltersCopiesIntoTheFinalTarget)
{
    ImageFilters filters;
    RenderTexture* final = MakeTarget();
    Fill(final, 0, 0, 0);
    // The first flag asks for a first target although the chain is empty; DoRender() gets the
    // matching flag as its second argument and does the copy that no filter is there to do.
    filters.Prepare(true, false, 1);
    ASSERT_NE(filters.GetTargetBeforeOpaque(), nullptr);
    Fill(filters.GetTargetBeforeOpaque(), 0, 1, 0);
    filters.DoRender(final, true, false, false, false);
    EXPECT_EQ(filters.GetFinalTarget(), final);
    EXPECT_EQ(Read(final)[1], 255);
}

// Filters are sorted by the index of their component on the object, and those of one component
// keep the order they were added in. Added as 1, 2, 3, 2 with the camera at index 1 and the
// transform at 0, they end up as 2, 2, 1, 3.
TEST_P(ImageFiltersGL, FiltersRunInComponentOrderAndRemoveDropsEveryCopy)
{
    Kavra::GameObject* go = CreateGameObjectWithHideFlags("cam", true, 0, "Transform", "Camera", nullptr);
    m_Objects.push_back(go->GetInstanceID());
    Kavra::Component* transform = go->GetComponentPtrAtIndex(0);
    Kavra::Component* camera = go->GetComponentPtrAtIndex(1);
    ImageFilters filters;
    filters.AddImageFilter({camera, &RecordingFilter<1>, false, false});
    filters.AddImageFilter({transform, &RecordingFilter<2>, false, false});
    filters.AddImageFilter({camera, &RecordingFilter<3>, false, false});
    filters.AddImageFilter({transform, &RecordingFilter<2>, true, false});
    // A reference, so the removal below shows in it without asking for the chain again.
    const std::vector<ImageFilter>& chain = filters.GetAfterEverythingFilters();
    ASSERT_EQ(chain.size(), 4u);
    EXPECT_EQ(chain[0].render, &RecordingFilter<2>);
    EXPECT_EQ(chain[1].render, &RecordingFilter<2>);
    EXPECT_EQ(chain[2].render, &RecordingFilter<1>);
    EXPECT_EQ(chain[3].render, &RecordingFilter<3>);
    // Matching goes by component and function. The two flags passed here equal those of neither
    // entry, yet both are dropped.
    filters.RemoveImageFilter({transform, &RecordingFilter<2>, false, true});
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0].render, &RecordingFilter<1>);
}

// A pass adding a quarter of red, as GLSL for both devices.
std::string AddRedPass()
{
    // Additive blending makes the number of passes drawn readable from the red value. The version
    // directive shares the marker's line because GLSL ES 3.00 allows nothing before it, not even a
    // line break.
    return R"(Pass { ZTest Always Cull Off ZWrite Off Blend One One
Program "vp" {
SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
void main() { gl_FragColor = vec4(0.25, 0.0, 0.0, 0.0); }
#endif
"
}
SubProgram "gles3 " {
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
out lowp vec4 _glesFragData;
void main() { _glesFragData = vec4(0.25, 0.0, 0.0, 0.0); }
#endif
"
}
}
}
)";
}

std::string ThreePassShader()
{
    return "Shader \"Hidden/Test/ThreeAdds\" { SubShader { " + AddRedPass() + AddRedPass() + AddRedPass() + " } }";
}

TEST_P(ImageFiltersGL, BlitWithPassMinusOneDrawsEveryPass)
{
    Kavra::Material* material = Kavra::Material::CreateFromShader(MakeShader(ThreePassShader()), 13);
    Track(material);
    ASSERT_EQ(material->GetPassCount(), 3);
    RenderTexture* rt = MakeTarget(8, 8);
    Fill(rt, 0, 0, 0);
    // The passes sample no texture, so a null source will do. Three passes add 0.75, which is
    // 191.25 of 255; the tolerance covers rounding after each blend.
    ImageFilters::Blit(nullptr, rt, material, -1, true);
    EXPECT_NEAR(Read(rt)[0], 191, 2);

    // Back to black, since blending would otherwise add to the previous result. One pass gives
    // 0.25 * 255 = 63.75.
    Fill(rt, 0, 0, 0);
    ImageFilters::Blit(nullptr, rt, material, 1, true);
    EXPECT_NEAR(Read(rt)[0], 64, 2);

    LogCapture log;
    // Valid passes are 0 to 2. Pass 3 is reported and draws nothing, so the 64 from the blit
    // before stays, and the frame is still open.
    ImageFilters::Blit(nullptr, rt, material, 3, true);
    EXPECT_TRUE(log.Contains("Invalid pass number for Graphics.Blit"));
    EXPECT_NEAR(Read(rt)[0], 64, 2);
    EXPECT_TRUE(GetGfxDevice().IsInsideFrame());
}

TEST_P(ImageFiltersGL, BlitOutsideAFrameBeginsAndEndsOne)
{
    GfxDevice& device = GetGfxDevice();
    device.EndFrame();
    RenderTexture* rt = MakeTarget(8, 8);
    Fill(rt, 0, 0, 0);
    RenderTexture* source = MakeTarget(8, 8);
    Fill(source, 0, 0, 1);
    ImageFilters::BlitCopy(source, rt);
    EXPECT_FALSE(device.IsInsideFrame());
    // Reopened for TearDown(), which ends a frame.
    device.BeginFrame();
    EXPECT_EQ(Read(rt)[2], 255);
}

TEST_P(ImageFiltersGL, FlippedSourceIsSampledUpsideDown)
{
    RenderTexture* source = MakeTarget(4, 4);
    // Bottom half red, top half green.
    RenderTexture::SetActive(source);
    GfxDevice& device = GetGfxDevice();
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
    // The scissor limits the clears: rows 0 and 1 turn red, rows 2 and 3 green. It is switched off
    // again so that it does not clip the blits.
    device.SetScissorRect(0, 0, 4, 2);
    device.Clear(kClearColor, red, 1.0f, 0);
    device.SetScissorRect(0, 2, 4, 2);
    device.Clear(kClearColor, green, 1.0f, 0);
    device.DisableScissor();
    RenderTexture* rt = MakeTarget(4, 4);

    ImageFilters::BlitCopy(source, rt);
    std::vector<uint8_t> pixels = Read(rt);
    EXPECT_EQ(pixels[0], 255);
    // Byte 3 * 4 * 4 + 1 = 49 is the green of the leftmost pixel in the top row.
    EXPECT_EQ(pixels[(3 * 4) * 4 + 1], 255);

    // A negative height in the texel size marks the source as flipped. Its pixels stay as they are
    // and only the sampling turns over, so green now lands in the bottom row.
    source->SetTexelSize(source->GetTexelSizeX(), -std::abs(source->GetTexelSizeY()));
    ImageFilters::BlitCopy(source, rt);
    pixels = Read(rt);
    EXPECT_EQ(pixels[1], 255);
    EXPECT_EQ(pixels[(3 * 4) * 4], 255);
}

TEST_P(ImageFiltersGL, MultiTapWithoutOffsetsUsesNoOffset)
{
    // The default of 5 cannot be mistaken for an offset that was set or for the zeros expected
    // later.
    Kavra::Material* material = Kavra::Material::CreateFromShader(
        MakeShader("Shader \"Hidden/Test/Taps\" { Properties { _BlurOffsets (\"o\", Color) = (5, 5, 5, 5) } "
                   "SubShader { Pass { ZTest Always Color (1, 1, 1, 1) } } }"),
        13);
    Track(material);
    RenderTexture* rt = MakeTarget(8, 8);
    const Vector2f offsets[2] = {{1.5f, -2.0f}, {0.5f, 0.5f}};
    ImageFilters::BlitMultiTap(nullptr, rt, material, 2, offsets);
    ColorRGBAf c = material->GetColor(FastPropertyName("_BlurOffsets"));
    EXPECT_FLOAT_EQ(c.r, 1.5f);
    EXPECT_FLOAT_EQ(c.g, -2.0f);
    // Zero taps must overwrite the property; otherwise 1.5 and -2 from the call before would
    // remain. The white pass is still drawn.
    ImageFilters::BlitMultiTap(nullptr, rt, material, 0, nullptr);
    c = material->GetColor(FastPropertyName("_BlurOffsets"));
    EXPECT_FLOAT_EQ(c.r, 0.0f);
    EXPECT_FLOAT_EQ(c.g, 0.0f);
    EXPECT_FLOAT_EQ(c.a, 0.0f);
    EXPECT_EQ(Read(rt)[0], 255);
}

INSTANTIATE_TEST_SUITE_P(Devices, ImageFiltersGL, ::testing::Values(2, 3), camera_gl_test::DeviceName);
} // namespace
