// KavraEngine.Application, AsyncOperation, WeakListenerBindings and the
// unhandled-exception hook.
#include <atomic>
#include <cstdlib>

#include "Runtime/Mono/ManagedRecordRelease.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/UserAuthorization.h"
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Thread.h"
#include "Runtime/persistence/AsyncOperation.h"
#include "Runtime/persistence/LevelLoading.h"
#include "Runtime/persistence/PlatformInfo.h"
#include "Runtime/persistence/PreloadLevelOperation.h"
#include "Runtime/persistence/PreloadManager.h"
#include "Runtime/player/ApplicationServices.h"
#include "Runtime/player/BuildSettings.h"
#include "Runtime/player/DeviceServices.h"
#include "Runtime/player/PlayerSettings.h"
#include "Runtime/player/QuitRequest.h"
#include "Runtime/camera/Screenshot.h"

namespace
{
// The engine version scripts see.
const char* const kKavraVersion = "9.1.7q4";

// Without build settings the count is 0, so the range checks below then refuse each index.
int LevelCount()
{
    const BuildSettings* settings = GetBuildSettingsOrNull();
    return settings ? settings->GetLevelCount() : 0;
}

void Application_Quit()
{
    PlayerRequestQuit();
}

void Application_CancelQuit()
{
    PlayerCancelQuit();
}

int Application_get_loadedLevel()
{
    return GetLoadedLevelIndex();
}

MonoString* Application_get_loadedLevelName()
{
    return NewManagedString(GetLoadedLevelName());
}

// Null, after the loader's message, for a level that is not in the build.
MonoObject* Application_LoadLevelAsync(MonoString* name, int index, MonoBoolean additive,
                                       MonoBoolean mustCompleteNextFrame)
{
    const EngineString level = ScriptingStringToCpp(name);
    // The loader gets its own std::string because view() only points into the local `level`.
    AsyncOperation* operation =
        LoadLevelAsync(std::string(level.view()), index, additive != 0, mustCompleteNextFrame != 0);
    // Leaves before the wrapping, so a failed load reaches the script as a plain null and not as a
    // wrapper without an operation.
    if (operation == nullptr)
        return nullptr;
    const CommonScriptingClasses* common = GetCommonScriptingClassesOrNull();
    return WrapAsyncOperation(common ? common->asyncOperation : nullptr, operation);
}

MonoBoolean Application_get_isLoadingLevel()
{
    return IsLoadingLevel();
}

int Application_get_levelCount()
{
    return LevelCount();
}

// Every level of this player is on disk.
float Application_GetStreamProgressForLevelByName(MonoString*)
{
    return 1.0f;
}

float Application_GetStreamProgressForLevel(int index)
{
    // Either 1 or 0, never a value between: with 3 levels, indices 0 to 2 give 1, while -1 and 3
    // give 0. The form by name above does not look at its argument.
    return index >= 0 && index < LevelCount() ? 1.0f : 0.0f;
}

int Application_get_streamedBytes()
{
    return 0;
}

MonoBoolean Application_CanStreamedLevelBeLoadedByName(MonoString* name)
{
    // A name has to be looked up by the loader, whereas the index form below only tests the range.
    return CanStreamedLevelBeLoaded(std::string(ScriptingStringToCpp(name).view()));
}

MonoBoolean Application_CanStreamedLevelBeLoaded(int index)
{
    return index >= 0 && index < LevelCount();
}

MonoBoolean Application_get_isPlaying()
{
    return IsPlayModeActive();
}

MonoBoolean Application_get_isEditor()
{
    // Fixed, because this runtime is a player and never the editor.
    return 0;
}

MonoBoolean Application_get_isWebPlayer()
{
    // Derived from the same value that get_platform returns, so the two answers agree.
    return IsWebPlayerPlatform(GetRuntimePlatform());
}

int Application_get_platform()
{
    return GetRuntimePlatform();
}

void Application_CaptureScreenshot(MonoString* fileName, int superSize)
{
    // The converted name is a temporary that dies at the end of this statement; whatever carries
    // out the request later must not rely on this pointer.
    RequestScreenshot(ScriptingStringToCpp(fileName).c_str(), superSize);
}

MonoBoolean Application_get_runInBackground()
{
    return GetRunInBackground();
}

void Application_set_runInBackground(MonoBoolean run)
{
    SetRunInBackground(run != 0);
}

void Application_DontDestroyOnLoad(MonoObject* target)
{
    // A target that resolves to no native object is ignored without an error.
    if (Object* object = ManagedObjectRef<Object>::GetPtr(target))
        DontDestroyOnLoad(*object);
}

MonoString* Application_get_dataPath()
{
    return NewManagedString(GetDataFolder().c_str());
}

MonoString* Application_get_streamingAssetsPath()
{
    return NewManagedString(GetStreamingAssetsFolder().c_str());
}

MonoString* Application_get_persistentDataPath()
{
    return NewManagedString(GetPersistentDataFolder().c_str());
}

MonoString* Application_get_temporaryCachePath()
{
    return NewManagedString(GetTemporaryCacheFolder().c_str());
}

MonoString* Application_get_srcValue()
{
    // The settings are fetched only after PlayerSettingsExists() confirmed them; a script may ask
    // before there are any. get_absoluteURL below follows the same pattern.
    return NewManagedString(PlayerSettingsExists() ? GetPlayerSettings().GetSrcValue() : std::string());
}

MonoString* Application_get_absoluteURL()
{
    return NewManagedString(PlayerSettingsExists() ? GetPlayerSettings().GetAbsoluteURL() : std::string());
}

// No hosting web page: the call is only logged.
void Application_Internal_ExternalCall(MonoString* script)
{
    LogString(FormatString("External Call: %s", ScriptingStringToCpp(script).c_str()));
}

MonoString* Application_get_kavraVersion()
{
    return NewManagedString(kKavraVersion);
}

int Application_GetBuildKavraVersion()
{
    const BuildSettings* settings = GetBuildSettingsOrNull();
    // 0 stands for a missing build settings object, so a caller should not take it for a real
    // version.
    return settings ? settings->GetVersionNumber() : 0;
}

int Application_GetNumericKavraVersion(MonoString* version)
{
    return VersionStringToNumber(ScriptingStringToCpp(version).view());
}

MonoBoolean Application_get_webSecurityEnabled()
{
    return 0;
}

MonoString* Application_get_webSecurityHostUrl()
{
    return NewManagedString("");
}

void Application_OpenURL(MonoString* url)
{
    OpenURLThroughPlatform(ScriptingStringToCpp(url).view());
}

// Scripts that test crash reporting end the process on purpose.
void Application_CommitSuicide(int mode)
{
    // Modes 0 and 2 both end in abort(), mode 0 after a console line; mode 1 takes the fatal-error
    // path instead. With another number the call simply returns and the process goes on.
    if (mode == 0)
    {
        ConsolePrintf("%s\n", "Committing suicide -- Intentionally Dereferencing NULL pointer");
        std::abort();
    }
    else if (mode == 1)
        FatalErrorString("Intentionally caused fatal error");
    else if (mode == 2)
        std::abort();
}

int Application_get_targetFrameRate()
{
    return GetTargetFrameRate();
}

void Application_set_targetFrameRate(int rate)
{
    SetTargetFrameRate(rate);
}

int Application_get_systemLanguage()
{
    return SystemLanguageOfPlatform();
}

// The script log callback: each log line, once scripting runs, goes to the
// managed Application.CallLogCallback. A native thread the runtime does not
// know (the threaded registration lets its lines through) is attached for the
// call and detached after it: managed code on an unattached thread crashes
// the runtime.
std::atomic<MonoDomain*> g_LogCallbackDomain{nullptr};

// Runs on whichever thread logged the line. It gives up without a trace while there is no managed
// callback or no domain to attach to, so those lines never reach scripts; otherwise it attaches if
// needed, calls, and undoes its own attachment.
void ForwardLogEntryToScripts(std::string_view message, std::string_view stackTrace, LogType type)
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesOrNull();
    if (common == nullptr || !common->callLogCallback)
        return;
    // Stays null on a thread the runtime already knows. The DetachThread at the end relies on
    // this: a thread that somebody else attached must remain attached after the call.
    MonoThread* attached = nullptr;
    if (!IsCurrentThreadAttached())
    {
        MonoDomain* domain = g_LogCallbackDomain.load();
        if (domain == nullptr)
            return;
        // Has to come before the strings are made below, because allocating managed objects needs
        // an attached thread just as running managed code does.
        attached = AttachThread(domain);
    }
    int logType = int(type);
    // Mono takes reference arguments as the object pointer itself and value arguments as a pointer
    // to the value. That is why the type is first copied to a local int, which lives until the
    // call is over.
    void* arguments[] = {NewManagedString(message), NewManagedString(stackTrace), &logType};
    MonoObject* exception = nullptr;
    // The instance is null because the callback is a static method. An exception it throws ends in
    // the local variable and is not logged, since logging it could lead straight back into this
    // handler.
    InvokeManagedMethod(common->callLogCallback.method, nullptr, arguments, &exception);
    DetachThread(attached);
}

