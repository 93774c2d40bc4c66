/*
 * Checks tint conversion to bytes, the grouping of sprites into runs, the vertices of a line
 * strip, and the state a line component reports. The first three tests call plain functions on
 * local data and need no scene. The last builds a GameObject and takes its LineRenderer through
 * vertex counts, positions and the world-space switch, each step starting from the state the
 * previous one left.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/meshes/LineRenderer.h"
#include "Runtime/meshes/SpriteRenderer.h"
#include "Runtime/meshes/tests/MeshesTestSupport.h"
#include "Runtime/objects/Transform.h"

TEST(SpriteRendererColorTest, TintBytesInGammaAndLinearSpace)
{
    // Channels clamp before they become bytes: 2 gives 255 and -1 gives 0. 0.5 * 255 = 127.5
    // rounds up to 128.
    EXPECT_EQ(SpriteRenderer::ToVertexColor(ColorRGBAf(2, 0.5f, -1, 1), false), ColorRGBA32(255, 128, 0, 255));
    // 0.5 is about 0.214 in linear space: 55 as a byte; alpha stays.
    EXPECT_EQ(SpriteRenderer::ToVertexColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f), true), ColorRGBA32(55, 55, 55, 128));
}

TEST(SpriteRendererBatchTest, RunsStayWithinTheIndexLimit)
{
    struct Case
    {
        std::vector<int> counts;
        std::vector<int> runs;
    };
    // Each run is a number of consecutive sprites. 1000 + 1000 still share a run, 1200 + 1200 do
    // not, and a sprite of 3000 gets a run of its own instead of being dropped. Empty input gives
    // no runs.
    const Case cases[] = {
        {{1200, 1200, 1200}, {1, 1, 1}}, {{1000, 1000}, {2}}, {{3000}, {1}}, {{6, 3000, 6, 6}, {1, 1, 2}}, {{}, {}},
    };
    for (const Case& c : cases)
    {
        DynamicArray<int> runs;
        SpriteRenderer::SplitIntoRuns(c.counts.data(), c.counts.size(), runs);
        EXPECT_EQ(std::vector<int>(runs.begin(), runs.end()), c.runs);
    }
}

TEST(LineStripTest, TwoPointRibbonAndColourBlend)
{
    // Two vertices per point, so six hold the longest strip here, three points.
    LineVertex out[6];
    LineParameters p;
    p.output = reinterpret_cast<UInt8*>(out);
    p.startColor = ColorRGBA32(255, 0, 0, 255);
    p.endColor = ColorRGBA32(0, 0, 255, 255);
    const Vector3f two[2] = {Vector3f(0, 0, -5), Vector3f(1, 0, -5)};
    BuildLineStrip(p, two, 2);
    const Vector3f expected[4] = {Vector3f(0, -0.5f, -5), Vector3f(0, 0.5f, -5), Vector3f(1, -0.5f, -5),
                                  Vector3f(1, 0.5f, -5)};
    const float u[4] = {0, 0, 1, 1}, v[4] = {1, 0, 1, 0};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(out[i].position, expected[i]) << i;
        EXPECT_EQ(out[i].u, u[i]) << i;
        EXPECT_EQ(out[i].v, v[i]) << i;
    }
    const Vector3f three[3] = {Vector3f(0, 0, -5), Vector3f(1, 0, -5), Vector3f(2, 0, -5)};
    MinMaxAABB bounds;
    p.bounds = &bounds;
    BuildLineStrip(p, three, 3);
    // The middle of three points is at t = 0.5, and 127.5 rounds to 128.
    EXPECT_EQ(out[2].color, ColorRGBA32(128, 0, 128, 255));
    // The maximum y is 0, not 0.5: the bounds enclose the points, not the widened ribbon.
    EXPECT_EQ(bounds.m_Max, Vector3f(2, 0, -5));

    // The gradient at t = 1 is 255/256 of the way from colour 3 to colour 4.
    const ColorRGBA32 gradient[5] = {ColorRGBA32(0, 0, 0, 255), ColorRGBA32(0, 0, 0, 255), ColorRGBA32(0, 0, 0, 255),
                                     ColorRGBA32(0, 0, 0, 255), ColorRGBA32(255, 0, 0, 255)};
    p.gradient = gradient;
    BuildLineStrip(p, two, 2);
    EXPECT_EQ(out[2].color, ColorRGBA32(254, 0, 0, 255));
}

TEST(LineRendererTest, VertexCountsPositionsAndContent)
{
    EnsureMeshTestClasses();
    TestObjects objects;
    Kavra::GameObject* go =
        objects.Keep(CreateGameObjectWithHideFlags("line", true, 0, "Transform", "LineRenderer", nullptr));
    LineRenderer* line = go->QueryComponent<LineRenderer>();
    ASSERT_NE(line, nullptr);
    line->ResetToDefaults();
    EXPECT_EQ(line->GetVertexCount(), 2);
    EXPECT_TRUE(line->GetHasContent());
    {
        LogCapture log;
        // A negative count is reported and then leaves zero vertices, not the previous two.
        line->SetVertexCount(-3);
        EXPECT_TRUE(log.Contains("LineRenderer.SetVertexCount: Vertex count can't be set to negative value!"));
    }
    EXPECT_EQ(line->GetVertexCount(), 0);
    EXPECT_FALSE(line->GetHasContent());
    // One point spans no segment, so content starts at two.
    line->SetVertexCount(1);
    EXPECT_FALSE(line->GetHasContent());
    line->SetVertexCount(3);
    EXPECT_TRUE(line->GetHasContent());
    {
        LogCapture log;
        line->SetPosition(3, Vector3f(1, 1, 1));
        EXPECT_TRUE(log.Contains("LineRenderer.SetPosition index out of bounds!"));
    }
    // The other points lie at x = 0, which puts the centre at 4 / 2 = 2.
    line->SetPosition(2, Vector3f(4, 0, 0));
    line->SetUseWorldSpace(false);
    go->GetTransform().SetPosition(Vector3f(0, 10, 0));
    EXPECT_NEAR(line->GetWorldAABB().GetCenter().y, 10.0f, 1e-5f);
    EXPECT_NEAR(line->GetWorldAABB().GetCenter().x, 2.0f, 1e-5f);
    line->SetUseWorldSpace(true);
    EXPECT_NEAR(line->GetWorldAABB().GetCenter().y, 0.0f, 1e-5f);
}
