/*
 * Runs managed enumerators as coroutines. CreateCoroutine makes a record and runs its first step;
 * RunCoroutine calls MoveNext, and ProcessYieldedValue turns the yielded value into a wait that
 * later comes back through ContinueCoroutine. Records are counted: each pending wait holds a
 * reference, and CleanupCoroutine drops one and tears the record down at zero. A record that a
 * managed object points at outlives this and is freed by ReleaseCoroutine. Releases may be queued
 * under a lock; the rest of the shared state has none.
 */
#include "Runtime/Mono/Coroutine.h"

#include <cstring>
#include <unordered_set>
#include <vector>

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingRaise.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Mutex.h"
#include "Runtime/objects/DelayedCallManager.h"

namespace
{
// Entries may be null, so each is tested before it is called.
CoroutineWaitHooks s_WaitHooks;

Mutex& ReleaseQueueLock()
{
    static Mutex lock;
    return lock;
}

std::vector<Coroutine*>& ReleaseQueue()
{
    static std::vector<Coroutine*> queue;
    return queue;
}

// Records a managed Coroutine object points at (main thread only). They
// are freed by that object's finalizer, or with the runtime at shutdown.
std::unordered_set<Coroutine*>& ScriptHeldRecords()
{
    static std::unordered_set<Coroutine*> records;
    return records;
}

// Used with a delay of 0 to mean the next frame, not later in this one.
const int kNextFrameUpdate = DelayedCallManager::kRunDynamicFrameRate | DelayedCallManager::kWaitForNextFrame;

void RunCoroutine(Coroutine* coroutine);

// The reference taken here belongs to the delayed call, and CleanupCoroutine is handed over with
// it to give the reference back.
void Schedule(Coroutine* coroutine, float delay, int mode)
{
    ++coroutine->m_RefCount;
    GetDelayedCallManager().CallDelayed(&ContinueCoroutine, coroutine->m_Behaviour, delay, coroutine, 0.0f,
                                        &CleanupCoroutine, mode);
}

// The record behind a managed Coroutine object (its first field).
Coroutine* CoroutineOfManaged(MonoObject* object)
{
    if (object == nullptr)
        return nullptr;
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(object), "m_Ptr");
    if (field == nullptr)
        return nullptr;
    Coroutine* record = nullptr;
    mono_field_get_value(object, field, &record);
    return record;
}

// Only the first non-static field counts. With a static int followed by a float of 2.5 the result
// is 2.5; with an instance int in front of the float it is 0.
float ReadFirstFloatField(MonoObject* object)
{
    // Mono keeps its position in this cursor, which must start as null.
    void* iterator = nullptr;
    MonoClass* klass = mono_object_get_class(object);
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
    {
        if ((mono_field_get_flags(field) & MONO_FIELD_ATTR_STATIC) != 0)
            continue;
        if (mono_type_get_type(mono_field_get_type(field)) != MONO_TYPE_R4)
            return 0.0f;
        float value = 0.0f;
        mono_field_get_value(object, field, &value);
        return value;
    }
    return 0.0f;
}

// A stopped coroutine has no behaviour any more and logs with ID 0.
int OwnerID(const Coroutine* coroutine)
{
    return coroutine->m_Behaviour ? coroutine->m_Behaviour->GetInstanceID() : 0;
}

// A class missing from the table matches nothing, so the yielded value falls through to the later
// cases.
bool Is(MonoClass* klass, MonoClass* parent)
{
    return klass && parent && IsSubclassOf(klass, parent);
}

