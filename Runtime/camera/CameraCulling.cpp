// Scene culling for a camera: the culling request and input built from the
// camera, the renderer sets handed to the scene culler, the visible nodes,
// the light lists and the "OnWillRenderObject" messages.
#include <cmath>

#include "Runtime/camera/Camera.h"
#include "Runtime/camera/GraphicsHelper.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/meshes/culling/LODSelection.h"
#include "Runtime/meshes/lighting/Light.h"
#include "Runtime/meshes/lighting/LightCulling.h"
#include "Runtime/meshes/culling/SceneNodeRegistry.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/meshes/lighting/LightProbes.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/player/LightmapSettings.h"
#include "Runtime/player/QualitySettings.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/RuntimeShader.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderTags.h"

namespace
{
// Missing quality settings count as shadow level 0, which CullLightsForVisibleNodes treats as
// shadows off.
int QualityShadows()
{
    QualitySettings* q = GetQualitySettingsOrNull();
    return q ? q->GetCurrentLevel().shadows : 0;
}

const LightmapSettings* Lightmaps()
{
    return GetLightmapSettingsPtr();
}

// The renderer has a material whose shader cannot draw in the deferred path.
bool NeedsForwardRendering(BaseRenderer& renderer)
{
    // Empty material slots and shaders without a runtime are passed over, so a renderer with no
    // usable material reports false and stays out of the forward pass.
    for (int k = 0; k < renderer.GetMaterialCount(); ++k)
    {
        Kavra::Material* material = renderer.GetMaterial(k);
        if (!material)
            continue;
        Shader* shader = material->GetShader();
        const Lumaform::RuntimeShader* runtime = shader ? shader->GetRuntimeShader() : nullptr;
        if (runtime && runtime->m_RenderPathSubShader[3] == -1)
            return true;
    }
    return false;
}
} // namespace

CullResults::CullResults() = default;

// The results own both the per-set index lists and the shadow setup that CullWithRequest allocates
// with new, so a plain member-wise copy of this object would free them twice.
CullResults::~CullResults()
{
    ReleaseVisibleIndexLists(visibleIndices);
    delete shadowCullData;
}

// Offsets hold one entry per node plus an end marker, so a node's lights are the slice between two
// neighbours. With offsets {0, 2, 2, 5}, node 1 gets count 0 and node 2 gets three indices from
// position 2. Node 3 would be the end marker itself, so it yields null and 0, as do empty offsets
// when no per-object lights were built.
const int* CullResults::GetForwardLightIndices(size_t nodeIndex, int& count) const
{
    if (nodeIndex + 1 >= forwardLightOffsets.size())
    {
        count = 0;
        return nullptr;
    }
    const int begin = forwardLightOffsets[nodeIndex];
    count = forwardLightOffsets[nodeIndex + 1] - begin;
    return forwardLightIndices.data() + begin;
}

// Without the force flag, CullWithRequest gives up on an inactive or disabled camera and leaves
// the results unmarked as culled.
void Camera::Cull(CullResults& results)
{
    CullingRequest request;
    request.camera = this;
    request.cullFlags = kCullFlagNeedsLighting | (m_OcclusionCulling ? kCullFlagOcclusionCull : 0);
    CullWithRequest(request, results);
}

// Forces the cull so that a disabled camera can still be rendered on demand, as StandaloneRender
// does. A null shader leaves the request's replacement empty, and CullWithRequest then falls back
// to the camera's own replacement shader if it has one.
void Camera::CullWithReplacement(Shader* shader, const std::string& tag, CullResults& results)
{
    CullingRequest request;
    request.camera = this;
    request.cullFlags = kCullFlagForceEvenIfCameraIsNotActive | kCullFlagNeedsLighting |
                        (m_OcclusionCulling ? kCullFlagOcclusionCull : 0);
    if (shader)
    {
        request.replacementShader = shader;
        request.replacementTagID = GetShaderTagID(tag);
        // An empty tag is recorded as not set, separately from its ID, so later code can tell a
        // replacement without a tag from one with a tag.
        request.replacementTagSet = !tag.empty();
    }
    CullWithRequest(request, results);
}