void Application_SetLogCallbackDefined(MonoBoolean defined, MonoBoolean threaded)
{
    // The script domain, for the native threads the callback attaches.
    g_LogCallbackDomain.store(GetCurrentDomain());
    // Set after the domain is stored: with the threaded form a native thread may log at once, and
    // without a domain its line would be lost. Undefining the callback removes the handler but
    // leaves the domain in place.
    SetLogEntryHandler(defined ? &ForwardLogEntryToScripts : nullptr, threaded != 0);
}

int Application_get_backgroundLoadingPriority()
{
    return GetPreloadManager().GetThreadPriority();
}

void Application_set_backgroundLoadingPriority(int priority)
{
    GetPreloadManager().SetThreadPriority(priority);
}

int Application_get_internetReachability()
{
    return InternetReachabilityOfPlatform();
}

// ---- User authorisation
// The operation of the request, or one holding none (while another request
// is pending), whose use raises a null reference.
MonoObject* Application_RequestUserAuthorization(int mode)
{
    // The wrapper is made before the request goes out. If it cannot be made, the exception leaves
    // no request pending that no script could follow.
    const CommonScriptingClasses* classes = GetCommonScriptingClassesOrNull();
    MonoObject* wrapper = classes ? NewManagedObject(classes->asyncOperation) : nullptr;
    // The raise does not come back here; the lines after it use the wrapper without another test.
    if (wrapper == nullptr)
        RaiseKavraException("%s", "The scripting runtime has no AsyncOperation class.");
    SetManagedRecordPointer(wrapper, RequestCameraAuthorization(mode));
    return wrapper;
}

