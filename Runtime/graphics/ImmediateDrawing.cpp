/*
 * Issues draws that need no vertex buffers and sets fixed-function state on the current graphics
 * device. The draw functions test the device capabilities first, report an error and return if
 * they fall short, and otherwise draw and then add to the frame statistics. The state functions
 * share one shape: a recording device gets just the matching Record call, while otherwise the
 * references are evaluated against the sheet into plain floats and handed to the device in one
 * call. No state is kept here between calls.
 */
#include "Runtime/graphics/ImmediateDrawing.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/graphics/ComputeShader.h"
#include "Runtime/shaders/PassState.h"

using Lumaform::EvaluateBoundFloat;
using Lumaform::EvaluateBoundVector;

void DrawProcedural(int topology, int vertexCount, int instanceCount)
{
    // Counts below 2 pass even without instancing, so a plain draw still works on such devices.
    if (instanceCount >= 2 && !gGraphicsCaps.hasInstancing)
    {
        ErrorString("Can't do instanced Graphics.DrawProcedural");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    device.DrawNullGeometry(topology, vertexCount, instanceCount);
    // The product is taken in 64 bits because two ints can overflow 32: 100000 vertices by 50000
    // instances is 5000000000, which the clamp cuts to 2147483647. A negative product counts as 0.
    // Only the statistics use this number.
    const int64_t total = (int64_t)vertexCount * (int64_t)instanceCount;
    const int count = (int)std::clamp<int64_t>(total, 0, std::numeric_limits<int>::max());
    device.GetFrameStats().AddDrawCall(count, count);
}

void DrawProceduralIndirect(int topology, ComputeBuffer* buffer, int argumentOffset)
{
    if (!gGraphicsCaps.hasInstancing || !gGraphicsCaps.hasComputeShader)
    {
        ErrorString("Can't do indirect Graphics.DrawProcedural");
        return;
    }
    // The null test has to come first, as the handle is read through the pointer. Handle 0 counts
    // as no buffer.
    if (!buffer || buffer->GetBufferHandle() == 0)
    {
        ErrorString("Graphics.DrawProcedural with invalid buffer");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    device.DrawNullGeometryIndirect(topology, buffer->GetBufferHandle(), (uint32_t)argumentOffset);
    // The real counts sit in the argument buffer and are not read back, so the statistics get a
    // nominal 1 and 1.
    device.GetFrameStats().AddDrawCall(1, 1);
}

// While a display list records, the references go unresolved to the
// recorder, which resolves them when the commands run.
void SetBlendStateWithReferences(const DeviceBlendState* state, const FloatReference& alphaRef,
                                 const Lumaform::RuntimePropertySheet* sheet)
{
    GfxDevice& device = GetGfxDevice();
    if (device.IsRecording())
    {
        device.RecordSetBlendState();
        return;
    }
    device.SetBlendState(state, EvaluateBoundFloat(alphaRef, sheet));
}

void SetMaterialWithReferences(const VectorReference& ambient, const VectorReference& diffuse,
                               const VectorReference& specular, const VectorReference& emissive,
                               const FloatReference& shininess, const Lumaform::RuntimePropertySheet* sheet)
{
    GfxDevice& device = GetGfxDevice();
    if (device.IsRecording())
    {
        device.RecordSetMaterial();
        return;
    }
    float a[4], d[4], s[4], e[4];
    EvaluateBoundVector(ambient, sheet, a);
    EvaluateBoundVector(diffuse, sheet, d);
    EvaluateBoundVector(specular, sheet, s);
    EvaluateBoundVector(emissive, sheet, e);
    device.SetMaterial(a, d, s, e, EvaluateBoundFloat(shininess, sheet));
}

void SetColorWithReference(const VectorReference& color, const Lumaform::RuntimePropertySheet* sheet)
{
    GfxDevice& device = GetGfxDevice();
    if (device.IsRecording())
    {
        device.RecordSetColor();
        return;
    }
    float c[4];
    EvaluateBoundVector(color, sheet, c);
    device.SetColor(c);
}

void EnableFogWithReferences(int fogMode, const FloatReference& start, const FloatReference& end,
                             const FloatReference& density, const VectorReference& color,
                             const Lumaform::RuntimePropertySheet* sheet)
{
    GfxDevice& device = GetGfxDevice();
    if (device.IsRecording())
    {
        device.RecordEnableFog();
        return;
    }
    GfxFogParams fog;
    fog.mode = fogMode;
    EvaluateBoundVector(color, sheet, fog.color);
    fog.start = EvaluateBoundFloat(start, sheet);
    fog.end = EvaluateBoundFloat(end, sheet);
    fog.density = EvaluateBoundFloat(density, sheet);
    device.EnableFog(fog);
}
