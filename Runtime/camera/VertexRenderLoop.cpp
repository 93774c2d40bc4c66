/*
 * Draws a list of objects with per-vertex lights in two phases. The first picks a sub-shader for
 * each object, gathers its lights into one shared byte buffer and records an entry for each usable
 * pass. The second walks the sorted entries and joins neighbouring draws of equal state in a
 * batch. Entries name their object by index, so sorting them is harmless as long as objectData
 * stays parallel to objects. Other renderables of the loop are invoked whenever the queue index
 * rises, and the rest at the end.
 */
#include "Runtime/camera/VertexRenderLoop.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/camera/Camera.h"
#include "Runtime/camera/RenderLoop.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/meshes/BaseRenderer.h"
#include "Runtime/meshes/lighting/ForwardLights.h"
#include "Runtime/meshes/lighting/LightCulling.h"
#include "Runtime/player/LightmapSettings.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/RuntimeShader.h"
#include "Runtime/shaders/Shader.h"

namespace
{
struct VertexObjectData
{
    float invScale;
    float lodFade;
    // An offset and not a pointer, because the buffer can move while later objects append their
    // lights.
    uint32_t lightsOffset;
    int subShaderIndex;
};

struct VertexPassState : LitPassState
{
    const VertexLightsBlock* lights = nullptr;

    // Light lists match when they are one block or hold the same pointers in the same order; the
    // same two lights swapped do not match. The null test makes the default-constructed previous
    // state fail, so the first draw always sets up its pass.
    bool CanBatchWith(const VertexPassState& o) const
    {
        if (!SharesStateWith(o) || !lights || !o.lights)
            return false;
        return lights == o.lights || (lights->lightCount == o.lights->lightCount &&
                                      std::memcmp(lights->GetLights(), o.lights->GetLights(),
                                                  sizeof(ActiveLight*) * (size_t)lights->lightCount) == 0);
    }
};

// With no settings, an index past the end or an entry without a texture, the object counts as not
// lightmapped and takes Vertex passes, not VertexLM ones.
bool HasLightmapTexture(int lightmapIndex)
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings && lightmapIndex < (int)settings->GetLightmaps().size() &&
           settings->GetLightmaps()[(size_t)lightmapIndex].m_Lightmap.GetInstanceID() != 0;
}
} // namespace

bool IsVertexPassUsable(int enabledRenderOptions, int passOptions, int passType, bool lightmapped, bool rgbmCapable)
{
    // Each option the pass asks for must be enabled: with 1 enabled, a pass asking for 3 is
    // refused and one asking for 0 goes on.
    if ((passOptions & enabledRenderOptions) != passOptions)
        return false;
    switch (passType)
    {
    case Lumaform::kLightModeAlways: return true;
    case Lumaform::kLightModeVertex: return !lightmapped;
    case Lumaform::kLightModeVertexLM: return lightmapped && !rgbmCapable;
    case Lumaform::kLightModeVertexLMRGBM: return lightmapped && rgbmCapable;
    default: return false;
    }
}

