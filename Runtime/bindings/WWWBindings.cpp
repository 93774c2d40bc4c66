// KavraEngine.WWW and Caching: downloads and the download cache.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/ManagedRecordRelease.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/persistence/AssetBundleCreation.h"
#include "Runtime/persistence/CachedDownload.h"
#include "Runtime/persistence/CachingManager.h"

namespace
{
// Copies by pointer and length, so a zero character inside the text does not cut it short: three
// characters with a zero in the middle stay three bytes.
std::string ToUtf8(MonoString* text)
{
    const EngineString utf8 = ScriptingStringToCpp(text);
    return std::string(utf8.data(), utf8.size());
}

// A coroutine waiting for a download: checked once a frame until it is done.
// The coroutine and the download are held until the wait ends or is
// cancelled (the clean-up releases both).
struct DownloadWait
{
    // Carries the reference taken in WaitForDownload, so it can be used even if the script
    // disposes its WWW during the wait.
    WWW* download;
    // WaitForDownload takes no hold of its own on it, so the caller's hold must last for the wait;
    // EndDownloadWait gives it up through CleanupCoroutine.
    Coroutine* coroutine;
    // Message from CheckDownloadWait to the clean-up of the same entry: true means that a new
    // entry has taken over this object, so it must not be freed yet.
    bool rescheduled;
};
// The calls are made with a delay of 0, so waiting for the next frame is what spaces the checks
// one frame apart.
constexpr int kDownloadWaitMode = DelayedCallManager::kRunDynamicFrameRate | DelayedCallManager::kWaitForNextFrame;

// Runs as the clean-up of every scheduled entry, though one wait may go through many. If the
// download is finished at the third check, the first two clean-ups find the flag set and only
// clear it; the third finds it false and frees everything. A cancelled entry also arrives with the
// flag false and so ends the wait.
void EndDownloadWait(void* userData)
{
    DownloadWait* wait = static_cast<DownloadWait*>(userData);
    // The entry that ran was replaced by the next frame's: nothing ends.
    if (wait->rescheduled)
    {
        // Must be cleared, or the clean-up of the next entry would also return early and the wait,
        // its coroutine and its download would leak.
        wait->rescheduled = false;
        return;
    }
    // Owned by the delayed call until here.
    LabelledPtr<DownloadWait, kMemScriptManager> owned(wait);
    // Both members are read through owned, which deletes the wait object only when the function
    // returns.
    CleanupCoroutine(owned->coroutine);
    // Balances the Retain in WaitForDownload. The reference of the managed WWW is separate and is
    // dropped in WWW_INTERNAL_Destroy.
    owned->download->Release();
}

// Either stops, schedules itself again or resumes the coroutine. It frees nothing itself: when it
// returns without setting rescheduled, the clean-up that follows ends the wait, which covers both
// the stopped and the finished case.
void CheckDownloadWait(Object* owner, void* userData)
{
    DownloadWait* wait = static_cast<DownloadWait*>(userData);
    // A coroutine stopped while it waited does not go on.
    if (static_cast<Object*>(wait->coroutine->m_Behaviour) != owner)
        return;
    // Finished means done, not successful: a failed download that reports done resumes the
    // coroutine too, and the script reads the error afterwards.
    if (!wait->download->IsDone())
    {
        // The same wait object is handed to the next entry, so the flag has to be set before this
        // entry's clean-up runs.
        wait->rescheduled = true;
        GetDelayedCallManager().CallDelayed(&CheckDownloadWait, owner, 0.0f, wait, 0.0f, &EndDownloadWait,
                                            kDownloadWaitMode);
        return;
    }
    // Script code may run in here. The wait still holds the coroutine and the download at this
    // point, as the clean-up comes afterwards.
    ContinueCoroutine(owner, wait->coroutine);
}

// Takes the download as void* to fit the hook it is installed in; the pointer is the one
// DownloadOfManaged read from the managed object.
void WaitForDownload(void* download, MonoBehaviour* owner, Coroutine* coroutine)
{
    WWW* www = static_cast<WWW*>(download);
    // Taken before the call is scheduled, so the download is already held when the first check or
    // a cancellation happens.
    www->Retain();
    // release() gives up ownership here, and EndDownloadWait takes it back into a LabelledPtr.
    // Both must name the same memory label.
    DownloadWait* wait = MakeLabelled<DownloadWait, kMemScriptManager>(DownloadWait{www, coroutine, false}).release();
    GetDelayedCallManager().CallDelayed(&CheckDownloadWait, static_cast<Object*>(owner), 0.0f, wait, 0.0f,
                                        &EndDownloadWait, kDownloadWaitMode);
}

// The native download a managed WWW holds (null once disposed).
void* DownloadOfManaged(MonoObject* www)
{
    // A null managed object gives a null download rather than an exception, unlike the calls that
    // go through DownloadOf.
    if (www == nullptr)
        return nullptr;
    // The field is looked up once, from the class of the first object seen, and reused for later
    // ones. If the lookup fails it is tried again on the next call, and the result is null
    // meanwhile.
    static MonoClassField* field = nullptr;
    if (field == nullptr)
        field = mono_class_get_field_from_name(mono_object_get_class(www), "m_Ptr");
    void* download = nullptr;
    if (field != nullptr)
        mono_field_get_value(www, field, &download);
    return download;
}

// Common gate of the calls that take a native pointer: a disposed WWW, whose pointer is null,
// becomes a null reference exception in the script. WWW_INTERNAL_Destroy does without it because
// it accepts null.
WWW* DownloadOf(void* download)
{
    if (download == nullptr)
        RaiseNullReference();
    return static_cast<WWW*>(download);
}

// Headers come as name, value, name, value...: a later equal name replaces
// an earlier one and an unpaired last element is ignored.
void* WWW_INTERNAL_CreateRequest(MonoString* url, MonoArray* postData, MonoArray* headers)
{
    // The null test comes before the conversion, so a missing url raises before anything else is
    // built.
    const std::string target = ToUtf8(CheckNotNullOrRaise(url));
    std::map<EngineString, EngineString> headerMap;
    const int count = headers != nullptr ? ManagedArrayLength(headers) : 0;
    // The bound i + 1 < count keeps both reads inside the array. With five elements the pairs are
    // 0-1 and 2-3, and element 4 is never read; with none the loop does not run.
    for (int i = 0; i + 1 < count; i += 2)
    {
        auto* name = reinterpret_cast<MonoString*>(GetManagedArrayElementRef(headers, i));
        auto* value = reinterpret_cast<MonoString*>(GetManagedArrayElementRef(headers, i + 1));
        // A null name is an error, while a null value is stored as an empty string.
        if (name == nullptr)
            RaiseArgumentError("%s", "A request header name is null.");
        headerMap[ScriptingStringToCpp(name)] = value != nullptr ? ScriptingStringToCpp(value) : EngineString();
    }
    // A null body means no post data was given. An empty array must remain distinguishable from
    // that, so it gets length 0 with a pointer to kEmpty instead of null.
    const UInt8* body = nullptr;
    size_t length = 0;
    static const UInt8 kEmpty = 0;
    if (postData != nullptr)
    {
        length = size_t(ManagedArrayLength(postData));
        body = length != 0 ? static_cast<const UInt8*>(ManagedArrayElementAddress(postData, 0, 1)) : &kEmpty;
    }
    EngineString error;
    // On failure the result is null and the reason is left in error, which is raised below as an
    // argument exception; the script then receives no pointer to dispose.
    WWW* download = CreateWWW(target, body, length, headerMap, false, 0, 0, &error);
    if (download == nullptr)
        RaiseArgumentError("%s", error.c_str());
    return download;
}

// The new object goes to the managed side as a bare pointer, so it lives until
// WWW_INTERNAL_Destroy gives up that reference.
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

float WWW_INTERNAL_GetUploadProgress(void* download)
{
    return DownloadOf(download)->GetUploadProgress();
}

int WWW_INTERNAL_GetBytesDownloaded(void* download)
{
    return int(DownloadOf(download)->GetPartialSize());
}

int WWW_INTERNAL_GetSize(void* download)
{
    WWW& www = *DownloadOf(download);
    // The size reads 0 until the download is done; the amount received so far comes from
    // GetBytesDownloaded instead.
    return www.IsDone() ? int(www.GetSize()) : 0;
}

int WWW_INTERNAL_GetThreadPriority(void* download)
{
    return DownloadOf(download)->GetThreadPriority();
}

void WWW_INTERNAL_SetThreadPriority(void* download, int priority)
{
    DownloadOf(download)->SetThreadPriority(priority);
}

MonoString* WWW_INTERNAL_GetResponseHeaders(void* download)
{
    // Kept in a local so that the characters behind c_str stay alive while the managed string is
    // made.
    const EngineString headers = DownloadOf(download)->GetResponseHeaders();
    return NewManagedString(headers.c_str());
}

// Empty before the download is done; cached downloads only give bundles.
MonoArray* WWW_INTERNAL_GetBytes(void* download)
{
    // The results differ by case: null with a logged error for a cached download, an empty array
    // while it is running, and a copy of the data when done.
    WWW& www = *DownloadOf(download);
    if (www.GetType() == kWWWTypeCached)
    {
        ErrorString("WWWCached data can only be accessed using the assetBundle property!");
        return nullptr;
    }
    if (!www.IsDone())
        return NewManagedArray(mono_get_byte_class(), 1, 0);
    const size_t size = www.GetSize();
    const UInt8* data = www.GetData();
    // The length falls to 0 when there is no data pointer, whatever the size says, so the script
    // never gets an array whose bytes were not filled in.
    MonoArray* array = NewManagedArray(mono_get_byte_class(), 1, int(data != nullptr ? size : 0));
    if (data != nullptr && size != 0)
        std::memcpy(ManagedArrayElementAddress(array, 0, 1), data, size);
    return array;
}

MonoString* WWW_INTERNAL_GetError(void* download)
{
    const char* error = DownloadOf(download)->GetError();
    // No error is reported as a null string, not an empty one, so scripts can test against null.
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

// Dispose cancels a running download first; the finalizer only drops the
// reference, on the main thread.
void WWW_INTERNAL_Destroy(void* download, MonoBoolean cancel)
{
    // Lets an already disposed object pass without an exception.
    if (download == nullptr)
        return;
    if (cancel)
    {
        // Cancel has to come first: Release may drop the last reference, after which the object
        // must not be touched.
        static_cast<WWW*>(download)->Cancel();
        static_cast<WWW*>(download)->Release();
        return;
    }
    // The lambda captures nothing and gets the download as its argument, so it can be stored as a
    // plain function pointer and run later. Without a Cancel, a coroutine still waiting on the
    // download keeps it running through its own reference.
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
    // Cleans only the cache that is current at the time of the call; CleanNamedCache picks one by
    // name.
    return GetCachingManager().GetCurrentCache().Clean();
}

MonoBoolean Caching_CleanNamedCache(MonoString* name)
{
    return DeleteNamedCache(ToUtf8(CheckNotNullOrRaise(name)));
}

// A cached entry is addressed by url and version together, here and in the three calls below, so
// another version of the same url is a different entry.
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
    // Names and numbers are built from the same list in the same order, so index i means the same
    // cache in both arrays as long as the list does not change between the calls.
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
        // One call serves two tables: expiration times when expires is set, used space otherwise.
        // The values are plain 64-bit integers, so they are written straight to the element
        // address instead of through the reference setter used for the names.
        const SInt64 value = expires ? caches[i]->GetExpirationTime() : caches[i]->GetUsedSpace();
        *static_cast<SInt64*>(ManagedArrayElementAddress(array, static_cast<int>(i), sizeof(SInt64))) = value;
    }
    return array;
}