// Each branch that waits takes one reference and registers one way to resume. A branch that
// returns without doing so leaves the coroutine to end when its caller drops the last reference.
void ProcessYieldedValue(Coroutine* coroutine)
{
    ScriptingInvocationNoArgs current(coroutine->m_Current);
    current.object = coroutine->m_CoroutineEnumerator;
    current.logContextInstanceID = OwnerID(coroutine);
    MonoObject* exception = nullptr;
    MonoObject* value = current.Invoke(&exception);
    if (exception)
        return;
    if (value == nullptr)
    {
        Schedule(coroutine, 0.0f, kNextFrameUpdate);
        return;
    }
    const CommonScriptingClasses* common = GetCommonScriptingClassesOrNull();
    MonoClass* klass = mono_object_get_class(value);
    if (common && Is(klass, common->waitForSeconds))
    {
        // A delay of 0 gives the same call as yielding null, so it still waits for the next frame.
        Schedule(coroutine, ReadFirstFloatField(value), kNextFrameUpdate);
    }
    else if (common && Is(klass, common->waitForFixedUpdate))
    {
        Schedule(coroutine, 0.0f, DelayedCallManager::kRunFixedFrameRate);
    }
    else if (common && Is(klass, common->waitForEndOfFrame))
    {
        Schedule(coroutine, -1.0f, DelayedCallManager::kEndOfFrame);
    }
    else if (common && Is(klass, common->coroutine))
    {
        Coroutine* other = CoroutineOfManaged(value);
        // A finished coroutine has nobody left to wake the waiter, so the waiter takes its next
        // step at once, inside this call.
        if (other == nullptr || other->m_DoneRunning)
        {
            ContinueCoroutine(coroutine->m_Behaviour, coroutine);
        }
        else if (other->m_ContinueWhenFinished != nullptr)
        {
            // There is one waiter slot per coroutine. The second waiter is logged and not
            // scheduled, so it does not resume.
            LogReport("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait "
                      "for another coroutine!",
                      0, __FILE__, __LINE__, kLogModeLog, OwnerID(coroutine), 0);
        }
        else
        {
            // The reference stands for the slot in the other record. The two pointers are set and
            // cleared as a pair, so that whichever record goes first can detach itself from the
            // other.
            ++coroutine->m_RefCount;
            other->m_ContinueWhenFinished = coroutine;
            coroutine->m_WaitingFor = other;
        }
    }
    else if (common && common->www && Is(klass, common->www))
    {
        void* download = s_WaitHooks.downloadOf ? s_WaitHooks.downloadOf(value) : nullptr;
        if (download == nullptr || s_WaitHooks.waitForDownload == nullptr)
            return;
        // Taken before the hook runs, so a cleanup during that call cannot bring the count to
        // zero.
        ++coroutine->m_RefCount;
        s_WaitHooks.waitForDownload(download, coroutine->m_Behaviour, coroutine);
    }
    else if (common && Is(klass, common->asyncOperation) && s_WaitHooks.asyncOperationOf &&
             s_WaitHooks.asyncOperationOf(value))
    {
        void* operation = s_WaitHooks.asyncOperationOf(value);
        // An operation that is already done is not given a continuation; the coroutine goes on in
        // the next frame instead.
        if (s_WaitHooks.isAsyncOperationDone && s_WaitHooks.isAsyncOperationDone(operation))
        {
            Schedule(coroutine, 0.0f, kNextFrameUpdate);
        }
        else if (s_WaitHooks.hasCoroutineContinuation && s_WaitHooks.hasCoroutineContinuation(operation))
        {
            ErrorStringWithID("This asynchronous operation is already being yielded from another coroutine. An "
                              "asynchronous operation can only be yielded once.",
                              OwnerID(coroutine));
            Schedule(coroutine, 0.0f, kNextFrameUpdate);
        }
        else if (s_WaitHooks.setCoroutineContinuation)
        {
            ++coroutine->m_RefCount;
            s_WaitHooks.setCoroutineContinuation(operation, coroutine->m_Behaviour, coroutine);
            // Remembered so that CleanupCoroutine can clear the continuation and release the
            // operation, which balances the retain below.
            coroutine->m_AsyncOperation = operation;
            if (s_WaitHooks.retainAsyncOperation)
                s_WaitHooks.retainAsyncOperation(operation);
        }
        else
        {
            Schedule(coroutine, 0.0f, kNextFrameUpdate);
        }
    }
    else
    {
        // Any other value, such as a number or a string, waits one frame.
        Schedule(coroutine, 0.0f, kNextFrameUpdate);
    }
}

