#pragma once
// Local position, rotation and scale with parent and children.
#include <string_view>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/math/Matrix4x4.h"
#include "Runtime/foundation/math/Quaternion.h"
#include "Runtime/foundation/math/Vector3.h"
#include "Runtime/objects/GameObject.h"

// "OnTransformChanged" mask bits.
enum TransformChangeMask
{
    kPositionChanged = 0x1,
    kRotationChanged = 0x2,
    kScaleChanged = 0x8,
    kAnimatedInFixedStep = 0x10,
    kParentingChanged = 0x20,
    kPositionSetByLayout = 0x40,
    kSiblingOrderChanged = 0x80,
    kScaleChangeMask = kPositionChanged | kRotationChanged | kScaleChanged, // 0xB
};

// SetParent modes.
enum SetParentMode
{
    kSetParentKeepLocalDefault = 0, // treated as kKeepLocal
    kWorldPositionStays = 1,
    kLocalPositionStays = 2,
};

class Transform : public Kavra::Component
{
    DECLARE_OBJECT_CLASS(Transform, Kavra::Component, kClassTransform)
    DECLARE_OBJECT_SERIALIZE(Transform)
public:
    typedef DynamicArray<LazyPPtr<Transform>> TransformList;

    Transform(MemoryLabel label, ObjectCreationMode mode);
    ~Transform() override;

    void ResetToDefaults() override;
    void FinishLoad(int mode) override;
    void CheckConsistency() override;

    // Hierarchy.
    Transform* GetParent() const { return m_Father.Get(); }
    Transform& GetRoot();
    int GetDepth() const;
    int GetChildrenCount() const { return static_cast<int>(m_Children.size()); }
    Transform& GetChild(int index) const { return *m_Children[index].Get(); }
    const TransformList& GetChildrenInternal() const { return m_Children; }
    // True for itself and every transform below it... of `parent`.
    bool IsChildOf(const Transform& parent) const;
    // Refused (false) while either game object is destroyed or the parents
    // are being (de)activated, or when the parent is this or below it.
    bool SetParent(Transform* parent, int mode = kWorldPositionStays);
    bool SetParent(Transform* parent, bool worldPositionStays)
    {
        return SetParent(parent, worldPositionStays ? kWorldPositionStays : kLocalPositionStays);
    }
    // Follows a "/"-separated path of child names.
    Transform* Find(std::string_view path);
    // Byte-wise name match, itself first, depth first.
    Transform* FindDescendantByName(std::string_view name);
    void SetAsFirstSibling();
    void SetAsLastSibling();
    void SetSiblingIndex(int index);
    int GetSiblingIndex() const;

    // Local values.
    const Vector3f& GetLocalPosition() const { return m_LocalPosition; }
    const Quaternionf& GetLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetLocalScale() const { return m_LocalScale; }
    void SetLocalPosition(const Vector3f& position);
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalScale(const Vector3f& scale);
    // Stores the value alone: the caller marks and sends the change.
    void SetLocalPositionWithoutNotification(const Vector3f& position) { m_LocalPosition = position; }
    void SetLocalScaleWithoutNotification(const Vector3f& scale) { m_LocalScale = scale; }
    // Normalises the rotation (< 1e-5 gives the identity).
    void SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    void SetLocalEulerAngles(const Vector3f& degrees);
    Vector3f GetLocalEulerAngles() const;

    // World values.
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    // The diagonal of inverse world rotation x world rotation-and-scale.
    Vector3f GetLossyScale() const;
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionWithoutNotification(const Vector3f& position);
    void SetRotationWithoutNotification(const Quaternionf& rotation);
    // position = p - TransformPoint(offset) + current position.
    void SetPositionWithLocalOffset(const Vector3f& p, const Vector3f& offset);
    Vector3f OriginForLocalPoint(const Vector3f& p, const Vector3f& offset) const;
    void RotateAround(const Vector3f& worldAxis, float degrees);
    void RotateAroundLocal(const Vector3f& localAxis, float degrees);

    Matrix4x4f GetLocalToWorldMatrix() const;
    Matrix4x4f GetLocalToWorldMatrixNoScale() const;
    Matrix4x4f GetWorldToLocalMatrix() const;
    Matrix4x4f GetWorldToLocalMatrixNoScale() const;
    // Returns the TransformType of the matrix.
    int GetCachedLocalToWorldMatrix(Matrix4x4f& out) const;
    int GetPositionRotationAndType(Vector3f& position, Quaternionf& rotation) const;
    // World rotation-and-position matrix and the lossy scale.
    void GetWorldMatrixSplitScale(Matrix4x4f& noScale, Vector3f& scale) const;
    Matrix4x4f GetWorldScaleMatrix() const;
    // 0 when every local scale component is within 1e-4 of 1.
    int GetScaleMatrix(Matrix4x4f& out) const;
    int GetScaleKind() const { return m_CachedScaleKind; }
    void RecalculateScaleKind();

    Vector3f TransformPoint(const Vector3f& p) const;
    Vector3f InverseTransformPoint(const Vector3f& p) const;
    Vector3f TransformDirection(const Vector3f& d) const;
    Vector3f InverseTransformDirection(const Vector3f& d) const;
    Vector3f TransformVector(const Vector3f& v) const;
    Vector3f InverseTransformVector(const Vector3f& v) const;

