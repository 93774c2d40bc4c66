// KavraEngine.AssetBundle, AsyncOperation and AssetBundleCreateRequest.
#include <string>
#include <vector>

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
    explicit ManagedTypeQuery(MonoReflectionType* type) : m_Type(type), m_Class(ScriptingClassFromSystemType(type)) {}
    bool Matches(Object& object) const override
    {
        MonoObject* wrapper = GetManagedWrapper(&object);
        return wrapper != nullptr && IsSubclassOf(GetClassOfManagedObject(wrapper), m_Class);
    }
    Object* FindComponent(Kavra::GameObject& gameObject) const override
    {
        MonoObject* component = FindByScriptingType(gameObject, m_Type);
        return component != nullptr ? GetNativeObjectOfWrapper(component) : nullptr;
    }

private:
    MonoReflectionType* m_Type;
    MonoClass* m_Class;
};

std::string ToUtf8(MonoString* text)
{
    const EngineString utf8 = ScriptingStringToCpp(text);
    return std::string(utf8.data(), utf8.size());
}

AssetBundle& BundleOf(MonoObject* self)
{
    return ManagedObjectRef<AssetBundle>::GetReference(self);
}

template<class T>
T* CheckedPointer(void* pointer)
{
    if (pointer == nullptr)
        RaiseNullReference();
    return static_cast<T*>(pointer);
}

const UInt8* BytesOf(MonoArray* bytes, int& length)
{
    length = ManagedArrayLength(bytes);
    return length > 0 ? static_cast<const UInt8*>(ManagedArrayElementAddress(bytes, 0, 1)) : nullptr;
}

MonoBoolean AssetBundle_Contains(MonoObject* self, MonoString* name)
{
    const AssetBundle::Range range = BundleOf(self).GetPathRange(ToUtf8(name));
    return range.first != range.second;
}

MonoObject* AssetBundle_Load(MonoObject* self, MonoString* name, MonoReflectionType* type)
{
    AssetBundle& bundle = BundleOf(self);
    CheckNotNullOrRaise(type);
    return GetManagedWrapper(bundle.Load(ToUtf8(name), ManagedTypeQuery(type)));
}

MonoArray* AssetBundle_LoadAll(MonoObject* self, MonoReflectionType* type)
{
    AssetBundle& bundle = BundleOf(self);
    CheckNotNullOrRaise(type);
    std::vector<Object*> objects;
    bundle.LoadAll(ManagedTypeQuery(type), objects);
    const CommonScriptingClasses* classes = GetCommonScriptingClassesOrNull();
    MonoArray* array = NewManagedArray(classes ? classes->engineObject : nullptr, sizeof(MonoObject*),
                                       static_cast<int>(objects.size()));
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

void* AssetBundle_INTERNAL_CreateFromMemory(MonoArray* bytes)
{
    CheckNotNullOrRaise(bytes);
    int length = 0;
    const UInt8* data = BytesOf(bytes, length);
    return CreateAssetBundleCreateRequest(data, static_cast<size_t>(length));
}

void* AssetBundle_INTERNAL_LoadAsync(MonoObject* self, MonoString* name)
{
    return LoadAssetBundleAssetAsync(BundleOf(self), ToUtf8(name));
}

MonoBoolean AsyncOperation_INTERNAL_IsDone(void* operation)
{
    return CheckedPointer<AsyncOperation>(operation)->IsDone();
}

float AsyncOperation_INTERNAL_GetProgress(void* operation)
{
    return CheckedPointer<AsyncOperation>(operation)->GetProgress();
}

void AsyncOperation_INTERNAL_Destroy(void* operation)
{
    if (operation != nullptr)
        static_cast<AsyncOperation*>(operation)->Release();
}

MonoObject* AssetBundleCreateRequest_INTERNAL_GetAssetBundle(void* operation)
{
    return GetManagedWrapper(CheckedPointer<AssetBundleCreateRequest>(operation)->GetAssetBundle());
}

void AssetBundleCreateRequest_INTERNAL_DisableCompatibilityChecks(void* operation)
{
    CheckedPointer<AssetBundleCreateRequest>(operation)->DisableCompatibilityChecks();
}

const InternalCallEntry kCalls[] = {
    InternalCall<&AsyncOperation_INTERNAL_IsDone>("KavraEngine.AsyncOperation::INTERNAL_IsDone"),
    InternalCall<&AsyncOperation_INTERNAL_GetProgress>("KavraEngine.AsyncOperation::INTERNAL_GetProgress"),
    InternalCall<&AsyncOperation_INTERNAL_Destroy>("KavraEngine.AsyncOperation::INTERNAL_Destroy"),
    InternalCall<&AssetBundleCreateRequest_INTERNAL_GetAssetBundle>(
        "KavraEngine.AssetBundleCreateRequest::INTERNAL_GetAssetBundle"),
    InternalCall<&AssetBundleCreateRequest_INTERNAL_DisableCompatibilityChecks>(
        "KavraEngine.AssetBundleCreateRequest::INTERNAL_DisableCompatibilityChecks"),
    InternalCall<&AssetBundle_CreateFromMemoryImmediate>("KavraEngine.AssetBundle::CreateFromMemoryImmediate"),
    InternalCall<&AssetBundle_CreateFromFile>("KavraEngine.AssetBundle::CreateFromFile"),
    InternalCall<&AssetBundle_Contains>("KavraEngine.AssetBundle::Contains"),
    InternalCall<&AssetBundle_Load>("KavraEngine.AssetBundle::Load"),
    InternalCall<&AssetBundle_LoadAll>("KavraEngine.AssetBundle::LoadAll"),
    InternalCall<&AssetBundle_Unload>("KavraEngine.AssetBundle::Unload"),
    InternalCall<&AssetBundle_get_mainAsset>("KavraEngine.AssetBundle::get_mainAsset"),
    InternalCall<&AssetBundle_INTERNAL_CreateFromMemory>("KavraEngine.AssetBundle::INTERNAL_CreateFromMemory"),
    InternalCall<&AssetBundle_INTERNAL_LoadAsync>("KavraEngine.AssetBundle::INTERNAL_LoadAsync"),
};
} // namespace

KAVRA_INTERNAL_CALL_TABLE(AssetBundle, kCalls);
