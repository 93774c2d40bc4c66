// The scripting API of asset bundles, downloads and the download cache.
#include <string>
#include <vector>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjectSearch.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingRaise.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/persistence/AssetBundleCreation.h"
#include "Runtime/persistence/CachedDownload.h"
#include "Runtime/persistence/CachingManager.h"
#include "Runtime/persistence/PreloadLevelOperation.h"

void RegisterAssetBundleInternalCalls();

namespace
{
// Assets whose managed wrapper is of a script-given type.
class ManagedTypeQuery : public AssetTypeQuery
{
public:
    // Keeps the type in two forms: Matches needs the class for its subclass test, while
    // FindComponent hands the reflection type to the component search. The class is resolved right
    // here, so callers check the type for null before they build a query.
    explicit ManagedTypeQuery(MonoReflectionType* type) : m_Type(type), m_Class(ScriptingClassFromSystemType(type)) {}
    bool Matches(Object& object) const override
    {
        // The test is made on the managed side, so an object without a wrapper does not match,
        // whatever its native type.
        MonoObject* wrapper = GetManagedWrapper(&object);
        return wrapper != nullptr && IsSubclassOf(GetClassOfManagedObject(wrapper), m_Class);
    }
    Object* FindComponent(Kavra::GameObject& gameObject) const override
    {
        // The search answers with a managed component, but the query has to return a native
        // object, hence the unwrapping. Null means the game object has no such component.
        MonoObject* component = FindByScriptingType(gameObject, m_Type);
        return component != nullptr ? GetNativeObjectOfWrapper(component) : nullptr;
    }

private:
    // Bare managed pointers with no GC handle behind them. Both uses below build the query as a
    // temporary that ends with the bundle call.
    MonoReflectionType* m_Type;
    MonoClass* m_Class;
};

std::string ToUtf8(MonoString* text)
{
    // The copy goes by length and not by terminator, so a zero character within the converted text
    // does not cut it short.
    const EngineString utf8 = ManagedStringToUtf8(text);
    return std::string(utf8.data(), utf8.size());
}

// Returns a reference because a wrapper without a usable bundle raises instead of giving null.
// Each use sits inside a ScriptingInternalCall lambda; keep it so in new calls, since this can
// raise.
AssetBundle& BundleOf(MonoObject* self)
{
    return *GetNativeOrRaise<AssetBundle>(self);
}

// Gives null when the common scripting classes are not available.
MonoClass* EngineObjectClass()
{
    const CommonScriptingClasses* classes = GetCommonScriptingClassesOrNull();
    return classes != nullptr ? classes->engineObject : nullptr;
}

// Script hands native objects back as void*, so the cast cannot check their type: T has to fit the
// pointer that was given out. Null is the one bad handle caught here, and it raises a null
// reference.
template<class T>
T* CheckedPointer(void* pointer)
{
    if (pointer == nullptr)
        RaiseNullReference();
    return static_cast<T*>(pointer);
}

// ---- KavraEngine.AssetBundle
bool AssetBundle_Contains(MonoObject* self, MonoString* name)
{
    return ScriptingInternalCall([&] {
        // A name that matches nothing gives an empty range, whose two ends are equal.
        const AssetBundle::Range range = BundleOf(self).GetPathRange(ToUtf8(name));
        return range.first != range.second;
    });
}

MonoObject* AssetBundle_Load(MonoObject* self, MonoString* name, MonoReflectionType* type)
{
    return ScriptingInternalCall([&]() -> MonoObject* {
        // The bundle is resolved before the type is checked, so if both are bad the script sees
        // the error for the bundle. The type check must stay ahead of ManagedTypeQuery, whose
        // constructor already uses the type.
        AssetBundle& bundle = BundleOf(self);
        CheckNotNullOrRaise(type);
        return GetManagedWrapper(bundle.Load(ToUtf8(name), ManagedTypeQuery(type)));
    });
}

MonoArray* AssetBundle_LoadAll(MonoObject* self, MonoReflectionType* type)
{
    return ScriptingInternalCall([&]() -> MonoArray* {
        AssetBundle& bundle = BundleOf(self);
        CheckNotNullOrRaise(type);
        // Matches are gathered natively first because a managed array has a fixed length that must
        // be known when it is created.
        std::vector<Object*> objects;
        bundle.LoadAll(ManagedTypeQuery(type), objects);
        // The element class is the engine's base object class, not the requested type; the query
        // alone narrows the contents.
        MonoArray* array = NewManagedArray(EngineObjectClass(), sizeof(MonoObject*), static_cast<int>(objects.size()));
        // Slot i takes the wrapper of objects[i], so the bundle's order is kept. Object references
        // go in through the setter, unlike the plain numbers in Caching_INTERNAL_GetCacheNumbers,
        // which are written in place.
        for (size_t i = 0; i < objects.size(); ++i)
            SetManagedArrayElementRef(array, static_cast<int>(i), GetManagedWrapper(objects[i]));
        return array;
    });
}

MonoObject* AssetBundle_get_mainAsset(MonoObject* self)
{
    return ScriptingInternalCall([&] { return GetManagedWrapper(BundleOf(self).GetMainAsset()); });
}

void AssetBundle_Unload(MonoObject* self, bool unloadAllLoadedObjects)
{
    ScriptingInternalCall([&] { UnloadAssetBundle(BundleOf(self), unloadAllLoadedObjects); });
}

MonoObject* AssetBundle_CreateFromMemoryImmediate(MonoArray* bytes)
{
    return ScriptingInternalCall([&]() -> MonoObject* {
        // A null array quietly gives a null bundle here, whereas AssetBundle_CreateFromMemory
        // raises for it.
        if (bytes == nullptr)
            return nullptr;
        const int length = ManagedArrayLength(bytes);
        // An empty array has no element 0 to take the address of, so it is passed on as a null
        // pointer with length 0. Otherwise the pointer leads into the managed array itself and not
        // to a copy.
        const UInt8* data = length > 0 ? static_cast<const UInt8*>(ManagedArrayElementAddress(bytes, 0, 1)) : nullptr;
        return GetManagedWrapper(CreateAssetBundleFromMemoryImmediate(data, static_cast<size_t>(length), true));
    });
}

MonoObject* AssetBundle_CreateFromFile(MonoString* path)
{
    return ScriptingInternalCall([&] { return GetManagedWrapper(CreateAssetBundleFromFile(ToUtf8(path))); });
}

// Returns a native request handle, not a wrapper. Script polls it through the AsyncOperation
// calls, fetches the result with AssetBundleCreateRequest_GetAssetBundle and gives the handle up
// with AsyncOperation_Destroy.
void* AssetBundle_CreateFromMemory(MonoArray* bytes)
{
    return ScriptingInternalCall([&]() -> void* {
        CheckNotNullOrRaise(bytes);
        const int length = ManagedArrayLength(bytes);
        // Same guard as in the immediate version: the address of element 0 is taken only if there
        // is one.
        const UInt8* data = length > 0 ? static_cast<const UInt8*>(ManagedArrayElementAddress(bytes, 0, 1)) : nullptr;
        return CreateAssetBundleCreateRequest(data, static_cast<size_t>(length));
    });
}

void* AssetBundle_LoadAsync(MonoObject* self, MonoString* name)
{
    // Takes a name but no type, so unlike AssetBundle_Load it applies no managed type filter here.
    return ScriptingInternalCall([&]() -> void* { return LoadAssetBundleAssetAsync(BundleOf(self), ToUtf8(name)); });
}

// ---- KavraEngine.AsyncOperation and AssetBundleCreateRequest
bool AsyncOperation_IsDone(void* operation)
{
    return ScriptingInternalCall([&] { return CheckedPointer<AsyncOperation>(operation)->IsDone(); });
}

float AsyncOperation_GetProgress(void* operation)
{
    return ScriptingInternalCall([&] { return CheckedPointer<AsyncOperation>(operation)->GetProgress(); });
}

// Null is ignored, while the calls that query an operation raise for it. The handle is given up
// through Release and not delete, and script must not use it afterwards.
void AsyncOperation_Destroy(void* operation)
{
    if (operation != nullptr)
        static_cast<AsyncOperation*>(operation)->Release();
}

MonoObject* AssetBundleCreateRequest_GetAssetBundle(void* operation)
{
    // The cast takes the handle for a create request, which is what AssetBundle_CreateFromMemory
    // gives out. CheckedPointer cannot tell it from another kind of operation.
    return ScriptingInternalCall(
        [&] { return GetManagedWrapper(CheckedPointer<AssetBundleCreateRequest>(operation)->GetAssetBundle()); });
}

void AssetBundleCreateRequest_DisableCompatibilityChecks(void* operation)
{
    ScriptingInternalCall([&] { CheckedPointer<AssetBundleCreateRequest>(operation)->DisableCompatibilityChecks(); });
}

// ---- KavraEngine.WWW
void* WWW_Create(MonoString* url)
{
    // The null check wraps the argument, so a missing URL raises before any conversion or download
    // starts.
    return ScriptingInternalCall(
        [&]() -> void* { return CreateWWW(ToUtf8(CheckNotNullOrRaise(url)), nullptr, 0, {}, false, 0, 0); });
}

void* WWW_CreateCached(MonoString* url, int version, UInt32 crc)
{
    // Nothing on this side keeps the new object: its bare pointer goes to script, and WWW_Release
    // is the call that gives it up.
    return ScriptingInternalCall(
        [&]() -> void* { return new WWWCached(ToUtf8(CheckNotNullOrRaise(url)), version, crc); });
}

bool WWW_IsDone(void* download)
{
    return ScriptingInternalCall([&] { return CheckedPointer<WWW>(download)->IsDone(); });
}

float WWW_GetProgress(void* download)
{
    return ScriptingInternalCall([&] { return CheckedPointer<WWW>(download)->GetProgress(); });
}

MonoString* WWW_GetError(void* download)
{
    return ScriptingInternalCall([&]() -> MonoString* {
        // A null error becomes a null managed string, so script can test for null. An empty but
        // non-null error would still arrive as a string.
        const char* error = CheckedPointer<WWW>(download)->GetError();
        return error != nullptr ? NewManagedString(error) : nullptr;
    });
}

MonoString* WWW_GetURL(void* download)
{
    return ScriptingInternalCall([&] { return NewManagedString(CheckedPointer<WWW>(download)->GetURL()); });
}

MonoObject* WWW_GetAssetBundle(void* download)
{
    return ScriptingInternalCall(
        [&] { return GetManagedWrapper(GetAssetBundleFromWWW(*CheckedPointer<WWW>(download))); });
}

// Accepts null, unlike the other WWW calls that take a handle, which raise for it.
void WWW_Release(void* download)
{
    if (download != nullptr)
        static_cast<WWW*>(download)->Release();
}

// ---- KavraEngine.Caching
bool Caching_get_enabled()
{
    // The property calls go straight to the caching manager. Only the caching calls that take a
    // string are wrapped in ScriptingInternalCall, as their null check can raise.
    return GetCachingManager().IsEnabled();
}
void Caching_set_enabled(bool enabled)
{
    GetCachingManager().SetEnabled(enabled);
}
bool Caching_get_ready()
{
    return GetCachingManager().IsReady();
}
SInt64 Caching_get_spaceFree()
{
    return GetCachingManager().GetSpaceFree();
}
SInt64 Caching_get_spaceOccupied()
{
    return GetCachingManager().GetSpaceOccupied();
}
SInt64 Caching_get_maximumAvailableDiskSpace()
{
    return GetCachingManager().GetMaximumAvailableDiskSpace();
}
void Caching_set_maximumAvailableDiskSpace(SInt64 bytes)
{
    GetCachingManager().SetMaximumAvailableDiskSpace(bytes);
}
int Caching_get_expirationDelay()
{
    return GetCachingManager().GetExpirationDelay();
}
void Caching_set_expirationDelay(int seconds)
{
    GetCachingManager().SetExpirationDelay(seconds);
}
bool Caching_CleanCache()
{
    // Cleans whichever cache is current at the time of the call; Caching_CleanNamedCache chooses
    // by name instead.
    return GetCachingManager().GetCurrentCache().Clean();
}

bool Caching_CleanNamedCache(MonoString* name)
{
    return ScriptingInternalCall([&] { return DeleteNamedCache(ToUtf8(CheckNotNullOrRaise(name))); });
}

bool Caching_IsVersionCached(MonoString* url, int version)
{
    // An entry is asked for by URL and version together, here and in the three calls that follow.
    return ScriptingInternalCall(
        [&] { return GetCachingManager().IsVersionCached(ToUtf8(CheckNotNullOrRaise(url)), version); });
}

bool Caching_MarkAsUsed(MonoString* url, int version)
{
    return ScriptingInternalCall(
        [&] { return GetCachingManager().MarkAsUsed(ToUtf8(CheckNotNullOrRaise(url)), version); });
}

void Caching_SetNoBackupFlag(MonoString* url, int version)
{
    ScriptingInternalCall([&] { GetCachingManager().SetNoBackupFlag(ToUtf8(CheckNotNullOrRaise(url)), version); });
}

void Caching_ResetNoBackupFlag(MonoString* url, int version)
{
    ScriptingInternalCall([&] { GetCachingManager().ResetNoBackupFlag(ToUtf8(CheckNotNullOrRaise(url)), version); });
}

// Walks GetCacheList in order, as Caching_INTERNAL_GetCacheNumbers does, so index i means the same
// cache in both arrays as long as the list does not change between the calls. Keep the two loops
// in step.
MonoArray* Caching_INTERNAL_GetCacheNames()
{
    const std::vector<DownloadCache*>& caches = GetCacheList();
    MonoArray* array = NewManagedArray(mono_get_string_class(), sizeof(MonoString*), static_cast<int>(caches.size()));
    // A managed string is an object too, but MonoString and MonoObject are separate types in C++,
    // so the reference needs a cast for the setter.
    for (size_t i = 0; i < caches.size(); ++i)
        SetManagedArrayElementRef(array, static_cast<int>(i),
                                  reinterpret_cast<MonoObject*>(NewManagedString(caches[i]->GetName().c_str())));
    return array;
}

// One call serves two columns of the cache table: true gives expiration times, false gives used
// space.
MonoArray* Caching_INTERNAL_GetCacheNumbers(bool expires)
{
    const std::vector<DownloadCache*>& caches = GetCacheList();
    MonoArray* array = NewManagedArray(mono_get_int64_class(), sizeof(SInt64), static_cast<int>(caches.size()));
    for (size_t i = 0; i < caches.size(); ++i)
    {
        // Values can be stored directly because they are not references. The size passed here must
        // agree with the int64 element class above: element 2, for instance, starts 16 bytes after
        // element 0.
        const SInt64 value = expires ? caches[i]->GetExpirationTime() : caches[i]->GetUsedSpace();
        *static_cast<SInt64*>(ManagedArrayElementAddress(array, static_cast<int>(i), sizeof(SInt64))) = value;
    }
    return array;
}

// Leaves hash untouched when it returns false, which happens both without a scripting manager and
// for an unknown script. The parameters have to keep matching the findScriptHash hook that this is
// assigned to.
bool FindScriptHash(const std::string& className, const std::string& nameSpace, const std::string& assemblyName,
                    UInt32& hash)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    MonoScript* script =
        manager ? manager->FindScript(className.c_str(), nameSpace.c_str(), assemblyName.c_str()) : nullptr;
    if (script == nullptr)
        return false;
    hash = script->GetPropertiesHash();
    return true;
}

} // namespace