    // Merges the pending mask, clears it, then notifies the game object and,
    // with kPositionChanged added, the whole subtree.
    void SendTransformChanged(int mask);
    // Direct field writers mark pending bits; flushed by FlushPendingChanges.
    void MarkPendingChanges(int mask)
    {
        m_PendingChanges |= static_cast<UInt8>(mask);
        m_HasChanged = 1;
    }
    int GetPendingChanges() const { return m_PendingChanges; }
    // Set by every change of the transform (and of its parents); scripts
    // clear it to notice the next one.
    bool GetHasChanged() const { return m_HasChanged != 0; }
    void SetHasChanged(bool changed) { m_HasChanged = changed ? 1 : 0; }
    bool GetHasTransformChangedReceivers() const { return m_HasChangedReceivers != 0; }
    void SetHasTransformChangedReceivers(bool has) { m_HasChangedReceivers = has ? 1 : 0; }

    // Sends a message to every game object of the subtree.
    void BroadcastMessageAny(const MessageIdentifier& message, MessageData& data);
    void BroadcastMessage(const MessageIdentifier& message, MessageData& data) { BroadcastMessageAny(message, data); }
    void BroadcastMessage(const MessageIdentifier& message)
    {
        MessageData d;
        BroadcastMessageAny(message, d);
    }

    // Hierarchy internals used by cloning and loading.
    TransformList& GetChildrenInternalMutable() { return m_Children; }
    void SetParentInternal(Transform* parent) { m_Father = LazyPPtr<Transform>(parent); }

protected:
    // A derived transform that keeps more than its world pose across a
    // re-parent that keeps the world position (a rect transform keeps its
    // size): called before the parent changes and after the new local pose
    // is set.
    virtual void SaveStateBeforeReparent() {}
    virtual void RestoreStateAfterReparent() {}

private:
    void RemoveFromParentChildren();
    Matrix4x4f GetWorldRotationAndScale3x3() const;

    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale = Vector3f(1, 1, 1);
    TransformList m_Children;
    LazyPPtr<Transform> m_Father;
    UInt8 m_PendingChanges = 0;
    UInt8 m_HasChangedReceivers = 0;
    UInt8 m_HasChanged = 1;
    int m_CachedScaleKind = 0;
};

// Serialized layout: "m_LocalRotation" (Quaternionf), "m_LocalPosition"
// (Vector3f), "m_LocalScale" (Vector3f), "m_Children" (vector of
// PPtr<Transform>, metaflags 0x10041), "m_Father" (PPtr<Transform>, 0x10001).
// An in-memory copy leaves out the last two.
template<class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalRotation, "m_LocalRotation");
    transfer.Transfer(m_LocalPosition, "m_LocalPosition");
    transfer.Transfer(m_LocalScale, "m_LocalScale");
    if ((transfer.GetFlags() & kIsCloningObject) == 0)
    {
        transfer.Transfer(m_Children, "m_Children", kOwnerReferenceMetaFlags);
        transfer.Transfer(m_Father, "m_Father", kParentReferenceMetaFlags);
    }
}

// Visits root and every transform below it, each parent before its children
// and children in order. An explicit stack, not recursion: a loaded hierarchy
// may nest deeper than a thread's stack. Each transform is looked up again by
// instance ID when its turn comes (loading it when needed) and its children
// are read after its visit, so a visit may change or destroy what lies below
// it. visit(Transform&, State&) returns false to leave out the transform's
// children; each child starts from the state its parent's visit left.
template<class State, class Visit>
void WalkTransformHierarchy(Transform& root, const State& rootState, Visit visit)
{
    struct Pending
    {
        int instanceID;
        State state;
    };
    DynamicArray<Pending> stack(kMemTempAlloc);
    stack.push_back(Pending{root.GetInstanceID(), rootState});
    bool first = true;
    while (!stack.empty())
    {
        Pending entry = std::move(stack.back());
        stack.pop_back();
        Transform* t = &root;
        if (!first)
        {
            Object* o = DereferenceInstanceID(entry.instanceID);
            if (o == nullptr || !o->IsDerivedFrom(kClassTransform))
                continue;
            t = static_cast<Transform*>(o);
        }
        first = false;
        if (!visit(*t, entry.state) || FindObjectByInstanceID(entry.instanceID) != t)
            continue;
        const Transform::TransformList& children = t->GetChildrenInternal();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(Pending{it->GetInstanceID(), entry.state});
    }
}
// The same without a state: visit(Transform&) -> descend.
template<class Visit>
void WalkTransformHierarchy(Transform& root, Visit visit)
{
    WalkTransformHierarchy(root, 0, [&](Transform& t, int&) { return visit(t); });
}
// The game objects of root's hierarchy in the same order; a transform without
// a game object is left out with its children. visit(GameObject&) -> descend.
template<class Visit>
void WalkGameObjectHierarchy(Kavra::GameObject& root, Visit visit)
{
    Transform* transform = root.GetTransformPtr();
    if (transform == nullptr)
    {
        visit(root);
        return;
    }
    WalkTransformHierarchy(*transform, [&](Transform& t) {
        Kavra::GameObject* go = t.GetGameObjectPtr();
        return go != nullptr && visit(*go);
    });
}

// Walks pending changes per subtree, descending through clean nodes.
void FlushPendingChanges(Transform& root);
// Path helpers.
EngineString CalculateTransformPath(const Transform& transform, const Transform* ancestor);
Transform& FindTopmostAncestor(Transform& transform);
void AppendTransformPath(EngineString& path, std::string_view name);
