// KavraEngine.Transform: local and world values, parenting and siblings,
// child access, space conversions, rotations and the changed flag.
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/foundation/math/MathUtils.h"
#include "Runtime/foundation/math/Rotation.h"
#include "Runtime/objects/Transform.h"

namespace
{
// Used where the transform is required. Parents that may be null are resolved with GetPtr instead,
// which gives a pointer that can be passed on as null.
Transform& TransformOf(MonoObject* self)
{
    return ManagedObjectRef<Transform>::GetReference(self);
}

// The getters named INTERNAL_get hand structs back through an out pointer supplied by the managed
// side, so their native return type is void. The matching setters take the struct by const
// pointer.
void Transform_INTERNAL_get_position(MonoObject* self, Vector3f* value)
{
    *value = TransformOf(self).GetPosition();
}

void Transform_INTERNAL_set_position(MonoObject* self, const Vector3f* value)
{
    TransformOf(self).SetPosition(*value);
}

void Transform_INTERNAL_get_localPosition(MonoObject* self, Vector3f* value)
{
    *value = TransformOf(self).GetLocalPosition();
}

void Transform_INTERNAL_set_localPosition(MonoObject* self, const Vector3f* value)
{
    TransformOf(self).SetLocalPosition(*value);
}

void Transform_INTERNAL_get_localEulerAngles(MonoObject* self, Vector3f* value)
{
    *value = TransformOf(self).GetLocalEulerAngles();
}

void Transform_INTERNAL_set_localEulerAngles(MonoObject* self, const Vector3f* value)
{
    TransformOf(self).SetLocalEulerAngles(*value);
}

void Transform_INTERNAL_get_rotation(MonoObject* self, Quaternionf* value)
{
    *value = TransformOf(self).GetRotation();
}

// The quaternion is handed over as the script gave it; nothing is normalized at this level. The
// same holds for the local rotation setter.
void Transform_INTERNAL_set_rotation(MonoObject* self, const Quaternionf* value)
{
    TransformOf(self).SetRotation(*value);
}

void Transform_INTERNAL_get_localRotation(MonoObject* self, Quaternionf* value)
{
    *value = TransformOf(self).GetLocalRotation();
}

void Transform_INTERNAL_set_localRotation(MonoObject* self, const Quaternionf* value)
{
    TransformOf(self).SetLocalRotation(*value);
}

void Transform_INTERNAL_get_localScale(MonoObject* self, Vector3f* value)
{
    *value = TransformOf(self).GetLocalScale();
}

void Transform_INTERNAL_set_localScale(MonoObject* self, const Vector3f* value)
{
    TransformOf(self).SetLocalScale(*value);
}

// The parent is turned into its managed object here, so scripts never see the native pointer.
MonoObject* Transform_get_parentInternal(MonoObject* self)
{
    return GetManagedWrapper(TransformOf(self).GetParent());
}

// A null or dead parent makes the transform a root; a refused re-parenting
// (logged by the object model where it says why) returns normally.
void Transform_set_parentInternal(MonoObject* self, MonoObject* parent)
{
    // Resolving self in a statement of its own fixes the order: self is looked up before the
    // parent.
    Transform& transform = TransformOf(self);
    transform.SetParent(ManagedObjectRef<Transform>::GetPtr(parent), kWorldPositionStays);
}

// Differs from set_parentInternal only in that the caller chooses whether the world placement is
// kept. Any nonzero MonoBoolean counts as true, and a null parent is accepted here too.
void Transform_SetParent(MonoObject* self, MonoObject* parent, MonoBoolean worldPositionStays)
{
    Transform& transform = TransformOf(self);
    transform.SetParent(ManagedObjectRef<Transform>::GetPtr(parent), worldPositionStays != 0);
}

// Both matrices can only be read by scripts: no setter is registered for them, so a placement is
// changed through position, rotation and scale.
void Transform_INTERNAL_get_worldToLocalMatrix(MonoObject* self, Matrix4x4f* value)
{
    *value = TransformOf(self).GetWorldToLocalMatrix();
}

void Transform_INTERNAL_get_localToWorldMatrix(MonoObject* self, Matrix4x4f* value)
{
    *value = TransformOf(self).GetLocalToWorldMatrix();
}

// The managed rotations pass radians here; the transform turns by degrees.
void Transform_INTERNAL_CALL_RotateAroundInternal(MonoObject* self, const Vector3f* axis, float radians)
{
    // For example, 1.5708 radians (a quarter turn) arrives at the transform as about 90 degrees.
    // Dropping the conversion would turn it by less than two degrees instead.
    TransformOf(self).RotateAround(*axis, Rad2Deg(radians));
}

// Has three outcomes: a full look rotation that respects worldUp, a fallback that only aims the
// forward axis, or no change at all when the target practically coincides with the transform.
void Transform_INTERNAL_CALL_LookAt(MonoObject* self, const Vector3f* worldPosition, const Vector3f* worldUp)
{
    Transform& transform = TransformOf(self);
    const Vector3f direction = *worldPosition - transform.GetPosition();
    // Filled by LookRotationToQuaternion and used only when that call reports success; the
    // fallback computes its own rotation.
    Quaternionf rotation;
    // When no look rotation can be built, the shortest way of aiming +Z at the target is used,
    // which leaves the roll to FromToRotation. With the transform at the origin, a target of (0,
    // 5, 0) and the same direction as up, a failure here leads to a length of 5, above 1e-5, so
    // (0, 0, 1) is turned to (0, 1, 0). The length test also keeps Normalize away from a near-zero
    // vector.
    if (LookRotationToQuaternion(direction, *worldUp, rotation))
        transform.SetRotation(rotation);
    else if (Magnitude(direction) > 1e-5f)
        transform.SetRotation(FromToRotation(Vector3f(0.0f, 0.0f, 1.0f), Normalize(direction)));
}

// The space conversions return their vector by value, unlike the INTERNAL_get calls with their out
// pointer, so the managed declaration of each must match the shape used here.
Vector3f Transform_INTERNAL_CALL_TransformDirection(MonoObject* self, const Vector3f* direction)
{
    return TransformOf(self).TransformDirection(*direction);
}

Vector3f Transform_INTERNAL_CALL_InverseTransformDirection(MonoObject* self, const Vector3f* direction)
{
    return TransformOf(self).InverseTransformDirection(*direction);
}

Vector3f Transform_INTERNAL_CALL_TransformVector(MonoObject* self, const Vector3f* vector)
{
    return TransformOf(self).TransformVector(*vector);
}

Vector3f Transform_INTERNAL_CALL_InverseTransformVector(MonoObject* self, const Vector3f* vector)
{
    return TransformOf(self).InverseTransformVector(*vector);
}

Vector3f Transform_INTERNAL_CALL_TransformPoint(MonoObject* self, const Vector3f* point)
{
    return TransformOf(self).TransformPoint(*point);
}

Vector3f Transform_INTERNAL_CALL_InverseTransformPoint(MonoObject* self, const Vector3f* point)
{
    return TransformOf(self).InverseTransformPoint(*point);
}

// GetRoot returns a reference, so there is always a transform to wrap, while GetParent returns a
// pointer.
MonoObject* Transform_get_root(MonoObject* self)
{
    return GetManagedWrapper(&TransformOf(self).GetRoot());
}

int Transform_get_childCount(MonoObject* self)
{
    return TransformOf(self).GetChildrenCount();
}

// Over the children as they were: a child whose re-parenting is refused
// (its game object is being activated or destroyed) stays, and the others
// still leave.
void Transform_DetachChildren(MonoObject* self)
{
    // Works in two passes: first the ids of the children are copied, then each is resolved again
    // and detached. Detaching changes the child list, so walking that list directly could skip
    // entries: with A, B, C, removing A moves B into the slot just visited.
    Transform& transform = TransformOf(self);
    DynamicArray<int> children(kMemTempAlloc);
    // Ids are stored instead of pointers, so a child that is destroyed while an earlier one is
    // being detached is found missing later, not reached through a dangling pointer.
    for (const LazyPPtr<Transform>& child : transform.GetChildrenInternal())
        children.push_back(child.GetInstanceID());
    for (int id : children)
    {
        // The id may no longer lead to an object, or may lead to one that is not a transform. Both
        // cases are skipped, and the type test is what makes the static_cast below valid.
        Object* object = DereferenceInstanceID(id);
        if (object == nullptr || !object->IsDerivedFrom(kClassTransform))
            continue;
        Transform& child = *static_cast<Transform*>(object);
        // Only children still attached here are released; one that was moved under another parent
        // in the meantime keeps that parent. The result of SetParent is not looked at, so a
        // refusal does not end the loop.
        if (child.GetParent() == &transform)
            child.SetParent(nullptr, kWorldPositionStays);
    }
}

void Transform_SetAsFirstSibling(MonoObject* self)
{
    TransformOf(self).SetAsFirstSibling();
}

void Transform_SetAsLastSibling(MonoObject* self)
{
    TransformOf(self).SetAsLastSibling();
}

// The index is passed on without a range test, so values outside the sibling range are dealt with
// by the transform. GetChild, in contrast, tests its index here.
void Transform_SetSiblingIndex(MonoObject* self, int index)
{
    TransformOf(self).SetSiblingIndex(index);
}

int Transform_GetSiblingIndex(MonoObject* self)
{
    return TransformOf(self).GetSiblingIndex();
}

MonoObject* Transform_Find(MonoObject* self, MonoString* name)
{
    Transform& transform = TransformOf(self);
    // The converted name is a temporary that lives until the end of this full statement, so the
    // c_str pointer stays valid for the whole search. Splitting the statement would need a named
    // string to keep it alive.
    return GetManagedWrapper(transform.Find(ScriptingStringToCpp(name).c_str()));
}

// The world scale is read only for scripts: no setter is registered, unlike localScale.
void Transform_INTERNAL_get_lossyScale(MonoObject* self, Vector3f* value)
{
    *value = TransformOf(self).GetLossyScale();
}

// The parent is resolved with GetReference, not GetPtr, because the comparison needs an actual
// transform. In SetParent a null parent has a meaning; here it has none.
MonoBoolean Transform_IsChildOf(MonoObject* self, MonoObject* parent)
{
    Transform& transform = TransformOf(self);
    return transform.IsChildOf(ManagedObjectRef<Transform>::GetReference(parent));
}

MonoBoolean Transform_get_hasChanged(MonoObject* self)
{
    return TransformOf(self).GetHasChanged();
}

void Transform_set_hasChanged(MonoObject* self, MonoBoolean changed)
{
    TransformOf(self).SetHasChanged(changed != 0);
}

// Takes degrees and passes them straight on, while RotateAroundInternal takes radians. A quarter
// turn is 90 here and about 1.5708 there, so the two entry points must not be swapped.
void Transform_INTERNAL_CALL_RotateAround(MonoObject* self, const Vector3f* axis, float degrees)
{
    TransformOf(self).RotateAround(*axis, degrees);
}

void Transform_INTERNAL_CALL_RotateAroundLocal(MonoObject* self, const Vector3f* axis, float degrees)
{
    TransformOf(self).RotateAroundLocal(*axis, degrees);
}

MonoObject* Transform_GetChild(MonoObject* self, int index)
{
    Transform& transform = TransformOf(self);
    // With three children the valid indexes are 0 to 2; -1 and 3 raise. The test must come before
    // the access below, since a negative index cast to size_t would become a huge one, and it
    // relies on the raise not returning.
    if (index < 0 || index >= transform.GetChildrenCount())
        RaiseKavraException("%s", "Transform child out of bounds");
    // The child list holds lazy references, so Get resolves the entry to its transform before it
    // is wrapped.
    return GetManagedWrapper(transform.GetChildrenInternal()[size_t(index)].Get());
}

// Gives the same number as get_childCount under a second managed name; a change to one must be
// made to the other.
int Transform_GetChildCount(MonoObject* self)
{
    return TransformOf(self).GetChildrenCount();
}

// Binds each function to its full managed name. The template argument fixes the native signature,
// so changing a parameter or return type above also requires the managed declaration under that
// name to change.
const InternalCallEntry kCalls[] = {
    InternalCall<&Transform_INTERNAL_get_position>("KavraEngine.Transform::INTERNAL_get_position"),
    InternalCall<&Transform_INTERNAL_set_position>("KavraEngine.Transform::INTERNAL_set_position"),
    InternalCall<&Transform_INTERNAL_get_localPosition>("KavraEngine.Transform::INTERNAL_get_localPosition"),
    InternalCall<&Transform_INTERNAL_set_localPosition>("KavraEngine.Transform::INTERNAL_set_localPosition"),
    InternalCall<&Transform_INTERNAL_get_localEulerAngles>("KavraEngine.Transform::INTERNAL_get_localEulerAngles"),
    InternalCall<&Transform_INTERNAL_set_localEulerAngles>("KavraEngine.Transform::INTERNAL_set_localEulerAngles"),
    InternalCall<&Transform_INTERNAL_get_rotation>("KavraEngine.Transform::INTERNAL_get_rotation"),
    InternalCall<&Transform_INTERNAL_set_rotation>("KavraEngine.Transform::INTERNAL_set_rotation"),
    InternalCall<&Transform_INTERNAL_get_localRotation>("KavraEngine.Transform::INTERNAL_get_localRotation"),
    InternalCall<&Transform_INTERNAL_set_localRotation>("KavraEngine.Transform::INTERNAL_set_localRotation"),
    InternalCall<&Transform_INTERNAL_get_localScale>("KavraEngine.Transform::INTERNAL_get_localScale"),
    InternalCall<&Transform_INTERNAL_set_localScale>("KavraEngine.Transform::INTERNAL_set_localScale"),
    InternalCall<&Transform_get_parentInternal>("KavraEngine.Transform::get_parentInternal"),
    InternalCall<&Transform_set_parentInternal>("KavraEngine.Transform::set_parentInternal"),
    InternalCall<&Transform_SetParent>("KavraEngine.Transform::SetParent"),
    InternalCall<&Transform_INTERNAL_get_worldToLocalMatrix>("KavraEngine.Transform::INTERNAL_get_worldToLocalMatrix"),
    InternalCall<&Transform_INTERNAL_get_localToWorldMatrix>("KavraEngine.Transform::INTERNAL_get_localToWorldMatrix"),
    InternalCall<&Transform_INTERNAL_CALL_RotateAroundInternal>(
        "KavraEngine.Transform::INTERNAL_CALL_RotateAroundInternal"),
    InternalCall<&Transform_INTERNAL_CALL_LookAt>("KavraEngine.Transform::INTERNAL_CALL_LookAt"),
    InternalCall<&Transform_INTERNAL_CALL_TransformDirection>(
        "KavraEngine.Transform::INTERNAL_CALL_TransformDirection"),
    InternalCall<&Transform_INTERNAL_CALL_InverseTransformDirection>(
        "KavraEngine.Transform::INTERNAL_CALL_InverseTransformDirection"),
    InternalCall<&Transform_INTERNAL_CALL_TransformVector>("KavraEngine.Transform::INTERNAL_CALL_TransformVector"),
    InternalCall<&Transform_INTERNAL_CALL_InverseTransformVector>(
        "KavraEngine.Transform::INTERNAL_CALL_InverseTransformVector"),
    InternalCall<&Transform_INTERNAL_CALL_TransformPoint>("KavraEngine.Transform::INTERNAL_CALL_TransformPoint"),
    InternalCall<&Transform_INTERNAL_CALL_InverseTransformPoint>(
        "KavraEngine.Transform::INTERNAL_CALL_InverseTransformPoint"),
    InternalCall<&Transform_get_root>("KavraEngine.Transform::get_root"),
    InternalCall<&Transform_get_childCount>("KavraEngine.Transform::get_childCount"),
    InternalCall<&Transform_DetachChildren>("KavraEngine.Transform::DetachChildren"),
    InternalCall<&Transform_SetAsFirstSibling>("KavraEngine.Transform::SetAsFirstSibling"),
    InternalCall<&Transform_SetAsLastSibling>("KavraEngine.Transform::SetAsLastSibling"),
    InternalCall<&Transform_SetSiblingIndex>("KavraEngine.Transform::SetSiblingIndex"),
    InternalCall<&Transform_GetSiblingIndex>("KavraEngine.Transform::GetSiblingIndex"),
    InternalCall<&Transform_Find>("KavraEngine.Transform::Find"),
    InternalCall<&Transform_INTERNAL_get_lossyScale>("KavraEngine.Transform::INTERNAL_get_lossyScale"),
    InternalCall<&Transform_IsChildOf>("KavraEngine.Transform::IsChildOf"),
    InternalCall<&Transform_get_hasChanged>("KavraEngine.Transform::get_hasChanged"),
    InternalCall<&Transform_set_hasChanged>("KavraEngine.Transform::set_hasChanged"),
    InternalCall<&Transform_INTERNAL_CALL_RotateAround>("KavraEngine.Transform::INTERNAL_CALL_RotateAround"),
    InternalCall<&Transform_INTERNAL_CALL_RotateAroundLocal>("KavraEngine.Transform::INTERNAL_CALL_RotateAroundLocal"),
    InternalCall<&Transform_GetChild>("KavraEngine.Transform::GetChild"),
    InternalCall<&Transform_GetChildCount>("KavraEngine.Transform::GetChildCount"),
};
} // namespace

// Publishes the table under the name Transform; functions missing from kCalls are not part of it.
KAVRA_INTERNAL_CALL_TABLE(Transform, kCalls);
