// KavraEngine.Resources, ScriptableObject and LayerMask: assets of the
// resources folders by path, built-in resources, script-defined assets and
// layer names.
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjectSearch.h"
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/persistence/PreloadLevelOperation.h"
#include "Runtime/persistence/PreloadManager.h"
#include "Runtime/persistence/ResourceManager.h"

namespace
{
// The resource behind one container entry, as the requested type: the
// object itself when its wrapper is of that type, else, for a game object,
// its component of that type (game object assets are never active, so
// none). Its recorded dependencies are loaded first.
MonoObject* ResourceAsType(const ResourceManager& resources, const PPtr<Object>& entry, MonoReflectionType* type,
                           MonoClass* klass)
{
    // An entry that resolves to no object gives null, the same answer as an entry of the wrong
    // type. Both callers read null as "not this one" and go on to the next entry.
    Object* object = entry.Dereference();
    if (object == nullptr)
        return nullptr;
    // The type is tested only afterwards, so dependencies are loaded even for an entry that is
    // then turned down. Resources_LoadAll pays this for each object under the folder, whatever
    // type was asked for.
    resources.PreloadDependencies(object->GetInstanceID());
    MonoObject* wrapper = GetManagedWrapper(object);
    // The object's own wrapper is tried before any component, so a request for a game object, or
    // for a base class of it, returns the game object itself.
    if (wrapper != nullptr && IsSubclassOf(GetClassOfManagedObject(wrapper), klass))
        return wrapper;
    if (Kavra::GameObject* go = CastToGameObject(object))
        return FindByScriptingType(*go, type, false);
    return nullptr;
}

// Several entries can share one path, and the requested type tells them apart: the range is walked
// in container order and the first entry that converts wins. With a texture and a material under
// one path, asking for the material skips the texture. No match gives null, not an exception.
MonoObject* Resources_Load(MonoString* path, MonoReflectionType* type)
{
    // A null type raises here, while a missing resource manager or a type without a class just
    // gives null below.
    CheckNotNullOrRaise(type);
    ResourceManager* resources = GetResourceManagerPtr();
    MonoClass* klass = ClassFromSystemType(type);
    if (resources == nullptr || klass == nullptr)
        return nullptr;
    // Held in a local because view() points into its characters; the lookup key is then a copy of
    // them.
    const EngineString text = ScriptingStringToCpp(path);
    const ResourceManager::Range range = resources->GetPathRange(std::string(text.view()));
    for (auto it = range.first; it != range.second; ++it)
        if (MonoObject* found = ResourceAsType(*resources, it->second, type, klass))
            return found;
    return nullptr;
}

// Walks the whole container and tests every path against the folder, so the cost grows with the
// number of all resources, not with those in the folder. Each entry adds at most one object, and
// the result keeps container order.
MonoArray* Resources_LoadAll(MonoString* path, MonoReflectionType* type)
{
    CheckNotNullOrRaise(type);
    const CommonScriptingClasses* common = GetCommonScriptingClassesOrNull();
    MonoClass* klass = ClassFromSystemType(type);
    if (common == nullptr || klass == nullptr)
        return nullptr;
    // Matches are gathered first because a managed array needs its length when it is made.
    DynamicArray<MonoObject*> found(kMemTempAlloc);
    // Without a resource manager the list stays empty and the script gets an array of length 0,
    // where Resources_Load would return null.
    if (ResourceManager* resources = GetResourceManagerPtr())
    {
        const EngineString folder = ScriptingStringToCpp(path);
        const ResourceManager::Range all = resources->GetAll();
        for (auto it = all.first; it != all.second; ++it)
            if (PathHasFolderPrefix(it->first, folder.view()))
                if (MonoObject* object = ResourceAsType(*resources, it->second, type, klass))
                    found.push_back(object);
    }
    // The element class is the engine's base object class whatever type was requested, so the
    // array's own type says nothing about the filter.
    MonoArray* array = NewManagedArray(common->engineObject, sizeof(MonoObject*), int(found.size()));
    for (size_t i = 0; i < found.size(); ++i)
        SetManagedArrayElementRef(array, int(i), found[i]);
    return array;
}

// Starts the load by path alone. The type plays no part in starting it and is only stored in the
// request next to the path.
MonoObject* Resources_LoadAsync(MonoString* path, MonoReflectionType* type)
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesOrNull();
    // Checked before the load is started, so this exit has no operation to release; compare
    // Resources_UnloadUnusedAssets.
    if (common == nullptr || common->resourceRequest == nullptr)
        return nullptr;
    const EngineString text = ScriptingStringToCpp(path);
    std::string lowered(text.view());
    // The load gets the path in lower case, so "Textures/Wall" is requested as "textures/wall".
    for (char& c : lowered)
        c = ToLowerChar(c);
    MonoObject* request = WrapAsyncOperation(common->resourceRequest, LoadResourcesAsync(lowered));
    // The managed string itself is stored, so the request keeps the path as the script spelled it,
    // not the lowered copy.
    SetManagedField(request, "m_Path", reinterpret_cast<MonoObject*>(path));
    SetManagedField(request, "m_Type", reinterpret_cast<MonoObject*>(type));
    return request;
}

