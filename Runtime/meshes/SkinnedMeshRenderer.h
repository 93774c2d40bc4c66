#pragma once
// The renderer of a mesh deformed by bones and blend shapes. Once a frame,
// before the cameras render, every visible skinned renderer is prepared and
// its mesh deformed into a vertex buffer the renderer owns (on the job
// scheduler's workers, or on the device through transform feedback); a
// renderer the pass did not reach deforms itself when drawn. Bones are the
// Transforms of m_Bones, or, when that is empty, nodes of the skeleton of an
// Animator above the renderer (through the animation module).
#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/IntrusiveList.h"
#include "Runtime/foundation/math/AABB.h"
#include "Runtime/gfxdevice/SkinJob.h"
#include "Runtime/meshes/Renderer.h"

class Transform;
class GPUSkinningInfo;
class VBO;

// Bits of SkinnedMeshRenderer::PrepareSkin's flags.
enum SkinPrepareFlags
{
    kSkinCPUOnly = 1,         // no skin buffer (baking)
    kSkinKeepCPUCopy = 2,     // deform into the CPU copy
    kSkinRootTranslation = 4, // the base matrix only removes the root's position
    kSkinAllowGPU = 8,
};

class SkinnedMeshRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(SkinnedMeshRenderer, Renderer, 137)
    DECLARE_OBJECT_SERIALIZE(SkinnedMeshRenderer)
public:
    SkinnedMeshRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~SkinnedMeshRenderer() override;

    static void RegisterClass();
    static void InitializeClass();
    static void CleanupClass();

    void FinishLoad(int mode) override;
    void ResetToDefaults() override;
    void Deactivate(int operation) override;
    void UpdateTransformInfo() override;
    void UpdateSceneHandle() override;
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    void Render(int subsetIndex, const ChannelBindings& channels) override;

    // Script-facing state.
    const DynamicArray<PPtr<Transform>>& GetBones() const { return m_Bones; }
    void SetBones(const DynamicArray<PPtr<Transform>>& bones);
    PPtr<Transform> GetRootBone() const { return m_RootBone; }
    void SetRootBone(PPtr<Transform> root) { m_RootBone = root; }
    int GetQuality() const { return m_Quality; }
    void SetQuality(int quality) { m_Quality = quality; }
    Mesh* GetMesh() const;
    void SetMesh(Mesh* mesh);
    bool GetUpdateWhenOffscreen() const { return m_UpdateWhenOffscreen; }
    void SetUpdateWhenOffscreen(bool value);
    AABB GetLocalBounds();
    void SetLocalBounds(const AABB& bounds);
    void BakeMesh(Mesh& target);
    float GetBlendShapeWeight(int index) const;
    void SetBlendShapeWeight(int index, float value);
    int GetBlendShapeCount() const { return m_BlendShapeCount; }

    // Bones per vertex in use: m_Quality, or the quality level's when 0;
    // anything but 1, 2 or 4 reads as 0 first.
    int GetBonesPerVertex() const;
    Transform& GetRootTransform() const;
    bool GetBoneWorldMatrices(Matrix4x4f* out, int count);
    bool CalculateSkinMatrices(const Matrix4x4f& base, Matrix4x4f* out, int count);
    bool GetBoneMatricesRelativeTo(const Matrix4x4f& m, Matrix4x4f* out, int count);
    // Union of the mesh's per-bone boxes under the matrices; false without
    // a mesh or when the mesh's bones do not fit.
    bool CalculateBoneBounds(const Matrix4x4f* matrices, int count, MinMaxAABB& out);

    // One renderer's job for the frame; false when it cannot be skinned.
    bool PrepareSkin(UInt32 channels, int flags, SkinJob& job);
    bool PrepareSkinGPU(UInt32 channels, int flags, SkinJob& job);
    void SkinOne(SkinJob& job, bool isLastGpu, UInt32 fence, int flags);

    // The frame's pass over the visible skinned renderers; the prepared
    // ones go to out when given.
    static void UpdateAllSkinnedMeshes(bool renderingPass, DynamicArray<SkinnedMeshRenderer*>* out);
    static size_t GetVisibleSkinnedMeshCount();

    // Mesh messages.
    void DidModifyMesh() { m_SourceDirty = true; }
    void DidDeleteMesh();

    VBO* GetSkinBuffer() const { return m_SkinBuffer; }
    const DynamicArray<UInt8>& GetCPUVertexCopy() const { return m_CPUVertexCopy; }
    bool IsInVisibleList() const { return m_VisibleNode.IsLinked(); }
    GPUSkinningInfo* GetGPUSkinningInfo() const { return m_GPUSkinning; }
    void ClearAnimatorBinding();

private:
    void UpdateCachedMesh();
    void UpdateVisibleListMembership(bool active);
    bool EnsureSkinBuffer(bool skin, bool blend, bool onGpu, int flags);
    bool BindToAnimator();
    bool CalculateRootLocalBounds(AABB& out);
    bool SkinNow(UInt32 channels);
    void DeleteSkinBuffer();

    int m_Quality = 0;
    bool m_UpdateWhenOffscreen = false;
    PPtr<Mesh> m_Mesh;
    DynamicArray<PPtr<Transform>> m_Bones = DynamicArray<PPtr<Transform>>(kMemDynamicArray);
    DynamicArray<float> m_BlendShapeWeights;
    PPtr<Transform> m_RootBone;
    AABB m_AABB = AABB::zero;
    bool m_DirtyAABB = true;

    Mesh* m_CachedMesh = nullptr;
    MeshUserNode m_MeshUserNode{this};
    int m_BlendShapeCount = 0;
    Object* m_Animator = nullptr;
    int m_AnimatorID = 0;
    DynamicArray<SInt16> m_SkeletonIndices = DynamicArray<SInt16>(kMemDynamicArray);
    VBO* m_SkinBuffer = nullptr;
    DynamicArray<UInt8> m_CPUVertexCopy = DynamicArray<UInt8>(kMemDynamicArray);
    UInt32 m_SourceChannels = 0;
    bool m_Visible = false;
    bool m_SourceDirty = true;
    bool m_NeedsSkinning = false;
    void* m_AttachedCloth = nullptr;
    GPUSkinningInfo* m_GPUSkinning = nullptr;
    IntrusiveListNode<SkinnedMeshRenderer> m_VisibleNode{this};
};

template<class TransferFunction>
void SkinnedMeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferSetVersionIfSupported(transfer, 2);
    transfer.Transfer(m_Quality, "m_Quality", 2048);
    transfer.Transfer(m_UpdateWhenOffscreen, "m_UpdateWhenOffscreen", 2048);
    transfer.Align();
    TRANSFER(m_Mesh);
    transfer.Transfer(m_Bones, "m_Bones", 1);
    transfer.Align();
    TRANSFER(m_BlendShapeWeights);
    TRANSFER(m_RootBone);
    TRANSFER(m_AABB);
    transfer.Transfer(m_DirtyAABB, "m_DirtyAABB", 1);
    transfer.Align();
}
