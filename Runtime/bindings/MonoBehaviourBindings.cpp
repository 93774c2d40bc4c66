// KavraEngine.Behaviour, MonoBehaviour (invocations and coroutines) and
// Coroutine.
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingCallByName.h"
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/Bindings.h"

namespace
{
// Does no test of the script kind, so a call that goes through here does not refuse a scriptable
// object the way CoroutineOwnerOrRaise does.
MonoBehaviour& BehaviourOf(MonoObject* self)
{
    return *GetMonoBehaviourFromManaged(self);
}

// Coroutines run only on script components: a live receiver of another kind
// (a scriptable object) is refused with the given text.
MonoBehaviour& CoroutineOwnerOrRaise(MonoObject* self, const char* refusal)
{
    // Taken as a plain Object first, because the receiver's real class is only known after the
    // class ID test below.
    Object& object = ManagedObjectRef<Object>::GetReference(self);
    // The class ID is tested first: the cast to MonoBehaviour is valid only for that ID, and the
    // short circuit keeps GetScriptType from running on any other object. The refusal goes through
    // "%s" so that its text is never read as a format.
    if (object.GetClassID() != kClassMonoBehaviour ||
        static_cast<MonoBehaviour&>(object).GetScriptType() == kScriptTypeScriptableObject)
        RaiseArgumentError("%s", refusal);
    // Reached only when neither refusal applied, which is what makes this cast valid.
    return static_cast<MonoBehaviour&>(object);
}

// The two texts differ only in the action they name, so a script's error tells whether a start or
// a stop was refused.
const char* const kStartRefusal = "Coroutines can only be started from a MonoBehaviour";
const char* const kStopRefusal = "Coroutines can only be stopped on a MonoBehaviour";

MonoBoolean Behaviour_get_enabled(MonoObject* self)
{
    return ManagedObjectRef<Behaviour>::GetReference(self).GetEnabled();
}

void Behaviour_set_enabled(MonoObject* self, MonoBoolean enabled)
{
    ManagedObjectRef<Behaviour>::GetReference(self).SetEnabled(enabled != 0);
}

// Reports whether the behaviour is registered with its manager, not its own enabled flag, so the
// result can differ from get_enabled.
MonoBoolean Behaviour_get_isActiveAndEnabled(MonoObject* self)
{
    return ManagedObjectRef<Behaviour>::GetReference(self).IsAddedToManager();
}

// Script components are made by the engine, which binds their instance.
void MonoBehaviour_ctor(MonoObject*)
{
}

MonoBoolean MonoBehaviour_get_useGUILayout(MonoObject* self)
{
    return BehaviourOf(self).GetUseGUILayout();
}

void MonoBehaviour_set_useGUILayout(MonoObject* self, MonoBoolean use)
{
    BehaviourOf(self).SetUseGUILayout(use != 0);
}

void MonoBehaviour_Internal_CancelInvokeAll(MonoObject* self)
{
    CancelAllInvokes(BehaviourOf(self));
}

MonoBoolean MonoBehaviour_Internal_IsInvokingAll(MonoObject* self)
{
    return IsInvokingAny(BehaviourOf(self));
}

// Goes through the same InvokeDelayed as InvokeRepeating, with a repeat rate of 0.0f.
void MonoBehaviour_Invoke(MonoObject* self, MonoString* name, float time)
{
    MonoBehaviour& behaviour = BehaviourOf(self);
    // The converted name is a temporary that lives until the end of this statement, so the
    // character pointer is good only during the call. The other calls that take a name follow the
    // same pattern.
    InvokeDelayed(behaviour, ScriptingStringToCpp(name).c_str(), time, 0.0f);
}

void MonoBehaviour_InvokeRepeating(MonoObject* self, MonoString* name, float time, float rate)
{
    MonoBehaviour& behaviour = BehaviourOf(self);
    InvokeDelayed(behaviour, ScriptingStringToCpp(name).c_str(), time, rate);
}

void MonoBehaviour_CancelInvoke(MonoObject* self, MonoString* name)
{
    MonoBehaviour& behaviour = BehaviourOf(self);
    CancelInvoke(behaviour, ScriptingStringToCpp(name).c_str());
}

MonoBoolean MonoBehaviour_IsInvoking(MonoObject* self, MonoString* name)
{
    MonoBehaviour& behaviour = BehaviourOf(self);
    return IsInvoking(behaviour, ScriptingStringToCpp(name).c_str());
}

// The argument is checked before the receiver.
MonoObject* MonoBehaviour_StartCoroutine_Auto(MonoObject* self, MonoObject* routine)
{
    CheckNotNullOrRaise(routine);
    return StartCoroutineManaged2(CoroutineOwnerOrRaise(self, kStartRefusal), routine);
}

// Starts a coroutine by method name. The value is passed on unchecked, so null is allowed there,
// while a null name raises.
MonoObject* MonoBehaviour_StartCoroutine(MonoObject* self, MonoString* name, MonoObject* value)
{
    // Checked in a statement of its own ahead of the receiver, so a null name on a scriptable
    // object reports the null and not the refusal.
    CheckNotNullOrRaise(name);
    MonoBehaviour& behaviour = CoroutineOwnerOrRaise(self, kStartRefusal);
    return StartCoroutineManaged(behaviour, ScriptingStringToCpp(name).c_str(), value);
}

void MonoBehaviour_StopCoroutine(MonoObject* self, MonoString* name)
{
    CheckNotNullOrRaise(name);
    MonoBehaviour& behaviour = CoroutineOwnerOrRaise(self, kStopRefusal);
    StopCoroutine(behaviour, ScriptingStringToCpp(name).c_str());
}

// Finds the coroutine by its enumerator object, where StopCoroutine goes by method name and
// StopCoroutine_Auto by native record.
void MonoBehaviour_StopCoroutineViaEnumerator_Auto(MonoObject* self, MonoObject* routine)
{
    CheckNotNullOrRaise(routine);
    StopCoroutineViaEnumerator(CoroutineOwnerOrRaise(self, kStopRefusal), routine);
}

// A coroutine handle without its native record counts as null.
void MonoBehaviour_StopCoroutine_Auto(MonoObject* self, MonoObject* routine)
{
    // The null check is applied to the native record and not to the managed handle, and it runs
    // before the receiver is looked at.
    Coroutine* coroutine = CheckNotNullOrRaise(GetCoroutineOfManaged(routine));
    StopCoroutineByRecord(CoroutineOwnerOrRaise(self, kStopRefusal), coroutine);
}

// Takes the receiver through BehaviourOf, so unlike the other stop calls it has no refusal text
// for scriptable objects.
void MonoBehaviour_StopAllCoroutines(MonoObject* self)
{
    StopAllCoroutines(BehaviourOf(self));
}

// Runs on the finalizer thread: only queues the release for the main thread.
void Coroutine_ReleaseCoroutine(MonoObject* self)
{
    QueueCoroutineRelease(GetCoroutineOfManaged(self));
}

// Pairs each native function with the full name of the managed method it implements. The names are
// plain strings that the C++ compiler cannot check against the managed side, so renaming a method
// there means changing its entry here. A new binding needs an entry as well as a function.
const InternalCallEntry kCalls[] = {
    InternalCall<&Behaviour_get_enabled>("KavraEngine.Behaviour::get_enabled"),
    InternalCall<&Behaviour_set_enabled>("KavraEngine.Behaviour::set_enabled"),
    InternalCall<&Behaviour_get_isActiveAndEnabled>("KavraEngine.Behaviour::get_isActiveAndEnabled"),
    InternalCall<&MonoBehaviour_ctor>("KavraEngine.MonoBehaviour::.ctor"),
    InternalCall<&MonoBehaviour_Internal_CancelInvokeAll>("KavraEngine.MonoBehaviour::Internal_CancelInvokeAll"),
    InternalCall<&MonoBehaviour_Internal_IsInvokingAll>("KavraEngine.MonoBehaviour::Internal_IsInvokingAll"),
    InternalCall<&MonoBehaviour_Invoke>("KavraEngine.MonoBehaviour::Invoke"),
    InternalCall<&MonoBehaviour_InvokeRepeating>("KavraEngine.MonoBehaviour::InvokeRepeating"),
    InternalCall<&MonoBehaviour_CancelInvoke>("KavraEngine.MonoBehaviour::CancelInvoke"),
    InternalCall<&MonoBehaviour_IsInvoking>("KavraEngine.MonoBehaviour::IsInvoking"),
    InternalCall<&MonoBehaviour_StartCoroutine_Auto>("KavraEngine.MonoBehaviour::StartCoroutine_Auto"),
    InternalCall<&MonoBehaviour_StartCoroutine>("KavraEngine.MonoBehaviour::StartCoroutine"),
    InternalCall<&MonoBehaviour_StopCoroutine>("KavraEngine.MonoBehaviour::StopCoroutine"),
    InternalCall<&MonoBehaviour_StopCoroutineViaEnumerator_Auto>(
        "KavraEngine.MonoBehaviour::StopCoroutineViaEnumerator_Auto"),
    InternalCall<&MonoBehaviour_StopCoroutine_Auto>("KavraEngine.MonoBehaviour::StopCoroutine_Auto"),
    InternalCall<&MonoBehaviour_StopAllCoroutines>("KavraEngine.MonoBehaviour::StopAllCoroutines"),
    InternalCall<&MonoBehaviour_get_useGUILayout>("KavraEngine.MonoBehaviour::get_useGUILayout"),
    InternalCall<&MonoBehaviour_set_useGUILayout>("KavraEngine.MonoBehaviour::set_useGUILayout"),
    InternalCall<&Coroutine_ReleaseCoroutine>("KavraEngine.Coroutine::ReleaseCoroutine"),
};
} // namespace

// The table sits in the unnamed namespace, so other binding files can use the name kCalls too; the
// first argument tells the tables apart.
KAVRA_INTERNAL_CALL_TABLE(MonoBehaviour, kCalls);
