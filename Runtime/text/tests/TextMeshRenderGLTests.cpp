// A cached text layout drawn at once through the device's dynamic buffer.
#include <gtest/gtest.h>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/ChannelBindings.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/GfxDeviceFactory.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/text/TextMeshGenerator.h"
#include "Runtime/text/tests/TextTestSupport.h"
#include "tests/support/GLTestContext.h"

namespace
{
class TextMeshRenderGL : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        InitTextTests();
        // The device is built on this context, so the context has to come first. If either step
        // fails, the test body is skipped but TearDown still runs.
        ASSERT_TRUE(MakeGLTestContext(GetParam()));
        LogCapture quiet;
        ASSERT_TRUE(InitializeGfxDevice(GetGLTestContext()));
    }
    void TearDown() override
    {
        // Entries are cleared while the device still exists, since they own meshes that were drawn
        // with it.
        ClearTextMeshGenerators();
        SetTextMeshFrameForTests(-1);
        DestroyGfxDevice();
    }
};
} // namespace

TEST_P(TextMeshRenderGL, RenderDrawsTheMeshOnceAndStampsTheEntry)
{
    Font* font = NewDynamicTestFont("LiberationSans-Regular.ttf", 16);
    SetTextMeshFrameForTests(40);
    TextMeshGenerator* entry = GetTextMeshGenerator(UTF16String("Hi there"), font, 0, 0, 0, 16, 1, true, true,
                                                    ColorRGBA32(255, 255, 255, 255));
    ASSERT_EQ(entry->GetLastUsedFrame(), 0);
    const int indices = int(entry->GetMesh()->GetTotalIndexCount());
    // "Hi there" has 8 characters, 7 of them visible, so 42 indices and 14 triangles are expected
    // below.
    ASSERT_EQ(indices, 7 * 6) << "the space has no triangles";

    ChannelBindings channels;
    // These three bindings feed the mesh's positions, colours and texture coordinates to the
    // shader channels of the draw.
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelColor, kVertexCompColor);
    channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
    GfxDevice& device = GetGfxDevice();
    device.GetFrameStats().ResetFrame();
    // Moving from frame 40 to 43 lets the check below tell a stamp made by Render from one made
    // when the entry was requested.
    SetTextMeshFrameForTests(43);
    entry->Render(channels);
    // This is a reference to the live counters, so the check after the second Render sees any draw
    // that it adds.
    const GfxDeviceStats::DrawStats& stats = device.GetFrameStats().GetDrawStats();
    EXPECT_EQ(stats.calls, 1);
    EXPECT_EQ(stats.triangles, indices / 3);
    EXPECT_EQ(stats.vertices, int(entry->GetMesh()->GetVertexCount()));
    EXPECT_EQ(entry->GetLastUsedFrame(), 43);

    // An empty text has nothing to draw but is still in use.
    TextMeshGenerator* empty =
        GetTextMeshGenerator(UTF16String(""), font, 0, 0, 0, 16, 1, true, true, ColorRGBA32(255, 255, 255, 255));
    // The call count must stay at 1 while the stamp still moves to 43; without the stamp, an empty
    // text in use every frame would look unused to the collection by age.
    empty->Render(channels);
    EXPECT_EQ(stats.calls, 1);
    EXPECT_EQ(empty->GetLastUsedFrame(), 43);
    // The font is local to this test, so the entries made with it are cleared here and not left to
    // TearDown, which runs after the font is gone.
    ClearTextMeshGenerators();
    DestroyTestFont(font);
}

// The parameter goes to MakeGLTestContext, and the runs are named ES2 and ES3 after it.
INSTANTIATE_TEST_SUITE_P(API, TextMeshRenderGL, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return "ES" + std::to_string(info.param); });
