/*
 * Computes the planes that enclose a light's possible casters, and the split distances and sizes
 * of shadow maps. The plane builder works in two passes: it first keeps the frustum planes whose
 * inner side faces the light, then adds planes through edges where a facing plane meets one that
 * does not face it. The second pass depends on the flags set by the first, and both stop as soon
 * as the list is full. The functions keep no state between calls.
 */
#include "Runtime/meshes/shadows/ShadowMaps.h"

#include <algorithm>
#include <cmath>

namespace
{
// One unit vector per frustum plane in clip space, in plane order.
const Vector3f kClipPlaneDirection[6] = {Vector3f(-1, 0, 0), Vector3f(1, 0, 0),  Vector3f(0, -1, 0),
                                         Vector3f(0, 1, 0),  Vector3f(0, 0, -1), Vector3f(0, 0, 1)};
// The four side planes in cyclic order: left, bottom, right, top.
const int kSidePlanes[4] = {0, 2, 1, 3};
const int kCapPlanes[2] = {4, 5};

// Undoes the perspective by dividing by w, taken from the matrix's bottom row. A w within 1e-7 of
// zero has no usable quotient and gives the zero vector instead.
Vector3f ClipToWorld(const Matrix4x4f& m, const Vector3f& p)
{
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
    if (std::fabs(w) <= 1e-7f)
        return Vector3f::zero;
    return m.MultiplyPoint3(p) / w;
}

int NextPowerOfTwo(int x)
{
    // Rounds up: 5 gives 8, 8 stays 8, and 1 or less gives 1. The second bound ends the doubling
    // before p overflows.
    int p = 1;
    while (p < x && p < (1 << 30))
        p <<= 1;
    return p;
}
} // namespace

bool BuildSilhouetteEdgePlane(const Plane frustum[6], const Matrix4x4f& clipToWorld, const Vector3f& eye, int a, int b,
                              int c, float nearFraction, float farFraction, int lightType, const Vector3f& lightVector,
                              Plane& out)
{
    // Adding the directions gives the edge's two corners in clip space. For left (0), bottom (2)
    // and c = 5 they are (-1, -1, -1) and (-1, -1, 1), the near and far ends of the lower left
    // edge.
    const Vector3f ends[2] = {kClipPlaneDirection[a] + kClipPlaneDirection[b] - kClipPlaneDirection[c],
                              kClipPlaneDirection[a] + kClipPlaneDirection[b] + kClipPlaneDirection[c]};
    Vector3f q[2];
    for (int k = 0; k < 2; ++k)
    {
        // Each corner slides along its ray from the eye: a far fraction of 0.5 puts a far corner
        // halfway to the far plane.
        const float t = ends[k].z < 0.0f ? nearFraction : farFraction;
        q[k] = eye + (ClipToWorld(clipToWorld, ends[k]) - eye) * t;
    }
    Vector3f n;
    if (lightType == 1)
    {
        const Vector3f edge = q[1] - q[0];
        const float length = Magnitude(edge);
        const Vector3f d = length > 0.0f ? edge / length : Vector3f::zero;
        n = Cross(d, lightVector);
        // For a unit light direction this is the sine of the angle between edge and light; close
        // to 0 the two span no plane.
        const float m = Magnitude(n);
        if (m < 0.001f)
            return false;
        n = n / m;
    }
    else
        n = NormalizeSafe(Cross(q[1] - q[0], lightVector - q[0]));
    // The sign of the cross product depends on which way the edge runs, so the normal is turned to
    // agree with the frustum's inward normals.
    if (Dot(n, frustum[a].normal + frustum[b].normal) < 0.0f)
        n = -n;
    out = Plane(n, -Dot(n, q[0]));
    return true;
}

