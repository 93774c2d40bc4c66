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
// The same, raising a null reference in the calling script when it is gone.
Object* GetNativeObjectOrRaise(MonoObject* wrapper);
template<class T>
inline T* GetNativeOrRaise(MonoObject* wrapper)
{
    return static_cast<T*>(GetNativeObjectOrRaise(wrapper));
}
// The object behind a reference: the bound one, else by the wrapper's ID.
Object* DereferenceWrapper(MonoObject* wrapper);

void DestroyObjectFromScripting(Object* object, float delay);
void DestroyObjectFromScriptingImmediate(Object* object, bool allowDestroyingAssets);
void UnloadAssetFromScripting(Object* object);
MonoObject* CreateScriptableObjectFromType(MonoReflectionType* type);
MonoObject* CreateScriptableObject(const char* className);
void CreateScriptableObjectForWrapper(MonoObject* wrapper);

void RegisterScriptingObjectInternalCalls();