MonoArray* Resources_FindObjectsOfTypeAll(MonoReflectionType* type)
{
    return FindAllObjectsOfType(type, 2);
}

// Turns the managed type into a native class ID and looks the name up under that ID. A type
// without an ID gives a negative number and returns null before the default resources are asked.
MonoObject* Resources_GetBuiltinResource(MonoReflectionType* type, MonoString* path)
{
    CheckNotNullOrRaise(type);
    const int classID = GetClassIDForScriptingClass(ClassFromSystemType(type));
    if (classID < 0)
        return nullptr;
    // The temporary string lives until the end of this full expression, so c_str() stays valid
    // during the lookup. Splitting the line would need a named local.
    return GetManagedWrapper(GetDefaultResourceManager().GetResource(classID, ScriptingStringToCpp(path).c_str()));
}

// Assets by project path exist only in the editor.
MonoObject* Resources_LoadAssetAtPath(MonoString*, MonoReflectionType*)
{
    return nullptr;
}

void Resources_UnloadAsset(MonoObject* asset)
{
    UnloadAssetFromScripting(ManagedObjectRef<Object>::GetPtr(asset));
}

MonoObject* Resources_UnloadUnusedAssets()
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesOrNull();
    // Created before the class check, so from here on every exit must either wrap the operation or
    // release it.
    AsyncOperation* operation = CreateUnloadUnusedAssetsOperation();
    if (common == nullptr || common->asyncOperation == nullptr)
    {
        // With no wrapper to take the operation over, this reference has to be given back here or
        // it would leak.
        operation->Release();
        return nullptr;
    }
    return WrapAsyncOperation(common->asyncOperation, operation);
}

// ---- ScriptableObject
void ScriptableObject_Internal_CreateScriptableObject(MonoObject* self)
{
    CreateScriptableObjectForWrapper(self);
}

// Nothing is marked changed in the player.
void ScriptableObject_INTERNAL_CALL_SetDirty(MonoObject* self)
{
    // The result is unused; turning the wrapper into a native reference is all this call does.
    ManagedObjectRef<MonoBehaviour>::GetReference(self);
}

MonoObject* ScriptableObject_CreateInstance(MonoString* className)
{
    const EngineString name = ScriptingStringToCpp(className);
    return CreateScriptableObject(name.c_str());
}

MonoObject* ScriptableObject_CreateInstanceFromType(MonoReflectionType* type)
{
    return CreateScriptableObjectFromType(type);
}

// ---- LayerMask
MonoString* LayerMask_LayerToName(int layer)
{
    return NewManagedString(LayerToName(layer).c_str());
}

int LayerMask_NameToLayer(MonoString* name)
{
    return NameToLayer(ScriptingStringToCpp(name).view());
}

// The string is the key by which the runtime finds the function, so it must match the managed
// class and method name exactly. The C++ names are free to change. LoadAssetAtPath is listed
// although it only returns null, so that a script calling it gets null and not a missing-method
// error.
const InternalCallEntry kCalls[] = {
    InternalCall<&Resources_FindObjectsOfTypeAll>("KavraEngine.Resources::FindObjectsOfTypeAll"),
    InternalCall<&Resources_Load>("KavraEngine.Resources::Load"),
    InternalCall<&Resources_LoadAsync>("KavraEngine.Resources::LoadAsync"),
    InternalCall<&Resources_LoadAll>("KavraEngine.Resources::LoadAll"),
    InternalCall<&Resources_GetBuiltinResource>("KavraEngine.Resources::GetBuiltinResource"),
    InternalCall<&Resources_LoadAssetAtPath>("KavraEngine.Resources::LoadAssetAtPath"),
    InternalCall<&Resources_UnloadAsset>("KavraEngine.Resources::UnloadAsset"),
    InternalCall<&Resources_UnloadUnusedAssets>("KavraEngine.Resources::UnloadUnusedAssets"),
    InternalCall<&ScriptableObject_Internal_CreateScriptableObject>(
        "KavraEngine.ScriptableObject::Internal_CreateScriptableObject"),
    InternalCall<&ScriptableObject_INTERNAL_CALL_SetDirty>("KavraEngine.ScriptableObject::INTERNAL_CALL_SetDirty"),
    InternalCall<&ScriptableObject_CreateInstance>("KavraEngine.ScriptableObject::CreateInstance"),
    InternalCall<&ScriptableObject_CreateInstanceFromType>("KavraEngine.ScriptableObject::CreateInstanceFromType"),
    InternalCall<&LayerMask_LayerToName>("KavraEngine.LayerMask::LayerToName"),
    InternalCall<&LayerMask_NameToLayer>("KavraEngine.LayerMask::NameToLayer"),
};
} // namespace

// The one table also carries the ScriptableObject and LayerMask rows, so registering Resources
// binds all three classes.
KAVRA_INTERNAL_CALL_TABLE(Resources, kCalls);
