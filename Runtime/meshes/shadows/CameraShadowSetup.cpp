/*
 * Turns one camera's values into the record that shadow code and light culling work from.
 * PrepareCameraShadowSetup tests whether the camera's projection is a plain perspective one, picks
 * the culling matrix accordingly, then derives the plane sets and the stable sphere. The shadow
 * distance comes from the current quality level, limited by the far clip, and the sphere and fade
 * calculations start from the same quality value. No state is kept between calls.
 */
#include "Runtime/meshes/shadows/CameraShadowSetup.h"

#include <algorithm>
#include <cmath>

#include "Runtime/meshes/shadows/Shadows.h"
#include "Runtime/player/QualitySettings.h"

namespace
{
float QualityShadowDistance()
{
    const QualitySettings* q = GetQualitySettingsOrNull();
    // Without quality settings the distance is 0, which leaves the shadowed range empty.
    return q ? q->GetCurrentLevel().shadowDistance : 0.0f;
}

Vector3f UnitOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    // Very short vectors give zero instead of a division that would blow up.
    return length > 1e-5f ? v / length : Vector3f::zero;
}

// The camera looks along its -z axis.
Vector3f ViewDirection(const ShadowSetupCamera& camera)
{
    return -UnitOrZero(camera.cameraToWorld.GetAxisZ());
}

// A perspective projection sends each near corner's ray from the eye
// through its far corner; custom and oblique (and orthographic) ones do not.
bool IsProjectionConsistent(const Matrix4x4f& clipToWorld, const Vector3f& eye, float projectionNear,
                            float projectionFar)
{
    // Corners 0-3 are on the near plane and 4-7 are their counterparts on the far plane.
    Vector3f corners[8];
    CalculateFrustumCorners(clipToWorld, corners);
    // By similar triangles a far corner lies far / near times as far from the eye as its near
    // corner: near 0.5 and far 100 give 200. A zero near plane gives 0 and avoids the division.
    const float r = projectionNear != 0.0f ? projectionFar / projectionNear : 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f predicted = eye + (corners[i] - eye) * r;
        // Both sides are squared, so 0.01 allows a miss of up to a tenth of the near-to-far edge
        // length.
        if (SqrMagnitude(predicted - corners[i + 4]) > 0.01f * SqrMagnitude(corners[i + 4] - corners[i]))
            return false;
    }
    return true;
}
} // namespace

float StableSphereOffsetFactor(float fieldOfView)
{
    const float x = 1.0f - fieldOfView / 180.0f;
    if (x < 0.0f)
        return 0.0f;
    if (x > 1.0f)
        return 0.4f;
    // A 90 degree view gives x = 0.5 and a factor of 0.2; wider views keep the sphere closer to
    // the camera.
    return 0.4f * x;
}

bool ComputeStableShadowSphere(const ShadowSetupCamera& camera, Vector3f& center, float& radius)
{
    if (!UsesStableShadowProjection())
        return false;
    const float d = std::min(QualityShadowDistance(), camera.farClip);
    const float k = StableSphereOffsetFactor(camera.fieldOfView);
    // Centre offset and radius add up to d, so the sphere ends exactly at the shadow distance
    // ahead. With d = 100 and a 90 degree view, the centre is 20 ahead and the radius 80.
    center = camera.position + camera.cameraToWorld.MultiplyVector3(Vector3f(0, 0, -k * d));
    radius = (1.0f - k) * d;
    return true;
}

