// The transfer functions of the render texture, cube map, volume texture and
// compute shader classes, instantiated for the four back ends.
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/graphics/RenderTexture.h"

IMPLEMENT_OBJECT_SERIALIZE(RenderTexture)

void EnsureRenderTextureTransferRegistered()
{
}

#include "Runtime/graphics/Cubemap.h"

IMPLEMENT_OBJECT_SERIALIZE(Cubemap)

void EnsureCubemapTransferRegistered()
{
}

#include "Runtime/graphics/Texture3D.h"

IMPLEMENT_OBJECT_SERIALIZE(Texture3D)

void EnsureTexture3DTransferRegistered()
{
}

#include "Runtime/graphics/ComputeShader.h"

IMPLEMENT_OBJECT_SERIALIZE(ComputeShader)

void EnsureComputeShaderTransferRegistered()
{
}

#include "Runtime/graphics/SparseTexture.h"

IMPLEMENT_OBJECT_SERIALIZE(SparseTexture)

void EnsureSparseTextureTransferRegistered()
{
}
