/*
 * Runs loading operations one at a time on a background thread and finishes them on the thread
 * that calls the update steps. AddToQueue fills m_Queue; Run takes an operation out, performs it
 * and, if it has a main-thread part, parks it in m_AwaitingIntegration and sleeps until
 * UpdatePreloadingSingleStep has integrated it. It then moves to m_Finished, from where
 * RunCompletionCallbacks calls its callback and drops the queue's reference. The queue lock guards
 * both lists and m_Current; the processing lock is held during Perform, which is how
 * LockPreloading keeps the thread out.
 */
#include "Runtime/persistence/PreloadManager.h"

#include <algorithm>

#include "Runtime/foundation/Memory.h"
#include "Runtime/foundation/TimeUtilities.h"
#include "Runtime/persistence/PersistentManager.h"
#include "Runtime/persistence/UnloadUnusedAssets.h"

namespace
{
PreloadManagerHooks g_Hooks;
PreloadManager* g_PreloadManager = nullptr;
constexpr int kPreloadThreadStackSize = 0x80000;
constexpr size_t kPreloadThreadTempAllocatorSize = 256 * 1024;
} // namespace

void SetPreloadManagerHooks(const PreloadManagerHooks& hooks)
{
    g_Hooks = hooks;
}

const PreloadManagerHooks& GetPreloadManagerHooks()
{
    return g_Hooks;
}

float GetIntegrationBudgetForPriority(int priority)
{
    switch (priority)
    {
    case 0: return 0.002f;
    case 1: return 0.004f;
    case 2: return 0.010f;
    case 4: return 0.050f;
    default: return 0.004f;
    }
}

PreloadManager::PreloadManager()
{
    m_Thread.SetName("KavraPreload");
}

PreloadManager::~PreloadManager()
{
    Stop();
}

void PreloadManager::AddToQueue(PreloadManagerOperation* operation)
{
    Mutex::AutoLock lock(m_QueueMutex);
    // This reference travels with the operation through m_Queue, m_Current and m_Finished and is
    // released after the callback, or by Stop.
    operation->Retain();
    m_Queue.push_back(operation);
    m_WorkSemaphore.Signal();
}

size_t PreloadManager::GetQueuedCount()
{
    Mutex::AutoLock lock(m_QueueMutex);
    return m_Queue.size();
}

bool PreloadManager::AnyMustCompleteNextFrame()
{
    Mutex::AutoLock lock(m_QueueMutex);
    if (m_Current != nullptr && m_Current->MustCompleteNextFrame())
        return true;
    for (PreloadManagerOperation* operation : m_Queue)
        if (operation->MustCompleteNextFrame())
            return true;
    return false;
}

void PreloadManager::UpdatePreloading()
{
    if (AnyMustCompleteNextFrame())
        WaitForAllLoading();
    else
        UpdatePreloadingSingleStep(false);
}

void PreloadManager::UpdatePreloadingSingleStep(bool forceIntegration)
{
    if (!m_Thread.IsRunning())
    {
        bool queued;
        {
            Mutex::AutoLock lock(m_QueueMutex);
            queued = !m_Queue.empty();
        }
        if (queued)
        {
            // A thread that ran before has ended: join it before starting again.
            m_Thread.Join(false);
            m_ScriptingDomain = g_Hooks.getCurrentDomain ? g_Hooks.getCurrentDomain() : nullptr;
            m_Thread.Start(&PreloadManager::RunThread, this, kPreloadThreadStackSize);
        }
    }

    if (g_Hooks.textureUploadStep)
        g_Hooks.textureUploadStep();
    if (g_Hooks.proceduralIsReady && g_Hooks.proceduralMainThreadStep && !g_Hooks.proceduralIsReady())
        g_Hooks.proceduralMainThreadStep(forceIntegration);

    if (PersistentManager* manager = GetPersistentManagerPtr())
        manager->IntegratePendingObjects(GetIntegrationBudgetForPriority(GetThreadPriority()));

    PreloadManagerOperation* awaiting = m_AwaitingIntegration.load(std::memory_order_acquire);
    if (awaiting != nullptr && (forceIntegration || awaiting->GetAllowSceneActivation()))
    {
        // Cleared before the signal: once woken, the thread may park its next operation here, and
        // a later clear would erase that one and leave the thread waiting for ever.
        m_AwaitingIntegration.store(nullptr, std::memory_order_release);
        awaiting->IntegrateMainThread();
        m_IntegratedSemaphore.Signal();
    }

    RunCompletionCallbacks();
}

void PreloadManager::RunCompletionCallbacks()
{
    // Swapped out under the lock and called without it, so a callback may itself queue an
    // operation.
    std::vector<PreloadManagerOperation*> finished;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        finished.swap(m_Finished);
    }
    for (PreloadManagerOperation* operation : finished)
    {
        operation->InvokeCompletionCallback();
        operation->Release();
    }
}

// The processing lock alone is not enough: it is free while an operation waits for integration,
// and m_Current covers that gap. The result is also true while a caller holds LockPreloading.
bool PreloadManager::IsLoadingOrQueued()
{
    if (m_ProcessingMutex.IsLocked())
        return true;
    Mutex::AutoLock lock(m_QueueMutex);
    return m_Current != nullptr || !m_Queue.empty();
}

