/*
 * Checks how script components behave when the engine drives them: lifecycle order, coroutines,
 * delayed calls, component searches, messages, destruction and field access. Most tests add a
 * script from the test assembly, run frames or single delayed-call passes, and compare the
 * recorded entries with an exact list, so both missing and extra calls fail. Entries are cleared
 * midway where only the later part matters, while frame numbers go on counting. The native state,
 * such as pending calls and active coroutines, is checked next to the entries because a leaked
 * call may leave no entry.
 */
#include <algorithm>

#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviourAnimationBinding.h"
#include "Runtime/Mono/ScriptFieldAccess.h"
#include "Runtime/Mono/ScriptingCallByName.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjectSearch.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/UserAuthorization.h"
#include "Runtime/persistence/AsyncOperation.h"
#include "Runtime/Mono/tests/components/ScriptComponentFixture.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/cloning/CloneObject.h"

// A message that scripts receive with an object parameter.
MessageIdentifier kTestObjectMessage("OnTestObject", MessageIdentifier::kSendToScripts, kMessageAnyScriptingObject);

namespace
{
typedef std::vector<std::string> Lines;

// The entries from the first "frame N" marker on.
Lines FromFrames(const Lines& all)
{
    // A prefix test: "frame 1" matches while "end of frame" does not. Without any marker the
    // result is empty.
    auto it = std::find_if(all.begin(), all.end(), [](const std::string& s) { return s.rfind("frame ", 0) == 0; });
    return Lines(it, all.end());
}

MonoObject* TypeObject(MonoClass* klass)
{
    return reinterpret_cast<MonoObject*>(SystemTypeOfClass(klass));
}

MonoObject* BoxFloat(float value)
{
    // Boxing copies the value, so passing the address of the parameter is fine.
    return BoxValue(mono_get_single_class(), &value);
}

TEST_F(ScriptComponentTest, LifecycleMessagesArriveInOrderOverTwoFrames)
{
    Kavra::GameObject* go = NewGameObject("Probe");
    MonoBehaviour* probe = AddScript(*go, "Probe");
    ASSERT_NE(nullptr, probe);
    ASSERT_TRUE(probe->HasInstance());
    // Both messages arrive inside AddScript, before any frame has run.
    EXPECT_EQ((Lines{"Awake", "OnEnable"}), Entries());
    RunFrame();
    RunFrame();
    // Start waits for the first frame, where it comes ahead of FixedUpdate, and it is absent from
    // frame 2.
    EXPECT_EQ((Lines{"Awake", "OnEnable", "frame 1", "Start", "FixedUpdate", "Update", "LateUpdate", "end of frame",
                     "frame 2", "FixedUpdate", "Update", "LateUpdate", "end of frame"}),
              Entries());
}

TEST_F(ScriptComponentTest, AddComponentByScriptName)
{
    // The lookup by name needs an existing script asset, so it is made before the component is
    // asked for.
    ScriptFor(GetScriptClass("Probe"));
    Kavra::GameObject* go = NewGameObject("ByName");
    EngineString error;
    Kavra::Component* added = AddComponentByName(*go, "Probe", &error);
    ASSERT_NE(nullptr, added) << error;
    EXPECT_EQ(kClassMonoBehaviour, added->GetClassID());
    EXPECT_EQ((Lines{"Awake", "OnEnable"}), Entries());
    // An unknown name gives null and adds nothing.
    EXPECT_EQ(nullptr, AddComponentByName(*go, "NoSuchScript", &error));
}

TEST_F(ScriptComponentTest, DisabledComponentGetsAwakeOnly)
{
    Kavra::GameObject* go = NewGameObject("Disabled");
    MonoBehaviour* probe = AddScript(*go, "Probe", false);
    RunFrame();
    RunFrame();
    EXPECT_TRUE(probe->DidAwake());
    // Neither OnEnable nor Start appears, and the two frames hold nothing but their markers.
    EXPECT_EQ((Lines{"Awake", "frame 1", "end of frame", "frame 2", "end of frame"}), Entries());

    // Enabled later: OnEnable, and Start before its first per-frame call.
    ClearEntries();
    probe->SetEnabled(true);
    RunFrame();
    // Awake is not repeated. The marker says 3 because clearing the entries does not reset the
    // frame number.
    EXPECT_EQ((Lines{"OnEnable", "frame 3", "Start", "FixedUpdate", "Update", "LateUpdate", "end of frame"}),
              Entries());
}

TEST_F(ScriptComponentTest, ThrowingAwakeDisablesTheComponent)
{
    LogCapture log;
    Kavra::GameObject* go = NewGameObject("Thrower");
    MonoBehaviour* behaviour = AddScript(*go, "ThrowingAwake");
    RunFrame();
    EXPECT_FALSE(behaviour->GetEnabled());
    // OnDisable is recorded although OnEnable never was, and the frame after it brings no Start or
    // Update.
    EXPECT_EQ((Lines{"Awake", "OnDisable", "frame 1", "end of frame"}), Entries());
    EXPECT_TRUE(log.Contains("awake fails"));
}

TEST_F(ScriptComponentTest, UpdateSkippedWhileGameObjectInactive)
{
    Kavra::GameObject* go = NewGameObject("Sleeper");
    AddScript(*go, "Probe");
    RunFrame();
    ClearEntries();
    go->SetActive(false);
    RunFrame();
    go->SetActive(true);
    // The inactive frame is empty. Reactivation gives OnEnable at once, without a second Awake or
    // Start.
    EXPECT_EQ((Lines{"OnDisable", "frame 2", "end of frame", "OnEnable"}), Entries());
}

TEST_F(ScriptComponentTest, CoroutinesResumeInTheirPasses)
{
    Kavra::GameObject* go = NewGameObject("Coroutines");
    AddScript(*go, "CoroutineProbe");
    // Seven frames are needed because of the timed wait. "after fixed" is recorded in frame 3 at T
    // + 0.04, so 0.05 s later is T + 0.09. Frames 4 and 5 run at T + 0.06 and T + 0.08, too early;
    // frame 6 at T + 0.10 is the first to resume it.
    for (int i = 0; i < 7; ++i)
        RunFrame();
    const Lines expected = {"frame 1", "co start", "FixedUpdate", "Update", "end of frame",
                            // yield null: the next frame's update pass, after Update.
                            "frame 2", "FixedUpdate", "Update", "after null", "end of frame",
                            // WaitForEndOfFrame: the same frame's end-of-frame pass.
                            "after end of frame",
                            // WaitForFixedUpdate: the next fixed step.
                            "frame 3", "FixedUpdate", "after fixed", "Update", "end of frame",
                            // WaitForSeconds(0.05): not before 0.05 s have passed (frames of 0.02 s).
                            "frame 4", "FixedUpdate", "Update", "end of frame", "frame 5", "FixedUpdate", "Update",
                            "end of frame", "frame 6", "FixedUpdate", "Update", "after seconds", "inner",
                            "end of frame",
                            // A nested coroutine: the outer one resumes when the inner one ends.
                            "frame 7", "FixedUpdate", "Update", "inner done", "after inner", "end of frame"};
    // What was recorded before the first frame is cut off, so this list covers just the passes.
    EXPECT_EQ(expected, FromFrames(Entries()));
}

TEST_F(ScriptComponentTest, StoppingCoroutines)
{
    Kavra::GameObject* go = NewGameObject("Ticker");
    MonoBehaviour* ticker = AddScript(*go, "Ticker");
    CallScript(*ticker, "StartTicking");
    // Both coroutines run up to their first yield inside the call that starts them; no frame is
    // needed for the first entries.
    EXPECT_EQ((Lines{"a", "b"}), Entries());
    RunFrame();
    EXPECT_EQ((Lines{"a", "b", "frame 1", "a", "b", "end of frame"}), Entries());

    // By name: only the coroutine started by name matches.
    ClearEntries();
    CallScript(*ticker, "StopByName");
    RunFrame();
    // "b" belongs to the coroutine that was started by name; "a" goes on.
    EXPECT_EQ((Lines{"frame 2", "a", "end of frame"}), Entries());

    ClearEntries();
    CallScript(*ticker, "StopAll");
    RunFrame();
    RunFrame();
    EXPECT_EQ((Lines{"frame 3", "end of frame", "frame 4", "end of frame"}), Entries());
    EXPECT_TRUE(ticker->GetActiveCoroutines().IsEmpty());
    // Stopping must also cancel the queued resume calls. One left over would point to a coroutine
    // that has ended.
    EXPECT_EQ(0u, GetDelayedCallManager().GetPendingCount());
}

TEST_F(ScriptComponentTest, OnlyOneCoroutineMayWaitForAnother)
{
    Kavra::GameObject* go = NewGameObject("Waiters");
    MonoBehaviour* waiters = AddScript(*go, "Waiters");
    LogCapture log;
    CallScript(*waiters, "TwoWaiters");
    // The second wait is refused with a message during the call itself, before any frame.
    EXPECT_TRUE(log.Contains("Another coroutine is already waiting for this coroutine!"));
    for (int i = 0; i < 4; ++i)
        RunFrame();
    const Lines e = Entries();
    EXPECT_EQ(1, std::count(e.begin(), e.end(), std::string("slow done")));
    EXPECT_EQ(1, std::count(e.begin(), e.end(), std::string("first resumed")));
    // The refused waiter is not resumed later either, while the shared coroutine and its first
    // waiter each finish exactly once.
    EXPECT_EQ(0, std::count(e.begin(), e.end(), std::string("second resumed")));
}

TEST_F(ScriptComponentTest, StoppingAWaitedCoroutineEndsItsWaiter)
{
    Kavra::GameObject* go = NewGameObject("Waiters");
    MonoBehaviour* waiters = AddScript(*go, "Waiters");
    LogCapture log;
    CallScript(*waiters, "TwoWaiters");
    // Stops the shared coroutine while the first waiter still depends on it.
    CallScript(*waiters, "StopShared");
    for (int i = 0; i < 4; ++i)
        RunFrame();
    const Lines e = Entries();
    EXPECT_EQ(0, std::count(e.begin(), e.end(), std::string("slow done")));
    EXPECT_EQ(0, std::count(e.begin(), e.end(), std::string("first resumed")));
    // An empty list shows that the waiter was dropped as well. If it were kept, it would wait for
    // an end that cannot come.
    EXPECT_TRUE(waiters->GetActiveCoroutines().IsEmpty());

    // By name, a float value for an int parameter is truncated.
    ClearEntries();
    CallScript(*waiters, "ByNameWithFloat");
    EXPECT_EQ((Lines{"count 2"}), Entries());
}

TEST_F(ScriptComponentTest, CoroutinesDieWithTheirComponent)
{
    Kavra::GameObject* go = NewGameObject("Doomed");
    MonoBehaviour* ticker = AddScript(*go, "Ticker");
    CallScript(*ticker, "StartTicking");
    // Makes sure that something is running, since otherwise the checks after the destruction would
    // prove nothing.
    ASSERT_FALSE(ticker->GetActiveCoroutines().IsEmpty());
    DestroyObjectImmediate(go);
    ClearEntries();
    RunFrame();
    EXPECT_EQ((Lines{"frame 1", "end of frame"}), Entries());
    // The resume calls queued for the component have to disappear together with it.
    EXPECT_EQ(0u, GetDelayedCallManager().GetPendingCount());
}

TEST_F(ScriptComponentTest, StartCoroutineWithNullRaises)
{
    Kavra::GameObject* go = NewGameObject("Null");
    MonoBehaviour* ticker = AddScript(*go, "Ticker");
    EXPECT_EQ("null reference", CallScriptString(*ticker, "StartNull"));
}

TEST_F(ScriptComponentTest, GetComponentMatchesCamerasExactly)
{
    Kavra::GameObject* go = NewGameObject("Cameras");
    MonoBehaviour* probe = AddScript(*go, "Probe");
    // Added after the script on purpose: both components match a search for Behaviour, and the one
    // expected below is the first in the list.
    Kavra::Component* special = AddComponent(*go, kTestSpecialCameraClassID);
    ASSERT_NE(nullptr, special);
    MonoClass* camera = GetScriptingClassForClassID(kTestCameraClassID);
    MonoClass* behaviour = GetScriptingClassForClassID(kClassBehaviour);
    ASSERT_NE(nullptr, camera);

    // A class derived from Camera never answers a search for Camera ...
    EXPECT_EQ(nullptr, CallScript(*probe, "FindByType", TypeObject(camera)));
    // ... while other engine classes match derived components: the first in list order.
    EXPECT_EQ(probe->GetInstance(), CallScript(*probe, "FindByType", TypeObject(behaviour)));
    // A script class matches script components of that class.
    EXPECT_EQ(probe->GetInstance(), GetComponentByClass(*go, GetScriptClass("Probe")));
    // The class exists but is not on this object, so the search gives null.
    EXPECT_EQ(nullptr, GetComponentByClass(*go, GetScriptClass("Ticker")));
    // By name: engine classes first, then script class names.
    EXPECT_EQ(GetManagedWrapper(special), GetComponentByName(*go, "SpecialCamera"));
    // No engine class answers to "Probe", so this falls through to the script class names.
    EXPECT_EQ(probe->GetInstance(), GetComponentByName(*go, "Probe"));
}

TEST_F(ScriptComponentTest, GetComponentsWalksChildrenDepthFirst)
{
    Kavra::GameObject* root = NewGameObject("Root");
    Kavra::GameObject* a = NewGameObject("A");
    Kavra::GameObject* a1 = NewGameObject("A1");
    // B is inactive, which lets the calls below tell searches that include inactive objects from
    // those that skip them.
    Kavra::GameObject* b = NewGameObject("B", false);
    a->GetTransform().SetParent(&root->GetTransform());
    a1->GetTransform().SetParent(&a->GetTransform());
    b->GetTransform().SetParent(&root->GetTransform());
    // Listed in the order a depth-first walk visits them: Root, A, A1, B. A walk by levels would
    // give Root, A, B, A1.
    MonoBehaviour* order[] = {AddScript(*root, "Receiver"), AddScript(*a, "Receiver"), AddScript(*a1, "Receiver"),
                              AddScript(*b, "Receiver")};
    MonoReflectionType* type = SystemTypeOfClass(GetScriptClass("Receiver"));

    MonoArray* all = GetComponentsAsArray(*root, type, true, true, true, false);
    // The loop reads four elements, so a wrong length must stop the test here.
    ASSERT_EQ(4, ManagedArrayLength(all));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(order[i]->GetInstance(), GetManagedArrayElementRef(all, i));
    // With the third flag off, inactive B drops out and 4 becomes 3.
    EXPECT_EQ(3, ManagedArrayLength(GetComponentsAsArray(*root, type, true, true, false, false)));
    // The search starts at B itself, without its children; being inactive, it gives an empty array
    // and not null.
    EXPECT_EQ(0, ManagedArrayLength(GetComponentsAsArray(*b, type, true, false, false, false)));
    // With the last flag on, the walk goes up from A1 through A to Root, which makes 3. B is a
    // sibling branch and is not visited.
    EXPECT_EQ(3, ManagedArrayLength(GetComponentsAsArray(*a1, type, true, false, true, true)));
}

TEST_F(ScriptComponentTest, BroadcastMessageIsDepthFirstAndSendMessageSkipsInactive)
{
    Kavra::GameObject* root = NewGameObject("Root");
    Kavra::GameObject* a = NewGameObject("A");
    Kavra::GameObject* a1 = NewGameObject("A1");
    Kavra::GameObject* b = NewGameObject("B");
    a->GetTransform().SetParent(&root->GetTransform());
    a1->GetTransform().SetParent(&a->GetTransform());
    b->GetTransform().SetParent(&root->GetTransform());
    for (Kavra::GameObject* go : {root, a, a1, b})
        AddScript(*go, "Receiver");
    // A second receiver on B, switched off, which is why B's entry is expected twice below.
    MonoBehaviour* disabled = AddScript(*b, "Receiver");
    disabled->SetEnabled(false);

    ClearEntries();
    EXPECT_TRUE(BroadcastMessageToGameObject(*root, "Ping", nullptr));
    // The object's instance ID is part of the entry, so the list shows who answered and not just
    // how many.
    auto ping = [](Kavra::GameObject* go) { return "Ping " + std::to_string(go->GetInstanceID()); };
    // Disabled components receive messages too.
    EXPECT_EQ((Lines{ping(root), ping(a), ping(a1), ping(b), ping(b)}), Entries());

    ClearEntries();
    a->SetActive(false);
    // False means that nobody received the message, here because A is inactive.
    EXPECT_FALSE(SendMessageToGameObject(*a, "Ping", nullptr));
    EXPECT_TRUE(SendMessageUpwardsFromGameObject(*b, "Ping", nullptr));
    // Going up from B reaches both of its receivers and then Root; A and A1 are not ancestors and
    // stay silent.
    EXPECT_EQ((Lines{ping(b), ping(b), ping(root)}), Entries());

    // A value reaches a parameter; a float converts to the int parameter.
    ClearEntries();
    EXPECT_TRUE(SendMessageToGameObject(*root, "Value", BoxFloat(7.9f)));
    // An object without a matching method reports false and records nothing.
    EXPECT_FALSE(SendMessageToGameObject(*root, "Missing", nullptr));
    EXPECT_EQ((Lines{"Value 7"}), Entries());
}

TEST_F(ScriptComponentTest, InvokeFamily)
{
    Kavra::GameObject* go = NewGameObject("Invoker");
    MonoBehaviour* ticker = AddScript(*go, "Ticker");
    // The rate must be larger than the limit, so 0.00001 itself is already refused, as is the
    // negative rate after it.
    EXPECT_EQ("Invoke repeat rate has to be larger than 0.00001F)",
              CallScriptString(*ticker, "TryInvokeRepeating", 0.00001f));
    EXPECT_EQ("Invoke repeat rate has to be larger than 0.00001F)",
              CallScriptString(*ticker, "TryInvokeRepeating", -1.0f));
    // A refused call must not leave anything scheduled.
    EXPECT_EQ(0u, GetDelayedCallManager().GetPendingCount());

    // A single call at the next pass.
    CallScript(*ticker, "InvokeOnce");
    EXPECT_TRUE(CallScriptBool(*ticker, "Invoking"));
    ClearEntries();
    RunDelayedCallPass();
    // The second pass would expose a call that wrongly repeats; just one "Tick" is expected.
    RunDelayedCallPass();
    EXPECT_EQ((Lines{"Tick"}), Entries());
    EXPECT_FALSE(CallScriptBool(*ticker, "Invoking"));

    // Repeating until cancelled.
    EXPECT_EQ("scheduled", CallScriptString(*ticker, "TryInvokeRepeating", 0.02f));
    ClearEntries();
    RunFrame();
    RunFrame();
    const Lines ticks = Entries();
    // The rate of 0.02 s equals the time step of a frame, so two frames must give at least two
    // ticks. The exact number is left open.
    EXPECT_GE(std::count(ticks.begin(), ticks.end(), std::string("Tick")), 2);
    CallScript(*ticker, "CancelTick");
    EXPECT_FALSE(CallScriptBool(*ticker, "Invoking"));
    EXPECT_EQ(0u, GetDelayedCallManager().GetPendingCount());
    ClearEntries();
    RunFrame();
    // Had the cancelled call survived, a "Tick" would appear between these markers.
    EXPECT_EQ((Lines{"frame 3", "end of frame"}), Entries());
}

TEST_F(ScriptComponentTest, InvokeOfDestroyedComponentNeverRuns)
{
    Kavra::GameObject* go = NewGameObject("Gone");
    MonoBehaviour* ticker = AddScript(*go, "Ticker");
    CallScript(*ticker, "InvokeOnce");
    DestroyObjectImmediate(go);
    ClearEntries();
    RunDelayedCallPass();
    // The call was due in this pass, so an empty list shows that destruction removed it.
    EXPECT_TRUE(Entries().empty());
    EXPECT_EQ(0u, GetDelayedCallManager().GetPendingCount());
}

TEST_F(ScriptComponentTest, ListFieldsAreReadByTheirCount)
{
    Kavra::GameObject* go = NewGameObject("Lists");
    MonoBehaviour* holder = AddScript(*go, "ListHolder");
    MonoClass* klass = holder->GetClass();
    // Names the managed object and class that the accessors below read their fields from.
    ScriptFieldDescriptor owner{true, holder->GetInstance(), klass};

    ScriptArrayAccessor values(owner, GetFieldByName(klass, "values"));
    MonoArray* array = nullptr;
    int count = 0;
    values.GetArray(array, count);
    EXPECT_FALSE(values.IsArray());
    // The list holds 3 elements in a backing array of 8. Code that walks the array must stop at
    // the count; slots 3 to 7 are spare.
    EXPECT_EQ(3, count);
    EXPECT_EQ(8, ManagedArrayLength(array));
    EXPECT_EQ(mono_get_int32_class(), values.GetElementClass());

    ScriptArrayAccessor numbers(owner, GetFieldByName(klass, "numbers"));
    numbers.GetArray(array, count);
    EXPECT_TRUE(numbers.IsArray());
    // For a plain array the count is simply its length.
    EXPECT_EQ(2, count);

    // A null List reads as -1 and is stored only by SetArray.
    MonoClassField* emptyField = GetFieldByName(klass, "empty");
    ScriptArrayAccessor empty(owner, emptyField);
    empty.GetArray(array, count);
    EXPECT_EQ(-1, count);
    // Reading the field must not create a list as a side effect, so it is still null here.
    EXPECT_EQ(nullptr, ReadScriptReferenceField(owner, emptyField));
    MonoArray* filled = NewManagedArray(mono_get_int32_class(), 4, 5);
    // The array has room for 5 elements but only 2 are declared as used, and the reread below has
    // to give that 2.
    empty.SetArray(filled, 2);
    // A new accessor reads the stored field again, so the result cannot come from state kept in
    // the first one.
    ScriptArrayAccessor reread(owner, emptyField);
    reread.GetArray(array, count);
    // The list uses the very array that was passed in, not a copy.
    EXPECT_EQ(filled, array);
    EXPECT_EQ(2, count);
}

TEST_F(ScriptComponentTest, DestroyedObjectsWrapperEqualsNull)
{
    Kavra::GameObject* go = NewGameObject("Wrapped");
    MonoObject* wrapper = GetManagedWrapper(go);
    ASSERT_NE(nullptr, wrapper);
    // Asking twice gives the same wrapper, so comparing references in managed code works.
    EXPECT_EQ(wrapper, GetManagedWrapper(go));
    // The wrapper is still needed after its object is gone, and the handle keeps the collector
    // from taking it in the meantime.
    ScriptingGCHandle handle = NewGCHandle(wrapper, true);

    AddScript(*go, "Probe");
    CallStatic("WrapperChecks", "Destroy", wrapper);
    // Delay 0: the behaviours are disabled at once, the object goes at the next pass.
    EXPECT_NE(nullptr, FindObjectByInstanceID(GetInstanceIDFromManaged(wrapper)));
    // Until the object is really destroyed, the wrapper does not compare equal to null.
    EXPECT_FALSE(IsBoxedTrue(CallStatic("WrapperChecks", "EqualsNull", wrapper)));
    ClearEntries();
    RunDelayedCallPass();
    // OnDisable came at once and was cleared above, which leaves OnDestroy for this pass.
    EXPECT_EQ((Lines{"OnDestroy"}), Entries());
    EXPECT_TRUE(IsBoxedTrue(CallStatic("WrapperChecks", "EqualsNull", wrapper)));
    // Comparing equal to null does not mean that the reference is null: the managed wrapper still
    // exists, just without its native object.
    EXPECT_TRUE(IsBoxedTrue(CallStatic("WrapperChecks", "ReferenceAlive", wrapper)));
    FreeGCHandle(handle);

    // A script destroying itself sees itself as null afterwards.
    Kavra::GameObject* other = NewGameObject("Self");
    MonoBehaviour* probe = AddScript(*other, "Probe");
    ClearEntries();
    EXPECT_TRUE(CallScriptBool(*probe, "DestroySelfAndCompare"));
    // Both messages are recorded before the call returns; no delayed-call pass was run in between.
    EXPECT_EQ((Lines{"OnDisable", "OnDestroy"}), Entries());
}

TEST_F(ScriptComponentTest, DestroyDisablesBehavioursOfDirectChildrenAtOnce)
{
    Kavra::GameObject* root = NewGameObject("Root");
    Kavra::GameObject* child = NewGameObject("Child");
    Kavra::GameObject* grandchild = NewGameObject("Grandchild");
    child->GetTransform().SetParent(&root->GetTransform());
    grandchild->GetTransform().SetParent(&child->GetTransform());
    MonoBehaviour* behaviours[] = {AddScript(*root, "Receiver"), AddScript(*child, "Receiver"),
                                   AddScript(*grandchild, "Receiver")};
    // The IDs are taken now because the pointers cannot be used once the objects are destroyed.
    const int ids[] = {behaviours[0]->GetInstanceID(), behaviours[1]->GetInstanceID(), behaviours[2]->GetInstanceID()};

    // DestroyLater takes two arguments, which CallStatic cannot pass, so the invocation is built
    // by hand.
    auto destroy = [&](Object* object, float delay) {
        ScriptingInvocation invocation(GetScriptClass("WrapperChecks"), "DestroyLater");
        invocation.arguments.AddObject(GetManagedWrapper(object));
        invocation.arguments.AddFloat(delay);
        invocation.Invoke();
    };
    // A later destruction leaves them enabled until it happens.
    destroy(behaviours[2], 2.0f);
    EXPECT_TRUE(behaviours[2]->GetEnabled());
    RunFrame();
    // One frame moves the clock by 0.02 s, far short of the 2 s delay.
    EXPECT_NE(nullptr, FindObjectByInstanceID(ids[2]));

    destroy(root, 0.0f);
    EXPECT_FALSE(behaviours[0]->GetEnabled());
    EXPECT_FALSE(behaviours[1]->GetEnabled());
    // Disabling at once reaches the root and its direct child but not the grandchild, which stays
    // enabled until the pass.
    EXPECT_TRUE(behaviours[2]->GetEnabled());
    // The pass removes the whole hierarchy, including the grandchild whose own delay of 2 s has
    // not run out.
    RunDelayedCallPass();
    for (int id : ids)
        EXPECT_EQ(nullptr, FindObjectByInstanceID(id));
}

TEST_F(ScriptComponentTest, AnimatedEnabledState)
{
    Kavra::GameObject* go = NewGameObject("Animated");
    MonoBehaviour* probe = AddScript(*go, "Probe");
    IAnimationBinding* binding =
        GetAnimationBindingRegistry().Find(kClassMonoBehaviour, MonoBehaviourPropertyBinding::kBindingType);
    ASSERT_NE(nullptr, binding);
    BoundCurve bound;
    bound.targetObject = probe;
    // The enabled state is read as a float: 1 for enabled and 0 for disabled.
    EXPECT_EQ(1.0f, binding->GetFloatValue(bound));
    // A value this close to zero counts as off, and it reads back as 0 and not as 0.0005.
    binding->SetFloatValue(bound, 0.0005f);
    EXPECT_FALSE(probe->GetEnabled());
    EXPECT_EQ(0.0f, binding->GetFloatValue(bound));
    // Negative, yet far enough from zero to count as on.
    binding->SetFloatValue(bound, -0.002f);
    EXPECT_TRUE(probe->GetEnabled());
    EXPECT_TRUE(binding->GenerateBinding("m_Enabled", false, nullptr));
    // The property name alone is not enough: the same name is refused when the second argument is
    // true.
    EXPECT_FALSE(binding->GenerateBinding("m_Enabled", true, nullptr));
    EXPECT_FALSE(binding->GenerateBinding("m_Other", false, nullptr));
    EXPECT_EQ(int(kMessageBoolParameter), binding->GetValueKind(bound));
}

TEST_F(ScriptComponentTest, FindObjectsOfTypeSkipsInactive)
{
    Kavra::GameObject* on = NewGameObject("On");
    Kavra::GameObject* off = NewGameObject("Off", false);
    MonoBehaviour* active = AddScript(*on, "Receiver");
    AddScript(*off, "Receiver");
    MonoReflectionType* type = SystemTypeOfClass(GetScriptClass("Receiver"));
    MonoArray* scene = FindAllObjectsOfType(type, 1);
    // Mode 1 leaves out the script on the inactive object, and mode 0 below finds both.
    ASSERT_EQ(1, ManagedArrayLength(scene));
    EXPECT_EQ(active->GetInstance(), GetManagedArrayElementRef(scene, 0));
    EXPECT_EQ(2, ManagedArrayLength(FindAllObjectsOfType(type, 0)));
    LogCapture log;
    // A null type gives a null array and a log message, not an empty array.
    EXPECT_EQ(nullptr, FindAllObjectsOfType(nullptr, 1));
    EXPECT_TRUE(log.Contains("FindAllObjectsOfType: Invalid Type"));
}

TEST_F(ScriptComponentTest, EngineMessagesReachScripts)
{
    Kavra::GameObject* go = NewGameObject("Messages");
    MonoBehaviour* probe = AddScript(*go, "MessageProbe");
    // Drops whatever was recorded while adding the script, so the list below holds just the three
    // messages.
    ClearEntries();
    MessageData pause = MessageData::Bool(true);
    go->SendMessageAny(kApplicationPause, pause);
    MessageData level = MessageData::Int(3);
    go->SendMessageAny(kLevelWasLoaded, level);
    // A handler returning an enumerator runs as a coroutine.
    MessageData none;
    go->SendMessageAny(kApplicationQuit, none);
    EXPECT_EQ((Lines{"pause True", "level 3", "quit"}), Entries());
    // "quit" was recorded during the send itself; the rest of the handler is still waiting.
    EXPECT_FALSE(probe->GetActiveCoroutines().IsEmpty());
    RunFrame();
    // The last entry is "end of frame", so the one before it is the last thing recorded ahead of
    // that pass.
    EXPECT_EQ("quit resumed", Entries()[Entries().size() - 2]);
    EXPECT_TRUE(GetMessageTable().WillHandle(probe, kApplicationPause));
    // A script is asked only for messages it has a handler for.
    EXPECT_FALSE(GetMessageTable().WillHandle(probe, kTransformChanged));
}

TEST_F(ScriptComponentTest, ObjectMessageParameterMustMatch)
{
    Kavra::GameObject* go = NewGameObject("Objects");
    MonoBehaviour* receiver = AddScript(*go, "Receiver");
    ClearEntries();
    MessageData data;
    data.kind = kMessageAnyScriptingObject;
    // The managed instance itself is sent, and its type matches the handler's parameter.
    data.scriptingObject = receiver->GetInstance();
    go->SendMessageAny(kTestObjectMessage, data);
    EXPECT_EQ((Lines{"object True"}), Entries());

    LogCapture log;
    data.scriptingObject = NewManagedString("not a receiver");
    go->SendMessageAny(kTestObjectMessage, data);
    // The string did not reach the handler: the list is unchanged and the mismatch is logged.
    EXPECT_EQ((Lines{"object True"}), Entries());
    EXPECT_TRUE(
        log.Contains("OnTestObject couldn't be called because the expected parameter Receiver doesn't match String."));
}

TEST_F(ScriptComponentTest, GetComponentsIntoAList)
{
    Kavra::GameObject* root = NewGameObject("Root");
    Kavra::GameObject* child = NewGameObject("Child");
    child->GetTransform().SetParent(&root->GetTransform());
    MonoBehaviour* receiver = AddScript(*root, "Receiver");
    AddScript(*child, "Receiver");
    // The script puts its results into one string, so a single comparison covers them all.
    EXPECT_EQ("5 2 8 True", CallScriptString(*receiver, "CollectIntoList"));
}

TEST_F(ScriptComponentTest, OnGUIRunsThroughTheGUIList)
{
    Kavra::GameObject* go = NewGameObject("GUI");
    MonoBehaviour* probe = AddScript(*go, "MessageProbe");
    DynamicArray<Behaviour*> members = GetGUIBehaviourList().GetMembers();
    // Stops the test before the index below if the probe is not on the list, or if an earlier test
    // left a member there.
    ASSERT_EQ(1u, members.size());
    EXPECT_EQ(probe, members[0]);
    ClearEntries();
    EXPECT_FALSE(static_cast<MonoBehaviour*>(members[0])->DoGUI(1, 0));
    EXPECT_EQ((Lines{"OnGUI"}), Entries());
    probe->SetEnabled(false);
    // Disabling takes the component off the list right away, without waiting for a frame.
    EXPECT_TRUE(GetGUIBehaviourList().IsEmpty());

    // An exception the GUI code does not claim is reported.
    MonoBehaviour* thrower = AddScript(*go, "GuiThrower");
    LogCapture log;
    // The exception stays inside DoGUI: the caller gets false and the log gets the message.
    EXPECT_FALSE(thrower->DoGUI(0, 0));
    EXPECT_TRUE(log.Contains("gui fails"));
}

TEST_F(ScriptComponentTest, CoroutineReleasesFromTheFinalizerAreQueued)
{
    Kavra::GameObject* go = NewGameObject("Churn");
    MonoBehaviour* probe = AddScript(*go, "MessageProbe");
    CallStatic("MessageProbe", "Churn", probe->GetInstance());
    // The finalizer thread only queued them; the records are still readable.
    EXPECT_GT(GetQueuedCoroutineReleaseCount(), 0u);
    // RunFrame works off the queue at its start, on the test's own thread.
    RunFrame();
    EXPECT_EQ(0u, GetQueuedCoroutineReleaseCount());
    RunFrame();
    EXPECT_TRUE(probe->GetActiveCoroutines().IsEmpty());
}

TEST_F(ScriptComponentTest, ScriptableObjectsLiveWithoutGameObject)
{
    ScriptFor(GetScriptClass("ScriptableProbe"));
    // Probe is registered too, so that the refusal by name at the end is due to its base class and
    // not to an unknown script.
    ScriptFor(GetScriptClass("Probe"));
    MonoObject* made = CallStatic("ScriptableProbe", "MakeByType", nullptr);
    ASSERT_NE(nullptr, made);
    // No game object and no frame are involved; both messages arrive during creation.
    EXPECT_EQ((Lines{"Awake", "OnEnable"}), Entries());
    Object* native = GetNativeObjectOfWrapper(made);
    ASSERT_NE(nullptr, native);
    // On the native side this is the same class as a script component.
    EXPECT_EQ(kClassMonoBehaviour, native->GetClassID());
    // Mode 1, which skips inactive game objects, still finds an object that has none.
    MonoArray* found = FindAllObjectsOfType(SystemTypeOfClass(GetScriptClass("ScriptableProbe")), 1);
    EXPECT_EQ(1, ManagedArrayLength(found));

    ClearEntries();
    // The fixture does not track this object, so the test has to destroy it itself.
    DestroySingleObject(native);
    EXPECT_EQ((Lines{"OnDisable", "OnDestroy"}), Entries());

    // Made with new: a warning, then a live object with an instance ID.
    LogCapture log;
    MonoObject* id = CallStatic("ScriptableProbe", "MakeWithNew", nullptr);
    // The script returns the ID as a boxed int, which is unboxed to a pointer to its value.
    const int instanceID = *static_cast<int*>(mono_object_unbox(id));
    EXPECT_NE(0, instanceID);
    EXPECT_TRUE(log.Contains("ScriptableProbe must be instantiated using the ScriptableObject.CreateInstance method "
                             "instead of new ScriptableProbe."));
    DestroySingleObject(FindObjectByInstanceID(instanceID));

    // By name: a MonoBehaviour script is refused.
    EXPECT_EQ(nullptr,
              CallStatic("ScriptableProbe", "MakeByName", reinterpret_cast<MonoObject*>(NewManagedString("Probe"))));
    EXPECT_TRUE(log.Contains(
        "Instance of Probe couldn't be created. The the script class needs to derive from ScriptableObject."));
}

struct ByteWriter
{
    std::vector<UInt8> bytes;
    template<class T>
    void TransferBasicData(T& value)
    {
        const UInt8* p = reinterpret_cast<const UInt8*>(&value);
        bytes.insert(bytes.end(), p, p + sizeof(T));
    }
    // Pads with zeros up to the next multiple of 4: a size of 10 becomes 12, and 12 stays 12.
    void Align() { bytes.resize((bytes.size() + 3) & ~size_t(3), 0); }
};

TEST(ScriptFieldWriter, WritesCountThenElements)
{
    ByteWriter writer;
    const UInt16 shorts[] = {1, 2, 3};
    WriteArray(writer, shorts, 3);
    // Four bytes for the count of 3, then three values of two bytes: 10 bytes, with no padding
    // after the last.
    EXPECT_EQ((std::vector<UInt8>{3, 0, 0, 0, 1, 0, 2, 0, 3, 0}), writer.bytes);

    ByteWriter strings;
    WriteStringArray(strings, {"ab", ""});
    // Count 2, then length 2 with 'a' and 'b' and two zeros of padding, then length 0 for the
    // empty string: 4 + 4 + 2 + 2 + 4 = 16 bytes.
    EXPECT_EQ((std::vector<UInt8>{2, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 0, 0, 0, 0, 0, 0}), strings.bytes);
}
} // namespace

