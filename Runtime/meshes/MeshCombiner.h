#pragma once
// Merging several (mesh, submesh, matrix) instances into one mesh: the
// script operation Mesh.CombineMeshes and the two halves of static batching.
#include <string_view>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/math/Matrix4x4.h"
#include "Runtime/foundation/math/Vector4.h"

class Mesh;

struct CombineInstance
{
    Mesh* mesh = nullptr;
    int subMeshIndex = 0;
    Matrix4x4f transform = Matrix4x4f::identity;
    // Lightmap scale (x, y) and offset (z, w) applied to the instance's uv1.
    Vector4f lightmapTilingOffset = Vector4f(1, 1, 0, 0);
    int vertexOffset = 0;
};

typedef DynamicArray<CombineInstance> CombineInstances;

// The one test both halves use: a mesh with vertex data and a submesh that exists.
bool IsValidCombineInstance(const CombineInstance& instance);

// Reports and leaves the target unchanged when it or a source is not
// readable, when the target is one of the sources, and when the valid
// instances hold more than 65535 vertices (indices are 16-bit).
bool CombineMeshes(const CombineInstances& instances, Mesh& target, bool mergeSubMeshes, bool useMatrices);
// Vertices and skin of the valid instances, in order; false (target
// unchanged) above 65535 vertices.
bool CombineMeshVertices(const CombineInstances& instances, std::string_view name, Mesh& target, bool useMatrices);
// Submeshes: one merged, or one per instance (empty for an invalid one).
void CombineMeshIndices(const CombineInstances& instances, Mesh& target, bool mergeSubMeshes,
                        bool useInstanceVertexOffsets);
// Appends the instance's triangles rebased to its vertex offset (reversed
// for a mirroring transform); returns how many were appended.
size_t ExtractInstanceIndices(DynamicArray<UInt32>& scratch, const CombineInstance& instance,
                              bool useInstanceVertexOffset, UInt32& runningOffset, DynamicArray<UInt16>& out);
