#pragma once
// The one background loading queue and its "KavraPreload" thread. The thread
// performs the queued operation of highest priority; an operation with a
// main-thread part then waits until the main thread has integrated it in
// UpdatePreloading. Lock order: processing lock, then queue lock.
#include <vector>

#include "Runtime/foundation/Mutex.h"
#include "Runtime/foundation/Semaphore.h"
#include "Runtime/foundation/Thread.h"
#include "Runtime/persistence/AsyncOperation.h"

struct LoadProgress;

// Work of areas above this one that the per-frame step drives. Empty
// entries are skipped.
struct PreloadManagerHooks
{
    void (*textureUploadStep)() = nullptr;
    // Procedural materials: readiness and the main-thread step; on the
    // loading thread, the start of a load and the wait for its generation.
    bool (*proceduralIsReady)() = nullptr;
    void (*proceduralMainThreadStep)(bool force) = nullptr;
    void (*proceduralLoadStarted)() = nullptr;
    void (*proceduralFinishLoad)(LoadProgress* progress) = nullptr;
    // Scripting runtime: the main thread's domain, attaching the loading thread.
    void* (*getCurrentDomain)() = nullptr;
    void (*attachThread)(void* domain) = nullptr;
    void (*detachThread)() = nullptr;
};
void SetPreloadManagerHooks(const PreloadManagerHooks& hooks);
const PreloadManagerHooks& GetPreloadManagerHooks();

// Per-frame integration budget in seconds for a loading priority.
float GetIntegrationBudgetForPriority(int priority);

class PreloadManager
{
public:
    PreloadManager();
    ~PreloadManager();
    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    // Any thread.
    void AddToQueue(PreloadManagerOperation* operation);

    void UpdatePreloading();
    void UpdatePreloadingSingleStep(bool forceIntegration);
    void WaitForAllLoading();
    bool IsLoadingOrQueued();
    void LockPreloading();
    void UnlockPreloading();

    int GetThreadPriority() const { return m_Thread.GetPriority(); }
    // Clamped to 0..4.
    void SetThreadPriority(int priority);

    void Stop();
    bool IsThreadRunning() const { return m_Thread.IsRunning(); }
    size_t GetQueuedCount();

private:
    static void* RunThread(void* self);
    void Run();
    void RunCompletionCallbacks();
    // Under the queue lock: the queued or current operation must complete next frame.
    bool AnyMustCompleteNextFrame();

    Thread m_Thread;
    Semaphore m_IntegratedSemaphore;
    Semaphore m_WorkSemaphore;
    Mutex m_QueueMutex;
    Mutex m_ProcessingMutex;
    std::vector<PreloadManagerOperation*> m_Queue;
    std::vector<PreloadManagerOperation*> m_Finished;
    PreloadManagerOperation* m_Current = nullptr;
    std::atomic<PreloadManagerOperation*> m_AwaitingIntegration{nullptr};
    void* m_ScriptingDomain = nullptr;
};

PreloadManager& GetPreloadManager();
PreloadManager* GetPreloadManagerPtr();
void DeletePreloadManager();
void StopPreloading();

// Runs CollectUnusedAssets (scripts included) as its main-thread part.
class UnloadUnusedAssetsOperation : public PreloadManagerOperation
{
public:
    void Perform() override {}
    void IntegrateMainThread() override;
};
AsyncOperation* CreateUnloadUnusedAssetsOperation();
