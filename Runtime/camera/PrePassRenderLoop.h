#pragma once
// The deferred lighting loop: a base pass writes normals, depth and a
// stencil mark per pixel, a lighting pass accumulates every light into a
// light buffer selecting pixels by those marks, and a final pass draws the
// objects with the light buffer.
#include <cstdint>

#include "Runtime/camera/RenderObjects.h"
#include "Runtime/foundation/math/AABB.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/RenderStates.h"

struct RenderLoop;
struct ActiveLight;
struct ActiveLights;
class RenderTexture;
class Mesh;

// Stencil marks of the base pass.
enum
{
    kPrePassStencilCovered = 0x80,
    kPrePassStencilRealtimeLit = 0x40,
    kPrePassStencilBeyondShadows = 0x20,
    kPrePassStencilLightVolume = 0x10,
};

// The layers some light excludes; the first four get stencil bits 3..0.
struct LayerStencilBits
{
    uint32_t mask = 0;
    int32_t bits[32];
    uint32_t count = 0;
};
void BuildLayerStencilBits(LayerStencilBits& table, uint32_t mask);
// The complement of the AND of every light's culling mask (0 masks ignored);
// 0 without lights.
uint32_t ComputeExcludedLayerMask();

// True when a is drawn before b.
bool PrePassObjectSorter(const RenderObjectData& a, const RenderObjectData& b);

// How one light's passes select their pixels.
struct LightPassPlan
{
    int passCount = 1;
    int referenceOffsets[2] = {0, 0};
    // The volume is stencil-marked first (a point or spot light away from
    // the near and far planes).
    bool volumeStencil = false;
    // Stencil bits of the layers the light excludes.
    int excludedBits = 0;
    int lightmappingMode = 0;
};
LightPassPlan PlanLightPasses(int lightType, int lightmappingMode, int lightmapsMode, bool crossesNear, bool crossesFar,
                              uint32_t cullingMask, const LayerStencilBits& table);
// The volume-marking pre-pass's stencil state and reference.
GfxStencilState GetLightVolumeStencil(const LightPassPlan& plan, int& reference);
// The stencil state and reference of lighting pass i.
GfxStencilState GetLightPassStencil(const LightPassPlan& plan, int pass, int& reference);
// Sets the stencil of the volume pre-pass (when the plan marks the volume)
// and then of each lighting pass, calling draw(-1) for the pre-pass and
// draw(i) for pass i after its stencil is set.
template<class DrawFn>
void ApplyLightStencilSequence(GfxDevice& device, const LightPassPlan& plan, DrawFn&& draw)
{
    int reference = 0;
    if (plan.volumeStencil)
    {
        const GfxStencilState volume = GetLightVolumeStencil(plan, reference);
        device.SetStencilState(device.CreateStencilState(volume), reference);
        draw(-1);
    }
    for (int i = 0; i < plan.passCount; ++i)
    {
        const GfxStencilState pass = GetLightPassStencil(plan, i, reference);
        device.SetStencilState(device.CreateStencilState(pass), reference);
        draw(i);
    }
}
// The base pass's stencil value for an object (bit 7, 6, 5 as marked above)
// before its layer bit.
int GetBasePassStencilBase(bool lightProbeRule, bool intermediateRenderer, bool usesLightProbes, bool lightmapped,
                           bool insideShadowDistance);

// The built-in light volumes: a coarse and a fine sphere enclosing the unit
// sphere, and the spot pyramid (apex at the origin, base at z = 1 spanning
// -1..1). Looked up in the built-in resources, else made once in code.
Mesh* GetLightVolumeMesh(int kind);
enum
{
    kLightVolumeCoarseSphere = 0,
    kLightVolumeFineSphere = 1,
    kLightVolumePyramid = 2,
};
// Frees the meshes and materials made here (clean-up, tests).
void CleanupPrePassResources();

// The deferred loop on a camera's opaque objects. Objects whose shader has
// no deferred subshader are copied into forwardObjects; mainShadows receives
// the main directional light's screen-space shadows (null without them),
// recorded with the loop's temporary buffers.
void RenderPrePass(RenderLoop& loop, RenderObjectList& opaque, RenderObjectList& forwardObjects,
                   RenderTexture*& mainShadows);
// Installs RenderPrePass as the render loops' deferred path.
void RegisterPrePassRenderLoop();