// Holds the entries of two managed classes, WWW and Caching, so both are registered by the single
// table line at the end.
const InternalCallEntry kCalls[] = {
    InternalCall<&WWW_INTERNAL_CreateRequest>("KavraEngine.WWW::INTERNAL_CreateRequest"),
    InternalCall<&WWW_INTERNAL_CreateCached>("KavraEngine.WWW::INTERNAL_CreateCached"),
    InternalCall<&WWW_INTERNAL_IsDone>("KavraEngine.WWW::INTERNAL_IsDone"),
    InternalCall<&WWW_INTERNAL_GetProgress>("KavraEngine.WWW::INTERNAL_GetProgress"),
    InternalCall<&WWW_INTERNAL_GetUploadProgress>("KavraEngine.WWW::INTERNAL_GetUploadProgress"),
    InternalCall<&WWW_INTERNAL_GetBytesDownloaded>("KavraEngine.WWW::INTERNAL_GetBytesDownloaded"),
    InternalCall<&WWW_INTERNAL_GetSize>("KavraEngine.WWW::INTERNAL_GetSize"),
    InternalCall<&WWW_INTERNAL_GetThreadPriority>("KavraEngine.WWW::INTERNAL_GetThreadPriority"),
    InternalCall<&WWW_INTERNAL_SetThreadPriority>("KavraEngine.WWW::INTERNAL_SetThreadPriority"),
    InternalCall<&WWW_INTERNAL_GetResponseHeaders>("KavraEngine.WWW::INTERNAL_GetResponseHeaders"),
    InternalCall<&WWW_INTERNAL_GetBytes>("KavraEngine.WWW::INTERNAL_GetBytes"),
    InternalCall<&WWW_INTERNAL_GetError>("KavraEngine.WWW::INTERNAL_GetError"),
    InternalCall<&WWW_INTERNAL_GetURL>("KavraEngine.WWW::INTERNAL_GetURL"),
    InternalCall<&WWW_INTERNAL_GetAssetBundle>("KavraEngine.WWW::INTERNAL_GetAssetBundle"),
    InternalCall<&WWW_INTERNAL_Destroy>("KavraEngine.WWW::INTERNAL_Destroy"),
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

// Gives the coroutine code its only way to the private functions above: reading the download out
// of a yielded WWW, starting the wait, and the address of the very callback that WaitForDownload
// schedules.
void InstallDownloadCoroutineHooks(CoroutineWaitHooks& hooks)
{
    hooks.downloadOf = &DownloadOfManaged;
    hooks.waitForDownload = &WaitForDownload;
    hooks.downloadWaitCallback = &CheckDownloadWait;
}

KAVRA_INTERNAL_CALL_TABLE(WWW, kCalls);
