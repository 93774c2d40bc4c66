/*
 * Works out, for one camera, which lights matter and in what order they are listed, then tests
 * that list against single objects. CullLights filters the registry, measures local lights against
 * the frustum planes, drops occluded ones and writes records in blocks: directional with the main
 * light first, visible spots, visible points, offscreen spots, offscreen points.
 * SetupShadowCullData has to fill the camera data before that, since shadow flags and screen
 * rectangles are worked out from it. CullLightsForObject reads the finished records and returns
 * positions in them, so its results hold only until the list is rebuilt.
 */
#include "Runtime/meshes/lighting/LightCulling.h"

#include "Runtime/meshes/culling/OcclusionKit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/meshes/lighting/Light.h"
#include "Runtime/meshes/culling/SceneCulling.h"
#include "Runtime/player/QualitySettings.h"

namespace
{
const float kLightInfinity = std::numeric_limits<float>::infinity();

// A plane through the eye, facing along the view direction. Distance gives the depth of a point,
// in world units if the view direction has unit length.
struct ViewPlane
{
    Vector3f normal;
    float distance;
    float farClip;
    bool shadowsPossible;
    UInt32 layerMask;
    float Distance(const Vector3f& p) const { return Dot(normal, p) + distance; }
};

// 0 inside every plane, else the smallest distance behind a plane it is behind.
float DistanceOutsidePlanes(const Vector3f& p, const Plane* planes, int count)
{
    float best = kLightInfinity;
    bool outside = false;
    for (int i = 0; i < count; ++i)
    {
        const float d = planes[i].GetDistanceToPoint(p);
        if (d < 0.0f)
        {
            outside = true;
            // Taking the smallest distance errs towards keeping a light: a point 3 behind one
            // plane and 5 behind another yields 3, although the volume is at least 5 away.
            best = std::min(best, -d);
        }
    }
    return outside ? best : 0.0f;
}

int EffectiveLightmappingMode(const Light& light)
{
    if (light.GetType() == kLightArea)
        return kLightmappingBakedOnly;
    return light.GetActuallyLightmapped() ? light.GetLightmappingForBake() : kLightmappingRealtimeOnly;
}

Matrix4x4f LightToWorld(const Light& light)
{
    Matrix4x4f m = light.GetWorldToLocalMatrix();
    m.Invert_Full();
    return m;
}

void SpotPyramid(const Light& light, const Matrix4x4f& lightToWorld, Vector3f out[5])
{
    const float r = light.GetRange();
    // Dividing by the cotangent gives the half-width at full range: range 10 at 30 degrees gives
    // 10 / 3.732, about 2.68. The square base encloses the round cone. Its corners are listed in
    // order round the edge, which ComputeLightScreenRect needs to form the side faces.
    const float half = r / light.GetCotanHalfSpotAngle();
    out[0] = lightToWorld.MultiplyPoint3(Vector3f::zero);
    out[1] = lightToWorld.MultiplyPoint3(Vector3f(-half, -half, r));
    out[2] = lightToWorld.MultiplyPoint3(Vector3f(half, -half, r));
    out[3] = lightToWorld.MultiplyPoint3(Vector3f(half, half, r));
    out[4] = lightToWorld.MultiplyPoint3(Vector3f(-half, half, r));
}

void FillCommon(ActiveLight& a, Light& light)
{
    // The record borrows the light but copies its settings, so it must not outlive the light and
    // does not follow later changes.
    a.light = &light;
    a.lightmappingMode = EffectiveLightmappingMode(light);
    a.cullingMask = light.GetCullingMask();
    a.hasCookie = light.HasCookie() ? 1 : 0;
    a.renderMode = light.GetRenderMode();
    a.type = light.GetType();
}

void SetupActiveDirectionalLight(Light& light, ActiveLight& a)
{
    FillCommon(a, light);
    a.hasShadows = 1;
    a.visible = 1;
    a.bounds = AABB(Vector3f::zero, Vector3f(kLightInfinity, kLightInfinity, kLightInfinity));
    a.screenRect = Rectf(0, 0, 1, 1);
    a.offscreen = 0;
    a.fade = 1.0f;
}

void SetupActiveLocalLight(const ViewPlane& view, const CameraShadowSetup& data, Light& light, const Vector3f& center,
                           float radius, const Rectf& rect, bool visible, float fade, ActiveLight& a)
{
    FillCommon(a, light);
    a.visible = visible ? 1 : 0;
    a.offscreen = visible ? 0 : 1;
    a.screenRect = rect;
    a.fade = fade;
    const float c = view.Distance(center);
    const float nearClip = data.nearClip;
    float nearDistance;
    if (light.GetType() == kLightPoint)
    {
        const float range = light.GetRange();
        a.bounds = AABB(light.GetWorldPosition(), Vector3f(range, range, range));
        nearDistance = c - radius;
        // The sphere is widened by 1.27 here, so a near miss counts as crossing. With radius 10,
        // centre depth 12.5 and near clip 0.3, 12.5 - 12.7 is below 0.3 and the flag is set,
        // though the sphere itself starts at depth 2.5.
        a.crossesNear = c - 1.27f * radius <= nearClip * 1.001f;
        a.crossesFar = c + 1.27f * radius >= view.farClip * 0.999f;
    }
    else
    {
        Vector3f p[5];
        SpotPyramid(light, LightToWorld(light), p);
        float lo = kLightInfinity, hi = -kLightInfinity;
        Vector3f mn = p[0], mx = p[0];
        for (const Vector3f& q : p)
        {
            const float d = view.Distance(q);
            lo = std::min(lo, d);
            hi = std::max(hi, d);
            mn = Min(mn, q);
            mx = Max(mx, q);
        }
        a.crossesNear = lo <= nearClip * 1.001f;
        a.crossesFar = hi >= view.farClip * 0.999f;
        // The pyramid and the sphere both enclose the lit volume, so the larger of their two
        // nearest depths is the tighter bound.
        nearDistance = std::max(lo, c - radius);
        a.bounds.FromMinMax(mn, mx);
        // A spot that starts beyond the far clip loses its visible flag and rectangle, but
        // CullLights still adds and counts its record, so readers have to check visible.
        if (nearDistance > view.farClip)
        {
            a.visible = 0;
            a.screenRect = Rectf(0, 0, 0, 0);
        }
    }
    if (nearDistance < data.shadowDistance)
    {
        a.hasShadows = view.shadowsPossible ? 1 : 0;
        if (a.hasShadows && data.useStableSphere)
        {
            // Shadows need the light's sphere to reach the stable sphere. Squares are compared to
            // avoid a root: radii 10 and 50 allow a squared distance up to 3600.
            const float sum = radius + data.stableSphereRadius;
            if (SqrMagnitude(center - data.stableSphereCenter) > sum * sum || !IsInShadowRange(data, a.bounds))
                a.hasShadows = 0;
        }
    }
    else
        a.hasShadows = 0;
    // This has to come after the shadow tests because it reads their result: an auto light flagged
    // as lightmapped is shown live only while it has shadows.
    if (a.lightmappingMode == kLightmappingAuto && !a.hasShadows)
    {
        a.visible = 0;
        a.screenRect = Rectf(0, 0, 0, 0);
    }
}

// Sutherland-Hodgman against one plane; the output grows as needed.
void ClipPolygon(const std::vector<Vector3f>& in, const Plane& plane, std::vector<Vector3f>& out)
{
    out.clear();
    const size_t n = in.size();
    for (size_t i = 0; i < n; ++i)
    {
        const Vector3f& a = in[i];
        const Vector3f& b = in[(i + 1) % n];
        const float da = plane.GetDistanceToPoint(a), db = plane.GetDistanceToPoint(b);
        if (da >= 0.0f)
            out.push_back(a);
        // The ends lie on opposite sides, so da - db cannot be zero. With da = 3 and db = -1 the
        // new point lies 3/4 of the way to b. A corner exactly on the plane may be added twice,
        // which does not change the extents taken from the result.
        if ((da >= 0.0f) != (db >= 0.0f))
            out.push_back(a + (b - a) * (da / (da - db)));
    }
}

// Weighs brightness by intensity, with a factor of 16 for shadow casters: a white light of
// intensity 0.1 with shadows scores 1.6 and beats one of intensity 1 without. Not-important lights
// end at 0, which CullLights never accepts as main.
float Score(const Light& light)
{
    const ColorRGBAf& c = light.GetColor();
    float s = light.GetIntensity() * (0.3f * c.r + 0.59f * c.g + 0.11f * c.b);
    if (light.GetShadows() != kShadowNone)
        s *= 16.0f;
    if (light.GetRenderMode() == kLightRenderModeNotImportant)
        s = 0.0f;
    return s;
}

void ExtractPlanes(const Matrix4x4f& m, Plane planes[6])
{
    const Vector4f r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2), r3 = m.GetRow(3);
    // Each row is one clip inequality, such as x >= -w for r3 + r0; the last pair takes depth to
    // run from -w to w. The planes come out in the space that m maps from, facing inwards.
    const Vector4f rows[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (int i = 0; i < 6; ++i)
    {
        const Vector3f n(rows[i].x, rows[i].y, rows[i].z);
        const float len = Magnitude(n);
        planes[i] = len > 0.0f ? Plane(n / len, rows[i].w / len) : Plane(n, rows[i].w);
    }
}

// The object matrix with the object's uniform scale in it, whatever the
// caller's matrix carries.
Matrix4x4f ScaledObjectMatrix(const Matrix4x4f& localToWorld, float invScale)
{
    const float len = Magnitude(localToWorld.GetAxisX());
    Matrix4x4f m = localToWorld;
    if (len > 1e-6f && invScale > 0.0f)
    {
        // Only the x axis is measured, which relies on the scale being uniform. With invScale 0.5
        // an unscaled matrix gets f = 2, and one that already carries scale 2 gets f = 1.
        const float f = (1.0f / invScale) / len;
        m.Scale(f, f, f);
    }
    return m;
}

bool IsSpotLightCulledForObject(const Light& light, const AABB& localBounds, const Matrix4x4f& objectMatrix)
{
    const float range = light.GetRange();
    Matrix4x4f proj;
    proj.SetPerspectiveCotan(light.GetCotanHalfSpotAngle(), std::max(range * 1e-5f, 1e-4f), range);
    Matrix4x4f mirror;
    // Spots shine along local +z, as SpotPyramid lays them out, while the projection looks along
    // -z, so z is flipped in between. The planes taken from the product are in object space, where
    // localBounds can be tested without being transformed.
    mirror.SetScale(1, 1, -1);
    const Matrix4x4f m = proj * mirror * light.GetWorldToLocalMatrix() * objectMatrix;
    Plane planes[6];
    ExtractPlanes(m, planes);
    return !IsAABBInsidePlanes(localBounds, planes, 6);
}

bool IsPointLightCulledForObject(const Light& light, const AABB& localBounds, const Matrix4x4f& objectMatrix,
                                 float invScale, int rendererType)
{
    if (rendererType == 4)
        return false;
    const Vector3f d = light.GetWorldPosition() - objectMatrix.GetPosition();
    const Vector3f local(Dot(objectMatrix.GetAxisX(), d), Dot(objectMatrix.GetAxisY(), d),
                         Dot(objectMatrix.GetAxisZ(), d));
    // The axes have length s = 1 / invScale, so the dot products are s² times the local
    // coordinates. At scale 2, a light 6 away along x gives a dot of 12, and 12 × 0.25 = 3, which
    // is 6 / 2. The range is a plain length and is scaled once.
    const Vector3f center = local * (invScale * invScale);
    const float radius = light.GetRange() * invScale;
    return localBounds.SqrDistance(center) > radius * radius;
}

bool LightPassesObject(const ActiveLight& a, const AABB& worldBounds, UInt32 layerMask, bool baked, bool dual)
{
    if (baked && a.lightmappingMode == kLightmappingAuto && !dual)
        return false;
    if (!(a.cullingMask & layerMask))
        return false;
    if (a.type == kLightDirectional)
        return true;
    const Vector3f d = Abs(worldBounds.m_Center - a.bounds.m_Center);
    const Vector3f e = worldBounds.m_Extent + a.bounds.m_Extent;
    return d.x <= e.x && d.y <= e.y && d.z <= e.z;
}
} // namespace