// Runs the whole cull: pre-cull message, parameters, shader replacement, shadow setup, then
// CullScene. Each early return leaves isCulled untouched, and Camera::Render refuses results where
// it is false, so callers need no status value.
void Camera::CullWithRequest(const CullingRequest& request, CullResults& results)
{
    if (m_IsCulling)
    {
        ErrorStringWithID("Recursive culling with the same camera is not possible.", GetInstanceID());
        return;
    }
    if (!IsValidToRender())
        return;
    if (Kavra::GameObject* go = GetGameObjectPtr())
        go->SendMessage(kPreCull);
    // Fetched again because the pre-cull scripts may have destroyed or deactivated the object; the
    // active test must see the state they left behind.
    Kavra::GameObject* go = GetGameObjectPtr();
    const bool active = go && go->IsActiveInHierarchy() && GetEnabled();
    if (!active && (request.cullFlags & kCullFlagForceEvenIfCameraIsNotActive) == 0)
        return;

    // Guards against scripts that cull this same camera from a message sent further down. There is
    // no return between here and the reset at the end; one added without clearing the flag would
    // block the camera from culling again.
    m_IsCulling = true;
    // Terrains would update their patches for this camera here; there is no
    // terrain module on this player.
    SceneNodeRegistry* registry = GetSceneNodeRegistryPtr();
    // Must come before PrepareCullingParameters, which takes raw pointers to the registry's bounds
    // arrays for the culler to read.
    if (registry)
        registry->ApplyDirtyBounds();

    const int path = CalculateRenderingPath();
    PrepareCullingParameters(request, path, results);

    ShaderReplaceData& replace = results.shaderReplaceData;
    // Results may be reused for another cull, so the old replacement is wiped before a new one is
    // chosen.
    replace = ShaderReplaceData();
    results.replacementShaderID = 0;
    results.replacementTag.clear();
    // A shader passed with the request wins over the one stored on the camera. The stored one is
    // kept as an instance ID, so a destroyed shader, or an ID that now names another kind of
    // object, simply means no replacement.
    if (request.replacementShader)
    {
        replace.replacementShader = request.replacementShader;
        replace.replacementTagID = request.replacementTagID;
        replace.replacementTagSet = request.replacementTagSet;
    }
    else if (m_ReplacementShader != 0)
    {
        Object* o = FindObjectByInstanceID(m_ReplacementShader);
        if (o && o->IsDerivedFrom(Shader::kClassID))
        {
            replace.replacementShader = static_cast<Shader*>(o);
            replace.replacementTagID = GetShaderTagID(m_ReplacementTag);
            replace.replacementTagSet = !m_ReplacementTag.empty();
            results.replacementTag = m_ReplacementTag;
        }
    }
    // Camera::Render reads this ID: a non-zero value makes it skip the render-object callbacks.
    if (replace.replacementShader)
        results.replacementShaderID = replace.replacementShader->GetInstanceID();

    if (results.sceneCullingInput.cullLights)
    {
        // Frees the setup of an earlier cull into the same results; deleting null is harmless on
        // the first one.
        delete results.shadowCullData;
        results.shadowCullData = new CameraShadowSetup();
        ShadowSetupCamera view;
        view.camera = this;
        view.position = GetPosition();
        view.cameraToWorld = GetCameraToWorldMatrix();
        view.worldToCamera = GetWorldToCameraMatrix();
        view.worldToClip = GetWorldToClipMatrix();
        // The shadow code gets a projection rebuilt from the camera's clip distances next to the
        // actual world-to-clip matrix, since the two differ when the projection was set by hand.
        CalculateProjectionWithNearFar(m_NearClip, m_FarClip, view.standardProjection);
        view.nearClip = m_NearClip;
        view.farClip = m_FarClip;
        view.fieldOfView = m_FieldOfView;
        view.projectionNear = GetProjectionNear();
        view.projectionFar = GetProjectionFar();
        const Rectf viewport = GetScreenViewportRect();
        view.viewportWidth = viewport.width;
        view.viewportHeight = viewport.height;
        view.cullingMask = GetCullingMask();
        view.layerCullDistances = m_LayerCullDistances;
        view.layerCullSpherical = m_LayerCullSpherical;
        // Runs after the replacement is settled because it takes the replacement shader and tag,
        // and before CullScene, whose light culling reads the finished setup.
        PrepareCameraShadowSetup(view, view.position, replace.replacementShader, replace.replacementTagID,
                                 replace.replacementTagSet, &results.sceneCullingInput, *results.shadowCullData);
    }

    CullScene(results.sceneCullingInput, results);
    // Path and flag are written last, once the node and light lists are complete; DoRender later
    // takes the path from here instead of computing it again.
    results.renderingPath = path;
    results.isCulled = true;
    m_IsCulling = false;
}