// Objects that come into existence together are finished through the
// post-load queue: scripts after the other components, in script execution
// order, whichever game object of the hierarchy they sit on.
TEST_F(ScriptComponentTest, ActivationAndInstantiationAwakeScriptsInExecutionOrder)
{
    // The numbers are deliberately opposite to the order in which the scripts are added below:
    // late first, early last.
    const struct
    {
        const char* className;
        int order;
    } orders[] = {{"OrderEarly", -10}, {"OrderMiddle", 0}, {"OrderLate", 10}};
    for (const auto& entry : orders)
        ScriptFor(GetScriptClass(entry.className))->SetExecutionOrder(entry.order);

    // The inactive parent holds back Awake for the whole hierarchy, the child included.
    Kavra::GameObject* parent = NewGameObject("Parent", false);
    Kavra::GameObject* child = NewGameObject("Child");
    child->GetTransform().SetParent(&parent->GetTransform());
    AddScript(*parent, "OrderLate");
    AddScript(*parent, "OrderMiddle");
    AddScript(*child, "OrderEarly");
    EXPECT_TRUE(Entries().empty());

    parent->SetActive(true);
    // The child's script comes first although the parent holds the other two: the execution order
    // wins over the hierarchy and over the order of adding.
    EXPECT_EQ((Lines{"Early", "Middle", "Late"}), Entries());

    ClearEntries();
    Object* copy = InstantiateObject(*parent);
    ASSERT_NE(nullptr, copy);
    // The copy was not made by NewGameObject, so it must be tracked to be destroyed at tear-down.
    Track(static_cast<Kavra::GameObject*>(copy));
    EXPECT_EQ((Lines{"Early", "Middle", "Late"}), Entries());
    EXPECT_EQ(0, copy->GetHideFlags());

    // The script assets outlive this test, so their order is set back to 0 for the tests that
    // follow.
    for (const auto& entry : orders)
        ScriptFor(GetScriptClass(entry.className))->SetExecutionOrder(0);
}

