/*
 * Draws a camera's visible objects with forward lighting, in two stages. DoForwardShaderRenderLoop
 * walks the objects, picks a subshader for each, finds its lights, gathers the bounds of shadow
 * receivers and emits one entry per usable pass. The sorted entries then go to PerformRendering,
 * which renders the shadow maps, returns to the camera's target and draws, batching neighbours
 * with equal state and repeating additive passes once per light. Objects, their extra data and the
 * passes are tied together by object index, and light data by byte offset into one shared buffer.
 */
#include "Runtime/camera/ForwardRenderLoop.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/camera/Camera.h"
#include "Runtime/foundation/math/Intersection.h"
#include "Runtime/camera/RenderLoop.h"
#include "Runtime/camera/ShadowMapRendering.h"
#include "Runtime/graphics/RenderTexture.h"
#include "Runtime/graphics/TemporaryRenderTexturePool.h"
#include "Runtime/camera/VertexRenderLoop.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/meshes/BaseRenderer.h"
#include "Runtime/meshes/lighting/ForwardLights.h"
#include "Runtime/meshes/lighting/Light.h"
#include "Runtime/meshes/lighting/LightCulling.h"
#include "Runtime/meshes/lighting/RenderSettings.h"
#include "Runtime/meshes/shadows/Shadows.h"
#include "Runtime/player/LightmapSettings.h"
#include "Runtime/player/QualitySettings.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/RuntimeShader.h"
#include "Runtime/shaders/Shader.h"

namespace
{
// Per render object: what the draw needs besides the object record.
struct ForwardObjectData
{
    float invScale;
    float lodFade;
    // Byte offset into lightData. A pointer would dangle, because the buffer may move while later
    // objects append their lights.
    uint32_t lightsOffset;
    // -1 when the object has no usable subshader; it then gets no passes.
    int subShaderIndex;
};

struct ShadowLightInfo
{
    const ActiveLight* light;
    // Null until the map is rendered, and still null afterwards if none could be made.
    RenderTexture* shadowMap;
    Matrix4x4f shadowMatrix;
    // World bounds of the objects that receive this light's shadow, not of those that cast it.
    MinMaxAABB receiverBounds;
};

void GrowBounds(MinMaxAABB& bounds, const AABB& box)
{
    bounds.Encapsulate(box.GetMin());
    bounds.Encapsulate(box.GetMax());
}

void Expand(MinMaxAABB& bounds, float amount)
{
    bounds.m_Min -= Vector3f(amount, amount, amount);
    bounds.m_Max += Vector3f(amount, amount, amount);
}

const Lumaform::RuntimeShader* RuntimeOf(const RenderObjectData& ro)
{
    return ro.shader ? ro.shader->GetRuntimeShader() : nullptr;
}

// Working state of one DoForwardShaderRenderLoop call: filled per object first, then only read by
// PerformRendering, apart from the shadow maps and batches made there.
struct ForwardShaderRenderLoop
{
    RenderLoop* context = nullptr;
    RenderObjectList* objects = nullptr;
    std::vector<ForwardObjectData> objectData;
    DynamicArray<UInt8> lightData;
    std::vector<RenderPassData> passes;
    MinMaxAABB mainReceiverBounds;
    std::vector<ShadowLightInfo> shadowLights;
    std::vector<int> shadowReceivers;
    BatchRenderer batch;

