/*
 * Keeps a scene hierarchy in which each node stores position, rotation and scale relative to its
 * parent, and works out world values on demand by walking the parent links. The parent link and
 * the parent's child list describe the same relation, so attaching, detaching and load-time repair
 * update both sides. World setters convert to local values through the parent. Setters that notify
 * end in SendTransformChanged, which goes down the subtree, while the WithoutNotification variants
 * leave that to the caller. Code that writes the local scale must also refresh the cached scale
 * kind.
 */
#include "Runtime/objects/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/math/Matrix3x3.h"
#include "Runtime/foundation/math/Rotation.h"

namespace
{
// Setters skip changes smaller than this.
constexpr float kChangeEpsilon = 1e-10f;

// The epsilon is compared with a squared length, so the real threshold is a distance of 1e-5: a
// move of 0.00001 on one axis squares to about 1e-10 and sits right at the limit.
bool NearlyEqual(const Vector3f& a, const Vector3f& b)
{
    return SqrMagnitude(a - b) <= kChangeEpsilon;
}

// Compares the four components, not the rotations they stand for, so q and -q count as different
// although both turn a vector the same way.
bool NearlyEqual(const Quaternionf& a, const Quaternionf& b)
{
    return SqrMagnitude(a - b) <= kChangeEpsilon;
}

// Gives a unit quaternion. Input shorter than 1e-5, such as the all-zero quaternion, has no usable
// direction and becomes identity instead of being divided by almost nothing.
Quaternionf NormalizeOrIdentity(const Quaternionf& q)
{
    const float mag = Magnitude(q);
    if (mag < 1e-5f)
        return Quaternionf::identity();
    return q / mag;
}

// Divides per axis and answers 0 where the divisor is practically zero, so undoing a flattened
// scale gives finite numbers: (4, 6, 5) by (2, 3, 0) gives (2, 2, 0).
Vector3f SafeDivide(const Vector3f& a, const Vector3f& b)
{
    auto div = [](float x, float y) { return std::fabs(y) < 1e-20f ? 0.0f : x / y; };
    return Vector3f(div(a.x, b.x), div(a.y, b.y), div(a.z, b.z));
}
} // namespace

Transform::Transform(MemoryLabel label, ObjectCreationMode mode) : Kavra::Component(label, mode)
{
}

Transform::~Transform()
{
    // Keep the neighbours free of our address when destroyed on our own.
    const LazyObjectRef self = reinterpret_cast<LazyObjectRef>(static_cast<Object*>(this));
    // Both sides are matched by the reference word, which equals our address only for links held
    // as direct pointers. FindInMemory is used rather than Get, which the repair code uses to
    // resolve links.
    if (Transform* father = m_Father.FindInMemory())
    {
        TransformList& siblings = father->m_Children;
        siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                      [self](const LazyPPtr<Transform>& c) { return c.GetWord() == self; }),
                       siblings.end());
    }
    // A child is cut loose only if it still names us as parent; one that has since moved elsewhere
    // keeps its new link.
    for (LazyPPtr<Transform>& child : m_Children)
        if (Transform* c = child.FindInMemory(); c && c->m_Father.GetWord() == self)
            c->m_Father = LazyPPtr<Transform>();
}

void Transform::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_LocalRotation = Quaternionf::identity();
    m_LocalPosition = Vector3f::zero;
    m_LocalScale = Vector3f::one;
    RecalculateScaleKind();
}

void Transform::FinishLoad(int mode)
{
    // Data from a file is repaired before anything walks the hierarchy.
    if ((mode & (kFinishLoadFromFile | kFinishLoadThreaded)) != 0)
        CheckConsistency();
    // The scale kind is derived from the local scale, so it is recomputed after loading in
    // whatever mode, once the base class has finished.
    Super::FinishLoad(mode);
    RecalculateScaleKind();
    if ((mode & (kFinishLoadFromFile | kFinishLoadThreaded)) != 0)
        if (Kavra::GameObject* go = GetGameObjectPtr())
            InvalidateGameObjectSubtreeActiveCache(*go);
}

