// KavraEngine.Object: identity and equality, cloning, destruction, names,
// hide flags and object searches.
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/Mono/ScriptingObjectSearch.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/cloning/CloneObject.h"
#include "Runtime/persistence/LevelLoading.h"

namespace
{
// Alive: bound, or its instance ID names a live object (loaded on demand)
// that is not a script component.
bool IsWrapperAlive(MonoObject* wrapper)
{
    // The null test has to come first, since both helpers are handed the wrapper itself. They
    // supply the native pointer and the instance ID together, because a wrapper without a bound
    // pointer can still be alive through its ID.
    return wrapper != nullptr &&
           IsManagedObjectAlive(GetNativeObjectOfWrapper(wrapper), GetInstanceIDFromManaged(wrapper));
}

// Two dead wrappers are equal; a dead and a live one are not; two live ones
// are equal when they stand for the same object. Never raises.
MonoBoolean Object_CompareBaseObjectsInternal(MonoObject* lhs, MonoObject* rhs)
{
    // A null lhs counts as dead too, so a script's comparison with null and its comparison with a
    // destroyed object end in the same answer.
    const bool lhsDead = !IsWrapperAlive(lhs);
    // With a null rhs the answer rests on lhs alone: a destroyed lhs equals null, a live one does
    // not.
    if (rhs == nullptr)
        return lhsDead;
    const bool rhsDead = !IsWrapperAlive(rhs);
    // With at least one side dead, equal flags mean both are dead: dead and dead gives true, dead
    // and live gives false.
    if (lhsDead || rhsDead)
        return lhsDead == rhsDead;
    // IDs are compared rather than native pointers, because a live wrapper may have no pointer
    // bound yet. Two separate wrappers with the same ID therefore compare equal.
    return GetInstanceIDFromManaged(lhs) == GetInstanceIDFromManaged(rhs);
}

MonoString* Object_get_name(MonoObject* self)
{
    return NewManagedString(ManagedObjectRef<Object>::GetReference(self).GetName());
}

void Object_set_name(MonoObject* self, MonoString* name)
{
    Object* object = &ManagedObjectRef<Object>::GetReference(self);
    // The converted name is a temporary that lasts until the end of this statement, so the
    // character pointer is valid during SetName and not after it.
    object->SetName(ScriptingStringToCpp(name).c_str());
}

int Object_get_hideFlags(MonoObject* self)
{
    return ManagedObjectRef<Object>::GetReference(self).GetHideFlags();
}

void Object_set_hideFlags(MonoObject* self, int flags)
{
    ManagedObjectRef<Object>::GetReference(self).SetHideFlags(flags);
}

MonoString* Object_ToString(MonoObject* object)
{
    EngineString text;
    // Uses GetPtr where the name accessors use GetReference: the pointer may be null, and the
    // description helper receives it as it is.
    GetObjectDescription(text, ManagedObjectRef<Object>::GetPtr(object));
    return NewManagedString(text.c_str());
}

MonoObject* Object_Internal_CloneSingle(MonoObject* source)
{
    return GetManagedWrapper(CloneObject(ManagedObjectRef<Object>::GetReference(source)));
}

// Differs from the plain clone in that the position and rotation pointers go on to the native
// call, which places the copy.
MonoObject* Object_INTERNAL_CALL_Internal_InstantiateSingle(MonoObject* source, const Vector3f* position,
                                                            const Quaternionf* rotation)
{
    return GetManagedWrapper(InstantiateObject(ManagedObjectRef<Object>::GetReference(source), position, rotation));
}

void Object_DontDestroyOnLoad(MonoObject* target)
{
    // A wrapper without a native object is passed over silently here, unlike in the name and hide
    // flag calls.
    if (Object* object = ManagedObjectRef<Object>::GetPtr(target))
        DontDestroyOnLoad(*object);
}

void Object_Destroy(MonoObject* object, float delay)
{
    DestroyObjectFromScripting(DereferenceWrapper(object), delay);
}

// Same work as Object_Destroy, reachable from scripts under a second method name. Keep the two
// bodies alike.
void Object_DestroyObject(MonoObject* object, float delay)
{
    DestroyObjectFromScripting(DereferenceWrapper(object), delay);
}

void Object_DestroyImmediate(MonoObject* object, MonoBoolean allowDestroyingAssets)
{
    // The managed flag is a byte, so it is compared with zero to get a real bool.
    DestroyObjectFromScriptingImmediate(DereferenceWrapper(object), allowDestroyingAssets != 0);
}

MonoArray* Object_FindObjectsOfType(MonoReflectionType* type)
{
    return FindAllObjectsOfType(type, 1);
}

// Gives the same result as Object_FindObjectsOfType, as both pass 1 to the shared search.
MonoArray* Object_FindSceneObjectsOfType(MonoReflectionType* type)
{
    return FindAllObjectsOfType(type, 1);
}

// Passes 0 where the two searches above pass 1; that argument is the whole difference between
// them.
MonoArray* Object_FindObjectsOfTypeIncludingAssets(MonoReflectionType* type)
{
    return FindAllObjectsOfType(type, 0);
}

// Pairs each native function with the full managed name, in the form Namespace.Class::Method.
// Renaming a method on the managed side means changing its string here as well.
const InternalCallEntry kCalls[] = {
    InternalCall<&Object_CompareBaseObjectsInternal>("KavraEngine.Object::CompareBaseObjectsInternal"),
    InternalCall<&Object_Internal_CloneSingle>("KavraEngine.Object::Internal_CloneSingle"),
    InternalCall<&Object_INTERNAL_CALL_Internal_InstantiateSingle>(
        "KavraEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle"),
    InternalCall<&Object_Destroy>("KavraEngine.Object::Destroy"),
    InternalCall<&Object_DestroyImmediate>("KavraEngine.Object::DestroyImmediate"),
    InternalCall<&Object_FindObjectsOfType>("KavraEngine.Object::FindObjectsOfType"),
    InternalCall<&Object_get_name>("KavraEngine.Object::get_name"),
    InternalCall<&Object_set_name>("KavraEngine.Object::set_name"),
    InternalCall<&Object_DontDestroyOnLoad>("KavraEngine.Object::DontDestroyOnLoad"),
    InternalCall<&Object_get_hideFlags>("KavraEngine.Object::get_hideFlags"),
    InternalCall<&Object_set_hideFlags>("KavraEngine.Object::set_hideFlags"),
    InternalCall<&Object_DestroyObject>("KavraEngine.Object::DestroyObject"),
    InternalCall<&Object_FindSceneObjectsOfType>("KavraEngine.Object::FindSceneObjectsOfType"),
    InternalCall<&Object_FindObjectsOfTypeIncludingAssets>("KavraEngine.Object::FindObjectsOfTypeIncludingAssets"),
    InternalCall<&Object_ToString>("KavraEngine.Object::ToString"),
};
} // namespace

KAVRA_INTERNAL_CALL_TABLE(Object, kCalls);
