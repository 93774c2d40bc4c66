#pragma once
// Background operations that scripts poll and coroutines wait on, and their
// form in the loading queue. Reference counted: the creator holds the first
// reference, the queue one more while the operation is in it.
#include <atomic>

#include "Runtime/foundation/Types.h"

class Object;

class AsyncOperation
{
public:
    typedef void (*CompletionCallback)(Object* waitingObject, void* userData);
    typedef void (*CleanupFn)(void* userData);

    AsyncOperation() = default;
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    void Retain();
    // The release that reaches 0 deletes the operation.
    void Release();
    int GetRetainCount() const { return m_RefCount.load(std::memory_order_acquire); }

    virtual bool IsDone() = 0;
    virtual float GetProgress() = 0;
    virtual int GetPriority() { return 0; }
    virtual void SetPriority(int priority) { (void)priority; }
    virtual bool GetAllowSceneActivation() { return true; }
    virtual void SetAllowSceneActivation(bool allow) { (void)allow; }

    // Main thread. All null clears the callback.
    void SetCompletionCallback(CompletionCallback callback, Object* waitingObject, void* userData, CleanupFn cleanup);
    // Calls the callback while the waiting object still exists, then the cleanup.
    void InvokeCompletionCallback();
    // Runs only the cleanup.
    void DropCompletionCallback();
    bool HasCompletionCallback() const { return m_Callback != nullptr; }

protected:
    virtual ~AsyncOperation();

private:
    std::atomic<int> m_RefCount{1};
    CompletionCallback m_Callback = nullptr;
    CleanupFn m_Cleanup = nullptr;
    void* m_UserData = nullptr;
    SInt32 m_WaitingObject = 0;
};

class PreloadManagerOperation : public AsyncOperation
{
public:
    bool IsDone() override { return m_Done.load(std::memory_order_acquire); }
    float GetProgress() override { return m_Progress; }
    int GetPriority() override { return m_Priority.load(std::memory_order_relaxed); }
    void SetPriority(int priority) override { m_Priority.store(priority, std::memory_order_relaxed); }

    // Loading thread.
    virtual void Perform() = 0;
    // Main thread, while the loading thread waits.
    virtual void IntegrateMainThread() = 0;
    virtual bool HasIntegrateMainThread() { return true; }
    virtual bool MustCompleteNextFrame() { return false; }

    // Progress first, then done with release order: whoever sees done also
    // sees the final progress.
    void Complete();
    // Written by the loading batch while it reads.
    float* GetProgressTarget() { return &m_Progress; }
    void SetProgress(float progress) { m_Progress = progress; }

private:
    std::atomic<int> m_Priority{0};
    std::atomic<bool> m_Done{false};
    float m_Progress = 0.0f;
};

// The body of the scripts' priority setter: a negative value is reported
// and replaced by 0.
void SetAsyncOperationPriorityFromScript(AsyncOperation& operation, int priority);