void PrepareCameraShadowSetup(const ShadowSetupCamera& camera, const Vector3f& position, Shader* replacementShader,
                              int replacementTag, bool useReplacementTag, const CullingParameters* parameters,
                              CameraShadowSetup& out)
{
    out.viewportWidth = camera.viewportWidth;
    out.viewportHeight = camera.viewportHeight;
    out.viewDir = ViewDirection(camera);
    out.shadowDistance = std::min(QualityShadowDistance(), camera.farClip);
    out.camera = camera.camera;
    out.eyePos = position;
    out.projectionNear = camera.projectionNear;
    out.projectionFar = camera.projectionFar;
    out.shadowDistanceRatio = camera.projectionFar != 0.0f ? out.shadowDistance / camera.projectionFar : 0.0f;
    out.nearClip = camera.nearClip;
    out.farClip = camera.farClip;
    out.cullingMask = camera.cullingMask;

    out.worldToClip = camera.worldToClip;
    // Inverted before the test because IsProjectionConsistent reads the corners from it.
    InvertMatrix4x4Full(camera.worldToClip, out.clipToWorld);
    out.cameraLink = nullptr;
    if (IsProjectionConsistent(out.clipToWorld, position, camera.projectionNear, camera.projectionFar))
        out.cullingWorldToClip = camera.worldToClip;
    else
    {
        out.cullingWorldToClip = camera.standardProjection * camera.worldToCamera;
        // Inverted again so that clipToWorld always matches cullingWorldToClip; worldToClip keeps
        // the camera's own matrix.
        InvertMatrix4x4Full(out.cullingWorldToClip, out.clipToWorld);
    }

    // Side planes from the culling matrix; near at the near clip, far at
    // the shadow distance, both along the view direction.
    ExtractProjectionPlanes(out.cullingWorldToClip, out.shadowPlanes);
    // For a point p, Dot(viewDir, p) minus this offset is its depth in front of the eye. Plane 4
    // is therefore zero at the near clip and plane 5 at the shadow distance, with positive values
    // between them.
    out.cameraPlaneOffset = Dot(out.viewDir, position);
    out.shadowPlanes[4] = Plane(out.viewDir, -out.cameraPlaneOffset - camera.nearClip);
    out.shadowPlanes[5] = Plane(-out.viewDir, out.cameraPlaneOffset + out.shadowDistance);
    // Copied only after planes 4 and 5 are replaced, so both sets share the sides and near plane
    // and differ only in how far they reach.
    std::copy(out.shadowPlanes, out.shadowPlanes + 6, out.viewPlanes);
    out.viewPlanes[5].distance = out.cameraPlaneOffset + camera.farClip;

    Vector3f center = Vector3f::zero;
    // Stays in place when the fitted projection is used, as the sphere function then leaves its
    // outputs alone. Its square, 1e30, still fits in a float.
    float radius = 1e15f;
    out.useStableSphere = ComputeStableShadowSphere(camera, center, radius);
    out.stableSphereCenter = center;
    out.stableSphereRadius = radius;
    out.stableSphereRadiusSqr = radius * radius;

    // The distances are copied, so the camera's array need not outlive the record; with no array
    // every layer gets 0.
    for (int i = 0; i < 32; ++i)
        out.layerCullDistances[i] = camera.layerCullDistances ? camera.layerCullDistances[i] : 0.0f;
    out.layerCullSpherical = camera.layerCullSpherical;
    out.replacementShader = replacementShader;
    out.replacementTag = replacementTag;
    out.useReplacementTag = useReplacementTag;
    // Only the pointer is kept, so the culling parameters must stay alive as long as the record is
    // used.
    out.sceneCullingInput = parameters;
}

bool ComputeShadowFadeParams(const ShadowSetupCamera& camera, float shadowStrength, Vector4f& outLightShadowData,
                             Vector4f& outFadeCenterAndType)
{
    ShadowFadeCamera fade;
    fade.farClip = camera.farClip;
    fade.fieldOfView = camera.fieldOfView;
    fade.position = camera.position;
    // The same direction helper as in the setup record, so fading and the shadow planes agree on
    // which way is forward.
    fade.viewDir = ViewDirection(camera);
    return CalculateShadowFade(fade, QualityShadowDistance(), shadowStrength, UsesStableShadowProjection(),
                               outLightShadowData, outFadeCenterAndType);
}
