#pragma once
// Managed wrappers of engine objects: made on demand, bound one to one under
// the object lock, and the lifetime calls scripts make on engine objects.
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/objects/Object.h"

// The wrapper of the object, made and bound when missing. Null for null, for
// a script component without instance and for classes without managed class.
MonoObject* GetManagedWrapper(Object* object);
// Binds the wrapper unless another was bound meanwhile; answers the bound one.
MonoObject* BindManagedWrapper(MonoObject* wrapper, Object* object);
// Null for 0; loads the object when needed.
MonoObject* GetManagedWrapperForInstanceID(int instanceID);

// The wrapper of a native record that is not an engine object; the record's
// first word holds the wrapper's GC handle.
MonoObject* GetTrackedWrapper(void* record, MonoClass* klass);

// The native object a wrapper is bound to; null once it is gone.
Object* GetNativeObjectOfWrapper(MonoObject* wrapper);
// The object behind a reference: the bound one, else by the wrapper's ID
// (loading a file-backed object again), whatever its class.
Object* DereferenceWrapper(MonoObject* wrapper);

// The native object of engine class T behind a managed engine object; the
// bindings resolve every object argument through it.
template<class T>
struct ManagedObjectRef
{
    // Null for a null reference or instance ID 0. A bound wrapper's pointer is
    // used as it is (one field read, no class test); a released one resolves
    // again by its instance ID (loading a file-backed object) and is accepted
    // only when the class derives from T's. The wrapper stays unbound, so the
    // next call resolves again.
    static T* GetPtr(MonoObject* wrapper)
    {
        if (wrapper == nullptr)
            return nullptr;
        if (Object* bound = GetNativeObjectOfWrapper(wrapper))
            return static_cast<T*>(bound);
        const int id = GetInstanceIDFromManaged(wrapper);
        if (id == 0)
            return nullptr;
        Object* object = DereferenceInstanceID(id);
        if (object == nullptr || !object->IsDerivedFrom(T::GetClassIDStatic()))
            return nullptr;
        return static_cast<T*>(object);
    }
    // The same, raising NullReferenceException (empty message) in the calling
    // script where GetPtr gives null.
    static T& GetReference(MonoObject* wrapper)
    {
        T* object = GetPtr(wrapper);
        if (object == nullptr)
            RaiseNullReference();
        return *object;
    }
};

void DestroyObjectFromScripting(Object* object, float delay);
void DestroyObjectFromScriptingImmediate(Object* object, bool allowDestroyingAssets);
void UnloadAssetFromScripting(Object* object);
MonoObject* CreateScriptableObjectFromType(MonoReflectionType* type);
MonoObject* CreateScriptableObject(const char* className);
void CreateScriptableObjectForWrapper(MonoObject* wrapper);

// Adds the component of a managed type to the game object, with what it
// requires: a class derived from the managed MonoBehaviour becomes a script
// component (its script made at run time when it has none), any other class
// is the engine class of that name. The component's wrapper, or null with
// the reason logged (mode 4) against the game object.
MonoObject* AddComponentByType(Kavra::GameObject& go, MonoReflectionType* type);