    // The reference points into lightData and is valid only until another object's lights are
    // appended.
    const ForwardLightsBlock& Lights(int roIndex) const
    {
        return *reinterpret_cast<const ForwardLightsBlock*>(lightData.data() +
                                                            objectData[(size_t)roIndex].lightsOffset);
    }
    void RenderLightShadowMap(ShadowLightInfo& info, bool softShadows, bool main);
    ShadowFadeCamera FadeCamera() const;
    void PerformRendering(const ActiveLight* mainShadowLight, RenderTexture* mainShadowMap, bool disableDynamicBatching,
                          bool srgbWrite, bool clear);
};

// Renders one light's map and stores it with its matrix in info. It changes the render target, so
// the caller must set the camera's target up again. Shadow keywords are cleared on the way out.
void ForwardShaderRenderLoop::RenderLightShadowMap(ShadowLightInfo& info, bool softShadows, bool main)
{
    const Light& light = *info.light->light;
    SetShadowKeywords(light.GetType(), light.GetShadows(), false, softShadows);
    GetGfxDevice().SetViewMatrix(context->worldToCamera);
    info.shadowMap = nullptr;
    if (context->shadowCullData)
    {
        LightShadowSetup setup(*context->shadowCullData);
        // Room for four cascades. The first matrix is kept as the light's own; the main light also
        // uploads the whole set with its split distances and spheres.
        Matrix4x4f matrices[4];
        info.shadowMap = ::RenderLightShadowMap(setup, *info.light, info.receiverBounds, matrices);
        info.shadowMatrix = matrices[0];
        if (info.shadowMap && main)
            SetCascadeShaderParams(matrices, setup.splitDistances, setup.splitSpheres);
    }
    ClearShadowKeywords();
}

ShadowFadeCamera ForwardShaderRenderLoop::FadeCamera() const
{
    ShadowFadeCamera fade;
    const Camera& camera = *context->camera;
    fade.farClip = camera.GetFar();
    fade.fieldOfView = camera.GetFov();
    fade.position = context->cameraPosition;
    if (context->shadowCullData)
        fade.viewDir = context->shadowCullData->viewDir;
    return fade;
}

// The order matters: shadow maps first, because they replace the render target, then the camera's
// target and clear, then the passes, and the release of the maps only after the last batch is
// flushed.
void ForwardShaderRenderLoop::PerformRendering(const ActiveLight* mainShadowLight, RenderTexture* mainShadowMap,
                                               bool disableDynamicBatching, bool srgbWrite, bool clear)
{
    GfxDevice& device = GetGfxDevice();
    RenderLoop& loop = *context;
    ClearShadowKeywords();
    // Additive passes narrow the scissor to a light's screen area, so the caller's state is saved
    // here and put back afterwards.
    const bool scissorWasOn = device.IsScissorEnabled();
    int savedScissor[4];
    device.GetScissorRect(savedScissor);
    const bool softShadows = AreSoftShadowsEnabled();

    // Shadow maps: the main directional light's, then the additional lights'.
    ShadowLightInfo mainShadow{mainShadowLight, nullptr, Matrix4x4f(), mainReceiverBounds};
    if (mainShadowLight)
    {
        // Gives flat receivers some thickness: a ground plane at height 0 spans -0.01 to 0.01.
        Expand(mainShadow.receiverBounds, 0.01f);
        RenderLightShadowMap(mainShadow, softShadows, true);
    }
    for (ShadowLightInfo& info : shadowLights)
    {
        Expand(info.receiverBounds, 0.01f);
        RenderLightShadowMap(info, softShadows, false);
    }
    const ShadowFadeCamera fadeCamera = FadeCamera();
    const bool shadowMapsRendered = mainShadow.shadowMap != nullptr || !shadowLights.empty();
    // Without any shadowed light the camera's target was never left, so the setup is skipped. It
    // has to come before the clear, which would otherwise hit a shadow map.
    if (mainShadowLight || !shadowLights.empty())
    {
        loop.camera->SetupRender(kRenderFlagSetRenderTarget);
        ClearShadowKeywords();
    }

    device.SetViewMatrix(loop.worldToCamera);
    device.SetSRGBWrite(srgbWrite);
    if (clear)
        loop.camera->ClearNoSkybox(false);

    RenderableCursor renderables(loop);
    int currentQueue = loop.queueStart;
    ForwardPassState previous;
    const ChannelBindings* channels = nullptr;
    int viewport[4];
    device.GetViewport(viewport);

    for (const RenderPassData& rp : passes)
    {
        const RenderObjectData& ro = (*objects)[(size_t)rp.roIndex];
        const ForwardObjectData& od = objectData[(size_t)rp.roIndex];
        const VisibleNode& node = *ro.visibleNode;
        BaseRenderer& renderer = *node.renderer;
        const ForwardLightsBlock& lights = Lights(rp.roIndex);
        // Other renderables are interleaved with objects by queue. Pending objects are flushed
        // first, so that they are drawn before the renderables of a later queue.
        if (ro.queueIndex > currentQueue)
        {
            batch.Flush();
            renderables.InvokeUpTo(ro.queueIndex);
            currentQueue = ro.queueIndex;
        }

        const int passType = GetForwardPassType(rp.data);
        const int passIndex = GetPassIndex(rp.data);
        ForwardPassState state;
        state.SetFromObject(ro, rp, od.invScale, od.lodFade, od.subShaderIndex);
        state.passType = passType;
        state.lights = &lights;
        state.receiveShadows = shadowMapsRendered && renderer.GetReceiveShadows() && loop.shadowCullData &&
                               IsInShadowRange(*loop.shadowCullData, node.worldAABB);

        bool changed;
        // Splits the batch without setting the pass again: the state still matches, but the object
        // must not be merged with earlier ones. It applies to objects with static batch index 0
        // that have several passes or cast into the main shadow map, or when dynamic batching is
        // off.
        const bool forcedFlush =
            ro.staticBatchIndex == 0 && (disableDynamicBatching || (rp.data & kForwardMultiPassFlag) != 0 ||
                                         (mainShadow.shadowMap != nullptr && renderer.GetCastShadows()));
        // Additive passes are excluded because they set up their lights one by one and draw at
        // once, outside the batch.
        if (passType != Lumaform::kLightModeForwardAdd && state.CanBatchWith(previous))
        {
            if (forcedFlush)
                batch.Flush();
            changed = false;
        }
        else
        {
            batch.Flush();
            previous = state;
            changed = true;
        }

        SetLODFade(device, od.lodFade, od.invScale);
        // Has to precede SetPassWithShader below, so that the pass sees this renderer's values.
        renderer.ApplyCustomProperties(*ro.material, ro.shader, od.subShaderIndex);

        if (passType == Lumaform::kLightModeForwardAdd)
        {
            for (int i = 0; i < lights.addLightCount; ++i)
            {
                const ActiveLight& active = *lights.GetLights()[i];
                const Light& light = *active.light;
                // Only the last light in the list is blended, which softens its coming and going.
                // With three lights, the first two use 1 and the third uses lastAddLightBlend.
                const float fade = i == lights.addLightCount - 1 ? lights.lastAddLightBlend : 1.0f;
                SetupForwardAddLight(device, light, fade);
                const bool local = light.GetType() == kLightPoint || light.GetType() == kLightSpot;
                // Point and spot lights reach a limited screen area, so pixels outside it are
                // skipped. Other lights keep the current scissor.
                if (local)
                    SetLightScissorRect(device, active.screenRect, viewport, false);
                const ShadowLightInfo* shadowed = nullptr;
                // Matches by light pointer. A light that was left out of the list, or whose map
                // could not be made, is drawn without shadows.
                if (state.receiveShadows && light.GetShadows() != kShadowNone)
                    for (const ShadowLightInfo& s : shadowLights)
                        if (s.light == &active && s.shadowMap)
                            shadowed = &s;
                if (shadowed)
                {
                    SetupShadowMapParams(fadeCamera, light, *shadowed->shadowMap, shadowed->shadowMatrix, false);
                    SetShadowKeywords(light.GetType(), light.GetShadows(), light.GetType() == kLightDirectional,
                                      softShadows);
                }
                // Light values and shadow keywords must be in place before the pass is set. If
                // that fails only the draw is skipped; the keywords and scissor are still undone
                // below.
                const ChannelBindings* addChannels =
                    ro.material->SetPassWithShader(passIndex, ro.shader, od.subShaderIndex);
                if (addChannels)
                {
                    SetupObjectMatrix(node.worldMatrix, node.transformType);
                    renderer.Render(ro.subsetIndex, *addChannels);
                }
                if (shadowed)
                    ClearShadowKeywords();
                if (local)
                    ClearLightScissorRect(device, scissorWasOn, savedScissor);
            }
            // The additive state is now in previous, so a following pass of another type can't
            // match it and sets up its own state in full.
            continue;
        }

        // Lights, lightmaps and the pass are set once per run of matching passes; the later ones
        // reuse channels.
        if (changed)
        {
            const Matrix4x4f identity;
            switch (passType)
            {
            case Lumaform::kLightModeVertex:
            case Lumaform::kLightModeVertexLM:
            case Lumaform::kLightModeVertexLMRGBM:
                device.SetWorldMatrix(identity.GetPtr());
                SetupLightmaps(ro.lightmapIndex, state.lightmapST, true);
                SetupVertexLights(device, lights.vertexLightCount, lights.GetVertexLights());
                break;
            case Lumaform::kLightModeForwardBase:
                device.SetWorldMatrix(identity.GetPtr());
                SetupForwardBaseLights(device, lights);
                SetupLightmaps(ro.lightmapIndex, state.lightmapST, false);
                // Only one main light has a map in this call. Objects lit mainly by another light
                // are drawn without main shadows.
                if (state.receiveShadows && mainShadow.shadowMap && lights.mainLight == mainShadowLight)
                {
                    const Light& light = *mainShadowLight->light;
                    SetupShadowMapParams(fadeCamera, light, *mainShadow.shadowMap, mainShadow.shadowMatrix, false);
                    SetShadowKeywords(light.GetType(), light.GetShadows(), true, softShadows);
                }
                break;
            default:
            {
                // Passes that take no lights get zero ambient harmonics and disabled lights;
                // otherwise values from the previous pass would leak in.
                static const float kZeroSH[kSHCoefficientFloats] = {};
                device.DisableLights(0);
                SetupSHConstants(kZeroSH, device.GetBuiltinParamValues());
                SetupLightmaps(ro.lightmapIndex, state.lightmapST, false);
                break;
            }
            }
            channels = ro.material->SetPassWithShader(passIndex, ro.shader, od.subShaderIndex);
        }
        // Channels stay null when the pass could not be set, and matching objects that follow are
        // then skipped too.
        if (channels)
            batch.Add(&renderer, ro.subsetIndex, channels, node.worldMatrix, node.transformType);
        // The pass has already been set with its keywords, so clearing them now only keeps them
        // away from later passes.
        if (passType == Lumaform::kLightModeForwardBase)
            ClearShadowKeywords();
    }

    // Pending draws may still sample the shadow maps, so they must be issued before the maps go
    // back to the pool.
    batch.Flush();
    ClearShadowKeywords();
    TemporaryRenderTexturePool& pool = GetTemporaryRenderTexturePool();
    // A map the caller passed in stays the caller's to release.
    if (mainShadow.shadowMap && mainShadow.shadowMap != mainShadowMap)
        pool.Release(mainShadow.shadowMap);
    for (ShadowLightInfo& info : shadowLights)
        if (info.shadowMap)
            pool.Release(info.shadowMap);
    if (scissorWasOn)
        device.SetScissorRect(savedScissor[0], savedScissor[1], savedScissor[2], savedScissor[3]);
    else
        device.DisableScissor();
    // Runs the renderables queued after the last object. The view matrix and sRGB setting are
    // reset after them, since they may change device state.
    renderables.InvokeRemaining();
    device.SetSRGBWrite(false);
    device.SetViewMatrix(loop.worldToCamera);
}
} // namespace