MonoBoolean Application_HasUserAuthorization(int mode)
{
    // Modes are bits, and all those asked for must be granted: with 1 granted and mode 3, 1 & 3 is
    // 1 and not 3, so the answer is false. Mode 0 asks for nothing and gives true.
    return (GetUserAuthorizationState().grantedModes & mode) == mode;
}

void Application_ReplyToUserAuthorizationRequest(MonoBoolean reply, MonoBoolean remember)
{
    ReplyToUserAuthorization(GetUserAuthorizationState(), reply != 0, remember != 0);
}

int Application_GetUserAuthorizationRequestMode_Internal()
{
    return GetUserAuthorizationState().requestedModes;
}

// ---- AsyncOperation
AsyncOperation& OperationOf(MonoObject* self)
{
    // Raises a managed exception if the wrapper holds no operation, as after InternalDestroy or
    // for a request that was turned down. The accessors below can therefore use the reference
    // without a check of their own.
    return *GetNativeRecordOrRaise<AsyncOperation>(self);
}

// The wrapper's reference; the operation deletes itself with the last one.
// The finalizer's reference is dropped on the main thread: the last one
// destroys the operation.
void AsyncOperation_InternalDestroy(MonoObject* self)
{
    if (AsyncOperation* operation = static_cast<AsyncOperation*>(GetManagedRecordPointer(self)))
    {
        // Cleared before the release is handed over, so a second call on the same wrapper finds
        // null and cannot give the same reference back twice.
        SetManagedRecordPointer(self, nullptr);
        // The lambda captures nothing and receives the operation as its argument. It is given the
        // native pointer and not the wrapper, which may already be collected when the main thread
        // gets to the release.
        ReleaseOnMainThread([](void* held) { static_cast<AsyncOperation*>(held)->Release(); }, operation);
    }
}

MonoBoolean AsyncOperation_get_isDone(MonoObject* self)
{
    return OperationOf(self).IsDone();
}

float AsyncOperation_get_progress(MonoObject* self)
{
    return OperationOf(self).GetProgress();
}

int AsyncOperation_get_priority(MonoObject* self)
{
    return OperationOf(self).GetPriority();
}

void AsyncOperation_set_priority(MonoObject* self, int priority)
{
    SetAsyncOperationPriorityFromScript(OperationOf(self), priority);
}

MonoBoolean AsyncOperation_get_allowSceneActivation(MonoObject* self)
{
    return OperationOf(self).GetAllowSceneActivation();
}

void AsyncOperation_set_allowSceneActivation(MonoObject* self, MonoBoolean allow)
{
    OperationOf(self).SetAllowSceneActivation(allow != 0);
}

// ---- WeakListenerBindings
// System.Runtime.InteropServices.GCHandle by value: the runtime's 32-bit
// handle.
struct GCHandleArgument
{
    // 0 means no handle; InvokeCallbacks tests for it before looking up the target.
    int32_t handle;
};
// The struct arrives by value from managed code and is cast to the runtime's type later. If the
// sizes differed, the argument would be read wrongly or the handle cut short.
static_assert(sizeof(GCHandleArgument) == sizeof(ScriptingGCHandle), "a GCHandle is the runtime's handle");

