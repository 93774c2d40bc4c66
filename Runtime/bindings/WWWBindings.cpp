// KavraEngine.WWW and Caching: downloads and the download cache.
#include <string>
#include <vector>

#include "Runtime/Mono/ManagedRecordRelease.h"
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/persistence/AssetBundleCreation.h"
#include "Runtime/persistence/CachedDownload.h"
#include "Runtime/persistence/CachingManager.h"

namespace
{
std::string ToUtf8(MonoString* text)
{
    const EngineString utf8 = ScriptingStringToCpp(text);
    return std::string(utf8.data(), utf8.size());
}

WWW* DownloadOf(void* download)
{
    if (download == nullptr)
        RaiseNullReference();
    return static_cast<WWW*>(download);
}

void* WWW_INTERNAL_Create(MonoString* url)
{
    return CreateWWW(ToUtf8(CheckNotNullOrRaise(url)), nullptr, 0, {}, false, 0, 0);
}

void* WWW_INTERNAL_CreateCached(MonoString* url, int version, UInt32 crc)
{
    return new WWWCached(ToUtf8(CheckNotNullOrRaise(url)), version, crc);
}

MonoBoolean WWW_INTERNAL_IsDone(void* download)
{
    return DownloadOf(download)->IsDone();
}

float WWW_INTERNAL_GetProgress(void* download)
{
    return DownloadOf(download)->GetProgress();
}

MonoString* WWW_INTERNAL_GetError(void* download)
{
    const char* error = DownloadOf(download)->GetError();
    return error != nullptr ? NewManagedString(error) : nullptr;
}

MonoString* WWW_INTERNAL_GetURL(void* download)
{
    return NewManagedString(DownloadOf(download)->GetURL());
}

MonoObject* WWW_INTERNAL_GetAssetBundle(void* download)
{
    return GetManagedWrapper(GetAssetBundleFromWWW(*DownloadOf(download)));
}

// Called by the finalizer: the reference is dropped on the main thread.
void WWW_INTERNAL_Release(void* download)
{
    ReleaseOnMainThread([](void* held) { static_cast<WWW*>(held)->Release(); }, download);
}

MonoBoolean Caching_get_enabled()
{
    return GetCachingManager().IsEnabled();
}

void Caching_set_enabled(MonoBoolean enabled)
{
    GetCachingManager().SetEnabled(enabled != 0);
}

MonoBoolean Caching_get_ready()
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

MonoBoolean Caching_CleanCache()
{
    return GetCachingManager().GetCurrentCache().Clean();
}

MonoBoolean Caching_CleanNamedCache(MonoString* name)
{
    return DeleteNamedCache(ToUtf8(CheckNotNullOrRaise(name)));
}

MonoBoolean Caching_IsVersionCached(MonoString* url, int version)
{
    return GetCachingManager().IsVersionCached(ToUtf8(CheckNotNullOrRaise(url)), version);
}

MonoBoolean Caching_MarkAsUsed(MonoString* url, int version)
{
    return GetCachingManager().MarkAsUsed(ToUtf8(CheckNotNullOrRaise(url)), version);
}

void Caching_SetNoBackupFlag(MonoString* url, int version)
{
    GetCachingManager().SetNoBackupFlag(ToUtf8(CheckNotNullOrRaise(url)), version);
}

void Caching_ResetNoBackupFlag(MonoString* url, int version)
{
    GetCachingManager().ResetNoBackupFlag(ToUtf8(CheckNotNullOrRaise(url)), version);
}

MonoArray* Caching_INTERNAL_GetCacheNames()
{
    const DynamicArray<DownloadCache*>& caches = GetCacheList();
    MonoArray* array = NewManagedArray(mono_get_string_class(), sizeof(MonoString*), static_cast<int>(caches.size()));
    for (size_t i = 0; i < caches.size(); ++i)
        SetManagedArrayElementRef(array, static_cast<int>(i),
                                  reinterpret_cast<MonoObject*>(NewManagedString(caches[i]->GetName().c_str())));
    return array;
}

MonoArray* Caching_INTERNAL_GetCacheNumbers(MonoBoolean expires)
{
    const DynamicArray<DownloadCache*>& caches = GetCacheList();
    MonoArray* array = NewManagedArray(mono_get_int64_class(), sizeof(SInt64), static_cast<int>(caches.size()));
    for (size_t i = 0; i < caches.size(); ++i)
    {
        const SInt64 value = expires ? caches[i]->GetExpirationTime() : caches[i]->GetUsedSpace();
        *static_cast<SInt64*>(ManagedArrayElementAddress(array, static_cast<int>(i), sizeof(SInt64))) = value;
    }
    return array;
}

const InternalCallEntry kCalls[] = {
    InternalCall<&WWW_INTERNAL_Create>("KavraEngine.WWW::INTERNAL_Create"),
    InternalCall<&WWW_INTERNAL_CreateCached>("KavraEngine.WWW::INTERNAL_CreateCached"),
    InternalCall<&WWW_INTERNAL_IsDone>("KavraEngine.WWW::INTERNAL_IsDone"),
    InternalCall<&WWW_INTERNAL_GetProgress>("KavraEngine.WWW::INTERNAL_GetProgress"),
    InternalCall<&WWW_INTERNAL_GetError>("KavraEngine.WWW::INTERNAL_GetError"),
    InternalCall<&WWW_INTERNAL_GetURL>("KavraEngine.WWW::INTERNAL_GetURL"),
    InternalCall<&WWW_INTERNAL_GetAssetBundle>("KavraEngine.WWW::INTERNAL_GetAssetBundle"),
    InternalCall<&WWW_INTERNAL_Release>("KavraEngine.WWW::INTERNAL_Release"),
    InternalCall<&Caching_get_enabled>("KavraEngine.Caching::get_enabled"),
    InternalCall<&Caching_set_enabled>("KavraEngine.Caching::set_enabled"),
    InternalCall<&Caching_get_ready>("KavraEngine.Caching::get_ready"),
    InternalCall<&Caching_get_spaceFree>("KavraEngine.Caching::get_spaceFree"),
    InternalCall<&Caching_get_spaceOccupied>("KavraEngine.Caching::get_spaceOccupied"),
    InternalCall<&Caching_get_maximumAvailableDiskSpace>("KavraEngine.Caching::get_maximumAvailableDiskSpace"),
    InternalCall<&Caching_set_maximumAvailableDiskSpace>("KavraEngine.Caching::set_maximumAvailableDiskSpace"),
    InternalCall<&Caching_get_expirationDelay>("KavraEngine.Caching::get_expirationDelay"),
    InternalCall<&Caching_set_expirationDelay>("KavraEngine.Caching::set_expirationDelay"),
    InternalCall<&Caching_CleanCache>("KavraEngine.Caching::CleanCache"),
    InternalCall<&Caching_CleanNamedCache>("KavraEngine.Caching::CleanNamedCache"),
    InternalCall<&Caching_IsVersionCached>("KavraEngine.Caching::IsVersionCached"),
    InternalCall<&Caching_MarkAsUsed>("KavraEngine.Caching::MarkAsUsed"),
    InternalCall<&Caching_SetNoBackupFlag>("KavraEngine.Caching::SetNoBackupFlag"),
    InternalCall<&Caching_ResetNoBackupFlag>("KavraEngine.Caching::ResetNoBackupFlag"),
    InternalCall<&Caching_INTERNAL_GetCacheNames>("KavraEngine.Caching::INTERNAL_GetCacheNames"),
    InternalCall<&Caching_INTERNAL_GetCacheNumbers>("KavraEngine.Caching::INTERNAL_GetCacheNumbers"),
};
} // namespace

KAVRA_INTERNAL_CALL_TABLE(WWW, kCalls);
