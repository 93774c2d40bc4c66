/*
 * Connects the native loading and unloading code to the scripting runtime by filling tables of
 * function pointers. The preload entries attach and detach the loading thread. The unload entries
 * walk managed memory in the order begin, statics and behaviours, finish, and share g_Target,
 * through which ReportLive passes instance IDs to the collector. The coroutine entries wrap an
 * AsyncOperation behind a void pointer, so that the coroutine code can wait on it without knowing
 * its type.
 */
#include "Runtime/Mono/AssetLifecycleScripting.h"

#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingLiveness.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/persistence/AsyncOperation.h"
#include "Runtime/persistence/PreloadManager.h"
#include "Runtime/persistence/UnloadUnusedAssets.h"

namespace
{
// Held per thread, so a detach acts only on the attachment made by the same thread.
thread_local MonoThread* t_LoadingThread = nullptr;

void* CurrentDomain()
{
    return GetCurrentDomain();
}

void AttachLoadingThread(void* domain)
{
    // With no domain nothing is attached, and the later DetachLoadingThread finds null and does
    // nothing.
    if (domain != nullptr)
        t_LoadingThread = AttachThread(static_cast<MonoDomain*>(domain));
}

void DetachLoadingThread()
{
    if (t_LoadingThread != nullptr)
        DetachThread(t_LoadingThread);
    // Clearing the pointer makes a second detach on this thread harmless.
    t_LoadingThread = nullptr;
}

// One collection runs at a time, on the main thread.
struct LivenessTarget
{
    UnloadUnusedAssetsScriptingHooks::MarkFn mark = nullptr;
    void* collector = nullptr;
};
LivenessTarget g_Target;

// Receives managed objects in batches from the walk. An object whose instance ID is 0 is skipped,
// so mark sees only non-zero IDs.
void ReportLive(MonoObject** objects, int count, void*)
{
    for (int i = 0; i < count; ++i)
        if (int id = GetInstanceIDFromManaged(objects[i]))
            g_Target.mark(id, g_Target.collector);
}

void* BeginLiveness(int maxCount, UnloadUnusedAssetsScriptingHooks::MarkFn mark, void* collector)
{
    ScriptingManager* scripting = GetScriptingManagerPtr();
    MonoClass* filter = scripting ? scripting->GetClassForClassID(0) : nullptr;
    // A null result means that no walk was started; g_Target is left as it was.
    if (filter == nullptr)
        return nullptr;
    // The target must be set before LivenessBegin, because ReportLive reads it from g_Target and
    // ignores its own user data.
    g_Target.mark = mark;
    g_Target.collector = collector;
    return LivenessBegin(filter, maxCount, &ReportLive, nullptr);
}

void LivenessStatics(void* state)
{
    LivenessFromStatics(static_cast<LivenessState*>(state));
}

// The cast is unchecked, so callers must pass a MonoBehaviour.
void LivenessBehaviour(Object& object, void* state)
{
    MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(object);
    LivenessState* liveness = static_cast<LivenessState*>(state);
    if (MonoObject* instance = behaviour.GetInstance())
        LivenessFromRoot(instance, liveness);
    // Objects held only by the locals of a suspended coroutine are reached through its enumerator,
    // so each enumerator is a root too.
    for (Coroutine* c = behaviour.GetActiveCoroutines().first; c != nullptr; c = c->m_Next)
        if (c->m_CoroutineEnumerator != nullptr)
            LivenessFromRoot(c->m_CoroutineEnumerator, liveness);
}

void FinishLiveness(void* state)
{
    LivenessFinish(static_cast<LivenessState*>(state));
    // Reset after LivenessFinish returns, so a report made during that call still finds its mark
    // function.
    g_Target = LivenessTarget();
}

// Coroutines yielding an AsyncOperation: its native operation is the
// managed object's m_Ptr.
void* AsyncOperationOf(MonoObject* operation)
{
    if (operation == nullptr)
        return nullptr;
    MonoClass* klass = mono_object_get_class(operation);
    MonoClassField* field = nullptr;
    // Goes from the object's own class up through its parents and stops at the first m_Ptr.
    for (MonoClass* c = klass; c != nullptr && field == nullptr; c = mono_class_get_parent(c))
        field = mono_class_get_field_from_name(c, "m_Ptr");
    if (field == nullptr)
        return nullptr;
    void* pointer = nullptr;
    mono_field_get_value(operation, field, &pointer);
    return pointer;
}

bool IsDone(void* operation)
{
    return static_cast<AsyncOperation*>(operation)->IsDone();
}

bool HasContinuation(void* operation)
{
    return static_cast<AsyncOperation*>(operation)->HasCompletionCallback();
}

// ContinueCoroutine resumes the waiter; CleanupCoroutine goes along to give back the reference
// that ProcessYieldedValue took for this wait.
void SetContinuation(void* operation, MonoBehaviour* owner, Coroutine* coroutine)
{
    static_cast<AsyncOperation*>(operation)->SetCompletionCallback(&ContinueCoroutine, owner, coroutine,
                                                                   &CleanupCoroutine);
}

void ClearContinuation(void* operation)
{
    static_cast<AsyncOperation*>(operation)->DropCompletionCallback();
}

void Retain(void* operation)
{
    static_cast<AsyncOperation*>(operation)->Retain();
}

void Release(void* operation)
{
    static_cast<AsyncOperation*>(operation)->Release();
}
} // namespace

void InstallAssetLifecycleScriptingHooks()
{
    // Starts from the current table, so entries not set here keep their values.
    PreloadManagerHooks preload = GetPreloadManagerHooks();
    preload.getCurrentDomain = &CurrentDomain;
    preload.attachThread = &AttachLoadingThread;
    preload.detachThread = &DetachLoadingThread;
    SetPreloadManagerHooks(preload);

    UnloadUnusedAssetsScriptingHooks unload;
    unload.livenessBegin = &BeginLiveness;
    unload.livenessFromStatics = &LivenessStatics;
    unload.livenessFromBehaviour = &LivenessBehaviour;
    unload.livenessFinish = &FinishLiveness;
    SetUnloadUnusedAssetsScriptingHooks(unload);
}

// The coroutine wait hooks are separate: the download code fills its own
// entries of the same table.
void InstallAsyncOperationCoroutineHooks(CoroutineWaitHooks& hooks)
{
    hooks.asyncOperationOf = &AsyncOperationOf;
    hooks.isAsyncOperationDone = &IsDone;
    hooks.hasCoroutineContinuation = &HasContinuation;
    hooks.setCoroutineContinuation = &SetContinuation;
    hooks.clearCoroutineContinuation = &ClearContinuation;
    hooks.retainAsyncOperation = &Retain;
    hooks.releaseAsyncOperation = &Release;
}