// Fills the culling input in dependency order: renderer sets, index lists sized from them,
// frustum, occlusion, path options, then LOD masks. The input borrows its arrays from the
// registry, the camera and the results, so none of these may be resized until CullScene has used
// them.
void Camera::PrepareCullingParameters(const CullingRequest& request, int renderPath, CullResults& results)
{
    CullingParameters& input = results.sceneCullingInput;
    input = CullingParameters();
    input.cullResults = &results;
    input.occlusionQueryOptions = (UInt32)request.occlusionOptionA;
    input.occlusionQueryFlags = (UInt32)request.occlusionOptionB;

    // Static set first (empty without occlusion data), then the dynamic nodes,
    // the one-frame renderers for every camera and for this one, and terrain.
    if (SceneNodeRegistry* registry = GetSceneNodeRegistryPtr())
    {
        // With no registry these three sets keep the values from the reset above, and the camera's
        // own set and the terrain set are still filled.
        const int statics = (int)registry->GetStaticNodeCount();
        input.renderers[kStaticRenderers] = {registry->GetBounds(), registry->GetNodes(), statics};
        input.renderers[kDynamicRenderers] = {registry->GetDynamicBounds(), registry->GetDynamicNodes(),
                                              (int)registry->GetDynamicNodeCount()};
        IntermediateRenderers& scene = registry->GetIntermediateRenderers();
        input.renderers[kSceneIntermediateRenderers] = {scene.GetBounds(), scene.GetSceneNodes(),
                                                        (int)scene.GetRendererCount()};
    }
    input.renderers[kCameraIntermediateRenderers] = {m_IntermediateRenderers.GetBounds(),
                                                     m_IntermediateRenderers.GetSceneNodes(),
                                                     (int)m_IntermediateRenderers.GetRendererCount()};
    input.renderers[kTerrainRenderers] = {results.terrainBounds.data(), results.terrainNodes.data(),
                                          (int)results.terrainNodes.size()};

    // Lists from an earlier cull are released first. New ones are created from the sets, so this
    // has to follow the filling of input.renderers.
    ReleaseVisibleIndexLists(results.visibleIndices);
    CreateVisibleIndexLists(input.renderers, results.visibleIndices);
    CalculateCullingInput(input.cullingInput);

    // Occlusion culling when the camera asks for it and the level's data is
    // bound; without a kit the data is never bound and the frustum decides.
    if (SceneNodeRegistry* registry = GetSceneNodeRegistryPtr())
    {
        input.occlusionData = registry->GetOcclusionData();
        input.occlusionQuery = registry->GetOcclusionQuery();
    }
    // Both the camera's setting and a bound query are needed; CullScene picks the occlusion or the
    // frustum culler from this flag alone.
    input.hasOcclusion = m_OcclusionCulling && input.occlusionQuery != nullptr;
    input.shadowCasterOcclusion = input.hasOcclusion;
    input.occlusionForLights = input.shadowCasterOcclusion;
    input.cullLights = (request.cullFlags & kCullFlagNeedsLighting) != 0;
    const LightmapSettings* lightmaps = Lightmaps();
    switch (renderPath)
    {
    case kRenderPathForward:
        // Lightmapped casters are skipped in forward unless dual lightmaps are in use there.
        // Missing lightmap settings count as not in use, so the result is then true.
        input.skipLightmappedShadowCasters = !(lightmaps && lightmaps->UseDualLightmapsInForward());
        input.needsPerObjectLights = true;
        break;
    case kRenderPathPrePass:
        input.skipLightmappedShadowCasters = false;
        input.needsPerObjectLights = false;
        // Walks all renderers in the sets, not the visible ones, because visibility is not known
        // yet. The flag is cleared first so a material change since the last cull takes effect.
        // One renderer that needs forward is enough to turn on per-object light lists, which
        // CullLightsForVisibleNodes then builds for such renderers alone.
        for (int i = 0; i < kRendererSetCount; ++i)
        {
            const RendererSet& set = input.renderers[i];
            for (int j = 0; j < set.count; ++j)
            {
                BaseRenderer* renderer = set.nodes[j].renderer;
                if (!renderer)
                    continue;
                renderer->SetNeedsForward(false);
                if (NeedsForwardRendering(*renderer))
                {
                    renderer->SetNeedsForward(true);
                    input.needsPerObjectLights = true;
                }
            }
        }
        break;
    default:
        input.skipLightmappedShadowCasters = false;
        input.needsPerObjectLights = true;
        break;
    }
    input.renderPath = renderPath;

    // Needs the cullingInput computed earlier, since the LOD choice reads its camera position,
    // field of view and pixel height.
    LodSelection& lods = GetLODGroupManager();
    const int groups = lods.GetLODGroupCount();
    // Both arrays are sized and zeroed per group before selection, so nothing survives from a
    // previous cull that had other groups.
    results.lodMasks.resize_initialized((size_t)groups, 0);
    results.lodFades.resize_initialized((size_t)groups, 0.0f);
    if (groups > 0)
        lods.SelectLODs(input.cullingInput, results.lodMasks.data(), results.lodFades.data());
    input.lodSelection = results.lodMasks.data();
    input.lodGroupCount = groups;
}

