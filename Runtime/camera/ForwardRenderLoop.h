#pragma once
// Forward lighting: per object a main per-pixel light, further per-pixel
// lights drawn one additive pass each, vertex lights and spherical
// harmonics for the rest.
#include "Runtime/camera/RenderObjects.h"
#include "Runtime/foundation/math/Vector4.h"

class RenderTexture;
class Shader;
struct RenderLoop;
struct ActiveLights;
struct ForwardLightsBlock;
namespace Kavra
{
class Material;
}

// What one forward pass sets up; the previous pass's is kept to skip repeats.
struct ForwardPassState : LitPassState
{
    int passType = -1;
    const ForwardLightsBlock* lights = nullptr;
    bool receiveShadows = false;

    // Consecutive passes with batchable states share pass set-up and a batch.
    bool CanBatchWith(const ForwardPassState& o) const;
};

void DoForwardShaderRenderLoop(RenderLoop& loop, RenderObjectList& objects, bool opaque, bool disableDynamicBatching,
                               RenderTexture* mainShadowMap, const ActiveLights& lights, bool linearColorSpace,
                               bool clear);

// Whether a pass of the given light mode draws for the object.
bool IsForwardPassUsable(int enabledRenderOptions, int passOptions, int passType, bool lightmapped, bool rgbmCapable,
                         bool vertexLitSubShader, bool hasAdditionalLights);
