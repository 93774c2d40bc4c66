/*
 * Finds the renderers that can throw a light's shadow into the shadowed part of a camera's view.
 * CullLightShadowCasters copies the camera's culling parameters, swaps in planes built for the
 * light, lets the scene culling fill the lists, then filters each list in place. The indices in
 * the lists refer to the camera's renderer sets, so nodes and bounds are read from those same
 * sets. CanNodeCastShadow holds the tests shared by the three light types, and the spot and point
 * cases add a volume test of their own.
 */
#include "Runtime/meshes/shadows/ShadowCasterCulling.h"

#include <algorithm>

#include "Runtime/foundation/math/Intersection.h"
#include "Runtime/meshes/BaseRenderer.h"
#include "Runtime/meshes/lighting/Light.h"
#include "Runtime/meshes/shadows/CameraShadowSetup.h"
#include "Runtime/meshes/shadows/ShadowMaps.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/Transform.h"

namespace
{
// The spot's frustum in the space the matrix maps from.
void SpotPlanes(const Light& light, const Matrix4x4f& toLightSpace, Plane planes[6])
{
    // The projection looks down -z while the light shines along its own +z, hence the flip between
    // them. Each product appends on the right, so a point meets toLightSpace first, then the flip,
    // then the projection.
    Matrix4x4f projection;
    projection.SetPerspectiveCotan(light.GetCotanHalfSpotAngle(), 0.0001f, light.GetRange());
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1, 1, -1));
    Matrix4x4f m = projection;
    m *= flip;
    m *= toLightSpace;
    ExtractProjectionPlanes(m, planes);
}
} // namespace

bool CanNodeCastShadow(const ShadowCasterFilter& filter, const SceneNode& node, const AABB& bounds)
{
    const BaseRenderer* renderer = node.renderer;
    if (!renderer || !renderer->GetCastShadows())
        return false;
    if (filter.excludeLightmapped && renderer->GetLightmapIndex() != kNoLightmapIndex)
        return false;
    // The range check has to come first: a shift by 32 or more is undefined, and the layer also
    // indexes layerCullDistances below.
    if (node.layer >= 32 || !(filter.layerMask & (1u << node.layer)))
        return false;
    const CameraShadowSetup& setup = *filter.setup;
    const float distance = setup.layerCullDistances[node.layer];
    if (distance == 0.0f)
        return true;
    // The spherical limit measures to the box's centre, the plane limit below takes the whole box.
    // A distance of 0 has already returned, so it means no limit rather than nothing visible.
    if (setup.layerCullSpherical)
        return SqrMagnitude(bounds.GetCenter() - setup.eyePos) <= distance * distance;
    // The plane at that depth in front of the camera.
    const Plane limit(setup.shadowPlanes[5].normal, distance + setup.cameraPlaneOffset);
    return !IsAABBOutsidePlane(bounds, limit);
}

void BuildLightCasterPlanes(const Plane frustum[6], const Matrix4x4f& clipToWorld, const Vector3f& eye,
                            float nearFraction, float farFraction, int lightType, const Transform& light,
                            CasterPlaneList& out)
{
    const Vector3f vector =
        lightType == kLightDirectional ? light.TransformDirection(Vector3f(0, 0, 1)) : light.GetPosition();
    const bool noSkip[6] = {};
    BuildCasterCullingPlanes(frustum, clipToWorld, eye, nearFraction, farFraction, lightType, vector, out, noSkip);
}

bool CullLightShadowCasters(const Light& light, const CameraShadowSetup& setup, bool excludeLightmapped,
                            VisibleIndexList lists[kRendererSetCount])
{
    if (!setup.sceneCullingInput)
        return false;
    const Transform& transform = light.GetGameObject().GetTransform();
    const int type = light.GetType();
    CasterPlaneList planes;
    BuildLightCasterPlanes(setup.shadowPlanes, setup.clipToWorld, setup.eyePos, 1.0f, setup.shadowDistanceRatio, type,
                           transform, planes);

    // Works on a copy, so the camera's own planes survive for the next light. A CasterPlaneList
    // stops at kMaxCasterPlanes, the number of planes the record can hold.
    CullingParameters parameters = *setup.sceneCullingInput;
    std::copy(planes.planes, planes.planes + planes.count, parameters.cullingInput.cullingPlanes);
    parameters.cullingInput.cullingPlaneCount = planes.count;
    if (type == kLightDirectional)
    {
        // Points back towards the light, the reverse of the direction BuildLightCasterPlanes uses.
        parameters.cullingInput.lightDir = transform.TransformDirection(Vector3f(0, 0, -1));
        if (parameters.shadowCasterOcclusion)
            CullShadowCastersOcclusion(parameters, lists);
        else
            CullNodesFrustum(parameters, lists);
    }
    else
        CullNodesFrustum(parameters, lists);

    ShadowCasterFilter filter;
    filter.setup = &setup;
    filter.excludeLightmapped = excludeLightmapped;
    filter.layerMask = light.GetCullingMask() & setup.cullingMask;
    Plane spotWorldPlanes[6];
    Matrix4x4f worldToLight;
    if (type == kLightSpot)
    {
        worldToLight = transform.GetWorldToLocalMatrixNoScale();
        SpotPlanes(light, worldToLight, spotWorldPlanes);
    }
    const Sphere pointSphere(transform.GetPosition(), light.GetRange());
    for (int set = 0; set < kRendererSetCount; ++set)
    {
        const RendererSet& source = setup.sceneCullingInput->renderers[set];
        VisibleIndexList& list = lists[set];
        // Survivors are written back over the front of the same list. kept never passes i, so no
        // unread entry is lost and the order stays: {0, 1, 2, 4} with 1 refused becomes {0, 2, 4}.
        int kept = 0;
        for (int i = 0; i < list.size; ++i)
        {
            const int index = list.indices[i];
            const SceneNode& node = source.nodes[index];
            const AABB& bounds = source.bounds[index];
            bool keep = true;
            switch (type)
            {
            case kLightSpot:
                // CanNodeCastShadow must run first: it refuses a node without a renderer, and the
                // block below dereferences that pointer.
                keep = CanNodeCastShadow(filter, node, bounds) && IntersectAABBFrustum(bounds, spotWorldPlanes);
                if (keep)
                {
                    // Again in the renderer's own space, where its box is tight.
                    BaseRenderer& renderer = *node.renderer;
                    // The getter below does not update anything, so a renderer that moved has to
                    // refresh its matrix and local box here.
                    if (renderer.IsTransformOrBoundsDirty())
                    {
                        renderer.UpdateTransformInfo();
                        renderer.ClearTransformDirtyFlags();
                    }
                    const TransformInfo& info = renderer.GetTransformInfoNoUpdate();
                    Matrix4x4f toLight = worldToLight;
                    toLight *= info.worldMatrix;
                    Plane local[6];
                    SpotPlanes(light, toLight, local);
                    keep = IntersectAABBFrustum(info.localAABB, local);
                }
                break;
            case kLightDirectional: keep = CanNodeCastShadow(filter, node, bounds); break;
            case kLightPoint:
                keep = CanNodeCastShadow(filter, node, bounds) && IntersectAABBSphere(bounds, pointSphere);
                break;
            default: break;
            }
            if (keep)
                list.indices[kept++] = index;
        }
        list.size = kept;
    }
    return true;
}
