#pragma once
// Draws without geometry and the fixed-function states whose values may come
// from shader properties, resolved against a property sheet when set.
#include "Runtime/shaders/LumaformParseTree.h"

class ComputeBuffer;
struct DeviceBlendState;
namespace Lumaform
{
class RuntimePropertySheet;
}

// A value or a property name id (-1: the value); a vector may also name a
// whole-vector property.
typedef BoundFloat FloatReference;
typedef BoundVector VectorReference;

// An instance count of 2 or more needs instancing; otherwise reported and
// nothing is drawn.
void DrawProcedural(int topology, int vertexCount, int instanceCount);
void DrawProceduralIndirect(int topology, ComputeBuffer* buffer, int argumentOffset);

void SetBlendStateWithReferences(const DeviceBlendState* state, const FloatReference& alphaRef,
                                 const Lumaform::RuntimePropertySheet* sheet);
void SetMaterialWithReferences(const VectorReference& ambient, const VectorReference& diffuse,
                               const VectorReference& specular, const VectorReference& emissive,
                               const FloatReference& shininess, const Lumaform::RuntimePropertySheet* sheet);
void SetColorWithReference(const VectorReference& color, const Lumaform::RuntimePropertySheet* sheet);
void EnableFogWithReferences(int fogMode, const FloatReference& start, const FloatReference& end,
                             const FloatReference& density, const VectorReference& color,
                             const Lumaform::RuntimePropertySheet* sheet);