void Transform::CheckConsistency()
{
    Super::CheckConsistency();
    // A parent chain that loops (corrupt data) is cut where it closes.
    std::unordered_set<const Transform*> visited;
    // Walks upwards and remembers each node passed. With A under B and B under A, starting at A: B
    // is new, then B's parent A is already known, so B is detached and becomes the root with A
    // still below it. Cutting here first matters because the upward walks elsewhere end only at a
    // null parent.
    for (Transform* t = this; t != nullptr;)
    {
        visited.insert(t);
        Transform* next = t->m_Father.Get();
        if (next != nullptr && visited.count(next) != 0)
        {
            ErrorStringWithID(std::string("The parent chain of '") + t->GetName() +
                                  "' loops; the parent link was dropped.",
                              t->GetInstanceID());
            t->RemoveFromParentChildren();
            break;
        }
        t = next;
    }
    if (m_Father.GetInstanceID() != 0)
    {
        // A parent ID that resolves to nothing turns this node into a root. Otherwise the child's
        // link wins over the parent's list: if the parent does not list us, we are appended at its
        // end.
        Transform* father = m_Father.Get();
        if (father == nullptr)
        {
            m_Father = LazyPPtr<Transform>();
        }
        else
        {
            // The parent must list us.
            bool listed = false;
            for (const LazyPPtr<Transform>& c : father->m_Children)
                listed |= c.GetInstanceID() == GetInstanceID();
            if (!listed)
                father->m_Children.push_back(LazyPPtr<Transform>(this));
        }
    }
    // Children that do not resolve, do not name us as parent or are listed
    // twice are dropped.
    std::unordered_set<int> listed;
    // The insert comes last in the condition, so an ID is recorded only for an entry that passed
    // the other tests, and the first listing of a child is the one kept. The set is captured by
    // reference because remove_if may copy the predicate.
    m_Children.erase(std::remove_if(m_Children.begin(), m_Children.end(),
                                    [&](const LazyPPtr<Transform>& c) {
                                        Transform* t = c.Get();
                                        return t == nullptr || t == this ||
                                               t->m_Father.GetInstanceID() != GetInstanceID() ||
                                               !listed.insert(c.GetInstanceID()).second;
                                    }),
                     m_Children.end());
    m_LocalRotation = NormalizeOrIdentity(m_LocalRotation);
}

// ---------------------------------------------------------------------------
// Hierarchy

Transform& Transform::GetRoot()
{
    Transform* t = this;
    while (Transform* p = t->GetParent())
        t = p;
    return *t;
}

// Counts the ancestors: 0 for a root, 1 for its direct child.
int Transform::GetDepth() const
{
    int depth = 0;
    for (Transform* p = GetParent(); p != nullptr; p = p->GetParent())
        ++depth;
    return depth;
}

// The walk starts at this node, so a transform counts as a child of itself. SetParent relies on
// that to refuse both itself and its own descendants as the new parent with one test.
bool Transform::IsChildOf(const Transform& parent) const
{
    for (const Transform* t = this; t != nullptr; t = t->GetParent())
        if (t == &parent)
            return true;
    return false;
}

// Clears both sides of the link, leaving this node a root. It sends no messages and does not
// adjust the local values, so the world pose may change; SetParent handles both around it.
void Transform::RemoveFromParentChildren()
{
    Transform* parent = GetParent();
    if (parent == nullptr)
        return;
    TransformList& siblings = parent->m_Children;
    const int id = GetInstanceID();
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                  [id](const LazyPPtr<Transform>& c) { return c.GetInstanceID() == id; }),
                   siblings.end());
    m_Father = LazyPPtr<Transform>();
}

