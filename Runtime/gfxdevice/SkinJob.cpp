/*
 * Runs CPU skinning jobs on the job scheduler and manages their scratch memory and mapped vertex
 * buffers. Between Begin and End, Skin maps the target buffer, stores a copy of the job and
 * submits it; End waits for the workers, then unmaps and frees. Outside a batch Skin does all of
 * this at once on the calling thread. The deformation is a single installed function shared by all
 * batches.
 */
#include "Runtime/gfxdevice/SkinJob.h"

#include <cstring>

#include "Runtime/gfxdevice/VBO.h"

namespace
{
DeformSkinnedMeshFn s_Deform = nullptr;
}

void SkinJob::Clear()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

bool SkinJob::AllocateScratch()
{
    // Negative counts are taken as 0, here and in the offset of the weights below.
    const size_t size = size_t(boneCount > 0 ? boneCount : 0) * sizeof(Matrix4x4f) +
                        size_t(activeShapeCount > 0 ? activeShapeCount : 0) * sizeof(float);
    scratchBlock = nullptr;
    boneMatrices = nullptr;
    shapeWeights = nullptr;
    if (size == 0)
        return true;
    scratchBlock = KAVRA_MALLOC_ALIGNED(kMemSkinning, size, 64);
    if (!scratchBlock)
        return false;
    UInt8* bytes = static_cast<UInt8*>(scratchBlock);
    if (boneCount > 0)
        boneMatrices = reinterpret_cast<Matrix4x4f*>(bytes);
    if (activeShapeCount > 0)
        shapeWeights = reinterpret_cast<float*>(bytes + size_t(boneCount > 0 ? boneCount : 0) * sizeof(Matrix4x4f));
    return true;
}

void SkinJob::ReleaseScratch()
{
    if (scratchBlock)
        KAVRA_FREE(kMemSkinning, scratchBlock);
    scratchBlock = nullptr;
    boneMatrices = nullptr;
    shapeWeights = nullptr;
}

void SetDeformSkinnedMeshFunction(DeformSkinnedMeshFn fn)
{
    s_Deform = fn;
}

DeformSkinnedMeshFn GetDeformSkinnedMeshFunction()
{
    return s_Deform;
}

SkinningBatch::~SkinningBatch()
{
    if (m_Group != kInvalidJobGroupID || !m_Pending.empty())
        End();
}

void SkinningBatch::Begin(int count)
{
    if (m_Group != kInvalidJobGroupID)
        End();
    m_Pending.clear();
    m_Capacity = size_t(count > 0 ? count : 0);
    m_Pending.reserve(m_Capacity);
    m_Group = GetJobScheduler().BeginGroup(count);
}

int SkinningBatch::RunJob(void* pending)
{
    if (s_Deform)
        s_Deform(static_cast<Pending*>(pending)->job);
    return 0;
}

bool SkinningBatch::Skin(const SkinJob& job, VBO* vbo)
{
    // The copy shares the caller's scratch pointers, and every path from here releases the block,
    // so the caller must not release it again.
    SkinJob copy = job;
    if (vbo)
    {
        VertexStreamData mapped;
        if (!vbo->MapVertexStream(mapped, 0))
        {
            copy.ReleaseScratch();
            return false;
        }
        copy.destVertices = mapped.buffer;
    }
    if (m_Group == kInvalidJobGroupID || m_Pending.size() >= m_Capacity)
    {
        // Outside an open batch, or more jobs than announced: run at once.
        if (s_Deform)
            s_Deform(copy);
        if (vbo)
            vbo->UnmapVertexStream(0);
        copy.ReleaseScratch();
        return true;
    }
    // The worker gets the address of this element, which stays valid because Begin reserved the
    // capacity and the check above stops growth.
    Pending& pending = m_Pending.emplace_back(Pending{copy, vbo});
    GetJobScheduler().SubmitJob(m_Group, &SkinningBatch::RunJob, &pending);
    return true;
}

void SkinningBatch::End()
{
    // Waiting comes first: until then workers may still write to the mapped buffers and read the
    // scratch blocks.
    if (m_Group != kInvalidJobGroupID)
        GetJobScheduler().WaitForGroup(m_Group);
    m_Group = kInvalidJobGroupID;
    for (Pending& pending : m_Pending)
    {
        if (pending.vbo)
            pending.vbo->UnmapVertexStream(0);
        pending.job.ReleaseScratch();
    }
    m_Pending.clear();
}
