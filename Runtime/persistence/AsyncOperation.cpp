/*
 * Keeps an operation alive by an atomic reference count and tells one waiting object when it ends.
 * The callback slot is emptied either by invoking or by dropping; both clear the callback before
 * running foreign code, so a nested call finds nothing to do. Destruction drops whatever is still
 * registered.
 */
#include "Runtime/persistence/AsyncOperation.h"

#include "Runtime/foundation/LogReport.h"
#include "Runtime/objects/Object.h"

AsyncOperation::~AsyncOperation()
{
    DropCompletionCallback();
}

void AsyncOperation::Retain()
{
    m_RefCount.fetch_add(1, std::memory_order_acq_rel);
}

void AsyncOperation::Release()
{
    // fetch_sub returns the count before the subtraction: 1 means the last reference went, while 2
    // leaves one holder.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void AsyncOperation::SetCompletionCallback(CompletionCallback callback, Object* waitingObject, void* userData,
                                           CleanupFn cleanup)
{
    m_Callback = callback;
    // Kept as an ID so that an object destroyed meanwhile is looked up again, not reached through
    // a stale pointer.
    m_WaitingObject = waitingObject ? waitingObject->GetInstanceID() : 0;
    m_UserData = userData;
    m_Cleanup = cleanup;
}

void AsyncOperation::InvokeCompletionCallback()
{
    if (m_Callback == nullptr)
        return;
    CompletionCallback callback = m_Callback;
    m_Callback = nullptr;
    if (Object* waiting = DereferenceInstanceID(m_WaitingObject))
        callback(waiting, m_UserData);
    // Runs even when the waiting object is gone and the callback was skipped.
    if (m_Cleanup != nullptr)
        m_Cleanup(m_UserData);
    m_Cleanup = nullptr;
    m_UserData = nullptr;
    m_WaitingObject = 0;
}

void AsyncOperation::DropCompletionCallback()
{
    if (m_Callback == nullptr)
        return;
    m_Callback = nullptr;
    if (m_Cleanup != nullptr)
        m_Cleanup(m_UserData);
    m_Cleanup = nullptr;
    m_UserData = nullptr;
    m_WaitingObject = 0;
}

void PreloadManagerOperation::Complete()
{
    m_Progress = 1.0f;
    m_Done.store(true, std::memory_order_release);
}

void SetAsyncOperationPriorityFromScript(AsyncOperation& operation, int priority)
{
    if (priority < 0)
    {
        ErrorString("Priority can't be set to negative value");
        priority = 0;
    }
    operation.SetPriority(priority);
}
