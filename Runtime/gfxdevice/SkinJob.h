#pragma once
// One renderer's deformation for a frame (bones and blend shapes over a
// vertex stream) and the device's batch that runs such jobs on the job
// scheduler's workers. The deformation itself belongs to the meshes, which
// install it with SetDeformSkinnedMeshFunction.
#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/JobScheduler.h"
#include "Runtime/foundation/math/Matrix4x4.h"

struct BlendShapeData;
class GPUSkinningInfo;
class VBO;

struct SkinJob
{
    int influenceCount;     // bones per vertex: 1, 2 or 4
    const void* influences; // int32, BoneInfluence2 or BoneInfluence per vertex; null without bones
    int boneCount;
    const void* sourceVertices;
    void* destVertices;
    int sourceStride;
    int destStride;
    int normalOffset;
    int tangentOffset;
    bool hasNormals;
    bool hasTangents;
    int vertexCount;
    void* scratchBlock;       // the bone matrices, then the shape weights
    Matrix4x4f* boneMatrices; // column-major skin matrices
    float* shapeWeights;
    int activeShapeCount;
    const BlendShapeData* shapeData;
    bool onGpu;
    GPUSkinningInfo* gpuSkinning;

    void Clear();
    // One 64-byte aligned block of boneCount matrices and activeShapeCount
    // floats (nothing when both are 0); false when it cannot be had.
    bool AllocateScratch();
    void ReleaseScratch();
};

typedef void (*DeformSkinnedMeshFn)(SkinJob& job);
void SetDeformSkinnedMeshFunction(DeformSkinnedMeshFn fn);
DeformSkinnedMeshFn GetDeformSkinnedMeshFunction();

// The device's CPU skinning batch: Begin opens a job group, Skin hands one
// job over (mapping the buffer's stream 0 as its destination when a buffer
// is given), End waits, unmaps and frees every job's scratch block.
class SkinningBatch
{
public:
    ~SkinningBatch();
    void Begin(int count);
    bool Skin(const SkinJob& job, VBO* vbo);
    void End();

private:
    struct Pending
    {
        SkinJob job;
        VBO* vbo;
    };
    static int RunJob(void* pending);

    // Sized by Begin: submitted jobs point into it, so it never grows while open.
    DynamicArray<Pending> m_Pending = DynamicArray<Pending>(kMemSkinning);
    size_t m_Capacity = 0;
    JobGroupID m_Group = kInvalidJobGroupID;
};