// Moves this node under newParent, or makes it a root when that is null. Refusals come before
// anything is modified, so false means the hierarchy is untouched. Asking for the current parent
// succeeds without sending messages. The order matters: world pose and active states are captured
// under the old parent, then the links change, then local values are rebuilt, and the remaining
// messages go out last.
bool Transform::SetParent(Transform* newParent, int mode)
{
    Kavra::GameObject* go = GetGameObjectPtr();
    Kavra::GameObject* newParentGO = newParent ? newParent->GetGameObjectPtr() : nullptr;
    Transform* oldParent = GetParent();
    Kavra::GameObject* oldParentGO = oldParent ? oldParent->GetGameObjectPtr() : nullptr;

    if ((go && go->IsDestroying()) || (newParentGO && newParentGO->IsDestroying()))
        return false;
    if (newParent != nullptr && newParent->IsChildOf(*this))
        return false;
    if ((oldParentGO && oldParentGO->IsActivating()) || (newParentGO && newParentGO->IsActivating()) ||
        (go && go->IsActivating()))
    {
        ErrorStringWithID("Cannot change GameObject hierarchy while activating or deactivating the parent.",
                          GetInstanceID());
        return false;
    }
    if (newParent == oldParent)
        return true;

    if (mode == kSetParentKeepLocalDefault)
        mode = kLocalPositionStays;
    const bool keepWorld = mode == kWorldPositionStays;
    Vector3f worldPosition, worldScale;
    Quaternionf worldRotation;
    Matrix4x4f worldRS;
    if (keepWorld)
    {
        // These values depend on the old parent chain, so they must be read before
        // RemoveFromParentChildren breaks it. Rotation and scale are kept as a matrix because a
        // rotated child under a non-uniform scale can carry skew, which a vector cannot hold.
        SaveStateBeforeReparent();
        worldPosition = GetPosition();
        worldRotation = GetRotation();
        worldRS = GetWorldRotationAndScale3x3();
    }

    if (go)
    {
        // Goes to the whole subtree while the old links are still in place, so receivers can still
        // look at the old parent.
        MessageData none;
        BroadcastMessageAny(kBeforeTransformParentChanged, none);
    }

    // Moving under another parent can change whether objects are active in the hierarchy, so the
    // states are recorded now and handed to ApplyActiveStateChanges after the move.
    ActiveStateSnapshot before;
    if (go)
        before = SnapshotActiveStates(*go);

    RemoveFromParentChildren();
    if (newParent)
    {
        newParent->m_Children.push_back(LazyPPtr<Transform>(this));
        m_Father = LazyPPtr<Transform>(newParent);
    }

    if (keepWorld)
    {
        // Local values that reproduce the old world pose under the new parent.
        if (newParent)
        {
            m_LocalPosition = newParent->InverseTransformPoint(worldPosition);
            m_LocalRotation = NormalizeOrIdentity(Inverse(newParent->GetRotation()) * worldRotation);
            // The scale that, with the new parent's rotation-and-scale, gives
            // the old world matrix's diagonal in the new local frame.
            Matrix4x4f parentRS = newParent->GetWorldRotationAndScale3x3();
            Matrix4x4f invParentRS;
            if (!InvertMatrix4x4Full(parentRS, invParentRS))
                invParentRS.SetZero();
            Matrix4x4f localRot;
            QuaternionToMatrix(m_LocalRotation, localRot);
            Matrix4x4f invLocalRot = localRot;
            invLocalRot.Transpose();
            // The world matrix equals parent times local rotation times local scale, so
            // multiplying by the two inverses from the left leaves the scale. Without rotation, a
            // world scale of 4 under a parent scaled by 2 gives 0.5 * 4 = 2. Only the diagonal is
            // kept, so skew is dropped and the old shape is then matched approximately. A parent
            // matrix that cannot be inverted gives a scale of zero.
            Matrix4x4f localScaleMatrix = invLocalRot * invParentRS * worldRS;
            m_LocalScale = Vector3f(localScaleMatrix.Get(0, 0), localScaleMatrix.Get(1, 1), localScaleMatrix.Get(2, 2));
        }
        else
        {
            m_LocalPosition = worldPosition;
            m_LocalRotation = worldRotation;
            Matrix4x4f rot;
            QuaternionToMatrix(worldRotation, rot);
            rot.Transpose();
            // Without a parent the local rotation is the world rotation. Its transpose is its
            // inverse, so the product leaves the scale on the diagonal.
            Matrix4x4f scale = rot * worldRS;
            m_LocalScale = Vector3f(scale.Get(0, 0), scale.Get(1, 1), scale.Get(2, 2));
        }
        RecalculateScaleKind();
        RestoreStateAfterReparent();
    }

    if (go)
    {
        // The cached states were worked out under the old ancestors, so they are dropped before
        // the snapshot is compared and applied.
        InvalidateGameObjectSubtreeActiveCache(*go);
        ApplyActiveStateChanges(before, kNormalDeactivate);
    }

    // Transform listeners are told first, then the old and the new parent, and finally the moved
    // subtree. All of them run with the links and local values already final.
    SendTransformChanged(kParentingChanged | kPositionChanged | kRotationChanged | kScaleChanged);
    MessageData none;
    if (oldParentGO && !oldParentGO->IsDestroying())
        oldParentGO->SendMessageAny(kTransformChildrenChanged, none);
    if (newParentGO)
        newParentGO->SendMessageAny(kTransformChildrenChanged, none);
    if (go)
        BroadcastMessageAny(kTransformParentChanged, none);
    return true;
}

