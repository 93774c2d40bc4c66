#pragma once
// The arithmetic of shadow maps: the planes that bound a light's casters,
// the split distances of cascades, the map size under the light type and
// the resolution setting, and the screen-space blur's resolution scale.
#include "Runtime/foundation/Types.h"
#include "Runtime/foundation/math/Intersection.h"
#include "Runtime/foundation/math/Matrix4x4.h"
#include "Runtime/foundation/math/Vector3.h"

// A CullingParameters record holds at most this many culling planes.
constexpr int kMaxCasterPlanes = 10;

struct CasterPlaneList
{
    Plane planes[kMaxCasterPlanes];
    int count = 0;
};

// The camera's shadow frustum extended towards the light: frustum planes
// whose inner side faces the light stay, silhouette edges through the light
// close the volume. lightVector is the forward direction of a directional
// light (type 1), else the light's position. skip[i] leaves frustum plane i
// (left, right, bottom, top, near, far) and its edges out.
void BuildCasterCullingPlanes(const Plane frustum[6], const Matrix4x4f& clipToWorld, const Vector3f& eye,
                              float nearFraction, float farFraction, int lightType, const Vector3f& lightVector,
                              CasterPlaneList& out, const bool skip[6]);
// The plane through the frustum edge between planes a and b (c picks the
// edge's ends) and the light; false when a directional light runs along it.
bool BuildSilhouetteEdgePlane(const Plane frustum[6], const Matrix4x4f& clipToWorld, const Vector3f& eye, int a, int b,
                              int c, float nearFraction, float farFraction, int lightType, const Vector3f& lightVector,
                              Plane& out);

// Split boundaries as view distances and as fractions of the shadowed range;
// count is 1, 2 or 4.
void ComputeCascadeSplits(float nearClip, float shadowDistance, int count, float outDistances[5],
                          float outFractions[5]);

// The splits of one light: directional lights of a perspective camera get
// the quality level's cascades when the device has the shadow collector
// pass (none here does), everything else one split. Entries past the count
// continue the last by a tenth each. Returns the count.
int ComputeLightSplits(int lightType, bool perspectiveCamera, int qualityCascades, bool hasCollectorPass,
                       float nearClip, float shadowDistance, float outDistances[5], float outFractions[5]);

struct ShadowMapSizeInput
{
    int lightType = 1;
    int resolutionShift = 0; // 3 - the light's resolution setting
    float viewportWidth = 0.0f;
    float viewportHeight = 0.0f;
    float lightRectWidth = 1.0f; // the light's screen rectangle, 0..1
    float lightRectHeight = 1.0f;
    float graphicsMemoryMB = 0.0f;
    int maxTextureSize = 2048;
    int maxCubeMapSize = 2048;
};
// The side of a light's shadow map before the memory budget.
int CalculateShadowMapSize(const ShadowMapSizeInput& input);

// (w / 640) x (h / 480), kept between 1 and 2.
float ShadowBlurResolutionScale(float width, float height);