void DoVertexRenderLoop(RenderLoop& loop, RenderObjectList& objects, bool opaque, const ActiveLights& activeLights,
                        bool linearColorSpace, bool clear)
{
    const size_t count = objects.size();
    std::vector<VertexObjectData> objectData;
    objectData.reserve(count);
    std::vector<RenderPassData> passes;
    passes.reserve(count);
    DynamicArray<UInt8> lightData;
    lightData.reserve(count * (sizeof(VertexLightsBlock) + sizeof(ActiveLight*)));
    const int enabledOptions = GetEnabledRenderOptions();
    const bool rgbm = false; // no device here offers RGBM lightmaps
    const CullResults* results = loop.cullResults;

    for (size_t i = 0; i < count; ++i)
    {
        const RenderObjectData& ro = objects[i];
        const VisibleNode& node = *ro.visibleNode;
        // Added before the continue below, so the index matches the object's even when that object
        // draws nothing.
        VertexObjectData& od = objectData.emplace_back();
        // Unlike the forward loop, only an index with a lightmap texture counts.
        const bool lightmapped = HasLightmapTexture(ro.lightmapIndex);
        const Lumaform::RuntimeShader* runtime = ro.shader ? ro.shader->GetRuntimeShader() : nullptr;
        int subShader = ro.subShaderIndex;
        if (subShader == -1 && runtime)
            subShader = runtime->m_RenderPathSubShader[lightmapped ? 1 : 0];
        if (!runtime || subShader < 0 || subShader >= (int)runtime->m_SubShaders.size())
            subShader = -1;
        od.subShaderIndex = subShader;

        od.lightsOffset = (uint32_t)lightData.size();
        int lightCount;
        const int* lightIndices;
        ForwardLightsObject object;
        GetObjectLightsQuery(results, ro, object, lightIndices, lightCount);
        FindVertexLightsForObject(lightData, lightIndices, lightCount, activeLights, object);
        od.invScale = node.invScale;
        od.lodFade = node.lodFade;

        if (subShader < 0)
            continue;
        const Lumaform::SubShader& sub = *runtime->m_SubShaders[(size_t)subShader];
        // Counting stops at two, since all that matters is whether the object draws once or
        // several times; multi-pass draws are kept out of batching.
        int usable = 0;
        for (int p = 0; p < sub.m_PassCount && usable < 2; ++p)
        {
            // The low 16 bits hold the options and the rest the pass type: 0x00020001 splits into
            // options 1 and type 2.
            const int word = sub.m_Passes[(size_t)p]->m_LightModeWord;
            if (IsVertexPassUsable(enabledOptions, word & 0xFFFF, word >> 16, lightmapped, rgbm))
                ++usable;
        }
        bool first = true;
        for (int p = 0; p < sub.m_PassCount; ++p)
        {
            const int word = sub.m_Passes[(size_t)p]->m_LightModeWord;
            if (!IsVertexPassUsable(enabledOptions, word & 0xFFFF, word >> 16, lightmapped, rgbm))
                continue;
            RenderPassData rp;
            rp.roIndex = (int32_t)i;
            rp.data = PackVertexPass(p, first, usable >= 2);
            passes.push_back(rp);
            first = false;
        }
    }

    SortVertexPasses(passes.data(), passes.size(), objects.data(), opaque);

    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(loop.worldToCamera);
    device.SetSRGBWrite(ShouldWriteSRGB(*loop.camera, linearColorSpace));
    if (clear)
        loop.camera->ClearNoSkybox(false);

    RenderableCursor renderables(loop);
    BatchRenderer batch;
    int currentQueue = loop.queueStart;
    VertexPassState previous;
    const ChannelBindings* channels = nullptr;
    for (const RenderPassData& rp : passes)
    {
        const RenderObjectData& ro = objects[(size_t)rp.roIndex];
        const VertexObjectData& od = objectData[(size_t)rp.roIndex];
        const VisibleNode& node = *ro.visibleNode;
        BaseRenderer& renderer = *node.renderer;
        if (ro.queueIndex > currentQueue)
        {
            // Pending draws belong to the lower queue and must go out before the renderables that
            // come after it.
            batch.Flush();
            renderables.InvokeUpTo(ro.queueIndex);
            currentQueue = ro.queueIndex;
        }
        // The buffer no longer grows here, so pointers into it hold until the loop ends.
        const VertexLightsBlock& lights =
            *reinterpret_cast<const VertexLightsBlock*>(lightData.data() + od.lightsOffset);
        VertexPassState state;
        state.SetFromObject(ro, rp, od.invScale, od.lodFade, od.subShaderIndex);
        state.lights = &lights;

        bool changed = true;
        // Joining needs a zero static batch index, a single pass and equal state. In the other
        // case the flush comes first, while the state of the pending draws is still set.
        if (ro.staticBatchIndex == 0 && (rp.data & kVertexMultiPassFlag) == 0 && state.CanBatchWith(previous))
            changed = false;
        else
        {
            batch.Flush();
            previous = state;
        }

        // The object's own matrix is handed to batch.Add instead.
        const Matrix4x4f identity;
        device.SetWorldMatrix(identity.GetPtr());
        SetLODFade(device, od.lodFade, od.invScale);
        renderer.ApplyCustomProperties(*ro.material, ro.shader, od.subShaderIndex);
        // A joined draw reuses the lightmaps, lights and channels of the one before it; if that
        // pass gave null channels, the joined draw is skipped as well.
        if (changed)
        {
            SetupLightmaps(ro.lightmapIndex, state.lightmapST, true);
            SetupVertexLights(device, lights.lightCount, lights.GetLights());
            channels = ro.material->SetPassWithShader(state.passIndex, ro.shader, od.subShaderIndex);
        }
        if (channels)
            batch.Add(&renderer, ro.subsetIndex, channels, node.worldMatrix, node.transformType);
    }
    // The last batch must be drawn before sRGB writing is switched off.
    batch.Flush();
    device.SetSRGBWrite(false);
    device.SetViewMatrix(loop.worldToCamera);
    renderables.InvokeRemaining();
}