// Follows a slash-separated path of child names downwards from this node, so "Arm/Hand" looks for
// Arm among the children and then Hand among Arm's. An empty path answers this node, and so does
// the end of a path with a trailing slash for the last name found. At each level the first child
// with the name is taken and later namesakes are not tried. Null when a part has no match.
Transform* Transform::Find(std::string_view path)
{
    Transform* current = this;
    while (!path.empty())
    {
        const size_t slash = path.find('/');
        // With no slash left, slash is npos and substr takes the whole rest, which makes this the
        // last part.
        const std::string_view part = path.substr(0, slash);
        Transform* next = nullptr;
        for (int i = 0; i < current->GetChildrenCount(); ++i)
        {
            Transform& child = current->GetChild(i);
            if (std::string_view(child.GetName()) == part)
            {
                next = &child;
                break;
            }
        }
        if (next == nullptr)
            return nullptr;
        current = next;
        if (slash == std::string_view::npos)
            break;
        path.remove_prefix(slash + 1);
    }
    return current;
}

Transform* Transform::FindDescendantByName(std::string_view name)
{
    Transform* found = nullptr;
    WalkTransformHierarchy(*this, [&](Transform& t) {
        // The test on found keeps the first match even if the walk still visits other nodes after
        // the callback answers false.
        if (found == nullptr && std::string_view(t.GetName()) == name)
            found = &t;
        return found == nullptr;
    });
    return found;
}

// Moves this node within its parent's list; a root, or a node its parent does not list, is left
// alone. An index out of range is clamped to the ends. The range cannot be empty, since the list
// holds at least this node.
void Transform::SetSiblingIndex(int index)
{
    Transform* parent = GetParent();
    if (parent == nullptr)
        return;
    TransformList& siblings = parent->m_Children;
    const int current = GetSiblingIndex();
    if (current < 0)
        return;
    index = std::clamp(index, 0, static_cast<int>(siblings.size()) - 1);
    if (index == current)
        return;
    // The entry is copied first because erase overwrites its slot. The index means the final
    // position: moving A to 2 in A, B, C, D leaves B, C, D after the erase and B, C, A, D after
    // the insert.
    LazyPPtr<Transform> self = siblings[current];
    siblings.erase(siblings.begin() + current);
    siblings.insert(siblings.begin() + index, self);
    SendTransformChanged(kSiblingOrderChanged);
    MessageData none;
    if (Kavra::GameObject* parentGO = parent->GetGameObjectPtr())
        parentGO->SendMessageAny(kTransformChildrenChanged, none);
}