// Performs one step: MoveNext, then either a new wait or, at the end, the resumption of the
// coroutine waiting for this one.
void RunCoroutine(Coroutine* coroutine)
{
    // Keeps the record alive during MoveNext, since the script may stop this very coroutine from
    // inside its own step.
    ++coroutine->m_RefCount;
    ScriptingInvocationNoArgs moveNext(coroutine->m_MoveNext);
    moveNext.object = coroutine->m_CoroutineEnumerator;
    moveNext.logContextInstanceID = OwnerID(coroutine);
    MonoObject* exception = nullptr;
    const bool more = moveNext.InvokeBool(&exception);

    // Read before the cleanup, which may delete the record. A count of 1 means that only the
    // reference taken above was left, so the record must not be touched afterwards.
    const int noted = coroutine->m_RefCount;
    CleanupCoroutine(coroutine);
    if (noted == 1)
        return;
    // After an exception the waiter is not resumed here; CleanupCoroutine unlinks it once this
    // record's count reaches zero.
    if (exception)
        return;
    if (more)
    {
        // Null when the step stopped its own coroutine; the yielded value is then ignored.
        if (coroutine->m_Behaviour)
            ProcessYieldedValue(coroutine);
        return;
    }
    if (Coroutine* waiting = coroutine->m_ContinueWhenFinished)
    {
        // Both links are cut before the waiter runs, because its next step may start waiting for
        // something else and set them anew.
        coroutine->m_ContinueWhenFinished = nullptr;
        waiting->m_WaitingFor = nullptr;
        if (waiting->m_Behaviour)
            RunCoroutine(waiting);
        // Gives back the reference taken when the waiter was put in the slot.
        CleanupCoroutine(waiting);
    }
}

// Stops one coroutine; its pending continuations were cancelled by the caller.
void StopOne(Coroutine* coroutine)
{
    // The list is reached through m_Behaviour, so removal has to come before the pointer is
    // cleared.
    if (coroutine->m_InList && coroutine->m_Behaviour)
        coroutine->m_Behaviour->GetActiveCoroutines().Remove(coroutine);
    // From here on ContinueCoroutine refuses the record, and a step still in progress schedules
    // nothing more.
    coroutine->m_Behaviour = nullptr;
    if (Coroutine* other = coroutine->m_WaitingFor)
    {
        other->m_ContinueWhenFinished = nullptr;
        coroutine->m_WaitingFor = nullptr;
        // A wait for another coroutine has no delayed call to cancel, so its reference is returned
        // by hand. This may delete the record and has to come last.
        CleanupCoroutine(coroutine);
    }
    else if (coroutine->m_AsyncOperation)
    {
        CleanupCoroutine(coroutine);
    }
}

// The user data is the record that Schedule passed to the delayed call. The matchers below rely on
// the same thing.
bool MatchMethodName(void* callUserData, void* name)
{
    return std::strcmp(static_cast<Coroutine*>(callUserData)->GetMethodName(), static_cast<const char*>(name)) == 0;
}

bool MatchEnumerator(void* callUserData, void* enumerator)
{
    return static_cast<Coroutine*>(callUserData)->m_CoroutineEnumerator == enumerator;
}

bool MatchRecord(void* callUserData, void* record)
{
    return callUserData == record;
}

// A null name stands for a start from an enumerator, where there is no method to mention.
void LogInactive(MonoBehaviour& behaviour, const char* methodName)
{
    if (methodName)
        ErrorStringWithID(
            FormatString("Coroutine '%s' couldn't be started because the the game object '%s' is inactive!", methodName,
                         behaviour.GetName()),
            behaviour.GetInstanceID());
    else
        ErrorStringWithID(FormatString("Coroutine couldn't be started because the the game object '%s' is inactive!",
                                       behaviour.GetName()),
                          behaviour.GetInstanceID());
}

bool CanStart(MonoBehaviour& behaviour)
{
    return behaviour.GetGameObjectPtr() != nullptr && behaviour.IsActive();
}
} // namespace

// A record without a method still answers a string, so the strcmp calls need no null test.
const char* Coroutine::GetMethodName() const
{
    return m_CoroutineMethod.method ? mono_method_get_name(m_CoroutineMethod.method) : "";
}

