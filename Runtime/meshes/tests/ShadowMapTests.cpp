/*
 * Checks shadow map arithmetic on plain numbers: how the view range is cut into cascades, how
 * large a map gets, which planes bound the casters and which shader keywords go on, followed by
 * the repair of projector settings. The caster tests build one frustum, hand its planes and
 * inverse projection to the plane builder and probe the resulting list with points. The keyword
 * test works on global state, the device capabilities and the keyword set, so it saves the
 * capabilities first and puts them back at its end.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/meshes/lighting/Light.h"
#include "Runtime/meshes/lighting/Projector.h"
#include "Runtime/meshes/shadows/ShadowMaps.h"
#include "Runtime/meshes/shadows/Shadows.h"
#include "Runtime/shaders/ShaderKeywords.h"

namespace
{
// A camera at the origin looking down -z, 60 degrees, near 1, far 50.
struct TestFrustum
{
    // The normals point into the frustum. Tests pick planes by index: 0 is the left plane and 4
    // the near one.
    Plane planes[6];
    Matrix4x4f clipToWorld;
    Vector3f corners[8];
    TestFrustum()
    {
        Matrix4x4f projection;
        projection.SetPerspective(60.0f, 1.0f, 1.0f, 50.0f);
        ExtractProjectionPlanes(projection, planes);
        InvertMatrix4x4Full(projection, clipToWorld);
        int i = 0;
        // Walks the corners of the clip cube with x changing fastest, so bit 0 of the index means
        // right, bit 1 top and bit 2 far. Index 6 is binary 110: left, top, far. Reordering the
        // loops would move the corners that the point light test picks by number.
        for (float z : {-1.0f, 1.0f})
            for (float y : {-1.0f, 1.0f})
                for (float x : {-1.0f, 1.0f})
                {
                    Vector3f p;
                    clipToWorld.PerspectiveMultiplyPoint3(Vector3f(x, y, z), p);
                    corners[i++] = p;
                }
    }
};

// A point is inside when it lies on the positive side of each plane, or behind one by no more than
// the tolerance, so corners exactly on a plane survive rounding. An empty list accepts every
// point, which is why the directional test asserts a nonzero count first.
bool Inside(const CasterPlaneList& list, const Vector3f& p, float tolerance = 1e-3f)
{
    for (int i = 0; i < list.count; ++i)
        if (list.planes[i].GetDistanceToPoint(p) < -tolerance)
            return false;
    return true;
}

// Empty braces make all six flags false, so no frustum plane is left out.
const bool kNoSkip[6] = {};

bool KeywordOn(const char* name)
{
    return g_ShaderKeywords.IsEnabled(GetShaderKeywordIndex(name));
}
} // namespace

TEST(ShadowMaps, CascadeSplitsOfOneTwoAndFourSplits)
{
    // N splits have N + 1 bounds, so five entries hold the largest case, four splits.
    float distances[5], fractions[5];
    // Each split is twice as long as the one before it, so four splits share the range as 1 + 2 +
    // 4 + 8 = 15 parts. A part is (150 - 0.3) / 15 = 9.98, which puts the bounds at 0.3 + 9.98 =
    // 10.28, then 10.28 + 19.96 = 30.24 and 30.24 + 39.92 = 70.16.
    ComputeCascadeSplits(0.3f, 150.0f, 4, distances, fractions);
    const float expected[5] = {0.3f, 10.28f, 30.24f, 70.16f, 150.0f};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(expected[i], distances[i], 1e-3f) << i;
    EXPECT_EQ(0.0f, fractions[0]);
    EXPECT_EQ(1.0f, fractions[4]);

    // Two splits share the range as 1 + 2 parts: 30 / 3 = 10, so the inner bound is 1 + 10 = 11.
    ComputeCascadeSplits(1.0f, 31.0f, 2, distances, fractions);
    EXPECT_NEAR(11.0f, distances[1], 1e-4f);
    EXPECT_EQ(31.0f, distances[2]);

    ComputeCascadeSplits(0.5f, 20.0f, 1, distances, fractions);
    EXPECT_EQ(0.5f, distances[0]);
    EXPECT_EQ(20.0f, distances[1]);
    EXPECT_EQ(1.0f, fractions[1]);
}

TEST(ShadowMaps, OnlyADeviceWithTheCollectorPassSplitsDirectionalShadows)
{
    float distances[5], fractions[5];
    // Every device here: one split whatever the quality level asks.
    EXPECT_EQ(1, ComputeLightSplits(1, true, 4, false, 0.3f, 150.0f, distances, fractions));
    EXPECT_EQ(150.0f, distances[1]);
    // The entry after the last bound lies a tenth beyond the far distance: 150 * 1.1 = 165.
    EXPECT_FLOAT_EQ(165.0f, distances[2]);
    EXPECT_FLOAT_EQ(1.1f, fractions[2]);
    EXPECT_EQ(4, ComputeLightSplits(1, true, 4, true, 0.3f, 150.0f, distances, fractions));
    EXPECT_NEAR(70.16f, distances[3], 1e-3f);
    EXPECT_EQ(2, ComputeLightSplits(1, true, 2, true, 1.0f, 31.0f, distances, fractions));
    // Two splits use entries 0 to 2, so the extended distance moves to entry 3: 31 * 1.1 = 34.1.
    EXPECT_FLOAT_EQ(34.1f, distances[3]);
    // Other lights and orthographic cameras: one split.
    EXPECT_EQ(1, ComputeLightSplits(0, true, 4, true, 0.3f, 150.0f, distances, fractions));
    EXPECT_EQ(1, ComputeLightSplits(1, false, 4, true, 0.3f, 150.0f, distances, fractions));
}

TEST(ShadowMaps, MapSizeByLightTypeResolutionAndMemory)
{
    struct Case
    {
        // Each step of the shift halves the size, and it acts before the memory cap. The first row
        // gives 4096 >> 1 = 2048, which the cap leaves alone; capping first would give 2048 >> 1 =
        // 1024.
        int type, shift;
        float vw, vh, rw, rh, memoryMB;
        // The type's minimum is applied after the shift. In the spot minimum row, 2 x 9.6 = 19.2
        // rounds up to 32, 32 >> 3 = 4, and the result is raised to 16.
        int maxTexture, expected;
    } cases[] = {
        {1, 1, 1024, 768, 1, 1, 128, 4096, 2048},     // 3891 -> 4096 -> 2048
        {1, 3, 1024, 768, 1, 1, 128, 4096, 512},      // resolution setting 0
        {1, 0, 1024, 768, 1, 1, 128, 4096, 2048},     // small memory limit
        {1, 0, 1024, 768, 1, 1, 512, 4096, 4096},     // 480 MB or more
        {1, 0, 1024, 768, 1, 1, 512, 1024, 1024},     // device limit
        {1, 3, 4, 4, 1, 1, 512, 4096, 32},            // directional minimum
        {0, 0, 960, 640, 0.1f, 0.1f, 512, 4096, 256}, // 2 x 96 -> 256
        {0, 2, 960, 640, 0.1f, 0.1f, 512, 4096, 64},
        {0, 3, 960, 640, 0.01f, 0.01f, 512, 4096, 16}, // spot minimum
        {2, 0, 960, 640, 1, 1, 128, 4096, 512},        // point, small memory
        {3, 0, 960, 640, 1, 1, 128, 4096, 128},        // any other type
    };
    for (const Case& c : cases)
    {
        ShadowMapSizeInput in;
        in.lightType = c.type;
        in.resolutionShift = c.shift;
        in.viewportWidth = c.vw;
        in.viewportHeight = c.vh;
        in.lightRectWidth = c.rw;
        in.lightRectHeight = c.rh;
        in.graphicsMemoryMB = c.memoryMB;
        in.maxTextureSize = in.maxCubeMapSize = c.maxTexture;
        EXPECT_EQ(c.expected, CalculateShadowMapSize(in)) << "type " << c.type << " shift " << c.shift;
    }
}

TEST(ShadowMaps, BlurResolutionScaleIsClamped)
{
    // The width divided by 512 fits these rows: 800 / 512 = 1.5625, while 320 / 512 = 0.625 is
    // raised to 1.
    EXPECT_FLOAT_EQ(1.0f, ShadowBlurResolutionScale(320, 240));
    EXPECT_FLOAT_EQ(1.5625f, ShadowBlurResolutionScale(800, 600));
    EXPECT_FLOAT_EQ(2.0f, ShadowBlurResolutionScale(1024, 768));
}

TEST(ShadowMaps, DirectionalCasterVolumeKeepsLitSideAndClosesWithEdges)
{
    const TestFrustum f;
    CasterPlaneList list;
    const Vector3f down(0, -1, 0);
    BuildCasterCullingPlanes(f.planes, f.clipToWorld, Vector3f::zero, 1.0f, 1.0f, 1, down, list, kNoSkip);
    ASSERT_GT(list.count, 0);
    EXPECT_LE(list.count, kMaxCasterPlanes);
    for (const Vector3f& corner : f.corners)
        EXPECT_TRUE(Inside(list, corner)) << corner.x << " " << corner.y << " " << corner.z;
    // Above the view (towards the light) casts into it; below does not.
    EXPECT_TRUE(Inside(list, Vector3f(0, 200, -20)));
    EXPECT_FALSE(Inside(list, Vector3f(0, -200, -20)));
    // Beside the view, the side edge planes cut it off.
    EXPECT_FALSE(Inside(list, Vector3f(300, 10, -20)));

    // The near plane's left edge runs straight down, along the light: no plane.
    Plane edge;
    // Corners 0 and 2 share x and z, so the edge between them is parallel to the light. A plane
    // needs two different directions to have a normal, and here both are the same one.
    EXPECT_FALSE(BuildSilhouetteEdgePlane(f.planes, f.clipToWorld, Vector3f::zero, 4, 0, 2, 1.0f, 1.0f, 1, down, edge));
}

TEST(ShadowMaps, CasterPlanesNeverExceedTen)
{
    const TestFrustum f;
    int most = 0;
    for (int i = 0; i < 400; ++i)
    {
        // The two angles advance by different steps to spread the samples over the sphere. The
        // vector has length 1, since cos(b)^2 + sin(b)^2 = 1.
        const float a = i * 0.37f, b = i * 0.11f;
        const Vector3f direction(std::cos(a) * std::cos(b), std::sin(b), std::sin(a) * std::cos(b));
        CasterPlaneList list;
        BuildCasterCullingPlanes(f.planes, f.clipToWorld, Vector3f::zero, 1.0f, 1.0f, 1, direction, list, kNoSkip);
        most = std::max(most, list.count);
        // The same vector now serves as a point light's position, 80 units from the camera. The
        // far corners are about 64.5 away, so the light is outside the frustum each time.
        BuildCasterCullingPlanes(f.planes, f.clipToWorld, Vector3f::zero, 1.0f, 1.0f, 2, direction * 80.0f, list,
                                 kNoSkip);
        most = std::max(most, list.count);
        for (const Vector3f& corner : f.corners)
            ASSERT_TRUE(Inside(list, corner, 0.05f)) << i;
    }
    EXPECT_LE(most, kMaxCasterPlanes);
    // Guards against a builder that meets the upper limit merely by returning almost nothing.
    EXPECT_GE(most, 5);
}

TEST(ShadowMaps, PointLightOnOrJustBehindAPlane)
{
    // Corners 0 and 6 are diagonal corners of the left face, so their midpoint lies on the left
    // plane.
    const TestFrustum f;
    // Just behind the left plane (0.005 outside): the plane moves through the light.
    const Vector3f onLeft = f.corners[0] * 0.5f + f.corners[6] * 0.5f; // on the left plane
    // The normal points inwards, so subtracting it moves the light out of the view.
    const Vector3f behind = onLeft - f.planes[0].normal * 0.005f;
    CasterPlaneList list;
    BuildCasterCullingPlanes(f.planes, f.clipToWorld, Vector3f::zero, 1.0f, 1.0f, 2, behind, list, kNoSkip);
    ASSERT_GT(list.count, 0);
    // With the plane left where it was, this distance would be -0.005.
    EXPECT_NEAR(0.0f, list.planes[0].GetDistanceToPoint(behind), 1e-4f);
    // The light counts as on the plane: no silhouette edge runs through it.
    bool skipLeft[6] = {true, false, false, false, false, false};
    CasterPlaneList withoutLeft;
    BuildCasterCullingPlanes(f.planes, f.clipToWorld, Vector3f::zero, 1.0f, 1.0f, 2, behind, withoutLeft, skipLeft);
    // Skipping the left plane may cost only that one entry. Edge planes between it and its
    // neighbours would upset the count.
    EXPECT_EQ(list.count - 1, withoutLeft.count);
}

TEST(ShadowMaps, ShadowKeywordTable)
{
    // The checks up to the restore are EXPECT, not ASSERT: a fatal check would return early and
    // leave the changed capabilities to later tests.
    GfxDeviceCaps saved = gGraphicsCaps;
    RegisterShadowKeywords();
    struct Case
    {
        int type, shadow;
        bool screen, softAllowed, native, collector;
        // Names not given in a row are null, and the loops pass over them.
        const char* on[4];
        const char* off[4];
    } cases[] = {
        {kLightPoint,
         kShadowSoft,
         false,
         true,
         true,
         false,
         {"SHADOWS_CUBE", "SHADOWS_SOFT"},
         {"SHADOWS_NATIVE", "SHADOWS_OFF", "SHADOWS_DEPTH", "SHADOWS_SCREEN"}},
        {kLightDirectional,
         kShadowHard,
         true,
         true,
         true,
         false,
         {"SHADOWS_SCREEN", "SHADOWS_NATIVE"},
         {"SHADOWS_SOFT", "SHADOWS_DEPTH", "SHADOWS_CUBE", "SHADOWS_OFF"}},
        {kLightDirectional, kShadowHard, true, true, true, true, {"SHADOWS_SCREEN"}, {"SHADOWS_NATIVE"}},
        {kLightSpot,
         kShadowSoft,
         false,
         false,
         true,
         false,
         {"SHADOWS_DEPTH", "SHADOWS_NATIVE"},
         {"SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES", "SHADOWS_CUBE"}},
        {kLightSpot, kShadowHard, false, true, false, false, {"SHADOWS_DEPTH"}, {"SHADOWS_NATIVE"}},
    };
    for (const Case& c : cases)
    {
        gGraphicsCaps.hasNativeShadowMap = c.native;
        gGraphicsCaps.hasShadowCollectorPass = c.collector;
        // Nothing is cleared between rows, so each call also has to switch off what the previous
        // row left on: SHADOWS_SOFT and SHADOWS_CUBE from the first row must be off after the
        // second.
        SetShadowKeywords(c.type, c.shadow, c.screen, c.softAllowed);
        for (const char* name : c.on)
            if (name)
            {
                EXPECT_TRUE(KeywordOn(name)) << name << " light " << c.type;
            }
        for (const char* name : c.off)
            if (name)
            {
                EXPECT_FALSE(KeywordOn(name)) << name << " light " << c.type;
            }
    }
    // Clearing does not leave the set without a shadow keyword; it selects SHADOWS_OFF.
    ClearShadowKeywords();
    EXPECT_TRUE(KeywordOn("SHADOWS_OFF"));
    EXPECT_FALSE(KeywordOn("SHADOWS_DEPTH"));

    gGraphicsCaps.noSoftShadows = true;
    EXPECT_FALSE(AreSoftShadowsEnabled());
    gGraphicsCaps = saved;
}

TEST(Projector, ConsistencyFixesClipDistancesAndSizes)
{
    struct Case
    {
        bool ortho;
        // A perspective near distance is raised to at least 0.01 and far is kept at least 0.01
        // beyond it: 0 and 0.005 become 0.01 and 0.02. An orthographic far may lie on either side
        // of near and is pushed away on its own side, so with near 5, 4.995 becomes 4.99 and 5.005
        // becomes 5.01.
        float nearIn, farIn, nearOut, farOut;
    } cases[] = {
        {false, 0.0f, 0.005f, 0.01f, 0.02f}, {false, 1.0f, 0.5f, 1.0f, 1.01f},  {false, 0.3f, 100.0f, 0.3f, 100.0f},
        {true, 5.0f, 4.995f, 5.0f, 4.99f},   {true, 5.0f, 5.005f, 5.0f, 5.01f}, {true, -2.0f, 3.0f, -2.0f, 3.0f},
    };
    for (const Case& c : cases)
    {
        ProjectorFrustumSettings s;
        s.orthographic = c.ortho;
        s.nearClipPlane = c.nearIn;
        s.farClipPlane = c.farIn;
        CheckProjectorConsistency(s);
        EXPECT_FLOAT_EQ(c.nearOut, s.nearClipPlane) << c.nearIn << " " << c.farIn;
        EXPECT_FLOAT_EQ(c.farOut, s.farClipPlane) << c.nearIn << " " << c.farIn;
    }
    // Sizes too close to zero are moved to 1e-8 with their sign kept, and zero itself counts as
    // positive. Larger values stay as they are.
    ProjectorFrustumSettings s;
    s.fieldOfView = 0.0f;
    s.aspectRatio = -1e-9f;
    s.orthographicSize = 2.0f;
    CheckProjectorConsistency(s);
    EXPECT_EQ(1e-8f, s.fieldOfView);
    EXPECT_EQ(-1e-8f, s.aspectRatio);
    EXPECT_EQ(2.0f, s.orthographicSize);
}