void Transform::SetAsFirstSibling()
{
    SetSiblingIndex(0);
}

void Transform::SetAsLastSibling()
{
    if (Transform* parent = GetParent())
        SetSiblingIndex(parent->GetChildrenCount() - 1);
}

// A linear search of the parent's list. A root answers 0, while -1 means the parent does not list
// this node, which SetSiblingIndex takes as a reason to do nothing.
int Transform::GetSiblingIndex() const
{
    Transform* parent = GetParent();
    if (parent == nullptr)
        return 0;
    for (int i = 0; i < parent->GetChildrenCount(); ++i)
        if (parent->m_Children[i].GetInstanceID() == GetInstanceID())
            return i;
    return -1;
}

// ---------------------------------------------------------------------------
// Local values

void Transform::SetLocalPosition(const Vector3f& position)
{
    if (NearlyEqual(position, m_LocalPosition))
        return;
    m_LocalPosition = position;
    SendTransformChanged(kPositionChanged);
}

// Stores the quaternion as given, whereas SetLocalTRS and the world setters normalize theirs, so
// callers should pass a unit quaternion.
void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    if (NearlyEqual(rotation, m_LocalRotation))
        return;
    m_LocalRotation = rotation;
    SendTransformChanged(kRotationChanged);
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    if (NearlyEqual(scale, m_LocalScale))
        return;
    m_LocalScale = scale;
    RecalculateScaleKind();
    SendTransformChanged(kScaleChangeMask);
}

// Sets all three at once with a single notification, and without the small-change test of the
// separate setters, so it notifies even when nothing differs.
void Transform::SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    m_LocalPosition = position;
    m_LocalRotation = NormalizeOrIdentity(rotation);
    m_LocalScale = scale;
    RecalculateScaleKind();
    SendTransformChanged(kScaleChangeMask);
}

// The factor turns degrees into radians. The result goes through SetLocalRotation, so a tiny
// change is skipped there too.
void Transform::SetLocalEulerAngles(const Vector3f& degrees)
{
    SetLocalRotation(EulerToQuaternion(degrees * 0.017453294f));
}

Vector3f Transform::GetLocalEulerAngles() const
{
    return QuaternionToEuler(m_LocalRotation) * kRad2Deg;
}

// Sorts the local scale into none, uniform or non-uniform, with a tolerance of 1e-4 per
// comparison. (2, 2, 2) is uniform and (1, 1, 1.00005) counts as no scale.
void Transform::RecalculateScaleKind()
{
    const Vector3f& s = m_LocalScale;
    int kind;
    if (CompareApproximately(s.x, 1.0f, 1e-4f) && CompareApproximately(s.y, 1.0f, 1e-4f) &&
        CompareApproximately(s.z, 1.0f, 1e-4f))
        kind = kNoScaleTransform;
    else if (CompareApproximately(s.x, s.y, 1e-4f) && CompareApproximately(s.y, s.z, 1e-4f))
        kind = kUniformScaleTransform;
    else
        kind = kNonUniformScaleTransform;
    // A negative product means an odd number of mirrored axes, which flips handedness. (-1, 1, 1)
    // sets the flag; (-1, -1, 1) does not, as two mirrors make a rotation, and neither does a
    // scale with a zero axis.
    if (s.x * s.y * s.z < 0.0f)
        kind |= kOddNegativeScaleTransform;
    m_CachedScaleKind = kind;
}

// ---------------------------------------------------------------------------
// World values

Vector3f Transform::GetPosition() const
{
    Vector3f p = m_LocalPosition;
    for (const Transform* parent = GetParent(); parent != nullptr; parent = parent->GetParent())
        p = RotateVectorByQuat(parent->m_LocalRotation, Scale(p, parent->m_LocalScale)) + parent->m_LocalPosition;
    return p;
}