void ActiveLights::Clear()
{
    lights.clear();
    hasMainLight = false;
    numDirLights = numSpotLights = numPointLights = numOffScreenSpotLights = numOffScreenPointLights = 0;
}

// The stable sphere fields are not touched here, so the caller has to set them separately.
void SetupShadowCullData(const Vector3f& eyePos, const Vector3f& viewDir, float nearClip, float farClip,
                         UInt32 cullingMask, const Matrix4x4f& worldToClip, const CullingParameters* input,
                         CameraShadowSetup& out)
{
    out.eyePos = eyePos;
    out.viewDir = viewDir;
    out.nearClip = nearClip;
    out.projectionNear = nearClip;
    out.farClip = farClip;
    out.cullingMask = cullingMask;
    out.worldToClip = worldToClip;
    out.sceneCullingInput = input;
    // Without quality settings the distance is 0, which with a positive near clip turns shadows
    // off for spot and point lights.
    const QualitySettings* q = GetQualitySettingsOrNull();
    const float distance = q ? q->GetCurrentLevel().shadowDistance : 0.0f;
    out.shadowDistance = std::min(distance, farClip);
}

bool IsInShadowRange(const CameraShadowSetup& data, const AABB& bounds)
{
    if (data.useStableSphere)
    {
        const float r2 = data.stableSphereRadius * data.stableSphereRadius;
        return SqrMagnitude(bounds.m_Center - data.stableSphereCenter) < r2 ||
               bounds.SqrDistance(data.stableSphereCenter) <= r2;
    }
    // Not wholly beyond the plane at the shadow distance.
    const Plane far(-data.viewDir, Dot(data.viewDir, data.eyePos) + data.shadowDistance);
    // The plane faces back to the eye, so a point's value is the shadow distance minus its depth:
    // with 50 and a depth of 60 it is -10, beyond the plane.
    return !IsAABBOutsidePlane(bounds, far);
}

