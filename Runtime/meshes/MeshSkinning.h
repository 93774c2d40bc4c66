#pragma once
// The CPU deformation of a skinned mesh: blend shapes added to a copy of
// the source vertices, then one, two or four bone influences per vertex.
#include "Runtime/gfxdevice/SkinJob.h"

// Copies, blends and/or skins one job's vertices into its destination.
void DeformSkinnedMesh(SkinJob& job);
// The source vertices with the job's active blend shapes added, into out
// (vertexCount x sourceStride bytes).
void ApplyBlendShapes(const SkinJob& job, void* out);
// The portable kernels; any influence count other than 1, 2 or 4 skins nothing.
void SkinVertices(const SkinJob& job);
// Kernels specialised on channel set and influence count; false when the
// job has tangents without normals.
bool SkinVerticesVectorised(const SkinJob& job);
