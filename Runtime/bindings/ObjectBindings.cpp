// KavraEngine.Object, ScriptableObject and Resources.
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/Mono/ScriptingObjectSearch.h"

namespace
{
void Object_Destroy(MonoObject* object, float delay)
{
    DestroyObjectFromScripting(DereferenceWrapper(object), delay);
}

void Object_DestroyObject(MonoObject* object, float delay)
{
    DestroyObjectFromScripting(DereferenceWrapper(object), delay);
}

void Object_DestroyImmediate(MonoObject* object, MonoBoolean allowDestroyingAssets)
{
    DestroyObjectFromScriptingImmediate(DereferenceWrapper(object), allowDestroyingAssets != 0);
}

MonoArray* Object_FindObjectsOfType(MonoReflectionType* type)
{
    return FindAllObjectsOfType(type, 1);
}

MonoArray* Object_FindSceneObjectsOfType(MonoReflectionType* type)
{
    return FindAllObjectsOfType(type, 1);
}

MonoArray* Object_FindObjectsOfTypeIncludingAssets(MonoReflectionType* type)
{
    return FindAllObjectsOfType(type, 0);
}

MonoObject* ScriptableObject_CreateInstanceFromType(MonoReflectionType* type)
{
    return CreateScriptableObjectFromType(type);
}

MonoObject* ScriptableObject_CreateInstance(MonoString* className)
{
    const EngineString name = ScriptingStringToCpp(className);
    return CreateScriptableObject(name.c_str());
}

void ScriptableObject_Internal_CreateScriptableObject(MonoObject* self)
{
    CreateScriptableObjectForWrapper(self);
}

void Resources_UnloadAsset(MonoObject* asset)
{
    UnloadAssetFromScripting(DereferenceWrapper(asset));
}

MonoArray* Resources_FindObjectsOfTypeAll(MonoReflectionType* type)
{
    return FindAllObjectsOfType(type, 2);
}

const InternalCallEntry kCalls[] = {
    InternalCall<&Object_Destroy>("KavraEngine.Object::Destroy"),
    InternalCall<&Object_DestroyImmediate>("KavraEngine.Object::DestroyImmediate"),
    InternalCall<&Object_FindObjectsOfType>("KavraEngine.Object::FindObjectsOfType"),
    InternalCall<&Object_DestroyObject>("KavraEngine.Object::DestroyObject"),
    InternalCall<&Object_FindSceneObjectsOfType>("KavraEngine.Object::FindSceneObjectsOfType"),
    InternalCall<&Object_FindObjectsOfTypeIncludingAssets>("KavraEngine.Object::FindObjectsOfTypeIncludingAssets"),
    InternalCall<&ScriptableObject_Internal_CreateScriptableObject>(
        "KavraEngine.ScriptableObject::Internal_CreateScriptableObject"),
    InternalCall<&ScriptableObject_CreateInstance>("KavraEngine.ScriptableObject::CreateInstance"),
    InternalCall<&ScriptableObject_CreateInstanceFromType>("KavraEngine.ScriptableObject::CreateInstanceFromType"),
    InternalCall<&Resources_FindObjectsOfTypeAll>("KavraEngine.Resources::FindObjectsOfTypeAll"),
    InternalCall<&Resources_UnloadAsset>("KavraEngine.Resources::UnloadAsset"),
};
} // namespace

KAVRA_INTERNAL_CALL_TABLE(Object, kCalls);