// Replaces the whole table, including entries filled by other code, so callers should pass a
// complete one.
void SetCoroutineWaitHooks(const CoroutineWaitHooks& hooks)
{
    s_WaitHooks = hooks;
}

// The first step runs before this returns. The result is null both when the start fails and when
// the coroutine already ended in that step.
Coroutine* CreateCoroutine(MonoBehaviour& behaviour, MonoObject* enumerator, const ScriptingMethod& method)
{
    ProcessQueuedCoroutineReleases();
    const CommonScriptingClasses* common = GetCommonScriptingClassesOrNull();
    MonoMethod* moveNext = nullptr;
    MonoMethod* current = nullptr;
    if (enumerator && common && common->iEnumeratorMoveNext && common->iEnumeratorGetCurrent)
    {
        // The table holds the interface's methods; the call needs the implementations in the
        // enumerator's own class.
        moveNext = mono_object_get_virtual_method(enumerator, common->iEnumeratorMoveNext.method);
        current = mono_object_get_virtual_method(enumerator, common->iEnumeratorGetCurrent.method);
    }
    if (moveNext == nullptr || current == nullptr)
    {
        if (method.method)
            LogReport(FormatString("Coroutine '%s' couldn't be started!", mono_method_get_name(method.method)), 0,
                      __FILE__, __LINE__, kLogModeLog, behaviour.GetInstanceID(), 0);
        else
            LogReport("Coroutine couldn't be started!", 0, __FILE__, __LINE__, kLogModeLog, behaviour.GetInstanceID(),
                      0);
        return nullptr;
    }

    Coroutine* coroutine = new Coroutine();
    coroutine->m_CoroutineEnumerator = enumerator;
    // Keeps the enumerator from being collected while the record needs it; CleanupCoroutine frees
    // the handle.
    coroutine->m_CoroutineEnumeratorGCHandle = NewGCHandle(enumerator, true);
    coroutine->m_CoroutineMethod = method;
    coroutine->m_MoveNext = MakeScriptingMethod(moveNext);
    PrepareDirectBoolCall(coroutine->m_MoveNext);
    coroutine->m_Current = MakeScriptingMethod(current);
    coroutine->m_Behaviour = &behaviour;
    // Listed before the first step, so a script that stops its coroutines from within that step
    // finds this one.
    behaviour.GetActiveCoroutines().PushBack(coroutine);

    RunCoroutine(coroutine);
    // Taken before the cleanup, which may delete the record. The reference held since creation
    // plus one for a pending wait makes 2, and the record is returned; a count of 1 means nothing
    // is pending, and the cleanup ends it.
    const int count = coroutine->m_RefCount;
    CleanupCoroutine(coroutine);
    return count >= 2 ? coroutine : nullptr;
}

MonoObject* WrapCoroutine(Coroutine* coroutine)
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesOrNull();
    if (coroutine == nullptr || common == nullptr || common->coroutine == nullptr)
        return nullptr;
    MonoObject* object = NewManagedObject(common->coroutine);
    MonoClassField* field = object ? mono_class_get_field_from_name(common->coroutine, "m_Ptr") : nullptr;
    if (field == nullptr)
        return nullptr;
    // Set only once the object and its field exist. Otherwise the record would wait for a managed
    // release that cannot come.
    coroutine->m_IsReferencedByMono = true;
    ScriptHeldRecords().insert(coroutine);
    // Mono takes the address of the value to store, hence the pointer to the pointer.
    mono_field_set_value(object, field, &coroutine);
    return object;
}

// The callback behind each scheduled wait. The object must still be the record's owner, which
// fails for a stopped coroutine because its m_Behaviour is null.
void ContinueCoroutine(Object* object, void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    if (object != nullptr && object == static_cast<Object*>(coroutine->m_Behaviour))
        RunCoroutine(coroutine);
    else
        ErrorString("Coroutine continue failure");
}

