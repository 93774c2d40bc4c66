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
struct ForwardPassState
{
    int rendererType = -1;
    int transformType = 0;
    float invScale = 0.0f;
    float lodFade = 0.0f;
    const Kavra::Material* material = nullptr;
    const Shader* shader = nullptr;
    int subShaderIndex = -1;
    int passType = -1;
    int passIndex = -1;
    const ForwardLightsBlock* lights = nullptr;
    bool receiveShadows = false;
    int lightmapIndex = 0;
    Vector4f lightmapST;
    uint32_t customPropertiesHash = 0;

    // Consecutive passes with batchable states share pass set-up and a batch.
    bool CanBatchWith(const ForwardPassState& o) const;
};

void DoForwardShaderRenderLoop(RenderLoop& loop, RenderObjectList& objects, bool opaque, bool disableDynamicBatching,
                               RenderTexture* mainShadowMap, const ActiveLights& lights, bool linearColorSpace,
                               bool clear);

// Whether a pass of the given light mode draws for the object.
bool IsForwardPassUsable(int enabledRenderOptions, int passOptions, int passType, bool lightmapped, bool rgbmCapable,
                         bool vertexLitSubShader, bool hasAdditionalLights);