// Builds the six frustum planes and the per-layer far distances. FillCullingInput sets the layer
// mode to none, so the mode chosen below must be written after that call.
void Camera::CalculateCullingInput(CullingInput& input) const
{
    Plane planes[6];
    const Matrix4x4f& worldToClip = GetWorldToClipMatrix();
    float base = 0.0f;
    CalculateFrustumPlanes(planes, worldToClip, m_FarClip, base, false);
    FillCullingInput(input, planes, 6);
    if (m_LayerCullSpherical)
    {
        // Spherical distances are radii around the camera and are copied as they are, zeros
        // included.
        for (int i = 0; i < kNumLayers; ++i)
            input.layerCullDistances[i] = m_LayerCullDistances[i];
        input.layerCullMode = kLayerCullSpherical;
    }
    else
    {
        // Planar distances are stored as plane offsets along the view axis, with 0 meaning the far
        // clip. For a camera at z = 10 looking down -z, base is -10; a layer distance of 50 gives
        // 40, and the plane (0, 0, 1) with distance 40 cuts at z = -40, which is 50 units ahead.
        for (int i = 0; i < kNumLayers; ++i)
            input.layerCullDistances[i] =
                base + (m_LayerCullDistances[i] != 0.0f ? m_LayerCullDistances[i] : m_FarClip);
        input.layerCullMode = kLayerCullPlanar;
    }
}

// Takes all planes from the matrix, then replaces near and far with exact ones when the view
// matrix is implicit or force is set. baseOut is the value to which a distance along the view
// direction is added to get a far plane offset.
void Camera::CalculateFrustumPlanes(Plane planes[6], const Matrix4x4f& worldToClip, float farDistance, float& baseOut,
                                    bool force) const
{
    ExtractProjectionPlanes(worldToClip, planes);
    if (!m_ImplicitWorldToCameraMatrix && !force)
    {
        // With a custom view matrix the transform may not match it, so the base is recovered from
        // the extracted far plane by taking the far distance back off.
        baseOut = planes[5].distance - farDistance;
        return;
    }
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    const Vector3f p = cameraToWorld.GetPosition();
    // The camera looks down its negative z axis. A degenerate axis becomes the zero vector instead
    // of being divided by a length near zero.
    Vector3f v = -cameraToWorld.GetAxisZ();
    const float len = Magnitude(v);
    v = len < 1e-5f ? Vector3f::zero : v / len;
    const float vp = Dot(v, p);
    // Points inside satisfy dot(normal, point) + distance >= 0. At z = 10 looking down -z, vp is
    // -10; near 0.3 gives distance 9.7, so the near plane passes through z = 9.7. Far 1000 gives
    // 990 with the opposite normal, which places that plane at z = -990.
    planes[4] = Plane(v, -vp - m_NearClip);
    planes[5] = Plane(-v, vp + farDistance);
    baseOut = vp;
}

