#pragma once
// Which scene nodes can throw a light's shadow into the shadowed part of a
// camera's view: the camera's shadow frustum extended towards the light,
// culled through the scene culling (the occlusion query for directional
// lights when the camera has one), then filtered per light type.
#include "Runtime/foundation/Types.h"
#include "Runtime/foundation/math/AABB.h"
#include "Runtime/meshes/culling/SceneCulling.h"

class Light;
class Transform;
struct CameraShadowSetup;
struct CasterPlaneList;

struct ShadowCasterFilter
{
    const CameraShadowSetup* setup = nullptr;
    bool excludeLightmapped = false;
    UInt32 layerMask = 0; // the light's culling mask and the camera's
};

// Casts shadows, not lightmapped when those are excluded, on a layer of the
// mask and within the layer's cull distance.
bool CanNodeCastShadow(const ShadowCasterFilter& filter, const SceneNode& node, const AABB& bounds);
// The caster planes of a light: its forward direction for a directional
// light, else its position.
void BuildLightCasterPlanes(const Plane frustum[6], const Matrix4x4f& clipToWorld, const Vector3f& eye,
                            float nearFraction, float farFraction, int lightType, const Transform& light,
                            CasterPlaneList& out);
// Fills the five lists (created by the caller for the camera's renderer
// sets) with the light's casters. False when the setup has no camera
// culling parameters.
bool CullLightShadowCasters(const Light& light, const CameraShadowSetup& setup, bool excludeLightmapped,
                            VisibleIndexList lists[kRendererSetCount]);