// Treats the light's volume as flat faces that are clipped, projected and enclosed in a rectangle.
// Clipping comes first because corners behind the eye would project to wrong places. Types other
// than spot and point return false without writing out.
bool ComputeLightScreenRect(const CameraShadowSetup& view, const Light& light, const Matrix4x4f& lightToWorld,
                            Rectf& out)
{
    std::vector<std::vector<Vector3f>> polygons;
    const Vector3f p = light.GetWorldPosition();
    if (light.GetType() == kLightPoint)
    {
        const float r = light.GetRange();
        Vector3f c[8];
        AABB(p, Vector3f(r, r, r)).GetVertices(c);
        // Each row goes round one face of the box, since ClipPolygon joins neighbouring entries by
        // edges; the numbers depend on the corner order of GetVertices.
        const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        for (const auto& f : faces)
            polygons.push_back({c[f[0]], c[f[1]], c[f[2]], c[f[3]]});
    }
    else if (light.GetType() == kLightSpot)
    {
        Vector3f q[5];
        SpotPyramid(light, lightToWorld, q);
        polygons.push_back({q[1], q[2], q[3], q[4]});
        for (int i = 0; i < 4; ++i)
            polygons.push_back({q[0], q[1 + i], q[1 + (i + 1) % 4]});
    }
    else
        return false;
    const Vector3f dir = view.viewDir;
    // Pushes the plane slightly forward, 0.3 becoming 0.30003, so that clipped points do not land
    // exactly on the near plane. fabs keeps the push forward for a negative value.
    const float nearOffset = view.projectionNear + std::fabs(view.projectionNear) * 1e-4f;
    const Plane nearPlane(dir, -(Dot(dir, view.eyePos) + nearOffset));
    float minX = kLightInfinity, minY = kLightInfinity, maxX = -kLightInfinity, maxY = -kLightInfinity;
    std::vector<Vector3f> clipped;
    for (const std::vector<Vector3f>& poly : polygons)
    {
        ClipPolygon(poly, nearPlane, clipped);
        for (const Vector3f& v : clipped)
        {
            Vector3f s;
            if (!view.worldToClip.PerspectiveMultiplyPoint3(v, s))
                continue;
            const float x = std::clamp(s.x, -1.0f, 1.0f), y = std::clamp(s.y, -1.0f, 1.0f);
            minX = std::min(minX, x);
            minY = std::min(minY, y);
            maxX = std::max(maxX, x);
            maxY = std::max(maxY, y);
        }
    }
    // Fails only when both sizes are zero or no point was projected, the bounds then still being
    // inverted. A light past the right edge is clamped to zero width but may have height, and
    // passes; CullLights drops it by its width.
    if (!(maxX > minX || maxY > minY))
    {
        out = Rectf(0, 0, 0, 0);
        return false;
    }
    out = Rectf((minX + 1.0f) * 0.5f, (minY + 1.0f) * 0.5f, (maxX - minX) * 0.5f, (maxY - minY) * 0.5f);
    return true;
}