// The handle's target holds the listeners' methods (RuntimeMethodHandle
// values); each is invoked on the target, and one that throws does not stop
// the others.
void WeakListenerBindings_InvokeCallbacks(MonoObject* target, GCHandleArgument methods, MonoArray* parameters)
{
    // With no target or no handle there is nobody to call, and the array behind the handle is not
    // looked up.
    if (target == nullptr || methods.handle == 0)
        return;
    MonoArray* handles = reinterpret_cast<MonoArray*>(GetGCHandleTarget(ScriptingGCHandle(methods.handle)));
    const int count = ManagedArrayLength(handles);
    for (int i = 0; i < count; ++i)
    {
        // A RuntimeMethodHandle is a struct around a single pointer, hence the element size. The
        // address call returns where the element lies, so one more dereference yields the method.
        // Empty slots are skipped below.
        MonoMethod* method = *static_cast<MonoMethod**>(ManagedArrayElementAddress(handles, i, sizeof(void*)));
        if (method == nullptr)
            continue;
        // Starts as null for each listener, so an exception from one is not reported again for the
        // next.
        MonoObject* exception = nullptr;
        // This form of invoke takes the arguments as a managed array, so the script's parameters
        // go to each listener unchanged. The exception comes back through the last argument
        // instead of leaving the loop, which is what lets the remaining listeners run.
        mono_runtime_invoke_array(method, target, parameters, &exception);
        if (exception != nullptr)
            LogScriptingException(exception, 0, "Error Invoking KavraEvent");
    }
}

// After the managed handler logged the exception: on the main thread the
// process ends at once with a failure status; other threads go on.
void (*g_NativeUnhandledExceptionHook)() = nullptr;

void UnhandledExceptionHandler_NativeUnhandledExceptionHandler()
{
    if (!IsMainThread())
        return;
    // The hook replaces the abort and does not merely precede it: if a hook is set and returns,
    // this function returns too and the process carries on.
    if (g_NativeUnhandledExceptionHook != nullptr)
        g_NativeUnhandledExceptionHook();
    else
        GetDeviceSystem().AbortOnUnhandledException();
}