// Drops one reference. The last one unlinks the record from its waiter, its target, its list and
// its operation, then frees it unless a managed object still points at it.
void CleanupCoroutine(void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    if (--coroutine->m_RefCount > 0)
        return;
    // A record held by a script can be yielded after its end; this flag lets the yielding
    // coroutine go straight on.
    coroutine->m_DoneRunning = true;
    if (Coroutine* waiting = coroutine->m_ContinueWhenFinished)
    {
        // Cleared first, because the nested cleanup may delete the waiter and must not find a link
        // back to this record.
        coroutine->m_ContinueWhenFinished = nullptr;
        waiting->m_WaitingFor = nullptr;
        CleanupCoroutine(waiting);
    }
    if (Coroutine* other = coroutine->m_WaitingFor)
    {
        other->m_ContinueWhenFinished = nullptr;
        coroutine->m_WaitingFor = nullptr;
    }
    if (coroutine->m_InList && coroutine->m_Behaviour)
        coroutine->m_Behaviour->GetActiveCoroutines().Remove(coroutine);
    if (void* operation = coroutine->m_AsyncOperation)
    {
        // Cleared before the hooks run, so that a nested call cannot release the operation twice.
        // The continuation is cleared before the release, which may give up the last hold on the
        // operation.
        coroutine->m_AsyncOperation = nullptr;
        if (s_WaitHooks.clearCoroutineContinuation)
            s_WaitHooks.clearCoroutineContinuation(operation);
        if (s_WaitHooks.releaseAsyncOperation)
            s_WaitHooks.releaseAsyncOperation(operation);
    }
    if (coroutine->m_CoroutineEnumeratorGCHandle)
        FreeGCHandle(coroutine->m_CoroutineEnumeratorGCHandle);
    coroutine->m_CoroutineEnumeratorGCHandle = 0;
    coroutine->m_CoroutineEnumerator = nullptr;
    // A record still referenced by managed code stays readable, and ReleaseCoroutine deletes it
    // later.
    if (!coroutine->m_IsReferencedByMono)
        delete coroutine;
}

MonoObject* StartCoroutineManaged(MonoBehaviour& behaviour, const char* name, MonoObject* value)
{
    if (!CanStart(behaviour))
    {
        LogInactive(behaviour, name);
        return nullptr;
    }
    ScriptingMethod method = behaviour.FindMethod(name);
    if (!method)
    {
        ErrorStringWithID(FormatString("Coroutine '%s' couldn't be started!", name), behaviour.GetInstanceID());
        return nullptr;
    }
    // A call that leaves no coroutine pending gives a null record, which WrapCoroutine passes on
    // as null.
    return WrapCoroutine(behaviour.CallMethodOrCoroutine(method, value));
}

MonoObject* StartCoroutineManaged2(MonoBehaviour& behaviour, MonoObject* enumerator)
{
    if (!CanStart(behaviour))
    {
        LogInactive(behaviour, nullptr);
        return nullptr;
    }
    return WrapCoroutine(CreateCoroutine(behaviour, enumerator, kNullScriptingMethod));
}

// Works in two passes: the delayed calls with a matching name are cancelled first, then the list
// is searched for a coroutine still there, such as one waiting for another coroutine.
void StopCoroutine(MonoBehaviour& behaviour, const char* name)
{
    GetDelayedCallManager().CancelCallDelayed(&behaviour, &ContinueCoroutine, &MatchMethodName,
                                              const_cast<char*>(name));
    for (Coroutine* c = behaviour.GetActiveCoroutines().first; c != nullptr; c = c->m_Next)
    {
        if (std::strcmp(c->GetMethodName(), name) == 0)
        {
            // StopOne may delete the record, so the loop must not go on to read its m_Next.
            StopOne(c);
            return;
        }
    }
}

void StopCoroutineViaEnumerator(MonoBehaviour& behaviour, MonoObject* enumerator)
{
    if (enumerator == nullptr)
        return;
    // Matches by object identity, so only the very enumerator that was started is found.
    GetDelayedCallManager().CancelCallDelayed(&behaviour, &ContinueCoroutine, &MatchEnumerator, enumerator);
    for (Coroutine* c = behaviour.GetActiveCoroutines().first; c != nullptr; c = c->m_Next)
    {
        if (c->m_CoroutineEnumerator == enumerator)
        {
            StopOne(c);
            return;
        }
    }
}