// True when two passes can share one setup. Blocks at different addresses may still hold equal
// lighting, so their contents are compared from cheap to costly.
bool ForwardPassState::CanBatchWith(const ForwardPassState& o) const
{
    if (!SharesStateWith(o) || passType != o.passType || receiveShadows != o.receiveShadows || !lights || !o.lights)
        return false;
    if (lights != o.lights)
    {
        const ForwardLightsBlock& a = *lights;
        const ForwardLightsBlock& b = *o.lights;
        if (a.mainLight != b.mainLight || a.addLightCount != b.addLightCount ||
            a.vertexLightCount != b.vertexLightCount)
            return false;
        // Additive and vertex lights lie in one array, so one comparison covers both. The counts
        // were found equal above, so it stays inside both blocks; the same lights in another order
        // don't match.
        const int n = a.addLightCount + a.vertexLightCount;
        if (std::memcmp(a.GetLights(), b.GetLights(), sizeof(ActiveLight*) * (size_t)n) != 0)
            return false;
        if (std::memcmp(a.sh, b.sh, sizeof(a.sh)) != 0)
            return false;
        // Blend factors may differ by rounding without breaking a batch.
        if (std::fabs(a.lastAddLightBlend - b.lastAddLightBlend) > 1e-6f ||
            std::fabs(a.lastVertexLightBlend - b.lastVertexLightBlend) > 1e-6f)
            return false;
    }
    return true;
}

