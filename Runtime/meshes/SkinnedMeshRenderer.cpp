/*
 * Deforms meshes by bones and blend shapes and draws the result. Renderers that are visible,
 * enabled and active link themselves into one shared list; UpdateAllSkinnedMeshes walks it, lets
 * PrepareSkinGPU fill a job for each renderer of the pass, then has SkinOne run the jobs on the
 * CPU or GPU. Render draws from the skin buffer and skins on the spot when that buffer is stale.
 * Bone matrices come from the bone list or, if it is empty, from an Animator up the hierarchy, and
 * they also drive the bounds. BakeMesh runs the same preparation on the CPU into another mesh.
 */
#include "Runtime/persistence/TransferBackEnds.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Runtime/foundation/Hash.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/foundation/math/Intersection.h"
#include "Runtime/foundation/math/Quaternion.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/TransformFeedbackSkinning.h"
#include "Runtime/meshes/MeshSkinning.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/Mono/AnimationBinding.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/persistence/TypeTree.h"
#include "Runtime/player/ModuleInterfaces.h"
#include "Runtime/player/PlayerSettings.h"
#include "Runtime/player/QualitySettings.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/MaterialPropertyBlock.h"

IMPLEMENT_OBJECT_SERIALIZE(SkinnedMeshRenderer)

namespace
{
const int kAnimatorClassID = 95;
// Weights at or below this count as switched off when PrepareSkin looks for active shapes.
const float kActiveShapeWeight = 0.0001f;
// The channels stream 0 of a skinned mesh may hold; PrepareSkin reports others, and GPU skinning
// masks them out.
const UInt32 kSkinnedStreamChannels = kVertexChannelMaskPosition | kVertexChannelMaskNormal | kVertexChannelMaskTangent;

IntrusiveList<SkinnedMeshRenderer>& VisibleSkinnedMeshList()
{
    // Built on first use, so it exists before the first renderer links itself, whatever the order
    // of static initialisation.
    static IntrusiveList<SkinnedMeshRenderer> list;
    return list;
}

void OnSkinnedMeshChanged(Object* receiver, const MessageIdentifier&, MessageData&)
{
    static_cast<SkinnedMeshRenderer*>(receiver)->DidModifyMesh();
}

void OnSkinnedMeshDeleted(Object* receiver, const MessageIdentifier&, MessageData&)
{
    static_cast<SkinnedMeshRenderer*>(receiver)->DidDeleteMesh();
}

void OnSkinnedTransformChanged(Object* receiver, const MessageIdentifier&, MessageData&)
{
    static_cast<SkinnedMeshRenderer*>(receiver)->TransformChanged();
}

// Stack room for the bone matrices of up to 31 bones; temporary memory above.
class BoneMatrixBuffer
{
public:
    explicit BoneMatrixBuffer(int count)
    {
        if (count > kStackBones)
        {
            m_Heap =
                static_cast<Matrix4x4f*>(KAVRA_MALLOC_ALIGNED(kMemTempAlloc, size_t(count) * sizeof(Matrix4x4f), 16));
            m_Data = m_Heap;
        }
        else
            m_Data = m_Stack;
    }
    ~BoneMatrixBuffer()
    {
        if (m_Heap)
            KAVRA_FREE(kMemTempAlloc, m_Heap);
    }
    // A copy would point into the other object's stack array or free its heap block a second time.
    BoneMatrixBuffer(const BoneMatrixBuffer&) = delete;
    BoneMatrixBuffer& operator=(const BoneMatrixBuffer&) = delete;
    Matrix4x4f* Get() { return m_Data; }

private:
    static constexpr int kStackBones = 31;
    alignas(16) Matrix4x4f m_Stack[kStackBones];
    Matrix4x4f* m_Heap = nullptr;
    Matrix4x4f* m_Data = nullptr;
};

// Blend-shape weights as animated properties: "blendShape.<channel name>".
class BlendshapePropertyBinding : public IAnimationBinding
{
public:
    static constexpr char kPrefix[] = "blendShape.";
    static constexpr char kPathPrefix[] = "m_BlendShapeWeights.Array.data[";

    static SkinnedMeshRenderer* Target(const BoundCurve& bound)
    {
        // Null for a missing target or one of another class; reads then give 0 and writes do
        // nothing.
        Object* o = bound.targetObject;
        return o && o->IsDerivedFrom(SkinnedMeshRenderer::GetClassIDStatic()) ? static_cast<SkinnedMeshRenderer*>(o)
                                                                              : nullptr;
    }
    float GetFloatValue(const BoundCurve& bound) const override
    {
        SkinnedMeshRenderer* r = Target(bound);
        return r ? r->GetBlendShapeWeight(int(bound.customBinding)) : 0.0f;
    }
    void SetFloatValue(const BoundCurve& bound, float value) const override
    {
        if (SkinnedMeshRenderer* r = Target(bound))
            r->SetBlendShapeWeight(int(bound.customBinding), value);
    }
    void SetPPtrValue(const BoundCurve&, int) const override {}
    int GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const std::string& attribute, bool pptrCurve, void* binding) const override
    {
        // The terminating zero is not part of the prefix. For "blendShape.Smile" the hash covers
        // "Smile" alone, which BindValue later compares with the channel name hashes. A null
        // binding just asks whether the attribute belongs here.
        const size_t prefix = sizeof(kPrefix) - 1;
        if (pptrCurve || attribute.compare(0, prefix, kPrefix) != 0)
            return false;
        if (binding)
            static_cast<GenericBinding*>(binding)->attribute =
                ComputeCRC32(attribute.data() + prefix, attribute.size() - prefix);
        return true;
    }
    int GetValueKind(const BoundCurve&) const override { return 100002; }
    int BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const override
    {
        if (!target.IsDerivedFrom(SkinnedMeshRenderer::GetClassIDStatic()))
            return -1;
        Mesh* mesh = static_cast<SkinnedMeshRenderer&>(target).GetMesh();
        if (!mesh)
            return -1;
        const auto& channels = mesh->GetBlendShapeData().channels;
        // The first channel with a matching hash wins, and its index is stored for later reads and
        // writes. The index belongs to the mesh of this moment; after a mesh change the weight
        // accessors still check it against the new shape count.
        for (size_t i = 0; i < channels.size(); ++i)
            if (channels[i].nameHash == binding.attribute)
            {
                bound.targetObject = &target;
                bound.customBinding = UInt32(i);
                bound.binding = this;
                return 100002;
            }
        return -1;
    }
};

