#pragma once
// Coroutines of script components: a managed enumerator stepped by the
// engine, each step scheduled by what the previous one yielded.
#include "Runtime/Mono/ScriptingUtility.h"

class MonoBehaviour;
class Object;

struct Coroutine
{
    // Links in the owner's list of running coroutines.
    Coroutine* m_Previous = nullptr;
    Coroutine* m_Next = nullptr;
    bool m_InList = false;

    MonoObject* m_CoroutineEnumerator = nullptr;
    ScriptingGCHandle m_CoroutineEnumeratorGCHandle = 0;
    ScriptingMethod m_CoroutineMethod;
    ScriptingMethod m_MoveNext;
    ScriptingMethod m_Current;
    MonoBehaviour* m_Behaviour = nullptr;
    int m_RefCount = 1;
    bool m_IsReferencedByMono = false;
    bool m_DoneRunning = false;
    Coroutine* m_ContinueWhenFinished = nullptr;
    Coroutine* m_WaitingFor = nullptr;
    // An asynchronous operation this coroutine waits for (owned elsewhere).
    void* m_AsyncOperation = nullptr;

    bool IsInList() const { return m_InList; }
    const char* GetMethodName() const;
};

// Starts the enumerator and runs its first step; the coroutine while a
// continuation is pending, else null.
Coroutine* CreateCoroutine(MonoBehaviour& behaviour, MonoObject* enumerator, const ScriptingMethod& method);
// The record behind a managed Coroutine object; null for null.
Coroutine* GetCoroutineOfManaged(MonoObject* coroutine);
// A managed Coroutine object for the record; null for null.
MonoObject* WrapCoroutine(Coroutine* coroutine);

MonoObject* StartCoroutineManaged(MonoBehaviour& behaviour, const char* name, MonoObject* value);
MonoObject* StartCoroutineManaged2(MonoBehaviour& behaviour, MonoObject* enumerator);
void StopCoroutine(MonoBehaviour& behaviour, const char* name);
void StopCoroutineViaEnumerator(MonoBehaviour& behaviour, MonoObject* enumerator);
void StopCoroutineByRecord(MonoBehaviour& behaviour, Coroutine* coroutine);
void StopAllCoroutines(MonoBehaviour& behaviour);

// The delayed-call continuation and clean-up of a coroutine step.
void ContinueCoroutine(Object* object, void* coroutine);
void CleanupCoroutine(void* coroutine);

// The release of a managed Coroutine object. It may come from the
// finalizer thread, so it is only queued; the main thread runs the queue.
void QueueCoroutineRelease(Coroutine* coroutine);
void ProcessQueuedCoroutineReleases();
size_t GetQueuedCoroutineReleaseCount();
// Main thread: the release itself.
void ReleaseCoroutine(Coroutine* coroutine);
// With the runtime shut down no finalizer will release the records managed
// objects still hold: frees those that are no longer running.
void ReleaseScriptHeldCoroutines();

// Asynchronous operations and downloads that coroutines can wait for,
// provided by the loading and download code when present.
struct CoroutineWaitHooks
{
    // The native operation of a managed AsyncOperation (null when none).
    void* (*asyncOperationOf)(MonoObject* operation) = nullptr;
    bool (*isAsyncOperationDone)(void* operation) = nullptr;
    bool (*hasCoroutineContinuation)(void* operation) = nullptr;
    void (*setCoroutineContinuation)(void* operation, MonoBehaviour* owner, Coroutine* coroutine) = nullptr;
    void (*clearCoroutineContinuation)(void* operation) = nullptr;
    void (*retainAsyncOperation)(void* operation) = nullptr;
    void (*releaseAsyncOperation)(void* operation) = nullptr;
    // Downloads: the native download of a managed WWW, and the per-frame wait.
    void* (*downloadOf)(MonoObject* www) = nullptr;
    void (*waitForDownload)(void* download, MonoBehaviour* owner, Coroutine* coroutine) = nullptr;
    // The wait's delayed-call callback, cancelled with the coroutines.
    void (*downloadWaitCallback)(Object* object, void* userData) = nullptr;
};
void SetCoroutineWaitHooks(const CoroutineWaitHooks& hooks);
