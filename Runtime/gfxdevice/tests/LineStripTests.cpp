#include <gtest/gtest.h>

#include <cfloat>

#include "Runtime/gfxdevice/LineStrip.h"

namespace
{
struct Strip
{
    LineStripVertex vertices[16];
    Vector3f boundsMin = Vector3f(FLT_MAX, FLT_MAX, FLT_MAX);
    Vector3f boundsMax = Vector3f(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    LineStripParameters p;

    Strip()
    {
        p.vertices = vertices;
        p.boundsMin = &boundsMin;
        p.boundsMax = &boundsMax;
        p.viewMatrix.SetIdentity();
        p.startColor = ColorRGBA32(255, 255, 255, 255);
        p.endColor = ColorRGBA32(255, 255, 255, 255);
    }
};

void ExpectNear(const Vector3f& a, const Vector3f& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}
} // namespace

// A line along x in front of the camera: the ribbon lies across it in y.
TEST(LineStrip, RibbonFacesTheCameraAndTapers)
{
    Strip s;
    s.p.startWidth = 1;
    s.p.endWidth = 0;
    const Vector3f points[] = {Vector3f(0, 0, 5), Vector3f(2, 0, 5), Vector3f(4, 0, 5)};
    BuildLineStrip(s.p, points, 3);
    ExpectNear(s.vertices[0].position, Vector3f(0, 0.5f, 5));
    ExpectNear(s.vertices[1].position, Vector3f(0, -0.5f, 5));
    ExpectNear(s.vertices[2].position, Vector3f(2, 0.25f, 5));
    // The last point reuses the segment before it; width 0 ends in a point.
    ExpectNear(s.vertices[4].position, Vector3f(4, 0, 5));
    ExpectNear(s.vertices[5].position, Vector3f(4, 0, 5));
    EXPECT_EQ(s.vertices[0].uv, Vector2f(0, 1));
    EXPECT_EQ(s.vertices[1].uv, Vector2f(0, 0));
    EXPECT_EQ(s.vertices[3].uv, Vector2f(0.5f, 0));
    // Bounds hold the points only, not the ribbon's width.
    ExpectNear(s.boundsMin, Vector3f(0, 0, 5));
    ExpectNear(s.boundsMax, Vector3f(4, 0, 5));
}

TEST(LineStrip, ViewMatrixAndDegenerateSegments)
{
    Strip s;
    s.p.viewMatrix.SetTranslate(Vector3f(0, 0, 10));
    // Two points: the second uses the first segment's direction.
    const Vector3f two[] = {Vector3f(0, 0, 0), Vector3f(0, 3, 0)};
    BuildLineStrip(s.p, two, 2);
    ExpectNear(s.vertices[2].position, Vector3f(-0.5f, 3, 10));
    ExpectNear(s.vertices[3].position, Vector3f(0.5f, 3, 10));
    // Bounds are of the points before the view matrix.
    ExpectNear(s.boundsMax, Vector3f(0, 3, 0));

    // A point on top of the next one has no side: both vertices on the point.
    const Vector3f same[] = {Vector3f(1, 1, 0), Vector3f(1, 1, 0), Vector3f(2, 1, 0)};
    BuildLineStrip(s.p, same, 3);
    ExpectNear(s.vertices[0].position, Vector3f(1, 1, 10));
    ExpectNear(s.vertices[1].position, Vector3f(1, 1, 10));

    // Fewer than two points write nothing.
    s.vertices[0].position = Vector3f(7, 7, 7);
    BuildLineStrip(s.p, same, 1);
    ExpectNear(s.vertices[0].position, Vector3f(7, 7, 7));
}

TEST(LineStrip, Colours)
{
    Strip s;
    s.p.startColor = ColorRGBA32(255, 0, 0, 255);
    s.p.endColor = ColorRGBA32(0, 0, 255, 255);
    const Vector3f points[] = {Vector3f(0, 0, 1), Vector3f(1, 0, 1), Vector3f(2, 0, 1)};
    BuildLineStrip(s.p, points, 3);
    EXPECT_EQ(s.vertices[2].color.GetUInt32(), ColorRGBA32(128, 0, 128, 255).GetUInt32());
    EXPECT_EQ(s.vertices[3].color.GetUInt32(), s.vertices[2].color.GetUInt32());
    EXPECT_EQ(s.vertices[4].color.GetUInt32(), ColorRGBA32(0, 0, 255, 255).GetUInt32());

    // The gradient's fixed-point blend: the middle is key 2, the end one
    // step short of key 4.
    const ColorRGBA32 keys[5] = {ColorRGBA32(0, 0, 0, 255), ColorRGBA32(64, 0, 0, 255), ColorRGBA32(128, 0, 0, 255),
                                 ColorRGBA32(192, 0, 0, 255), ColorRGBA32(255, 0, 0, 255)};
    s.p.gradient = keys;
    BuildLineStrip(s.p, points, 3);
    EXPECT_EQ(s.vertices[0].color.r, 0);
    EXPECT_NEAR(s.vertices[2].color.r, 128, 1);
    EXPECT_EQ(s.vertices[4].color.r, 192 + (63 * 255) / 256);
}
