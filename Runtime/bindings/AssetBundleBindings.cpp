// KavraEngine.AssetBundle and AssetBundleCreateRequest.
#include <string>
#include <vector>

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjectSearch.h"
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/persistence/AssetBundleCreation.h"
#include "Runtime/persistence/PreloadLevelOperation.h"

namespace
{
// Assets whose managed wrapper is of a script-given type.
class ManagedTypeQuery : public AssetTypeQuery
{
public:
    // The class is resolved once here because the two overrides need different forms: Matches
    // compares classes, while FindComponent hands the reflection type itself to its search. Load
    // and LoadAll build the query as a temporary that dies at the end of their call expression, so
    // a callee must not keep a reference to it.
    explicit ManagedTypeQuery(MonoReflectionType* type) : m_Type(type), m_Class(ScriptingClassFromSystemType(type)) {}
    bool Matches(Object& object) const override
    {
        // An object without a wrapper counts as no match, and the null test runs first so that
        // GetClassOfManagedObject never receives null.
        MonoObject* wrapper = GetManagedWrapper(&object);
        return wrapper != nullptr && IsSubclassOf(GetClassOfManagedObject(wrapper), m_Class);
    }
    Object* FindComponent(Kavra::GameObject& gameObject) const override
    {
        // The search yields a managed component, which has to be turned back into its native
        // object; finding none gives null.
        MonoObject* component = FindByScriptingType(gameObject, m_Type);
        return component != nullptr ? GetNativeObjectOfWrapper(component) : nullptr;
    }

private:
    MonoReflectionType* m_Type;
    MonoClass* m_Class;
};

std::string ToUtf8(MonoString* text)
{
    // The local must outlive the copy below, which reads its buffer. Passing the size explicitly
    // keeps any embedded zero characters.
    const EngineString utf8 = ScriptingStringToCpp(text);
    return std::string(utf8.data(), utf8.size());
}

AssetBundle& BundleOf(MonoObject* self)
{
    return ManagedObjectRef<AssetBundle>::GetReference(self);
}

// The length is read unconditionally, so callers rule out a null array first. The result points
// into the managed array and is not a copy. An empty array has no element 0 to address, so it
// gives null with length 0; a 16-byte array gives the address of its first byte with length 16.
const UInt8* BytesOf(MonoArray* bytes, int& length)
{
    length = ManagedArrayLength(bytes);
    return length > 0 ? static_cast<const UInt8*>(ManagedArrayElementAddress(bytes, 0, 1)) : nullptr;
}

MonoBoolean AssetBundle_Contains(MonoObject* self, MonoString* name)
{
    // Only the path range is looked up and nothing is loaded. Equal ends mean an empty range, so
    // no entry matched the name.
    const AssetBundle::Range range = BundleOf(self).GetPathRange(ToUtf8(name));
    return range.first != range.second;
}

MonoObject* AssetBundle_Load(MonoObject* self, MonoString* name, MonoReflectionType* type)
{
    AssetBundle& bundle = BundleOf(self);
    // This has to come before the query is built, because the query's constructor resolves the
    // type to a class straight away.
    CheckNotNullOrRaise(type);
    return GetManagedWrapper(bundle.Load(ToUtf8(name), ManagedTypeQuery(type)));
}

MonoArray* AssetBundle_LoadAll(MonoObject* self, MonoReflectionType* type)
{
    AssetBundle& bundle = BundleOf(self);
    CheckNotNullOrRaise(type);
    DynamicArray<Object*> objects;
    bundle.LoadAll(ManagedTypeQuery(type), objects);
    const CommonScriptingClasses* classes = GetCommonScriptingClassesOrNull();
    // The array is sized from the finished result list, so finding nothing asks for length 0
    // instead of returning null. Without the common classes the element class is passed as null.
    MonoArray* array = NewManagedArray(classes ? classes->engineObject : nullptr, sizeof(MonoObject*),
                                       static_cast<int>(objects.size()));
    // Each wrapper goes into the slot with the same index, so scripts see the bundle's own order.
    for (size_t i = 0; i < objects.size(); ++i)
        SetManagedArrayElementRef(array, static_cast<int>(i), GetManagedWrapper(objects[i]));
    return array;
}

MonoObject* AssetBundle_get_mainAsset(MonoObject* self)
{
    return GetManagedWrapper(BundleOf(self).GetMainAsset());
}

void AssetBundle_Unload(MonoObject* self, MonoBoolean unloadAllLoadedObjects)
{
    UnloadAssetBundle(BundleOf(self), unloadAllLoadedObjects != 0);
}

MonoObject* AssetBundle_CreateFromMemoryImmediate(MonoArray* bytes)
{
    if (bytes == nullptr)
        return nullptr;
    int length = 0;
    const UInt8* data = BytesOf(bytes, length);
    return GetManagedWrapper(CreateAssetBundleFromMemoryImmediate(data, static_cast<size_t>(length), true));
}

MonoObject* AssetBundle_CreateFromFile(MonoString* path)
{
    return GetManagedWrapper(CreateAssetBundleFromFile(ToUtf8(path)));
}

// Null for a null array; the bytes are copied before the call returns.
MonoObject* AssetBundle_CreateFromMemory(MonoArray* bytes)
{
    if (bytes == nullptr)
        return nullptr;
    // An empty array is not turned away here: it goes on as a null pointer with length 0.
    int length = 0;
    const UInt8* data = BytesOf(bytes, length);
    const CommonScriptingClasses* common = GetCommonScriptingClassesOrNull();
    return WrapAsyncOperation(common ? common->assetBundleCreateRequest : nullptr,
                              CreateAssetBundleCreateRequest(data, static_cast<size_t>(length)));
}

MonoObject* AssetBundle_LoadAsync(MonoObject* self, MonoString* name, MonoReflectionType* type)
{
    AssetBundle& bundle = BundleOf(self);
    CheckNotNullOrRaise(type);
    const CommonScriptingClasses* common = GetCommonScriptingClassesOrNull();
    // The native load receives only the bundle and the name. The requested type is not passed to
    // it and travels solely in the managed request's m_Type field.
    MonoObject* request = WrapAsyncOperation(common ? common->assetBundleRequest : nullptr,
                                             LoadAssetBundleAssetAsync(bundle, ToUtf8(name)));
    // These fields are set by name, so the strings must stay in step with the field names of the
    // managed request class. They let the request carry its bundle, path and type back to script
    // code.
    SetManagedField(request, "m_AssetBundle", self);
    SetManagedField(request, "m_Path", reinterpret_cast<MonoObject*>(name));
    SetManagedField(request, "m_Type", reinterpret_cast<MonoObject*>(type));
    return request;
}

AssetBundleCreateRequest& CreateRequestOf(MonoObject* self)
{
    // The record is looked up by its base type and the downcast is not checked at run time, so
    // this helper may only serve methods of the create request class.
    return *static_cast<AssetBundleCreateRequest*>(GetNativeRecordOrRaise<AsyncOperation>(self));
}

MonoObject* AssetBundleCreateRequest_get_assetBundle(MonoObject* self)
{
    return GetManagedWrapper(CreateRequestOf(self).GetAssetBundle());
}

void AssetBundleCreateRequest_DisableCompatibilityChecks(MonoObject* self)
{
    CreateRequestOf(self).DisableCompatibilityChecks();
}

// Each entry ties a native function to the full managed name, written as namespace, class and
// method. A new binding needs an entry here, and its string must match the managed declaration
// exactly.
const InternalCallEntry kCalls[] = {
    InternalCall<&AssetBundle_CreateFromMemory>("KavraEngine.AssetBundle::CreateFromMemory"),
    InternalCall<&AssetBundle_CreateFromMemoryImmediate>("KavraEngine.AssetBundle::CreateFromMemoryImmediate"),
    InternalCall<&AssetBundle_CreateFromFile>("KavraEngine.AssetBundle::CreateFromFile"),
    InternalCall<&AssetBundle_get_mainAsset>("KavraEngine.AssetBundle::get_mainAsset"),
    InternalCall<&AssetBundle_Contains>("KavraEngine.AssetBundle::Contains"),
    InternalCall<&AssetBundle_Load>("KavraEngine.AssetBundle::Load"),
    InternalCall<&AssetBundle_LoadAsync>("KavraEngine.AssetBundle::LoadAsync"),
    InternalCall<&AssetBundle_LoadAll>("KavraEngine.AssetBundle::LoadAll"),
    InternalCall<&AssetBundle_Unload>("KavraEngine.AssetBundle::Unload"),
    InternalCall<&AssetBundleCreateRequest_get_assetBundle>("KavraEngine.AssetBundleCreateRequest::get_assetBundle"),
    InternalCall<&AssetBundleCreateRequest_DisableCompatibilityChecks>(
        "KavraEngine.AssetBundleCreateRequest::DisableCompatibilityChecks"),
};
} // namespace

KAVRA_INTERNAL_CALL_TABLE(AssetBundle, kCalls);