bool IsForwardPassUsable(int enabledRenderOptions, int passOptions, int passType, bool lightmapped, bool rgbmCapable,
                         bool vertexLitSubShader, bool hasAdditionalLights)
{
    // A vertex-lit subshader draws in the forward loop as the vertex-lit loop would.
    if (vertexLitSubShader)
        return IsVertexPassUsable(enabledRenderOptions, passOptions, passType, lightmapped, rgbmCapable);
    // Every option the pass asks for must be enabled. A pass needing 5 with only 4 enabled gives
    // 4, not 5, and is dropped.
    if ((passOptions & enabledRenderOptions) != passOptions)
        return false;
    switch (passType)
    {
    case Lumaform::kLightModeAlways:
    case Lumaform::kLightModeForwardBase: return true;
    // Without additional lights the pass would loop over nothing, and counting it would mark the
    // object as multi-pass for no reason.
    case Lumaform::kLightModeForwardAdd: return hasAdditionalLights;
    default: return false;
    }
}

// Collects, sorts and draws in one call. A transparent call (opaque false) gathers no shadow
// receivers, so it renders no shadow maps.
void DoForwardShaderRenderLoop(RenderLoop& loop, RenderObjectList& objects, bool opaque, bool disableDynamicBatching,
                               RenderTexture* mainShadowMap, const ActiveLights& activeLights, bool linearColorSpace,
                               bool clear)
{
    QualitySettings* quality = GetQualitySettingsOrNull();
    const QualitySetting* level = quality ? &quality->GetCurrentLevel() : nullptr;
    const bool shadows =
        opaque && CheckPlatformSupportsShadows() && level && level->shadows != 0 && level->shadowDistance > 0.0f;
    const bool rgbm = false; // no device here offers RGBM lightmaps
    const int enabledOptions = GetEnabledRenderOptions();
    // Without quality settings no light is allowed per pixel.
    const int pixelLightCount = level ? level->pixelLightCount : 0;
    ColorRGBAf ambient(0, 0, 0, 0);
    if (RenderSettings* settings = GetRenderSettingsPtr())
        ambient = settings->GetAmbientLight();
    if (linearColorSpace)
        ambient = GammaToLinearSpace(ambient);
    const LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    const bool dual = lightmaps && lightmaps->GetLightmapsMode() == kDualLightmapsMode;
    const CullResults* results = loop.cullResults;

    ForwardShaderRenderLoop state;
    state.context = &loop;
    state.objects = &objects;
    const size_t count = objects.size();
    state.objectData.reserve(count);
    state.passes.reserve(count);
    // Room for about four lights per object. This is only an estimate; the buffer may still grow.
    state.lightData.reserve(count * (sizeof(ForwardLightsBlock) + 4 * sizeof(ActiveLight*)));
    const ActiveLight* mainShadowLight = nullptr;

    for (size_t i = 0; i < count; ++i)
    {
        RenderObjectData& ro = objects[i];
        const VisibleNode& node = *ro.visibleNode;
        BaseRenderer& renderer = *node.renderer;
        // Added for every object, even one without passes, so that index i means the same object
        // in both lists.
        ForwardObjectData& od = state.objectData.emplace_back();
        const bool lightmapped = ro.lightmapIndex < kLightmapIndexWithoutLightmap;

        const Lumaform::RuntimeShader* runtime = RuntimeOf(ro);
        bool vertexLit = false;
        int subShader = ro.subShaderIndex;
        // -1 means no subshader was chosen beforehand. Entry 2 is the forward one; failing that,
        // entry 1 serves lightmapped objects and entry 0 the rest, drawn by vertex-lit rules.
        // Entries {0, 1, -1} with a lightmap give subshader 1.
        if (subShader == -1 && runtime)
        {
            subShader = runtime->m_RenderPathSubShader[2];
            if (subShader == -1)
            {
                subShader = runtime->m_RenderPathSubShader[lightmapped ? 1 : 0];
                vertexLit = true;
            }
        }
        // Folds a missing shader and an index out of range into -1, so that the lookups below may
        // use runtime whenever the index is not negative.
        if (!runtime || subShader < 0 || subShader >= (int)runtime->m_SubShaders.size())
            subShader = -1;
        od.subShaderIndex = subShader;
        od.invScale = node.invScale;
        od.lodFade = node.lodFade;

        // Taken before the light search appends its block, so it marks where that block starts.
        od.lightsOffset = (uint32_t)state.lightData.size();
        int lightCount;
        const int* lightIndices;
        ForwardLightsObject object;
        GetObjectLightsQuery(results, ro, object, lightIndices, lightCount);
        const Lumaform::SubShader* sub = subShader >= 0 ? runtime->m_SubShaders[(size_t)subShader] : nullptr;
        // Without an additive pass, extra lights can't be drawn one by one, so the search is told
        // about it.
        FindForwardLightsForObject(state.lightData, lightIndices, lightCount, activeLights, object, lightmapped, dual,
                                   vertexLit, pixelLightCount, !(sub && sub->m_HasForwardAddPass), ambient);
        const ForwardLightsBlock& block = state.Lights((int)i);

        if (shadows && loop.shadowCullData && IsInShadowRange(*loop.shadowCullData, node.worldAABB))
        {
            state.shadowReceivers.push_back((int)i);
            if (renderer.GetReceiveShadows())
            {
                const ActiveLight* main = block.mainLight;
                if (main && main->light && main->light->GetShadows() != kShadowNone)
                {
                    // The first shadow-casting main light met becomes the only one with a main
                    // map. Bounds grow only for objects that share it, which keeps its map tight
                    // around its receivers.
                    if (!mainShadowLight)
                        mainShadowLight = main;
                    if (main == mainShadowLight)
                        GrowBounds(state.mainReceiverBounds, node.worldAABB);
                }
                if (sub && sub->m_ForwardAddShadows)
                    for (int a = 0; a < block.addLightCount; ++a)
                    {
                        const ActiveLight* add = block.GetLights()[a];
                        if (!add->light || add->light->GetShadows() == kShadowNone)
                            continue;
                        // Each light is listed once; further receivers only widen its bounds.
                        ShadowLightInfo* info = nullptr;
                        for (ShadowLightInfo& s : state.shadowLights)
                            if (s.light == add)
                                info = &s;
                        if (info)
                        {
                            GrowBounds(info->receiverBounds, node.worldAABB);
                            continue;
                        }
                        const Light& light = *add->light;
                        if (light.GetType() != kLightDirectional)
                        {
                            const Vector3f& p = light.GetWorldPosition();
                            const Matrix4x4f& v = loop.worldToCamera;
                            // The camera looks down negative z, so depth is the negated view z. A
                            // light 60 ahead with range 10 comes no nearer than 50, so with a
                            // shadow distance of 40 it needs no map.
                            const float depth =
                                -(v.Get(2, 0) * p.x + v.Get(2, 1) * p.y + v.Get(2, 2) * p.z + v.Get(2, 3));
                            if (depth - light.GetRange() > level->shadowDistance)
                                continue;
                        }
                        ShadowLightInfo made{add, nullptr, Matrix4x4f(), MinMaxAABB()};
                        GrowBounds(made.receiverBounds, node.worldAABB);
                        state.shadowLights.push_back(made);
                    }
            }
        }

        if (!sub)
            continue;
        // Usable passes are counted before any is emitted, because the first one must already
        // carry the multi-pass flag. Counting stops at 2, as more makes no difference.
        int usable = 0;
        for (int p = 0; p < sub->m_PassCount && usable < 2; ++p)
        {
            // The low 16 bits hold the options the pass needs, the high bits its type: 0x00030001
            // is type 3 needing option 1.
            const int word = sub->m_Passes[(size_t)p]->m_LightModeWord;
            if (IsForwardPassUsable(enabledOptions, word & 0xFFFF, word >> 16, lightmapped, rgbm, vertexLit,
                                    block.addLightCount > 0))
                ++usable;
        }
        bool first = true;
        for (int p = 0; p < sub->m_PassCount; ++p)
        {
            const int word = sub->m_Passes[(size_t)p]->m_LightModeWord;
            if (!IsForwardPassUsable(enabledOptions, word & 0xFFFF, word >> 16, lightmapped, rgbm, vertexLit,
                                     block.addLightCount > 0))
                continue;
            RenderPassData rp;
            rp.roIndex = (int32_t)i;
            rp.data = PackForwardPass(p, word >> 16, first, usable >= 2);
            state.passes.push_back(rp);
            first = false;
        }
    }

    // From here on lightData no longer grows, so PerformRendering may keep pointers to its blocks
    // while it compares passes.
    SortForwardPasses(state.passes.data(), state.passes.size(), objects.data(), opaque);
    state.PerformRendering(mainShadowLight, mainShadowMap, disableDynamicBatching,
                           ShouldWriteSRGB(*loop.camera, linearColorSpace), clear);
}