void Camera::FillCullingInput(CullingInput& input, const Plane* planes, int planeCount) const
{
    const Vector3f position = GetPosition();
    input.lodPosition = position;
    input.lodFieldOfView = m_FieldOfView;
    input.lodOrthoSize = m_OrthographicSize;
    input.lodPixelHeight = (int)GetScreenViewportRect().height;
    for (int i = 0; i < planeCount && i < kMaxCullingPlanes; ++i)
        input.cullingPlanes[i] = planes[i];
    input.cullingPlaneCount = planeCount;
    input.layerCullMode = kLayerCullNone;
    input.isOrthographic = m_Orthographic;
    input.cullingMask = GetCullingMask();
    input.worldToClipMatrix = GetWorldToClipMatrix();
    input.position = position;
}

// Brings each node's cached bounds and matrices up to date. CullScene's flow may run it twice:
// before lights are tested against those bounds, and again after the callbacks, in which scripts
// may have moved objects.
void RefreshVisibleNodes(DynamicArray<VisibleNode>& nodes)
{
    for (VisibleNode& node : nodes)
    {
        BaseRenderer& renderer = *node.renderer;
        if (renderer.IsTransformOrBoundsDirty())
        {
            // The dirty flags are cleared right after the update, so a second pass recomputes only
            // what changed in between.
            renderer.UpdateTransformInfo();
            renderer.ClearTransformDirtyFlags();
        }
        node.SetTransformInfo(renderer.GetTransformInfoNoUpdate());
    }
}

void SendWillRenderObject(const std::vector<BaseRenderer*>& renderers)
{
    SceneNodeRegistry* registry = GetSceneNodeRegistryPtr();
    // Scripts may destroy renderers from the message: go by instance ID.
    std::vector<int> ids;
    ids.reserve(renderers.size());
    for (BaseRenderer* renderer : renderers)
        // Component renderers carry the renderer base as a second base.
        if (Kavra::Component* component = dynamic_cast<Kavra::Component*>(renderer))
            ids.push_back(component->GetInstanceID());
    // The lock spans the whole message loop, so destroyed renderers are counted as pending
    // removals, which CullScene checks afterwards to prune its node list.
    if (registry)
        registry->SetRemovalLock(true);
    for (int id : ids)
    {
        // Looked up afresh for each message, as an earlier callback may have destroyed this
        // component.
        Kavra::Component* component = dynamic_cast<Kavra::Component*>(FindObjectByInstanceID(id));
        if (!component)
            continue;
        if (Kavra::GameObject* go = component->GetGameObjectPtr())
            go->SendMessage(kWillRenderObject);
    }
    if (registry)
        registry->SetRemovalLock(false);
}