void CullLights(const CullingParameters& input, const CameraShadowSetup& data, ActiveLights& out)
{
    out.Clear();
    const CullingInput& c = input.cullingInput;
    ViewPlane view;
    view.normal = data.viewDir;
    view.distance = -Dot(data.viewDir, data.eyePos);
    view.farClip = data.farClip;
    view.shadowsPossible = data.shadowDistance > data.nearClip;
    view.layerMask = data.cullingMask;

    const LightRegistry& registry = GetLightRegistry();
    const size_t total = registry.GetLightCount();
    std::vector<Light*> directional, local;
    std::vector<float> radii;
    directional.reserve(total);
    local.reserve(total);
    radii.reserve(total);
    registry.ForEach([&](Light& light) {
        const int type = light.GetType();
        if (type == kLightArea)
            return;
        if (light.GetActuallyLightmapped() && light.GetLightmappingForBake() == kLightmappingBakedOnly)
            return;
        if (!(light.GetCullingMask() & data.cullingMask) || light.GetIntensity() < 0.01f || !light.IsValidToRender())
            return;
        if (type == kLightDirectional)
            directional.push_back(&light);
        else if (type == kLightSpot || type == kLightPoint)
        {
            local.push_back(&light);
            // radii runs parallel to local, so both are filled together. A spot's radius reaches
            // from the apex to the rim of its base: range 10 at 30 degrees gives about 10.35.
            radii.push_back(type == kLightSpot ? light.GetRange() * light.GetInvCosHalfSpotAngle() : light.GetRange());
        }
        else
            ErrorStringWithID("Unsupported light type", light.GetInstanceID());
    });

    const int planeCount = std::min(c.cullingPlaneCount, 6);
    std::vector<size_t> visible;
    std::vector<std::pair<size_t, float>> offscreen;
    for (size_t i = 0; i < local.size(); ++i)
    {
        const float d = DistanceOutsidePlanes(local[i]->GetWorldPosition(), c.cullingPlanes, planeCount);
        const float r = radii[i];
        // The light's sphere is taken to reach the frustum when r > d. Otherwise it is kept as
        // offscreen up to twice its radius, fading from 1 at d = r towards 0 at 2r: r = 10 and d =
        // 15 gives 0.5.
        if (r > d)
            visible.push_back(i);
        else if (d < 2.0f * r)
            offscreen.emplace_back(i, 1.0f - (d - r) / r);
    }

    // Local lights the occlusion query does not see from this camera go.
    OcclusionKit* kit = GetOcclusionKit();
    // Only an answered query may remove lights; without one all of them stay. Packing the
    // survivors in place keeps their order.
    if (input.occlusionForLights && kit && input.occlusionVisibility.answered)
    {
        size_t kept = 0;
        for (size_t v : visible)
        {
            const Vector3f& p = local[v]->GetWorldPosition();
            const Vector3f r(radii[v], radii[v], radii[v]);
            if (kit->IsBoxVisible(input.occlusionVisibility, p - r, p + r))
                visible[kept++] = v;
        }
        visible.resize(kept);
    }

    out.lights.reserve(visible.size() + offscreen.size() + directional.size());

    // Main light: the first with the strictly highest positive score.
    int main = -1;
    float best = 0.0f;
    for (size_t i = 0; i < directional.size(); ++i)
    {
        const float s = Score(*directional[i]);
        // The strict comparison lets the first of equal lights win and leaves no main light when
        // none scores above 0.
        if (s > best)
        {
            best = s;
            main = (int)i;
        }
    }
    auto addDirectional = [&](Light& light) {
        ActiveLight a;
        SetupActiveDirectionalLight(light, a);
        out.lights.push_back(a);
    };
    if (main >= 0)
        addDirectional(*directional[main]);
    out.hasMainLight = main >= 0;
    for (size_t i = 0; i < directional.size(); ++i)
        if ((int)i != main)
            addDirectional(*directional[i]);
    out.numDirLights = (int)directional.size();

    int* visibleCounts[2] = {&out.numSpotLights, &out.numPointLights};
    const int passTypes[2] = {kLightSpot, kLightPoint};
    for (int pass = 0; pass < 2; ++pass)
    {
        for (size_t i : visible)
        {
            Light& light = *local[i];
            if (light.GetType() != passTypes[pass])
                continue;
            Rectf rect;
            if (!ComputeLightScreenRect(data, light, LightToWorld(light), rect))
            {
                // The sphere reached the frustum but the faces cover nothing on screen, so the
                // light moves to the offscreen list at full fade. That list must therefore be
                // written out after this loop.
                offscreen.emplace_back(i, 1.0f);
                continue;
            }
            if (!(rect.width > 1e-5f && rect.height > 1e-5f))
                continue;
            ActiveLight a;
            SetupActiveLocalLight(view, data, light, light.GetWorldPosition(), radii[i], rect, true, 1.0f, a);
            out.lights.push_back(a);
            ++*visibleCounts[pass];
        }
    }
    int* offscreenCounts[2] = {&out.numOffScreenSpotLights, &out.numOffScreenPointLights};
    for (int pass = 0; pass < 2; ++pass)
    {
        for (const auto& entry : offscreen)
        {
            Light& light = *local[entry.first];
            if (light.GetType() != passTypes[pass])
                continue;
            ActiveLight a;
            SetupActiveLocalLight(view, data, light, light.GetWorldPosition(), radii[entry.first], Rectf(0, 0, 0, 0),
                                  false, entry.second, a);
            a.visible = 0;
            a.offscreen = 1;
            out.lights.push_back(a);
            ++*offscreenCounts[pass];
        }
    }
}

// Indices are appended without clearing outIndices and follow the list order, so a main light that
// passes comes first among those added by this call. The mask and box tests run ahead of the exact
// ones to spare most of the matrix work.
void CullLightsForObject(const ActiveLights& lights, const AABB& worldBounds, const AABB& localBounds,
                         const Matrix4x4f& localToWorld, float invScale, int rendererType, UInt32 layerMask,
                         bool bakedLighting, bool dualLightmaps, DynamicArray<int>& outIndices)
{
    const Matrix4x4f objectMatrix = ScaledObjectMatrix(localToWorld, invScale);
    for (size_t i = 0; i < lights.lights.size(); ++i)
    {
        const ActiveLight& a = lights.lights[i];
        if (!LightPassesObject(a, worldBounds, layerMask, bakedLighting, dualLightmaps))
            continue;
        if (a.type == kLightSpot && IsSpotLightCulledForObject(*a.light, localBounds, objectMatrix))
            continue;
        if (a.type == kLightPoint &&
            IsPointLightCulledForObject(*a.light, localBounds, objectMatrix, invScale, rendererType))
            continue;
        outIndices.push_back((int)i);
    }
}
