#pragma once
// Per-object light selection for the forward and vertex-lit loops and the
// shader constants of forward passes: main light, per-pixel lights, up to
// four vertex lights and spherical harmonics with the ambient term.
#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/math/AABB.h"
#include "Runtime/foundation/math/Color.h"
#include "Runtime/foundation/math/Matrix4x4.h"
#include "Runtime/foundation/math/Rect.h"

struct ActiveLight;
struct ActiveLights;
class BaseRenderer;
class GfxDevice;
class Light;
struct BuiltinShaderParamValues;

enum
{
    kMaxForwardVertexLights = 4,
    kMaxVertexLitLights = 8,
    kSHCoefficientFloats = 27
};

// One object's lights; the P + V light pointers follow it in the buffer.
struct ForwardLightsBlock
{
    float sh[kSHCoefficientFloats];
    const ActiveLight* mainLight;
    int addLightCount;    // P: drawn in additive passes
    int vertexLightCount; // V: per vertex in the base pass
    float lastAddLightBlend;
    float lastVertexLightBlend;

    const ActiveLight* const* GetLights() const { return reinterpret_cast<const ActiveLight* const*>(this + 1); }
    const ActiveLight* const* GetVertexLights() const { return GetLights() + addLightCount; }
    size_t GetByteSize() const
    {
        return sizeof(ForwardLightsBlock) + sizeof(ActiveLight*) * (addLightCount + vertexLightCount);
    }
};

// A vertex-lit object's lights: a count and the pointers after it.
struct alignas(alignof(void*)) VertexLightsBlock
{
    int lightCount;
    const ActiveLight* const* GetLights() const { return reinterpret_cast<const ActiveLight* const*>(this + 1); }
    size_t GetByteSize() const { return sizeof(VertexLightsBlock) + sizeof(ActiveLight*) * lightCount; }
};

// What the forward loop knows of the object.
struct ForwardLightsObject
{
    Vector3f worldCenter = Vector3f::zero;  // world bounds centre
    Vector3f localExtents = Vector3f::zero; // local bounds extents
    float invScale = 1.0f;
    BaseRenderer* renderer = nullptr;
    int layer = 0;
};

struct ScoredLight
{
    int index;
    float score;
};

// Scores (importance, highest first) of the listed active lights.
void ScoreAndSortLights(DynamicArray<ScoredLight>& out, const int* lightIndices, int count, const ActiveLights& lights,
                        const Vector3f& objectCenter);
float ScoreLightForObject(const ActiveLight& light, const Vector3f& objectCenter);

// Appends one ForwardLightsBlock (and its light pointers) to the buffer.
void SelectForwardLights(DynamicArray<UInt8>& buffer, const int* lightIndices, int count, const ActiveLights& lights,
                         const ForwardLightsObject& object, bool lightmapped, bool dualLightmaps, bool vertexLit,
                         int pixelLightCount, bool noExtraPixelLights, const ColorRGBAf& ambient);
// Appends a VertexLightsBlock: the n best lights, n = min(count, 8, device lights).
void SelectVertexLitLights(DynamicArray<UInt8>& buffer, const int* lightIndices, int count, const ActiveLights& lights,
                           const ForwardLightsObject& object);
void AddLightToSH(const ForwardLightsObject& object, const Light& light, float* sh, float weight);

// The render loops' names for the two selections.
inline void FindForwardLightsForObject(DynamicArray<UInt8>& buffer, const int* lightIndices, int count,
                                       const ActiveLights& lights, const ForwardLightsObject& object, bool lightmapped,
                                       bool dualLightmaps, bool vertexLit, int pixelLightCount, bool noExtraPixelLights,
                                       const ColorRGBAf& ambient)
{
    SelectForwardLights(buffer, lightIndices, count, lights, object, lightmapped, dualLightmaps, vertexLit,
                        pixelLightCount, noExtraPixelLights, ambient);
}
inline void FindVertexLightsForObject(DynamicArray<UInt8>& buffer, const int* lightIndices, int count,
                                      const ActiveLights& lights, const ForwardLightsObject& object)
{
    SelectVertexLitLights(buffer, lightIndices, count, lights, object);
}

// Shader constants.
void SetSHConstants(const float sh[kSHCoefficientFloats], BuiltinShaderParamValues& params);
inline void SetupSHConstants(const float sh[kSHCoefficientFloats], BuiltinShaderParamValues& params)
{
    SetSHConstants(sh, params);
}
void SetupForwardBaseLights(GfxDevice& device, const ForwardLightsBlock& block);
void SetupForwardAddLight(GfxDevice& device, const Light& light, float weight);
// The device's fixed-function lights for VERTEX passes, each scaled by its fade.
void SetupVertexLitLights(GfxDevice& device, int count, const ActiveLight* const* lights);
inline void SetupVertexLights(GfxDevice& device, int count, const ActiveLight* const* lights)
{
    SetupVertexLitLights(device, count, lights);
}

// Clears keywords 0-4 of the global set and sets the light's.
void SetLightKeyword(const Light& light);
// Sets "_LightColor0" (final colour × weight) and "_LightTexture0".
void SetLightPropsToShader(GfxDevice& device, const Light& light, float weight);
// World-to-light-texture matrix by the light's attenuation kind; a
// directional light without cookie leaves out unchanged.
void ComputeLightMatrix(const Light& light, Matrix4x4f& out);

// Pixel scissor of a light's screen rectangle inside the viewport.
void SetLightScissorRect(GfxDevice& device, const Rectf& lightRect, const int viewport[4], bool fullViewport);
void ClearLightScissorRect(GfxDevice& device, bool wasEnabled, const int savedRect[4]);