// Finds the active lights, builds the per-node light slices that GetForwardLightIndices reads, and
// links the lights that cast shadows. Nodes are refreshed before the slices are built because the
// object test uses their bounds and matrices.
void CullLightsForVisibleNodes(const CullingParameters& input, CullResults& results)
{
    static const CameraShadowSetup kNoShadowData;
    CullLights(input, results.shadowCullData ? *results.shadowCullData : kNoShadowData, results.activeLights);
    RefreshVisibleNodes(results.nodes);

    results.forwardLightIndices.clear();
    results.forwardLightOffsets.clear();
    if (input.needsPerObjectLights)
    {
        const size_t count = results.nodes.size();
        results.forwardLightIndices.reserve(count * 3);
        // May stay uninitialised because the loop writes entries 0 to count - 1, before its
        // continue, and the end marker is written after it.
        results.forwardLightOffsets.resize_uninitialized(count + 1);
        const LightmapSettings* lightmaps = Lightmaps();
        const bool dual = lightmaps && lightmaps->GetLightmapsMode() == kDualLightmapsMode;
        // Objects lit by probes take their baked light from them.
        const LightProbes* probes = GetLightProbes();
        const bool probesExist = probes && probes->GetCellCount() > 0;
        for (size_t i = 0; i < count; ++i)
        {
            results.forwardLightOffsets[i] = (int)results.forwardLightIndices.size();
            const VisibleNode& node = results.nodes[i];
            BaseRenderer& renderer = *node.renderer;
            // A skipped node adds no indices, so its offset equals the next one and its light
            // count reads as 0.
            if (input.renderPath == kRenderPathPrePass && !renderer.GetNeedsForward())
                continue;
            const int layer = renderer.GetLayer();
            // Layer 8 gives 0x100. A layer of 32 or more gets an empty mask, since shifting a
            // 32-bit value that far is undefined.
            const UInt32 layerMask = layer < 32 ? (1u << layer) : 0u;
            const Renderer* component = dynamic_cast<const Renderer*>(&renderer);
            // Probe lighting counts as baked light, like a lightmap, but not in dual lightmap
            // mode. Renderers that are not Renderer components fail the cast and are never probe
            // lit.
            const bool probeLit = probesExist && !dual && component && component->GetUseLightProbes();
            CullLightsForObject(results.activeLights, node.worldAABB, node.localAABB, node.worldMatrix, node.invScale,
                                renderer.GetRendererType(), layerMask, renderer.IsLightmappedForRendering() || probeLit,
                                dual, results.forwardLightIndices);
        }
        results.forwardLightOffsets[count] = (int)results.forwardLightIndices.size();
    }

    results.shadowedLights.clear();
    DynamicArray<ActiveLight>& lights = results.activeLights.lights;
    // Links from an earlier pass would point into the list just cleared, so they are reset even
    // when shadows are off and the function returns below.
    for (ActiveLight& light : lights)
        light.shadowedLight = nullptr;
    if (QualityShadows() == 0)
        return;
    // Reserved up front: the links point into this array.
    results.shadowedLights.reserve(lights.size());
    for (size_t i = 0; i < lights.size(); ++i)
    {
        ActiveLight& light = lights[i];
        if (light.visible && light.hasShadows && light.light && light.light->GetShadows() != kShadowNone)
        {
            // At most one entry per light is pushed, which the reserve above covers, so the array
            // never reallocates and the stored addresses stay valid.
            results.shadowedLights.push_back((int)i);
            light.shadowedLight = &results.shadowedLights.back();
        }
    }
}

// Turns the prepared input into visible nodes: cull each set, flatten the index lists into one
// node array, cull lights, then send the messages and prune what they destroyed.
void CullScene(CullingParameters& input, CullResults& results)
{
    if (input.hasOcclusion)
        CullNodesOcclusion(input, results.visibleIndices);
    else
        CullNodesFrustum(input, results.visibleIndices);

    std::vector<BaseRenderer*> willRender;
    results.nodes.clear();
    size_t total = 0;
    for (int i = 0; i < kRendererSetCount; ++i)
        total += (size_t)results.visibleIndices[i].size;
    results.nodes.reserve(total);
    for (int i = 0; i < kRendererSetCount; ++i)
    {
        const RendererSet& set = input.renderers[i];
        const VisibleIndexList& list = results.visibleIndices[i];
        for (int k = 0; k < list.size; ++k)
        {
            // The indices are local to their set, so the node must be looked up in the set with
            // the same i.
            const SceneNode& node = set.nodes[list.indices[k]];
            if (node.needsCullCallback)
                willRender.push_back(node.renderer);
            VisibleNode& visible = results.nodes.emplace_back();
            visible.renderer = node.renderer;
            visible.lodFade = 0.0f;
        }
    }

    if (input.cullLights)
        CullLightsForVisibleNodes(input, results);
    SceneNodeRegistry* registry = GetSceneNodeRegistryPtr();
    // Removals may already be pending from before, so a change in the count, not a non-zero count,
    // shows that the callbacks destroyed something.
    const size_t pendingBefore = registry ? registry->GetPendingRemovalCount() : 0;
    SendWillRenderObject(willRender);
    if (registry)
        registry->MarkVisible(results.visibleIndices);
    // Renderers destroyed by the callbacks leave the visible list.
    if (registry && registry->GetPendingRemovalCount() != pendingBefore)
    {
        // Compacts in place and keeps the order. The write position never passes the read
        // position, so no unread node is overwritten. It must precede the refresh below, which
        // dereferences every node's renderer.
        size_t kept = 0;
        for (size_t i = 0; i < results.nodes.size(); ++i)
            if (!registry->WasRemovedDuringCallbacks(results.nodes[i].renderer))
                results.nodes[kept++] = results.nodes[i];
        results.nodes.resize_uninitialized(kept);
    }
    RefreshVisibleNodes(results.nodes);
}