// A record whose m_Behaviour is already null passes the ownership test, and StopOne then skips the
// list.
void StopCoroutineByRecord(MonoBehaviour& behaviour, Coroutine* coroutine)
{
    // A record of another component is left to that component.
    if (coroutine == nullptr || (coroutine->m_Behaviour != nullptr && coroutine->m_Behaviour != &behaviour))
        return;
    GetDelayedCallManager().CancelCallDelayed(&behaviour, &ContinueCoroutine, &MatchRecord, coroutine);
    // The cancel may have finished it; a record referenced only by managed code stays readable.
    if (coroutine->m_RefCount > 0 || coroutine->m_IsReferencedByMono)
        StopOne(coroutine);
}

void StopAllCoroutines(MonoBehaviour& behaviour)
{
    CoroutineList& list = behaviour.GetActiveCoroutines();
    if (list.IsEmpty())
        return;
    GetDelayedCallManager().CancelCallDelayed(&behaviour, &ContinueCoroutine, nullptr, nullptr);
    // Download waits are registered under their own callback, which the cancel above does not
    // name.
    if (s_WaitHooks.downloadWaitCallback)
        GetDelayedCallManager().CancelCallDelayed(&behaviour, s_WaitHooks.downloadWaitCallback, nullptr, nullptr);
    // Takes the head each time, since StopOne unlinks it and may delete it; following m_Next would
    // read freed memory.
    while (!list.IsEmpty())
        StopOne(list.first);
}

// Only stores the pointer and leaves the record untouched, so the real release happens later on
// the thread that drains the queue.
void QueueCoroutineRelease(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return;
    Mutex::AutoLock lock(ReleaseQueueLock());
    ReleaseQueue().push_back(coroutine);
}

void ProcessQueuedCoroutineReleases()
{
    std::vector<Coroutine*> pending;
    {
        Mutex::AutoLock lock(ReleaseQueueLock());
        // The swap keeps the lock short and lets the releases run without it. Anything queued
        // meanwhile waits for the next round.
        pending.swap(ReleaseQueue());
    }
    for (Coroutine* coroutine : pending)
        ReleaseCoroutine(coroutine);
}

size_t GetQueuedCoroutineReleaseCount()
{
    Mutex::AutoLock lock(ReleaseQueueLock());
    return ReleaseQueue().size();
}

// Called when the managed object is gone. A record whose flag is not set belongs to the reference
// count alone and is left as it is.
void ReleaseCoroutine(Coroutine* coroutine)
{
    if (coroutine == nullptr || !coroutine->m_IsReferencedByMono)
        return;
    ScriptHeldRecords().erase(coroutine);
    if (coroutine->m_RefCount > 0)
    {
        // Still running: with the flag cleared, CleanupCoroutine deletes the record when the count
        // reaches zero.
        coroutine->m_IsReferencedByMono = false;
        return;
    }
    if (coroutine->m_InList)
    {
        ErrorString("coroutine->IsInList()");
        if (coroutine->m_Behaviour)
            coroutine->m_Behaviour->GetActiveCoroutines().Remove(coroutine);
    }
    delete coroutine;
}

void ReleaseScriptHeldCoroutines()
{
    // Drained first, so that no queued pointer is left to a record deleted below.
    ProcessQueuedCoroutineReleases();
    std::unordered_set<Coroutine*> held;
    // Leaves the shared set empty and walks a private copy.
    held.swap(ScriptHeldRecords());
    for (Coroutine* coroutine : held)
    {
        coroutine->m_IsReferencedByMono = false;
        // A running one is left to its component, whose clean-up frees it.
        if (coroutine->m_RefCount <= 0 && !coroutine->m_InList)
            delete coroutine;
    }
}

Coroutine* GetCoroutineOfManaged(MonoObject* coroutine)
{
    return CoroutineOfManaged(coroutine);
}