BlendshapePropertyBinding* s_BlendShapeBinding = nullptr;
const int kBlendShapeBindingType = 20;

UInt32 CurrentQualityBlendWeights()
{
    QualitySettings* q = GetQualitySettingsOrNull();
    // Without quality settings, one bone per vertex.
    return q ? UInt32(q->GetCurrentLevel().blendWeights) : 1u;
}

int ValidBonesPerVertex(int value)
{
    // Zero marks an unsupported count, such as 3, and tells GetBonesPerVertex to try its next
    // source.
    return value == 1 || value == 2 || value == 4 ? value : 0;
}
} // namespace

// ---------------------------------------------------------------------------
// Class and lifecycle.

SkinnedMeshRenderer::SkinnedMeshRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererSkinnedMesh, label, mode), m_BlendShapeWeights(label)
{
}

SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    // Device objects can be freed only through a live device; without one the pointers are just
    // dropped.
    if (GfxDevice* device = CurrentGfxDevice())
    {
        if (m_GPUSkinning)
            device->DeleteGPUSkinningInfo(m_GPUSkinning);
        if (m_SkinBuffer)
            device->DeleteVBO(m_SkinBuffer);
    }
    m_GPUSkinning = nullptr;
    m_SkinBuffer = nullptr;
    // The shared list links this node directly, so it must leave before the memory goes.
    m_VisibleNode.Unlink();
    m_MeshUserNode.Unlink();
}

void SkinnedMeshRenderer::RegisterClass()
{
    RegisterObjectClass<SkinnedMeshRenderer>();
    // Lets data stored under the field name m_LodMesh load into m_Mesh.
    RegisterFieldNameConversion("SkinnedMeshRenderer", "m_LodMesh", "m_Mesh");
    RegisterMessageHandler(kClassID, kDidModifyMesh, &OnSkinnedMeshChanged);
    RegisterMessageHandler(kClassID, kDidDeleteMesh, &OnSkinnedMeshDeleted);
    RegisterMessageHandler(kClassID, kTransformChanged, &OnSkinnedTransformChanged, kMessageIntParameter);
}

void SkinnedMeshRenderer::InitializeClass()
{
    SetDeformSkinnedMeshFunction(&DeformSkinnedMesh);
    // Repeated calls keep the first binding. The static pointer owns it until CleanupClass.
    if (!s_BlendShapeBinding)
    {
        s_BlendShapeBinding = MakeLabelled<BlendshapePropertyBinding, kMemRenderer>().release();
        GetAnimationBindingRegistry().Register(kClassID, kBlendShapeBindingType, s_BlendShapeBinding);
    }
}

void SkinnedMeshRenderer::CleanupClass()
{
    if (s_BlendShapeBinding)
    {
        // Unregister before the binding is destroyed, or the registry would keep a pointer to
        // freed memory.
        GetAnimationBindingRegistry().Register(kClassID, kBlendShapeBindingType, nullptr);
        LabelledPtr<BlendshapePropertyBinding, kMemRenderer> owned(s_BlendShapeBinding);
        s_BlendShapeBinding = nullptr;
    }
}

void SkinnedMeshRenderer::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Quality = 0;
    m_UpdateWhenOffscreen = false;
    m_AABB = AABB::zero;
}

void SkinnedMeshRenderer::FinishLoad(int mode)
{
    if (!m_GPUSkinning)
        if (GfxDevice* device = CurrentGfxDevice())
            m_GPUSkinning = device->CreateGPUSkinningInfo();
    Super::FinishLoad(mode);
    // Must come before the weights are resized below, because it sets m_BlendShapeCount from the
    // mesh.
    UpdateCachedMesh();
    Kavra::GameObject* go = GetGameObjectPtr();
    UpdateVisibleListMembership(go && go->IsActive());
    TransformChanged();
    // Loaded weights are kept, missing ones become 0 and surplus ones are cut: 3 stored weights on
    // a mesh with 5 shapes end as 5, the last two 0.
    m_BlendShapeWeights.resize(size_t(m_BlendShapeCount), 0.0f);
}

void SkinnedMeshRenderer::Deactivate(int operation)
{
    Super::Deactivate(operation);
    m_VisibleNode.Unlink();
    // The Animator is found by walking up the parents, so a binding made now may be wrong by the
    // next activation.
    ClearAnimatorBinding();
}

void SkinnedMeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_Mesh;
    // m_CachedMesh is the plain pointer the skinning and drawing code uses. When it changes, the
    // vertex source, the bounds and the mesh user link all belong to the old mesh and have to be
    // renewed.
    if (mesh != m_CachedMesh)
    {
        m_SourceDirty = true;
        m_CachedMesh = mesh;
        MarkSceneNodeDirty();
        m_TransformDirty = true;
        m_MeshUserNode.Unlink();
        if (mesh)
            mesh->AddMeshUser(m_MeshUserNode);
    }
    // Refreshed even for an unchanged pointer, since the same mesh may have gained or lost shapes.
    m_BlendShapeCount = m_CachedMesh ? int(m_CachedMesh->GetBlendShapeData().channels.size()) : 0;
    // Skeleton indices were looked up from the bone name hashes of the mesh, so they are resolved
    // again on the next use.
    ClearAnimatorBinding();
}

void SkinnedMeshRenderer::DidDeleteMesh()
{
    // The plain pointer would dangle after the mesh is gone; code that skins or draws treats null
    // as nothing to do.
    m_CachedMesh = nullptr;
    m_BlendShapeCount = 0;
}

void SkinnedMeshRenderer::UpdateVisibleListMembership(bool active)
{
    // Can be called again at no harm: a linked node is not added twice. Callers must repeat the
    // call when visibility, enabling or activation changes, as the list is not checked again while
    // skinning.
    const bool belongs = m_Visible && GetEnabled() && active;
    if (belongs && !m_VisibleNode.IsLinked())
        VisibleSkinnedMeshList().PushBack(m_VisibleNode);
    else if (!belongs)
        m_VisibleNode.Unlink();
}

void SkinnedMeshRenderer::RendererBecameVisible()
{
    Super::RendererBecameVisible();
    m_Visible = true;
    // Bones and a separate root can move without this object's own transform changing, so the
    // cached bounds cannot be relied on after a time out of view.
    if (m_UpdateWhenOffscreen || m_RootBone.GetInstanceID() != 0)
        m_TransformDirty = true;
    Kavra::GameObject* go = GetGameObjectPtr();
    UpdateVisibleListMembership(go && go->IsActive());
    // The skinning pass skips invisible renderers, so the buffer may hold an old pose. This makes
    // Render skin at once if no pass comes first.
    m_NeedsSkinning = true;
}

void SkinnedMeshRenderer::RendererBecameInvisible()
{
    Super::RendererBecameInvisible();
    m_Visible = false;
    UpdateVisibleListMembership(false);
}

void SkinnedMeshRenderer::UpdateSceneHandle()
{
    Kavra::GameObject* go = GetGameObjectPtr();
    const bool active = go && go->IsActive();
    // In these two cases the bounds follow other transforms than the renderer's own, so a scene
    // update is requested up front.
    if (GetEnabled() && active && (m_UpdateWhenOffscreen || m_RootBone.GetInstanceID() != 0))
    {
        SetPendingSceneUpdate(true);
        TransformChanged();
    }
    UpdateVisibleListMembership(active);
    Super::UpdateSceneHandle();
}

size_t SkinnedMeshRenderer::GetVisibleSkinnedMeshCount()
{
    return VisibleSkinnedMeshList().Size();
}

// ---------------------------------------------------------------------------
// Script-facing state.

void SkinnedMeshRenderer::SetBones(const DynamicArray<PPtr<Transform>>& bones)
{
    m_Bones.assign(bones.begin(), bones.end());
    // A filled bone list takes precedence over the Animator, which makes an existing binding
    // useless.
    if (!m_Bones.empty())
        ClearAnimatorBinding();
}

Mesh* SkinnedMeshRenderer::GetMesh() const
{
    return m_Mesh;
}

void SkinnedMeshRenderer::SetMesh(Mesh* mesh)
{
    m_Mesh = PPtr<Mesh>(mesh);
    UpdateCachedMesh();
}

void SkinnedMeshRenderer::SetUpdateWhenOffscreen(bool value)
{
    m_UpdateWhenOffscreen = value;
    Kavra::GameObject* go = GetGameObjectPtr();
    SetPendingSceneUpdate(go && go->IsActive());
    // The flag changes which box is reported, live or stored, so the node's bounds are stale
    // although nothing moved.
    m_BoundsDirty = true;
    MarkSceneNodeDirty();
}

AABB SkinnedMeshRenderer::GetLocalBounds()
{
    // Must run before the return: UpdateTransformInfo fills localAABB and may also recompute
    // m_AABB.
    if (IsTransformOrBoundsDirty())
    {
        UpdateTransformInfo();
        ClearTransformDirtyFlags();
    }
    return m_UpdateWhenOffscreen ? m_TransformInfo.localAABB : m_AABB;
}