void PreloadManager::WaitForAllLoading()
{
    while (IsLoadingOrQueued())
    {
        // An operation whose activation is held back would keep this loop
        // going for ever: force it when something queued must complete now
        // (it cannot start before the held one), else stop waiting.
        bool force = false;
        PreloadManagerOperation* awaiting = m_AwaitingIntegration.load(std::memory_order_acquire);
        if (awaiting != nullptr && !awaiting->GetAllowSceneActivation())
        {
            if (!AnyMustCompleteNextFrame())
                return;
            force = true;
        }
        UpdatePreloadingSingleStep(force);
        // While objects are pending the next step follows at once to integrate them; only
        // otherwise does the loop sleep.
        PersistentManager* manager = GetPersistentManagerPtr();
        if (manager == nullptr || !manager->HasPendingObjects())
            SleepSeconds(0.02);
    }
    // The last operation can reach m_Finished after the last step looked there.
    RunCompletionCallbacks();
}

// Polls instead of blocking, so the main-thread steps go on while the loading thread is inside
// Perform. After it returns, no Perform starts until UnlockPreloading.
void PreloadManager::LockPreloading()
{
    while (!m_ProcessingMutex.TryLock())
    {
        UpdatePreloadingSingleStep(false);
        SleepSeconds(0.004);
    }
}

void PreloadManager::UnlockPreloading()
{
    m_ProcessingMutex.Unlock();
}

void PreloadManager::SetThreadPriority(int priority)
{
    // Scripts set this: keep it to the levels the thread class knows.
    priority = std::clamp(priority, 0, 4);
    m_Thread.SetPriority(priority);
    if (m_Thread.IsRunning())
        m_Thread.ChangePriority(priority);
}

void* PreloadManager::RunThread(void* self)
{
    static_cast<PreloadManager*>(self)->Run();
    return nullptr;
}

void PreloadManager::Run()
{
    SetThreadTempAllocatorSize(kPreloadThreadTempAllocatorSize);
    if (g_Hooks.attachThread)
        g_Hooks.attachThread(m_ScriptingDomain);
    m_ScriptingDomain = nullptr;

    while (!m_Thread.IsQuitSignaled())
    {
        m_QueueMutex.Lock();
        // AddToQueue pushes and signals under this same lock, so the signals drained here belong
        // to operations already taken and no new one is lost.
        if (m_Queue.empty())
        {
            // Forget stale signals so the wait sleeps until the next queueing.
            while (m_WorkSemaphore.TryWait())
            {
            }
            m_QueueMutex.Unlock();
            m_WorkSemaphore.WaitForSignal();
            continue;
        }
        size_t best = 0;
        // Strictly greater, so equal priorities keep queue order: with 1, 3, 3 the second entry is
        // taken.
        for (size_t i = 1; i < m_Queue.size(); ++i)
            if (m_Queue[i]->GetPriority() > m_Queue[best]->GetPriority())
                best = i;
        PreloadManagerOperation* operation = m_Queue[best];
        m_Queue.erase(m_Queue.begin() + static_cast<std::ptrdiff_t>(best));
        m_Current = operation;
        m_QueueMutex.Unlock();

        m_ProcessingMutex.Lock();
        operation->Perform();
        if (operation->HasIntegrateMainThread())
        {
            m_AwaitingIntegration.store(operation, std::memory_order_release);
            m_ProcessingMutex.Unlock();
            m_IntegratedSemaphore.WaitForSignal();
            m_ProcessingMutex.Lock();
        }
        m_QueueMutex.Lock();
        // Both changes happen under one lock: whoever finds the manager idle also finds the
        // operation in m_Finished.
        m_Finished.push_back(operation);
        m_Current = nullptr;
        m_QueueMutex.Unlock();
        m_ProcessingMutex.Unlock();
    }

    if (g_Hooks.detachThread)
        g_Hooks.detachThread();
}

void PreloadManager::Stop()
{
    m_Thread.SignalQuit();
    while (m_Thread.IsRunning())
    {
        // Forced, so a thread sleeping on an operation with held activation gets out; Run looks at
        // the quit signal only between operations.
        UpdatePreloadingSingleStep(true);
        // Repeated each round because Run may drain one signal just before it goes to sleep.
        m_WorkSemaphore.Signal();
        SleepSeconds(0.01);
    }
    m_Thread.Join(false);
    RunCompletionCallbacks();

    std::vector<PreloadManagerOperation*> dropped;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        dropped.swap(m_Queue);
        for (PreloadManagerOperation* operation : m_Finished)
            dropped.push_back(operation);
        m_Finished.clear();
    }
    for (PreloadManagerOperation* operation : dropped)
    {
        // An operation still in the queue never ran, so its callback is discarded, not called.
        operation->DropCompletionCallback();
        operation->Release();
    }
    // Drain the signals of the operations that never ran.
    while (m_WorkSemaphore.TryWait())
    {
    }
    m_ScriptingDomain = nullptr;
}

PreloadManager& GetPreloadManager()
{
    if (g_PreloadManager == nullptr)
        g_PreloadManager = KAVRA_NEW(PreloadManager, kMemManager)();
    return *g_PreloadManager;
}

PreloadManager* GetPreloadManagerPtr()
{
    return g_PreloadManager;
}

void DeletePreloadManager()
{
    if (g_PreloadManager == nullptr)
        return;
    // Stopped while the global pointer is still set, so callbacks run by Stop reach this manager
    // instead of making a second one.
    g_PreloadManager->Stop();
    KAVRA_DELETE(g_PreloadManager, kMemManager);
    g_PreloadManager = nullptr;
}

void StopPreloading()
{
    if (g_PreloadManager != nullptr)
        g_PreloadManager->Stop();
}

// While this runs the loading thread sleeps in Run, so the collection does not overlap with
// another operation's Perform.
void UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    CollectUnusedAssets(true);
    Complete();
}

AsyncOperation* CreateUnloadUnusedAssetsOperation()
{
    UnloadUnusedAssetsOperation* operation = new UnloadUnusedAssetsOperation();
    GetPreloadManager().AddToQueue(operation);
    return operation;
}
