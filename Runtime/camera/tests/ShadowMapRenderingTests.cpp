// The arithmetic of drawing shadow maps: where each split lands in the map,
// the depth bits that order casters, and the light view fitted to a split.
#include "Runtime/camera/ShadowMapRendering.h"

#include <gtest/gtest.h>

namespace
{
TEST(ShadowMapRendering, SplitsLandInTheirCellsOfTheMap)
{
    struct Case
    {
        int split, count;
        float scaleX, scaleY, offsetX, offsetY;
    };
    const Case cases[] = {
        {0, 1, 1.0f, 1.0f, 0.0f, 0.0f}, {0, 2, 0.5f, 1.0f, 0.0f, 0.0f}, {1, 2, 0.5f, 1.0f, 0.5f, 0.0f},
        {2, 4, 0.5f, 0.5f, 0.0f, 0.5f}, {3, 4, 0.5f, 0.5f, 0.5f, 0.5f},
    };
    for (const Case& c : cases)
    {
        const Matrix4x4f m = ShadowSplitCellMatrix(c.split, c.count);
        EXPECT_FLOAT_EQ(m.Get(0, 0), c.scaleX) << c.split << "/" << c.count;
        EXPECT_FLOAT_EQ(m.Get(1, 1), c.scaleY) << c.split << "/" << c.count;
        EXPECT_FLOAT_EQ(m.Get(0, 3), c.offsetX) << c.split << "/" << c.count;
        EXPECT_FLOAT_EQ(m.Get(1, 3), c.offsetY) << c.split << "/" << c.count;
        EXPECT_FLOAT_EQ(m.Get(2, 2), 1.0f);
    }
}

TEST(ShadowMapRendering, CasterDepthBitsClampToFourteenBits)
{
    // A camera at the origin looking down -z, near 1, far 11.
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.0f, 1.0f, 11.0f);
    EXPECT_EQ(ShadowCasterDepthBits(projection, Vector3f(0, 0, -0.5f)), 0u) << "between the camera and its near plane";
    EXPECT_EQ(ShadowCasterDepthBits(projection, Vector3f(0, 0, -20.0f)), 16383u) << "beyond the far plane";
    const UInt32 mid = ShadowCasterDepthBits(projection, Vector3f(0, 0, -5.0f));
    EXPECT_GT(mid, 0u);
    EXPECT_LT(mid, 16383u);
    EXPECT_LT(mid, ShadowCasterDepthBits(projection, Vector3f(0, 0, -8.0f))) << "nearer casters sort first";
}

// A camera at the origin looking down -z, a light shining straight down on
// a floor box: the fitted light view covers the receivers it can see and
// maps them inside the unit cube of texture space.
TEST(ShadowMapRendering, FittedSplitCoversTheVisibleReceivers)
{
    LightShadowSetup setup;
    Matrix4x4f projection, view;
    projection.SetPerspective(60.0f, 1.0f, 0.3f, 50.0f);
    view.SetScale(Vector3f(1, 1, 1));
    setup.worldToClip = projection * view;
    InvertMatrix4x4Full(setup.worldToClip, setup.clipToWorld);
    setup.cullingWorldToClip = setup.worldToClip;
    setup.projectionNear = setup.nearClip = 0.3f;
    setup.projectionFar = setup.farClip = 50.0f;
    setup.shadowDistance = 20.0f;
    setup.splitCount = 1;
    setup.splitFractions[0] = 0.0f;
    setup.splitFractions[1] = 1.0f;

    DirectionalSplitInput input;
    input.right = Vector3f(1, 0, 0);
    input.up = Vector3f(0, 0, 1);
    input.forward = Vector3f(0, -1, 0);
    input.receiverBounds = MinMaxAABB(Vector3f(-5, -2.1f, -15), Vector3f(5, -1.9f, -2));
    input.casterBounds = MinMaxAABB(Vector3f(-1, -1, -6), Vector3f(1, 0, -4));
    input.cellWidth = input.cellHeight = 512.0f;
    CascadeRecord split;
    ASSERT_TRUE(FitDirectionalSplit(setup, input, 0, split));
    EXPECT_TRUE(split.enabled);
    EXPECT_NEAR(split.splitNear, 0.3f, 1e-4f);
    for (const Vector3f& p : {Vector3f(0, -2, -5), Vector3f(0, 0, -5), Vector3f(1, -1, -4)})
    {
        const Vector4f t = split.shadowMatrix.MultiplyVector4(Vector4f(p.x, p.y, p.z, 1.0f));
        for (float c : {t.x, t.y, t.z})
        {
            // The topmost caster lies on the light's near plane.
            EXPECT_GE(c, -1e-5f) << p.x << "," << p.y << "," << p.z;
            EXPECT_LE(c, 1.0f) << p.x << "," << p.y << "," << p.z;
        }
    }
    // Nearer the light means a smaller depth: the caster above the floor.
    const float casterDepth = split.shadowMatrix.MultiplyVector4(Vector4f(0, 0, -5, 1)).z;
    const float floorDepth = split.shadowMatrix.MultiplyVector4(Vector4f(0, -2, -5, 1)).z;
    EXPECT_LT(casterDepth, floorDepth);

    // Receivers wholly behind the camera: nothing of the slice is left.
    input.receiverBounds = MinMaxAABB(Vector3f(-5, -2.1f, 5), Vector3f(5, -1.9f, 9));
    EXPECT_FALSE(FitDirectionalSplit(setup, input, 0, split));
    EXPECT_FALSE(split.enabled);
}
} // namespace