// Ancestor rotations are multiplied on the left, because the child's rotation applies first. Scale
// is ignored, so mirroring does not show in the result.
Quaternionf Transform::GetRotation() const
{
    Quaternionf q = m_LocalRotation;
    for (const Transform* parent = GetParent(); parent != nullptr; parent = parent->GetParent())
        q = parent->m_LocalRotation * q;
    return q;
}

// The product of rotation and scale along the chain with translation held at zero. Unlike
// GetRotation and GetLossyScale it keeps the skew that arises when a rotated node sits under a
// non-uniform scale.
Matrix4x4f Transform::GetWorldRotationAndScale3x3() const
{
    Matrix4x4f m;
    m.SetTRS(Vector3f::zero, m_LocalRotation, m_LocalScale);
    for (const Transform* parent = GetParent(); parent != nullptr; parent = parent->GetParent())
    {
        Matrix4x4f pm;
        pm.SetTRS(Vector3f::zero, parent->m_LocalRotation, parent->m_LocalScale);
        m = pm * m;
    }
    return m;
}

// Takes the world rotation out of the world matrix and reads the diagonal. The result is exact
// while the chain produces no skew; otherwise the off-diagonal part is lost.
Vector3f Transform::GetLossyScale() const
{
    Matrix4x4f invRotation;
    QuaternionToMatrix(GetRotation(), invRotation);
    invRotation.Transpose();
    Matrix4x4f m = invRotation * GetWorldRotationAndScale3x3();
    return Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
}

// Converts through the parent's inverse, so an axis the parent scales to zero yields 0 and the
// requested world position cannot be reached along it. The caller has to send the change.
void Transform::SetPositionWithoutNotification(const Vector3f& position)
{
    Transform* parent = GetParent();
    m_LocalPosition = parent ? parent->InverseTransformPoint(position) : position;
}

void Transform::SetRotationWithoutNotification(const Quaternionf& rotation)
{
    Transform* parent = GetParent();
    m_LocalRotation = NormalizeOrIdentity(parent ? Inverse(parent->GetRotation()) * rotation : rotation);
}

// Notifies without comparing old and new values, unlike SetLocalPosition.
void Transform::SetPosition(const Vector3f& position)
{
    SetPositionWithoutNotification(position);
    SendTransformChanged(kPositionChanged);
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    SetRotationWithoutNotification(rotation);
    SendTransformChanged(kRotationChanged);
}

// The two steps are independent, since each converts through the parent and neither reads this
// node's other value.
void Transform::SetPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation)
{
    SetPositionWithoutNotification(position);
    SetRotationWithoutNotification(NormalizeOrIdentity(rotation));
}

void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    SetPositionAndRotationWithoutNotification(position, rotation);
    SendTransformChanged(kPositionChanged | kRotationChanged);
}

// Finds where the origin must be for the local point offset to land on p, by subtracting the world
// vector from origin to offset. At (5, 0, 0), unrotated and unscaled, with offset (1, 0, 0) and p
// (10, 0, 0): 10 - 6 + 5 = 9.
Vector3f Transform::OriginForLocalPoint(const Vector3f& p, const Vector3f& offset) const
{
    return p - TransformPoint(offset) + GetPosition();
}

void Transform::SetPositionWithLocalOffset(const Vector3f& p, const Vector3f& offset)
{
    SetPosition(OriginForLocalPoint(p, offset));
}

// Turns the node in place about a world-space direction; the position stays the same. The axis is
// first brought into the node's own frame, which is what RotateAroundLocal expects.
void Transform::RotateAround(const Vector3f& worldAxis, float degrees)
{
    const Vector3f localAxis = InverseTransformDirection(worldAxis);
    RotateAroundLocal(localAxis, degrees);
}