void BuildCasterCullingPlanes(const Plane frustum[6], const Matrix4x4f& clipToWorld, const Vector3f& eye,
                              float nearFraction, float farFraction, int lightType, const Vector3f& lightVector,
                              CasterPlaneList& out, const bool skip[6])
{
    out.count = 0;
    bool facing[6];
    bool usable[6];
    for (int i = 0; i < 6; ++i)
    {
        Plane plane = frustum[i];
        bool candidate;
        if (lightType == 1)
        {
            // A light shining down, (0, -1, 0), against a bottom normal of (0, 0.71, -0.71) gives
            // -0.71: the plane stays, as nothing below it can shade the view. The top plane gives
            // 0.71 and goes, which leaves room for casters above.
            facing[i] = Dot(plane.normal, lightVector) < 0.0f;
            usable[i] = true;
            candidate = facing[i];
        }
        else
        {
            const float s = Dot(plane.normal, lightVector) + plane.distance;
            if (s <= -0.01f)
            {
                facing[i] = false;
                usable[i] = true;
                candidate = false;
            }
            else
            {
                facing[i] = true;
                usable[i] = s >= 0.01f; // a light on the plane gives no edge through it
                candidate = true;
                // Brings the light's own signed distance to 0: with s = -0.005 the plane moves
                // outwards by 0.005.
                if (s < 0.0f)
                    plane.distance -= s; // through the light
            }
        }
        if (candidate && !skip[i])
        {
            out.planes[out.count++] = plane;
            if (out.count == kMaxCasterPlanes)
                return;
        }
    }
    auto tryEdge = [&](int a, int b, int c) {
        if (facing[a] == facing[b] || !usable[a] || !usable[b])
            return false;
        Plane plane;
        if (BuildSilhouetteEdgePlane(frustum, clipToWorld, eye, a, b, c, nearFraction, farFraction, lightType,
                                     lightVector, plane))
            out.planes[out.count++] = plane;
        return out.count == kMaxCasterPlanes;
    };
    for (int j = 0; j < 4; ++j)
    {
        const int a = kSidePlanes[j];
        if (!skip[a] && tryEdge(a, kSidePlanes[(j + 1) % 4], 5))
            return;
    }
    for (int a : kCapPlanes)
    {
        if (skip[a])
            continue;
        for (int j = 0; j < 4; ++j)
            if (tryEdge(a, kSidePlanes[j], kSidePlanes[(j + 1) % 4]))
                return;
    }
}

void ComputeCascadeSplits(float nearClip, float shadowDistance, int count, float outDistances[5], float outFractions[5])
{
    outDistances[0] = nearClip;
    outDistances[count] = shadowDistance;
    outFractions[0] = 0.0f;
    outFractions[count] = 1.0f;
    if (count == 4)
    {
        // These are 1/15, 3/15 and 7/15, so each cascade is twice as long as the one before. From
        // 1 to 16 the boundaries are 1, 2, 4, 8 and 16.
        outFractions[1] = 0.06666667f;
        outFractions[2] = 0.2f;
        outFractions[3] = 0.46666667f;
    }
    else if (count == 2)
        outFractions[1] = 1.0f / 3.0f;
    for (int i = 1; i < count; ++i)
        outDistances[i] = nearClip + (shadowDistance - nearClip) * outFractions[i];
}

int ComputeLightSplits(int lightType, bool perspectiveCamera, int qualityCascades, bool hasCollectorPass,
                       float nearClip, float shadowDistance, float outDistances[5], float outFractions[5])
{
    int count = 1;
    if (lightType == 1 && perspectiveCamera && hasCollectorPass && (qualityCascades == 2 || qualityCascades == 4))
        count = qualityCascades;
    ComputeCascadeSplits(nearClip, shadowDistance, count, outDistances, outFractions);
    // Leaves all five entries defined whatever the count: one split ending at 50 continues with
    // 55, 60.5 and 66.55.
    for (int i = count + 1; i <= 4; ++i)
    {
        outDistances[i] = outDistances[i - 1] * 1.1f;
        outFractions[i] = outFractions[i - 1] * 1.1f;
    }
    return count;
}

int CalculateShadowMapSize(const ShadowMapSizeInput& in)
{
    const bool bigMemory = in.graphicsMemoryMB >= 480.0f;
    const int shift = std::max(0, in.resolutionShift);
    switch (in.lightType)
    {
    case 1:
    {
        const int view = (int)std::max(in.viewportWidth, in.viewportHeight);
        // A view 1024 pixels wide asks for 3891, which rounds up to 4096; a shift of 1 halves that
        // to 2048 before the limit applies.
        const int s = NextPowerOfTwo((int)((float)view * 3.8f)) >> shift;
        const int limit = std::min(bigMemory ? 4096 : 2048, in.maxTextureSize);
        return s < 32 ? 32 : std::min(s, limit);
    }
    case 0:
    {
        const float extent = std::max(in.viewportWidth * in.lightRectWidth, in.viewportHeight * in.lightRectHeight);
        const int s = NextPowerOfTwo((int)(2.0f * extent)) >> shift;
        const int limit = std::min(bigMemory ? 2048 : 1024, in.maxTextureSize);
        return s < 16 ? 16 : std::min(s, limit);
    }
    case 2:
    {
        const float extent = std::max(in.viewportWidth * in.lightRectWidth, in.viewportHeight * in.lightRectHeight);
        const int s = NextPowerOfTwo((int)extent) >> shift;
        const int limit = std::min(bigMemory ? 1024 : 512, in.maxCubeMapSize);
        return s < 16 ? 16 : std::min(s, limit);
    }
    default: return 128;
    }
}

float ShadowBlurResolutionScale(float width, float height)
{
    const float scale = ((width * 0.0015625f) * height) * 0.0020833334f;
    return std::clamp(scale, 1.0f, 2.0f);
}