void SkinnedMeshRenderer::SetLocalBounds(const AABB& bounds)
{
    m_AABB = bounds;
    // Marks the box as given, so UpdateTransformInfo does not replace it with one computed from
    // the mesh or bones.
    m_DirtyAABB = false;
    m_BoundsDirty = true;
    MarkSceneNodeDirty();
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const
{
    // The weight array can be shorter than the shape count after a mesh change; a missing weight
    // reads as 0.
    if (index < 0 || index >= m_BlendShapeCount || size_t(index) >= m_BlendShapeWeights.size())
        return 0.0f;
    return m_BlendShapeWeights[index];
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float value)
{
    if (index < 0 || index >= m_BlendShapeCount)
    {
        ErrorString(
            FormatString("Array index (%d) is out of bounds (size=%d)", index, int(m_BlendShapeWeights.size())));
        return;
    }
    // Grows on the first write after a mesh change. With 5 shapes and 3 stored weights, writing
    // index 4 makes room for 5 and leaves index 3 at 0.
    if (size_t(index) >= m_BlendShapeWeights.size())
        m_BlendShapeWeights.resize(size_t(m_BlendShapeCount), 0.0f);
    m_BlendShapeWeights[index] = value;
}

int SkinnedMeshRenderer::GetBonesPerVertex() const
{
    // The renderer's own setting wins, then the quality level, then 1. An m_Quality of 0 with a
    // level of 4 gives 4; the result is 1, 2 or 4.
    const int quality = ValidBonesPerVertex(m_Quality);
    if (quality != 0)
        return quality;
    const int level = ValidBonesPerVertex(int(CurrentQualityBlendWeights()));
    return level != 0 ? level : 1;
}

Transform& SkinnedMeshRenderer::GetRootTransform() const
{
    if (Transform* root = m_RootBone)
        return *root;
    return GetTransform();
}

// ---------------------------------------------------------------------------
// Bones.

void SkinnedMeshRenderer::ClearAnimatorBinding()
{
    m_Animator = nullptr;
    m_AnimatorID = 0;
    // An empty index array is the signal for GetBoneWorldMatrices to bind again.
    m_SkeletonIndices.ClearAndFree();
}

bool SkinnedMeshRenderer::BindToAnimator()
{
    ClearAnimatorBinding();
    if (!m_CachedMesh)
        return false;
    const DynamicArray<UInt32>& hashes = m_CachedMesh->GetBoneNameHashes();
    // Hash i and bind pose i describe the same bone, so the counts must agree before indices are
    // resolved.
    if (m_CachedMesh->GetBindPoses().size() != hashes.size())
    {
        ErrorStringWithID("Bones do not match bindpose.", m_CachedMesh->GetInstanceID());
        return false;
    }
    Object* animator = nullptr;
    // Starts at the renderer's own transform and stops at the nearest ancestor with an Animator.
    for (Transform* t = &GetTransform(); t && !animator; t = t->GetParent())
        if (Kavra::GameObject* go = t->GetGameObjectPtr())
            animator = go->FindComponentExactClass(kAnimatorClassID);
    IAnimation* animation = GetIAnimation();
    if (!animator || !animation)
        return false;
    m_Animator = animator;
    m_AnimatorID = animator->GetInstanceID();
    m_SkeletonIndices.resize(hashes.size());
    // On failure the indices are emptied, so the next request for matrices tries to bind again.
    if (!animation->BindSkeletonIndices(*animator, hashes.data(), int(hashes.size()), m_SkeletonIndices.data()))
        m_SkeletonIndices.ClearAndFree();
    return !m_SkeletonIndices.empty();
}

bool SkinnedMeshRenderer::GetBoneWorldMatrices(Matrix4x4f* out, int count)
{
    // Without a bone list, but with bind poses in the mesh, the matrices come from the Animator's
    // skeleton. Binding happens lazily here, and later calls reuse the indices.
    if (m_Bones.empty() && m_CachedMesh && !m_CachedMesh->GetBindPoses().empty())
    {
        // The Animator may have gone since the binding was made.
        if (m_Animator && FindObjectByInstanceID(m_AnimatorID) != m_Animator)
            ClearAnimatorBinding();
        if (m_SkeletonIndices.empty() && !BindToAnimator())
            return false;
        IAnimation* animation = GetIAnimation();
        // Asking for more matrices than there are resolved indices fails instead of reading past
        // the array.
        return animation && count <= int(m_SkeletonIndices.size()) &&
               animation->GetBoneMatrices(*m_Animator, m_SkeletonIndices.data(), count, out);
    }
    if (count <= 0 || size_t(count) > m_Bones.size())
        return false;
    // A missing bone gets the identity matrix so the others still work; the call fails when no
    // bone at all exists. With three bones and the second one gone, out[1] is identity and the
    // result is true.
    bool any = false;
    for (int i = 0; i < count; ++i)
    {
        if (Transform* bone = m_Bones[i])
        {
            out[i] = bone->GetLocalToWorldMatrix();
            any = true;
        }
        else
            out[i] = Matrix4x4f::identity;
    }
    return any;
}

bool SkinnedMeshRenderer::CalculateSkinMatrices(const Matrix4x4f& base, Matrix4x4f* out, int count)
{
    // The output array receives the bone world matrices first and is then rewritten in place.
    if (!m_CachedMesh || size_t(count) > m_CachedMesh->GetBindPoses().size() || !GetBoneWorldMatrices(out, count))
        return false;
    const DynamicArray<Matrix4x4f>& poses = m_CachedMesh->GetBindPoses();
    // Read from right to left: the bind pose takes a vertex from mesh to bone space, the bone
    // takes it to the world, and base takes it to the space the caller wants.
    for (int i = 0; i < count; ++i)
        out[i] = base * out[i] * poses[i];
    return true;
}

bool SkinnedMeshRenderer::GetBoneMatricesRelativeTo(const Matrix4x4f& m, Matrix4x4f* out, int count)
{
    if (!GetBoneWorldMatrices(out, count))
        return false;
    // No bind poses here, because the boxes CalculateBoneBounds transforms are already in bone
    // space.
    for (int i = 0; i < count; ++i)
        out[i] = m * out[i];
    return true;
}

bool SkinnedMeshRenderer::CalculateBoneBounds(const Matrix4x4f* matrices, int count, MinMaxAABB& out)
{
    // A vertex that refers to a bone without a matrix would be missing from the box, so such a
    // mesh is refused.
    if (!m_CachedMesh || m_CachedMesh->GetMaxBoneIndex() >= count)
        return false;
    const DynamicArray<MinMaxAABB>& boxes = m_CachedMesh->GetCachedBonesBounds();
    if (boxes.size() < size_t(count))
        return false;
    out.Init();
    for (int i = 0; i < count; ++i)
    {
        // A bone that moves no vertices has an empty box. If the boxes are all empty the result is
        // true with an empty box, which is why callers also test IsEmpty.
        if (boxes[i].IsEmpty())
            continue;
        AABB box;
        TransformAABB(boxes[i].ToAABB(), matrices[i], box);
        out.Encapsulate(box.GetMin());
        out.Encapsulate(box.GetMax());
    }
    return true;
}

bool SkinnedMeshRenderer::CalculateRootLocalBounds(AABB& out)
{
    if (!m_CachedMesh)
        return false;
    const int n = int(m_CachedMesh->GetBindPoses().size());
    if (n <= 0)
        return false;
    BoneMatrixBuffer matrices(n);
    MinMaxAABB box;
    // The full inverse, scale included, because m_AABB is kept in the root's scaled space. On
    // failure out is left untouched.
    if (!GetBoneMatricesRelativeTo(GetRootTransform().GetWorldToLocalMatrix(), matrices.Get(), n) ||
        !CalculateBoneBounds(matrices.Get(), n, box) || box.IsEmpty())
        return false;
    out = box.ToAABB();
    return true;
}

// ---------------------------------------------------------------------------
// Bounds.

void SkinnedMeshRenderer::UpdateTransformInfo()
{
    Transform& root = GetRootTransform();
    const Vector3f p = root.GetPosition();
    const Quaternionf q = root.GetRotation();
    Matrix4x4f rootMatrix;
    const int t = root.GetCachedLocalToWorldMatrix(rootMatrix);
    TransformInfo& info = m_TransformInfo;
    // A mesh without bone weights moves as a whole with the root. A missing mesh counts as bone
    // driven, so the code for the other case can use m_CachedMesh without a test.
    const bool boneDriven = !m_CachedMesh || !m_CachedMesh->GetBoneWeights().empty();
    if (boneDriven || t == 0)
    {
        // The bones already carry the scale, so the world matrix holds just rotation and position.
        // This matches PrepareSkin, which skins into the root's space without scale; adding the
        // scale here would apply it twice.
        info.worldMatrix.SetTR(p, q);
        info.transformType = t & kOddNegativeScaleTransform;
        info.invScale = 1.0f;
    }
    else
    {
        float uniformScale = 1.0f;
        info.worldMatrix = rootMatrix;
        info.transformType = ComputeTransformType(rootMatrix, uniformScale, 1e-5f);
        // A scale of 2 gives 0.5; a scale of 0 falls back to 1 to avoid the division.
        info.invScale = uniformScale != 0.0f ? 1.0f / uniformScale : 1.0f;
    }
    if (GetBonesPerVertex() != 1)
        info.transformType |= kNonUniformScaleTransform;

    // Live bounds: the box is built from the current bones in world space and then brought back to
    // the root's unscaled space. If the bones cannot be read or the box is empty, the stored box
    // below is used.
    if (m_UpdateWhenOffscreen && boneDriven && m_CachedMesh)
    {
        const int n = int(m_CachedMesh->GetBindPoses().size());
        if (n > 0)
        {
            BoneMatrixBuffer matrices(n);
            MinMaxAABB box;
            if (GetBoneWorldMatrices(matrices.Get(), n) && CalculateBoneBounds(matrices.Get(), n, box) &&
                !box.IsEmpty())
            {
                info.worldAABB = box.ToAABB();
                InverseTransformAABB(info.worldAABB, p, q, info.localAABB);
                return;
            }
        }
    }
    // The flag stays set when the bones are not available yet, so a later call tries again; until
    // then the box is zero.
    if (m_DirtyAABB)
    {
        if (!boneDriven)
        {
            m_AABB = m_CachedMesh->GetBounds();
            m_DirtyAABB = false;
        }
        else if (CalculateRootLocalBounds(m_AABB))
            m_DirtyAABB = false;
        else
            m_AABB = AABB::zero;
    }
    // Type 0 means the root matrix adds no scale, so the stored box can serve as the local one
    // directly.
    if (t == 0)
    {
        info.localAABB = m_AABB;
        TransformAABB(m_AABB, p, q, info.worldAABB);
    }
    else
    {
        TransformAABB(m_AABB, rootMatrix, info.worldAABB);
        Matrix4x4f inverseTR;
        inverseTR.SetTRInverse(p, q);
        // The inverse of rotation and position cancels those parts of the root matrix and leaves
        // the scale. A root scaled by 2 turns a stored extent of 1 into a local extent of 2.
        TransformAABB(m_AABB, inverseTR * rootMatrix, info.localAABB);
    }
}

// ---------------------------------------------------------------------------
// Preparing and skinning.

void SkinnedMeshRenderer::DeleteSkinBuffer()
{
    if (m_SkinBuffer)
        if (GfxDevice* device = CurrentGfxDevice())
            device->DeleteVBO(m_SkinBuffer);
    m_SkinBuffer = nullptr;
    // GPU skinning must not go on writing into the deleted buffer. The null destination also makes
    // PrepareSkinGPU set up the new buffer in full.
    if (m_GPUSkinning)
        if (GfxDevice* device = CurrentGfxDevice())
            device->SetSkinningDestination(m_GPUSkinning, nullptr);
}

// Makes sure the buffer exists, suits the kind of skinning and holds the mesh's current vertices.
// True means the job may go on; with kSkinCPUOnly that holds even without a buffer or a device, as
// the result goes elsewhere.
bool SkinnedMeshRenderer::EnsureSkinBuffer(bool skin, bool blend, bool onGpu, int flags)
{
    if (!skin && !blend)
        return false;
    const bool cpuOnly = (flags & kSkinCPUOnly) != 0;
    GfxDevice* device = CurrentGfxDevice();
    if (!device)
        return cpuOnly;
    bool fresh = false;
    if (blend)
    {
        if (!cpuOnly && !m_SkinBuffer)
        {
            m_SkinBuffer = device->CreateVBO();
            // The CPU rewrites stream 0 on every skinning, hence the dynamic mode.
            m_SkinBuffer->SetVertexStreamMode(0, kStreamModeDynamic);
            m_SkinBuffer->SetIndicesDynamic(false);
            fresh = true;
        }
    }
    else
    {
        // Dynamic mode marks a buffer made for CPU skinning, so the two values being equal means
        // the wrong kind: dynamic with GPU skinning, or not dynamic with CPU skinning. Such a
        // buffer is dropped and created anew.
        if (m_SkinBuffer && (m_SkinBuffer->GetStreamMode(0) == kStreamModeDynamic) == onGpu)
            DeleteSkinBuffer();
        if (!m_SkinBuffer && !cpuOnly)
        {
            m_SkinBuffer = device->CreateVBO();
            if (!onGpu)
            {
                m_SkinBuffer->SetVertexStreamMode(0, kStreamModeDynamic);
                m_SkinBuffer->SetIndicesDynamic(false);
            }
            fresh = true;
        }
    }
    if (!m_SkinBuffer)
        return cpuOnly;
    // A reused buffer is filled again just when the mesh changed or, for CPU skinning, when its
    // contents were lost.
    if (!fresh)
    {
        if (cpuOnly)
            return true;
        if (onGpu && !m_SourceDirty)
            return true;
        if (!onGpu && !m_SourceDirty && !m_SkinBuffer->IsVertexBufferLost())
            return true;
    }
    if (!m_CachedMesh->CopyToVBO(m_SourceChannels, *m_SkinBuffer))
        return false;
    // For GPU skinning the flag stays set, because PrepareSkinGPU still needs it to upload the
    // source data and clears it itself.
    if (!onGpu)
        m_SourceDirty = false;
    return true;
}

// Fills a job with the matrices, weights and vertex layout for one deformation. On true the job
// owns scratch memory that the caller must see released; on false there is none left to release.
bool SkinnedMeshRenderer::PrepareSkin(UInt32 channels, int flags, SkinJob& job)
{
    m_NeedsSkinning = false;
    Mesh* mesh = m_CachedMesh;
    if (!mesh || mesh->GetSubMeshCount() == 0 || !mesh->HasVertexData())
        return false;
    const int boneCount = int(mesh->GetBindPoses().size());
    const int weightCount = std::min(m_BlendShapeCount, int(m_BlendShapeWeights.size()));
    int activeShapeCount = 0;
    // Weights are passed by shape index, so the count runs to the last active shape, gaps
    // included: weights 0, 50, 0, 20, 0 give 4.
    for (int i = 0; i < weightCount; ++i)
        if (m_BlendShapeWeights[i] > kActiveShapeWeight)
            activeShapeCount = i + 1;

    bool skin = false, blend = false;
    // Without bones the blend path is taken even at zero weights, because Render draws from the
    // skin buffer and needs the plain vertices there. With bones, shapes join in just when one is
    // active.
    if (boneCount <= 0 || mesh->GetBoneWeights().empty())
        blend = m_BlendShapeCount != 0;
    else if (mesh->GetMaxBoneIndex() >= boneCount)
    {
        ErrorStringWithID("Bone influences do not match bones.", GetInstanceID());
        return false;
    }
    else
    {
        skin = true;
        blend = activeShapeCount > 0;
    }
    if (!skin && !blend)
        return false;
    // Blend shapes and cloth rule out the GPU path, and so does a caller that does not pass
    // kSkinAllowGPU, such as SkinNow or BakeMesh.
    const bool onGpu = skin && !blend && !m_AttachedCloth && m_GPUSkinning && PlayerSettingsExists() &&
                       GetPlayerSettings().gpuSkinning && (flags & kSkinAllowGPU) != 0;
    m_SourceChannels = mesh->GetAvailableChannels() | (channels & mesh->GetAvailableChannels());
    if (!EnsureSkinBuffer(skin, blend, onGpu, flags))
        return false;

    job.boneCount = skin ? boneCount : 0;
    job.activeShapeCount = blend ? activeShapeCount : 0;
    job.vertexCount = int(mesh->GetVertexCount());
    job.onGpu = onGpu;
    // The counts set above must be in place first, as the arrays are sized for them.
    if (!job.AllocateScratch())
        return false;
    if (skin)
    {
        job.influenceCount = GetBonesPerVertex();
        job.influences = mesh->GetSkinInfluence(job.influenceCount);
        Transform& root = GetRootTransform();
        Matrix4x4f base;
        // Removing the position alone leaves the vertices turned as in the world; the other branch
        // also undoes the root's rotation and gives vertices that fit worldMatrix from
        // UpdateTransformInfo.
        if (flags & kSkinRootTranslation)
            base.SetTranslate(-root.GetPosition());
        else
            base = root.GetWorldToLocalMatrixNoScale();
        if (!job.influences || !CalculateSkinMatrices(base, job.boneMatrices, boneCount))
        {
            // Callers drop a failed job without releasing it, so the scratch memory must go here.
            job.ReleaseScratch();
            return false;
        }
    }
    if (blend && job.activeShapeCount > 0)
    {
        // The job gets its own copy, so later changes to the weights do not reach it.
        std::memcpy(job.shapeWeights, m_BlendShapeWeights.data(), size_t(job.activeShapeCount) * sizeof(float));
        job.shapeData = &mesh->GetBlendShapeData();
    }
    const VertexData& vertices = mesh->GetVertexData();
    // Skinning reads and writes stream 0 alone; channels in other streams keep the values copied
    // from the mesh.
    const StreamInfo& stream = vertices.GetStream(0);
    job.sourceVertices = vertices.GetDataPtr() + stream.offset;
    job.sourceStride = job.destStride = int(stream.stride);
    // This is reported but does not stop the job.
    if (stream.channelMask & ~kSkinnedStreamChannels)
        ErrorString(
            FormatString("Skinned mesh stream should contain only positions, normals and tangents. channelMask was %x",
                         unsigned(stream.channelMask)));
    if (!onGpu)
    {
        const ChannelInfo& normal = vertices.GetChannel(kVertexChannelNormal);
        const ChannelInfo& tangent = vertices.GetChannel(kVertexChannelTangent);
        // Normals and tangents kept in another stream are out of reach of the deformation and
        // count as absent.
        job.hasNormals = normal.dimension != 0 && normal.stream == 0;
        job.normalOffset = normal.offset;
        job.hasTangents = tangent.dimension != 0 && tangent.stream == 0;
        job.tangentOffset = tangent.offset;
        // The cloth pass reads the vertices back, so they go to memory owned by the renderer: 1000
        // vertices with a stride of 40 take 40000 bytes. Otherwise the destination is filled in
        // later.
        if (flags & kSkinKeepCPUCopy)
        {
            m_CPUVertexCopy.resize_uninitialized(size_t(job.vertexCount) * job.destStride);
            job.destVertices = m_CPUVertexCopy.data();
        }
    }
    return true;
}

bool SkinnedMeshRenderer::PrepareSkinGPU(UInt32 channels, int flags, SkinJob& job)
{
    if (!PrepareSkin(channels, flags, job))
        return false;
    if (!job.onGpu)
        return true;
    GfxDevice& device = GetGfxDevice();
    Mesh& mesh = *m_CachedMesh;
    // The influences and source vertices rarely change, so they are uploaded for a new destination
    // or a changed mesh; bone matrices follow per skinning in SkinOne.
    if (!m_GPUSkinning->GetDestVBO() || m_SourceDirty)
    {
        const StreamInfo& stream = mesh.GetVertexData().GetStream(0);
        m_GPUSkinning->SetVertexCount(int(mesh.GetVertexCount()));
        m_GPUSkinning->SetChannelMask(stream.channelMask & kSkinnedStreamChannels);
        m_GPUSkinning->SetStride(int(stream.stride));
        device.SetSkinningDestination(m_GPUSkinning, m_SkinBuffer);
        m_GPUSkinning->SetBonesPerVertex(job.influenceCount);
        device.UpdateSkinSourceData(m_GPUSkinning, job.sourceVertices, job.influences, m_SourceDirty);
    }
    job.gpuSkinning = m_GPUSkinning;
    // Cleared after the upload above has seen it, as EnsureSkinBuffer left it set for GPU jobs.
    m_SourceDirty = false;
    return true;
}

void SkinnedMeshRenderer::SkinOne(SkinJob& job, bool isLastGpu, UInt32 fence, int flags)
{
    GfxDevice& device = GetGfxDevice();
    if (!job.onGpu)
    {
        // Ties the mesh to this frame's fence, since the skinning work reads its vertices.
        m_CachedMesh->SetCurrentCPUFence(fence);
        // With a CPU copy the job already has its destination, so no buffer is passed.
        device.SkinMesh(job, (flags & kSkinKeepCPUCopy) ? nullptr : m_SkinBuffer);
        return;
    }
    device.UpdateSkinBonePoses(job.gpuSkinning, job.boneCount, job.boneMatrices);
    // The matrices live in the scratch memory, so it can be released only after they were handed
    // to the device.
    job.ReleaseScratch();
    device.SkinOnGPU(job.gpuSkinning, isLastGpu);
}

void SkinnedMeshRenderer::UpdateAllSkinnedMeshes(bool renderingPass, DynamicArray<SkinnedMeshRenderer*>* out)
{
    // Without play-mode distinctions in the player the cloth pass always
    // keeps a CPU copy relative to the root's position.
    const int flags = renderingPass ? kSkinAllowGPU : (kSkinKeepCPUCopy | kSkinRootTranslation);
    IntrusiveList<SkinnedMeshRenderer>& list = VisibleSkinnedMeshList();
    const size_t n = list.Size();
    // Cleared before the early return, so the caller gets an empty list and not the one from the
    // last call.
    if (out)
        out->clear();
    if (n == 0)
        return;
    DynamicArray<SkinnedMeshRenderer*> renderers(kMemTempAlloc);
    DynamicArray<SkinJob> jobs(kMemTempAlloc);
    renderers.reserve(n);
    // The slots start as raw memory; Clear below must run before a slot is used.
    jobs.resize_uninitialized(n);
    int lastGpu = -1;
    for (auto* node = list.First(); node; node = list.Next(node))
    {
        SkinnedMeshRenderer* r = node->GetOwner();
        const bool cloth = r->m_AttachedCloth != nullptr;
        // The rendering pass takes renderers without cloth, the other pass takes those with it.
        if (cloth == renderingPass)
            continue;
        // The slot index follows the accepted renderers, not the list position. A renderer that
        // fails to prepare leaves its slot to the next one, so jobs[i] belongs to renderers[i].
        SkinJob& job = jobs[renderers.size()];
        job.Clear();
        if (!r->PrepareSkinGPU(r->m_SourceChannels, flags, job))
            continue;
        if (job.onGpu)
            lastGpu = int(renderers.size());
        renderers.push_back(r);
    }
    if (!renderers.empty())
    {
        GfxDevice& device = GetGfxDevice();
        const UInt32 fence = UInt32(device.GetNextCPUFence());
        device.BeginSkinning(int(renderers.size()));
        // A second loop is needed because the job count and the last GPU job are known only after
        // preparation. With jobs 0 and 1 on the GPU and 2 on the CPU, job 1 is flagged as last.
        for (size_t i = 0; i < renderers.size(); ++i)
            renderers[i]->SkinOne(jobs[i], int(i) == lastGpu, fence, flags);
        device.EndSkinning();
        device.InsertCPUFence();
    }
    if (out)
        out->assign(renderers.begin(), renderers.end());
}

bool SkinnedMeshRenderer::SkinNow(UInt32 channels)
{
    GfxDevice& device = GetGfxDevice();
    const UInt32 fence = UInt32(device.GetNextCPUFence());
    SkinJob job;
    job.Clear();
    device.BeginSkinning(1);
    // Passing no flags keeps this on the CPU. The skinning block is closed and the fence inserted
    // even if preparation fails, so the device calls stay balanced.
    const bool ok = PrepareSkinGPU(channels, 0, job);
    if (ok)
        SkinOne(job, true, fence, 0);
    device.EndSkinning();
    device.InsertCPUFence();
    return ok;
}

void SkinnedMeshRenderer::Render(int subsetIndex, const ChannelBindings& channels)
{
    Mesh* mesh = m_CachedMesh;
    if (!mesh)
        return;
    // Without bones and shapes PrepareSkin would refuse the mesh, and there would be no buffer to
    // draw from.
    if (mesh->GetBoneWeights().empty() && m_BlendShapeCount == 0)
    {
        ErrorStringWithID("SkinnedMeshRenderer requires a mesh with skinning or blendshape information.",
                          GetInstanceID());
        return;
    }
    UInt32 need = channels.sourceMask;
    if (m_AttachedCloth)
        need |= kVertexChannelMaskNormal;
    // Normally the pass before drawing has filled the buffer. A renderer that has just come into
    // view, a changed mesh or a lost buffer is skinned here instead.
    const bool ready = !m_NeedsSkinning && !m_SourceDirty && m_SkinBuffer && !m_SkinBuffer->IsVertexBufferLost();
    if (!ready && !SkinNow(need))
        return;
    if (!m_SkinBuffer)
        return;
    if (m_CustomProperties)
        ApplyPropertyBlockToDevice(GetGfxDevice(), *m_CustomProperties);
    DrawMeshSubsetWithVBO(*m_SkinBuffer, *mesh, channels, subsetIndex);
}

// ---------------------------------------------------------------------------
// Baking.

void SkinnedMeshRenderer::BakeMesh(Mesh& target)
{
    Mesh* mesh = m_CachedMesh;
    // Baking into the source itself would resize the vertices while they are being read.
    if (!mesh || &target == mesh)
        return;
    const PPtr<Transform> savedRoot = m_RootBone;
    // With no root bone GetRootTransform falls back to the renderer's own transform, so the baked
    // vertices are relative to this object. The root is put back at the end, whether or not
    // preparation succeeds.
    m_RootBone = PPtr<Transform>();
    SkinJob job;
    job.Clear();
    if (PrepareSkin(mesh->GetAvailableChannels(), kSkinCPUOnly, job))
    {
        // The target may still be in use for drawing, so its data must not be replaced before that
        // ends.
        target.WaitOnRenderThreadUse();
        // The vertices are already posed; leftover weights would describe another shape.
        target.SetBoneWeights(nullptr, 0);
        target.ResizeVertices(mesh->GetVertexCount(), mesh->GetAvailableChannels(), mesh->GetStreamsLayout(),
                              mesh->GetChannelsLayout());
        VertexData& dst = target.GetVertexData();
        const VertexData& src = mesh->GetVertexData();
        // The copy below takes the data as one block, which works only when both layouts have the
        // same size.
        if (dst.GetDataPtr() && dst.GetDataSize() == src.GetDataSize())
        {
            // Other streams as they are; stream 0 deformed over them.
            std::memcpy(dst.GetDataPtr(), src.GetDataPtr(), src.GetDataSize());
            job.destVertices = dst.GetDataPtr() + dst.GetStream(0).offset;
            // Called directly and not through the device, so the vertices are finished before the
            // target is marked dirty.
            DeformSkinnedMesh(job);
        }
        job.ReleaseScratch();
        DynamicArray<UInt32> indices(kMemTempAlloc);
        target.SetSubMeshCount(mesh->GetSubMeshCount(), false);
        for (size_t s = 0; s < mesh->GetSubMeshCount(); ++s)
        {
            const SubMesh& sub = mesh->GetSubMeshFast(s);
            // The flag skips the bounds calculation for each submesh; the bounds are set once
            // below.
            target.SetIndices(mesh->GetSubMeshIndices16(s), sub.indexCount, s, sub.topology,
                              kIndicesAre16Bit | kIndicesDontRecalculateBounds);
        }
        target.SetChannelsDirty(target.GetAvailableChannels(), true);
        // The box comes from the posed bones, in the same unscaled space as the baked vertices. A
        // mesh without bones takes over the source bounds.
        const int n = int(mesh->GetBindPoses().size());
        if (n > 0)
        {
            BoneMatrixBuffer matrices(n);
            MinMaxAABB box;
            if (GetBoneMatricesRelativeTo(GetTransform().GetWorldToLocalMatrixNoScale(), matrices.Get(), n) &&
                CalculateBoneBounds(matrices.Get(), n, box) && !box.IsEmpty())
                target.SetBounds(box.ToAABB());
        }
        else
            target.SetBounds(mesh->GetBounds());
    }
    m_RootBone = savedRoot;
}