void Transform::RotateAroundLocal(const Vector3f& localAxis, float degrees)
{
    // An axis of almost no length has no direction to normalize, so the call does nothing.
    if (SqrMagnitude(localAxis) <= kEpsilon)
        return;
    const Quaternionf q = AxisAngleToQuaternion(Normalize(localAxis), Deg2Rad(degrees));
    // Multiplying on the right applies the turn in the node's own frame. Normalizing keeps
    // rounding errors from building up over repeated calls.
    SetLocalRotation(NormalizeOrIdentity(m_LocalRotation * q));
}

Matrix4x4f Transform::GetLocalToWorldMatrix() const
{
    Matrix4x4f m;
    m.SetTRS(m_LocalPosition, m_LocalRotation, m_LocalScale);
    for (const Transform* parent = GetParent(); parent != nullptr; parent = parent->GetParent())
    {
        Matrix4x4f pm;
        pm.SetTRS(parent->m_LocalPosition, parent->m_LocalRotation, parent->m_LocalScale);
        m = pm * m;
    }
    return m;
}

// Leaves scale out of the axes only; the position still includes the effect of the ancestors'
// scales.
Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const
{
    Matrix4x4f m;
    m.SetTR(GetPosition(), GetRotation());
    return m;
}

Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    Matrix4x4f inverse;
    // A zero scale on some axis makes the matrix singular. The caller then gets an all-zero
    // matrix, with no other sign of the failure.
    if (!InvertMatrix4x4Full(GetLocalToWorldMatrix(), inverse))
        inverse.SetZero();
    return inverse;
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const
{
    Matrix4x4f m;
    m.SetTRInverse(GetPosition(), GetRotation());
    return m;
}

// Rebuilds the matrix from the parent chain on each call, so the cost grows with depth. The
// returned type is worked out from that world matrix, not from the local scale kind.
int Transform::GetCachedLocalToWorldMatrix(Matrix4x4f& out) const
{
    out = GetLocalToWorldMatrix();
    float uniformScale;
    return ComputeTransformType(out, uniformScale, 1e-5f);
}

int Transform::GetPositionRotationAndType(Vector3f& position, Quaternionf& rotation) const
{
    position = GetPosition();
    rotation = GetRotation();
    Matrix4x4f m = GetLocalToWorldMatrix();
    float uniformScale;
    return ComputeTransformType(m, uniformScale, 1e-5f);
}

void Transform::GetWorldMatrixSplitScale(Matrix4x4f& noScale, Vector3f& scale) const
{
    noScale = GetLocalToWorldMatrixNoScale();
    scale = GetLossyScale();
}

Matrix4x4f Transform::GetWorldScaleMatrix() const
{
    // The world matrix with rotation and translation taken out.
    Matrix4x4f invRotation = GetWorldToLocalMatrixNoScale();
    Matrix4x4f m = invRotation * GetLocalToWorldMatrix();
    m.SetPosition(Vector3f::zero);
    return m;
}

// Covers the local scale only. The returned kind is the stored one, so it is right only if
// RecalculateScaleKind ran after the last change of scale.
int Transform::GetScaleMatrix(Matrix4x4f& out) const
{
    out.SetScale(m_LocalScale);
    return m_CachedScaleKind;
}

// Starts at this node, so its own scale and rotation apply, unlike GetPosition, which starts at
// the parent.
Vector3f Transform::TransformPoint(const Vector3f& p) const
{
    Vector3f result = p;
    for (const Transform* t = this; t != nullptr; t = t->GetParent())
        result = RotateVectorByQuat(t->m_LocalRotation, Scale(result, t->m_LocalScale)) + t->m_LocalPosition;
    return result;
}