// The key is the full method name without a parameter list, so two forms of one call need
// different managed names, as CanStreamedLevelBeLoaded and CanStreamedLevelBeLoadedByName have.
// The functions are internal to this file and are reached from outside through these rows.
const InternalCallEntry kCalls[] = {
    InternalCall<&Application_Quit>("KavraEngine.Application::Quit"),
    InternalCall<&Application_CancelQuit>("KavraEngine.Application::CancelQuit"),
    InternalCall<&Application_get_loadedLevel>("KavraEngine.Application::get_loadedLevel"),
    InternalCall<&Application_get_loadedLevelName>("KavraEngine.Application::get_loadedLevelName"),
    InternalCall<&Application_LoadLevelAsync>("KavraEngine.Application::LoadLevelAsync"),
    InternalCall<&Application_get_isLoadingLevel>("KavraEngine.Application::get_isLoadingLevel"),
    InternalCall<&Application_get_levelCount>("KavraEngine.Application::get_levelCount"),
    InternalCall<&Application_GetStreamProgressForLevelByName>(
        "KavraEngine.Application::GetStreamProgressForLevelByName"),
    InternalCall<&Application_GetStreamProgressForLevel>("KavraEngine.Application::GetStreamProgressForLevel"),
    InternalCall<&Application_get_streamedBytes>("KavraEngine.Application::get_streamedBytes"),
    InternalCall<&Application_CanStreamedLevelBeLoadedByName>(
        "KavraEngine.Application::CanStreamedLevelBeLoadedByName"),
    InternalCall<&Application_CanStreamedLevelBeLoaded>("KavraEngine.Application::CanStreamedLevelBeLoaded"),
    InternalCall<&Application_get_isPlaying>("KavraEngine.Application::get_isPlaying"),
    InternalCall<&Application_get_isEditor>("KavraEngine.Application::get_isEditor"),
    InternalCall<&Application_get_isWebPlayer>("KavraEngine.Application::get_isWebPlayer"),
    InternalCall<&Application_get_platform>("KavraEngine.Application::get_platform"),
    InternalCall<&Application_CaptureScreenshot>("KavraEngine.Application::CaptureScreenshot"),
    InternalCall<&Application_get_runInBackground>("KavraEngine.Application::get_runInBackground"),
    InternalCall<&Application_set_runInBackground>("KavraEngine.Application::set_runInBackground"),
    InternalCall<&Application_DontDestroyOnLoad>("KavraEngine.Application::DontDestroyOnLoad"),
    InternalCall<&Application_get_dataPath>("KavraEngine.Application::get_dataPath"),
    InternalCall<&Application_get_streamingAssetsPath>("KavraEngine.Application::get_streamingAssetsPath"),
    InternalCall<&Application_get_persistentDataPath>("KavraEngine.Application::get_persistentDataPath"),
    InternalCall<&Application_get_temporaryCachePath>("KavraEngine.Application::get_temporaryCachePath"),
    InternalCall<&Application_get_srcValue>("KavraEngine.Application::get_srcValue"),
    InternalCall<&Application_get_absoluteURL>("KavraEngine.Application::get_absoluteURL"),
    InternalCall<&Application_Internal_ExternalCall>("KavraEngine.Application::Internal_ExternalCall"),
    InternalCall<&Application_get_kavraVersion>("KavraEngine.Application::get_kavraVersion"),
    InternalCall<&Application_GetBuildKavraVersion>("KavraEngine.Application::GetBuildKavraVersion"),
    InternalCall<&Application_GetNumericKavraVersion>("KavraEngine.Application::GetNumericKavraVersion"),
    InternalCall<&Application_get_webSecurityEnabled>("KavraEngine.Application::get_webSecurityEnabled"),
    InternalCall<&Application_get_webSecurityHostUrl>("KavraEngine.Application::get_webSecurityHostUrl"),
    InternalCall<&Application_OpenURL>("KavraEngine.Application::OpenURL"),
    InternalCall<&Application_CommitSuicide>("KavraEngine.Application::CommitSuicide"),
    InternalCall<&Application_get_targetFrameRate>("KavraEngine.Application::get_targetFrameRate"),
    InternalCall<&Application_set_targetFrameRate>("KavraEngine.Application::set_targetFrameRate"),
    InternalCall<&Application_get_systemLanguage>("KavraEngine.Application::get_systemLanguage"),
    InternalCall<&Application_SetLogCallbackDefined>("KavraEngine.Application::SetLogCallbackDefined"),
    InternalCall<&Application_get_backgroundLoadingPriority>("KavraEngine.Application::get_backgroundLoadingPriority"),
    InternalCall<&Application_set_backgroundLoadingPriority>("KavraEngine.Application::set_backgroundLoadingPriority"),
    InternalCall<&Application_get_internetReachability>("KavraEngine.Application::get_internetReachability"),
    InternalCall<&Application_RequestUserAuthorization>("KavraEngine.Application::RequestUserAuthorization"),
    InternalCall<&Application_HasUserAuthorization>("KavraEngine.Application::HasUserAuthorization"),
    InternalCall<&Application_ReplyToUserAuthorizationRequest>(
        "KavraEngine.Application::ReplyToUserAuthorizationRequest"),
    InternalCall<&Application_GetUserAuthorizationRequestMode_Internal>(
        "KavraEngine.Application::GetUserAuthorizationRequestMode_Internal"),

    InternalCall<&AsyncOperation_InternalDestroy>("KavraEngine.AsyncOperation::InternalDestroy"),
    InternalCall<&AsyncOperation_get_isDone>("KavraEngine.AsyncOperation::get_isDone"),
    InternalCall<&AsyncOperation_get_progress>("KavraEngine.AsyncOperation::get_progress"),
    InternalCall<&AsyncOperation_get_priority>("KavraEngine.AsyncOperation::get_priority"),
    InternalCall<&AsyncOperation_set_priority>("KavraEngine.AsyncOperation::set_priority"),
    InternalCall<&AsyncOperation_get_allowSceneActivation>("KavraEngine.AsyncOperation::get_allowSceneActivation"),
    InternalCall<&AsyncOperation_set_allowSceneActivation>("KavraEngine.AsyncOperation::set_allowSceneActivation"),

    InternalCall<&WeakListenerBindings_InvokeCallbacks>("KavraEngine.WeakListenerBindings::InvokeCallbacks"),
    InternalCall<&UnhandledExceptionHandler_NativeUnhandledExceptionHandler>(
        "KavraEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler"),
};
} // namespace

// Gives the rows above a name with linkage, by which the list in AllBindings.cpp picks up the
// Application table.
KAVRA_INTERNAL_CALL_TABLE(Application, kCalls);

// Passing null brings back the device's own abort. The pointer is not atomic, and the handler
// reads it only on the main thread, so it should be set from there as well.
void SetNativeUnhandledExceptionHook(void (*hook)())
{
    g_NativeUnhandledExceptionHook = hook;
}