void RegisterAssetBundleInternalCalls()
{
    // Reads the current hooks, changes one and writes the set back, so hooks installed elsewhere
    // are kept. Starting from an empty struct would wipe them.
    AssetBundleCompatibilityHooks hooks = GetAssetBundleCompatibilityHooks();
    hooks.findScriptHash = &FindScriptHash;
    SetAssetBundleCompatibilityHooks(hooks);

    // Mono finds internal calls by name, so each string must spell the managed namespace, class
    // and method exactly, and the C++ parameters and return type must agree with the managed
    // declaration.
    RegisterInternalCall("KavraEngine.AssetBundle::Contains", &AssetBundle_Contains);
    RegisterInternalCall("KavraEngine.AssetBundle::Load", &AssetBundle_Load);
    RegisterInternalCall("KavraEngine.AssetBundle::LoadAll", &AssetBundle_LoadAll);
    RegisterInternalCall("KavraEngine.AssetBundle::get_mainAsset", &AssetBundle_get_mainAsset);
    RegisterInternalCall("KavraEngine.AssetBundle::Unload", &AssetBundle_Unload);
    RegisterInternalCall("KavraEngine.AssetBundle::CreateFromMemoryImmediate", &AssetBundle_CreateFromMemoryImmediate);
    RegisterInternalCall("KavraEngine.AssetBundle::CreateFromFile", &AssetBundle_CreateFromFile);
    // From here through the WWW entries, the INTERNAL_ calls pass native handles as void*. Their
    // C++ names lack the prefix, so the two names on a line differ.
    RegisterInternalCall("KavraEngine.AssetBundle::INTERNAL_CreateFromMemory", &AssetBundle_CreateFromMemory);
    RegisterInternalCall("KavraEngine.AssetBundle::INTERNAL_LoadAsync", &AssetBundle_LoadAsync);
    RegisterInternalCall("KavraEngine.AsyncOperation::INTERNAL_IsDone", &AsyncOperation_IsDone);
    RegisterInternalCall("KavraEngine.AsyncOperation::INTERNAL_GetProgress", &AsyncOperation_GetProgress);
    RegisterInternalCall("KavraEngine.AsyncOperation::INTERNAL_Destroy", &AsyncOperation_Destroy);
    RegisterInternalCall("KavraEngine.AssetBundleCreateRequest::INTERNAL_GetAssetBundle",
                         &AssetBundleCreateRequest_GetAssetBundle);
    RegisterInternalCall("KavraEngine.AssetBundleCreateRequest::INTERNAL_DisableCompatibilityChecks",
                         &AssetBundleCreateRequest_DisableCompatibilityChecks);
    RegisterInternalCall("KavraEngine.WWW::INTERNAL_Create", &WWW_Create);
    RegisterInternalCall("KavraEngine.WWW::INTERNAL_CreateCached", &WWW_CreateCached);
    RegisterInternalCall("KavraEngine.WWW::INTERNAL_IsDone", &WWW_IsDone);
    RegisterInternalCall("KavraEngine.WWW::INTERNAL_GetProgress", &WWW_GetProgress);
    RegisterInternalCall("KavraEngine.WWW::INTERNAL_GetError", &WWW_GetError);
    RegisterInternalCall("KavraEngine.WWW::INTERNAL_GetURL", &WWW_GetURL);
    RegisterInternalCall("KavraEngine.WWW::INTERNAL_GetAssetBundle", &WWW_GetAssetBundle);
    RegisterInternalCall("KavraEngine.WWW::INTERNAL_Release", &WWW_Release);
    RegisterInternalCall("KavraEngine.Caching::get_enabled", &Caching_get_enabled);
    RegisterInternalCall("KavraEngine.Caching::set_enabled", &Caching_set_enabled);
    RegisterInternalCall("KavraEngine.Caching::get_ready", &Caching_get_ready);
    RegisterInternalCall("KavraEngine.Caching::get_spaceFree", &Caching_get_spaceFree);
    RegisterInternalCall("KavraEngine.Caching::get_spaceOccupied", &Caching_get_spaceOccupied);
    RegisterInternalCall("KavraEngine.Caching::get_maximumAvailableDiskSpace", &Caching_get_maximumAvailableDiskSpace);
    RegisterInternalCall("KavraEngine.Caching::set_maximumAvailableDiskSpace", &Caching_set_maximumAvailableDiskSpace);
    RegisterInternalCall("KavraEngine.Caching::get_expirationDelay", &Caching_get_expirationDelay);
    RegisterInternalCall("KavraEngine.Caching::set_expirationDelay", &Caching_set_expirationDelay);
    RegisterInternalCall("KavraEngine.Caching::CleanCache", &Caching_CleanCache);
    RegisterInternalCall("KavraEngine.Caching::CleanNamedCache", &Caching_CleanNamedCache);
    RegisterInternalCall("KavraEngine.Caching::IsVersionCached", &Caching_IsVersionCached);
    RegisterInternalCall("KavraEngine.Caching::MarkAsUsed", &Caching_MarkAsUsed);
    RegisterInternalCall("KavraEngine.Caching::SetNoBackupFlag", &Caching_SetNoBackupFlag);
    RegisterInternalCall("KavraEngine.Caching::ResetNoBackupFlag", &Caching_ResetNoBackupFlag);
    // These two keep INTERNAL_ in the C++ name as well; they return arrays and no handles.
    RegisterInternalCall("KavraEngine.Caching::INTERNAL_GetCacheNames", &Caching_INTERNAL_GetCacheNames);
    RegisterInternalCall("KavraEngine.Caching::INTERNAL_GetCacheNumbers", &Caching_INTERNAL_GetCacheNumbers);
}