TEST_F(ScriptComponentTest, UserAuthorizationRequestDialogAndAnswer)
{
    ScriptFor(GetScriptClass("UserAuthorizationDialog"));
    UserAuthorizationState& state = GetUserAuthorizationState();
    // 3 is both modes together, the camera and the microphone, as the request for both further
    // down also shows.
    EXPECT_EQ(3, state.grantedModes);
    EXPECT_EQ(nullptr, GetUserAuthorizationDialog());

    // Granted already: done at once, nothing to ask.
    AsyncOperation* granted = RequestCameraAuthorization(kUserAuthorizationWebCam);
    ASSERT_NE(nullptr, granted);
    EXPECT_TRUE(granted->IsDone());
    // A request answered at once is not stored as pending, so the next one is not blocked.
    EXPECT_EQ(nullptr, state.pendingOperation);
    // The caller holds a reference to the returned operation and must release it, here and in the
    // loop below.
    granted->Release();

    for (const bool reply : {true, false})
    {
        // Takes back both modes, since a request for modes already granted would finish without a
        // dialog.
        state.grantedModes = 0;
        AsyncOperation* request = RequestCameraAuthorization(kUserAuthorizationWebCam | kUserAuthorizationMicrophone);
        ASSERT_NE(nullptr, request);
        EXPECT_FALSE(request->IsDone());
        EXPECT_EQ(3, state.requestedModes);
        {
            LogCapture log;
            // One request can be pending at a time. The second gives null, so there is nothing to
            // release for it.
            EXPECT_EQ(nullptr, RequestCameraAuthorization(kUserAuthorizationMicrophone));
            EXPECT_TRUE(log.Contains("A RequestUserAuthorization is already pending."));
        }

        MonoBehaviour* dialog = GetUserAuthorizationDialog();
        ASSERT_NE(nullptr, dialog);
        // While the request is pending, asking again returns the existing dialog and does not make
        // another.
        EXPECT_EQ(dialog, GetUserAuthorizationDialog());
        Kavra::GameObject* go = dialog->GetGameObjectPtr();
        ASSERT_NE(nullptr, go);
        // Tracked in case the test stops before the dialog is removed; a tracked ID that no longer
        // exists is skipped at tear-down.
        Track(go);
        EXPECT_STREQ("UserAuthorizationDialog", go->GetName());
        EXPECT_NE(nullptr, go->GetTransformPtr());
        EXPECT_TRUE(go->IsActive());

        ReplyToUserAuthorization(state, reply, false);
        EXPECT_TRUE(request->IsDone());
        // Agreement grants what was requested, 3, and refusal leaves 0. The operation is done in
        // both cases, so a script waiting on it continues either way.
        EXPECT_EQ(reply ? 3 : 0, state.grantedModes);
        EXPECT_EQ(nullptr, state.pendingOperation);
        EXPECT_EQ(0, state.requestedModes);
        EXPECT_FALSE(go->IsActive()); // no request pending: the dialog hides
        request->Release();

        // The next look finds nothing pending and removes the dialog.
        const int dialogID = dialog->GetInstanceID();
        EXPECT_EQ(nullptr, GetUserAuthorizationDialog());
        EXPECT_EQ(nullptr, FindObjectByInstanceID(dialogID));
    }
    // One Awake and one OnDestroy for each of the two replies: the second round got a new dialog.
    EXPECT_EQ((Lines{"dialog Awake", "dialog OnDestroy", "dialog Awake", "dialog OnDestroy"}), Entries());
    // The authorization state is global and ends with nothing granted after the refusal, so it is
    // reset for other tests.
    ResetUserAuthorizationStateForTests();
}