// Recurses to the root first, then undoes each level on the way back down: translation, rotation,
// scale. For a root at (10, 0, 0) with scale 2, the point (14, 0, 0) becomes 4 and then 2. A zero
// scale axis gives 0.
Vector3f Transform::InverseTransformPoint(const Vector3f& p) const
{
    Vector3f local = GetParent() ? GetParent()->InverseTransformPoint(p) : p;
    Vector3f v = RotateVectorByQuat(Inverse(m_LocalRotation), local - m_LocalPosition);
    return SafeDivide(v, m_LocalScale);
}

// Applies rotation only, so the length is kept. TransformVector also applies scale, and neither
// one adds translation.
Vector3f Transform::TransformDirection(const Vector3f& d) const
{
    return RotateVectorByQuat(GetRotation(), d);
}

Vector3f Transform::InverseTransformDirection(const Vector3f& d) const
{
    return RotateVectorByQuat(Inverse(GetRotation()), d);
}

Vector3f Transform::TransformVector(const Vector3f& v) const
{
    Vector3f result = v;
    for (const Transform* t = this; t != nullptr; t = t->GetParent())
        result = RotateVectorByQuat(t->m_LocalRotation, Scale(result, t->m_LocalScale));
    return result;
}

Vector3f Transform::InverseTransformVector(const Vector3f& v) const
{
    Vector3f local = GetParent() ? GetParent()->InverseTransformVector(v) : v;
    return SafeDivide(RotateVectorByQuat(Inverse(m_LocalRotation), local), m_LocalScale);
}

// ---------------------------------------------------------------------------
// Notification

void Transform::SendTransformChanged(int mask)
{
    WalkTransformHierarchy(*this, mask, [](Transform& t, int& received) {
        received |= t.m_PendingChanges;
        // Cleared before the message goes out, so bits that a receiver leaves pending on this node
        // during the call are not wiped.
        t.m_PendingChanges = 0;
        t.m_HasChanged = 1;
        if (Kavra::GameObject* go = t.GetGameObjectPtr())
        {
            MessageData data = MessageData::Int(received);
            go->SendMessageAny(kTransformChanged, data);
        }
        // Children move with their parent.
        received |= kPositionChanged;
        return true;
    });
}

void Transform::BroadcastMessageAny(const MessageIdentifier& message, MessageData& data)
{
    WalkTransformHierarchy(*this, [&](Transform& t) {
        if (Kavra::GameObject* go = t.GetGameObjectPtr())
            go->SendMessageAny(message, data);
        return true;
    });
}

// Sends the notifications that were held back as pending bits. Clean nodes are passed through to
// reach their children; at the first node with bits set, one send covers everything below it, so
// the walk goes no deeper there. The mask of 0 is enough because the send adds the node's own
// bits.
void FlushPendingChanges(Transform& root)
{
    WalkTransformHierarchy(root, [](Transform& t) {
        if (t.GetPendingChanges() == 0)
            return true;
        // Sends to the whole subtree, which clears its pending bits too.
        t.SendTransformChanged(0);
        return false;
    });
}

// Builds the names from just below ancestor down to transform, in the form Find accepts. For Hand
// under Arm under Root, ancestor Root gives "Arm/Hand" and a null ancestor gives "Root/Arm/Hand".
// An ancestor that is not on the chain also gives the full path, and passing the same node for
// both gives an empty one.
EngineString CalculateTransformPath(const Transform& transform, const Transform* ancestor)
{
    DynamicArray<const Transform*> chain;
    for (const Transform* t = &transform; t != nullptr && t != ancestor; t = t->GetParent())
        chain.push_back(t);
    EngineString path;
    // The chain was collected from the bottom up, so it is read backwards.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        if (!path.empty())
            path += '/';
        path += (*it)->GetName();
    }
    return path;
}

Transform& FindTopmostAncestor(Transform& transform)
{
    return transform.GetRoot();
}

// Adds one name to a path being built on the way down. An empty path gets no slash, so the result
// has no leading separator, as in CalculateTransformPath.
void AppendTransformPath(EngineString& path, std::string_view name)
{
    if (!path.empty())
        path += '/';
    path += name;
}
