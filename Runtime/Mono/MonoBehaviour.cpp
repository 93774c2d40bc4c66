/*
 * Binds a native component to its managed script instance and passes engine events on to the
 * script's methods. Binding acquires a script cache, whose method table is indexed by fixed slots
 * for engine callbacks and by later slots for messages. Joining the update lists leads to the
 * per-frame calls, which see to it that Start has run before they invoke the script. Managed code
 * may destroy the component during a call, so the callers compare the instance's cached pointer
 * with the component before they touch members again. Methods declared to return an enumerator
 * become coroutines.
 */
#include "Runtime/Mono/MonoBehaviour.h"

#include <cstring>

#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingCallByName.h"
#include "Runtime/Mono/ScriptingObjectSearch.h"
#include "Runtime/Mono/ScriptingRaise.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/PostLoadQueue.h"

namespace
{
// Each pointer may be null and is tested before it is called, so a feature whose hook is not set
// simply does nothing.
ScriptComponentHooks s_Hooks;

const CommonScriptingClasses* Common()
{
    return GetCommonScriptingClassesOrNull();
}

// Looks at the declared return type, not at the object returned: a method declared to return
// object starts no coroutine even if it hands back an enumerator.
bool ReturnsEnumerator(const ScriptingMethod& method)
{
    const CommonScriptingClasses* common = Common();
    MonoType* type = method.method ? GetMethodReturnType(method.method) : nullptr;
    return type && common && common->iEnumerator && mono_class_from_mono_type(type) == common->iEnumerator;
}

void WarnInPlayMode(const std::string& text, int instanceID)
{
    if (IsPlayModeActive())
        WarningStringWithID(text, instanceID);
}

const char* const kMissingScript = "The referenced script on this Behaviour is missing!";
} // namespace

ScriptCallbackList& GetGUIBehaviourList()
{
    static ScriptCallbackList list;
    return list;
}

ScriptCallbackList& GetRenderObjectBehaviourList()
{
    static ScriptCallbackList list;
    return list;
}

void SetScriptComponentHooks(const ScriptComponentHooks& hooks)
{
    s_Hooks = hooks;
}

const ScriptComponentHooks& GetScriptComponentHooks()
{
    return s_Hooks;
}

// --- Coroutine list ---------------------------------------------------------------

void CoroutineList::PushBack(Coroutine* coroutine)
{
    // The record must not be in a list yet, since its links are overwritten without a look at
    // them.
    coroutine->m_Previous = last;
    coroutine->m_Next = nullptr;
    if (last)
        last->m_Next = coroutine;
    else
        first = coroutine;
    last = coroutine;
    coroutine->m_InList = true;
}

void CoroutineList::Remove(Coroutine* coroutine)
{
    // Without this test a record outside the list, whose links are both null, would be taken for
    // the only element, and both ends of the list would be cleared.
    if (!coroutine->m_InList)
        return;
    // Taking B out of A, B, C makes C follow A and A precede C. Taking out a sole element finds no
    // neighbour on either side and leaves first and last null.
    if (coroutine->m_Previous)
        coroutine->m_Previous->m_Next = coroutine->m_Next;
    else
        first = coroutine->m_Next;
    if (coroutine->m_Next)
        coroutine->m_Next->m_Previous = coroutine->m_Previous;
    else
        last = coroutine->m_Previous;
    coroutine->m_Previous = coroutine->m_Next = nullptr;
    coroutine->m_InList = false;
}

// Detaches the records without freeing them, as managed objects may still hold some. Clearing
// m_Behaviour keeps a surviving record from pointing at a destroyed component.
void CoroutineList::Forget()
{
    for (Coroutine* c = first; c != nullptr;)
    {
        // Read before the links are cleared, or the walk would end after the first record.
        Coroutine* next = c->m_Next;
        c->m_Previous = c->m_Next = nullptr;
        c->m_InList = false;
        c->m_Behaviour = nullptr;
        c = next;
    }
    first = last = nullptr;
}

// --- Class ------------------------------------------------------------------------

MonoBehaviour::MonoBehaviour(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    m_GUINode.owner = this;
    m_RenderObjectNode.owner = this;
}

MonoBehaviour::~MonoBehaviour()
{
    {
        InstanceIDMapLock lock;
        ReleaseScriptInstance();
    }
    if (m_GUIState && s_Hooks.deleteGUIState)
        s_Hooks.deleteGUIState(m_GUIState);
    m_GUIState = nullptr;
    // The nodes are members of this object, so one left in a list would have its manager point
    // into freed memory.
    RemoveFromAllLists();
    m_ActiveCoroutines.Forget();
}

void MonoBehaviour::RegisterClass()
{
    RegisterObjectClass<MonoBehaviour>();
}

namespace
{
// Whether the instance still stands for this component. Safe to ask after
// the component may have been destroyed: the component is not touched.
bool StillBound(MonoObject* instance, const Object* self)
{
    return GetCachedPtrFromManaged(instance) == self;
}
} // namespace

// Gives the null method, which tests as false, for an unbound component or an index outside the
// table, so callers can ask for a slot without checking the binding. Both pointers are tested
// because a cache with an invalid script type is kept while m_Methods stays null.
const ScriptingMethod& MonoBehaviour::GetMethod(int index) const
{
    if (m_Methods == nullptr || m_ScriptCache == nullptr || index < 0 || size_t(index) >= m_ScriptCache->methods.size())
        return kNullScriptingMethod;
    return m_Methods[index];
}

// Coroutines, list nodes and the audio filter go while the script instance is still bound.
// ReleaseScriptInstance then clears the method table, after which GetMethod gives the null method
// for every index.
void MonoBehaviour::CleanupBeforeDestroy()
{
    StopAllCoroutines(*this);
    RemoveFromAllLists();
    if (m_AudioCustomFilter && s_Hooks.deleteAudioFilter)
        s_Hooks.deleteAudioFilter(m_AudioCustomFilter);
    m_AudioCustomFilter = nullptr;
    {
        InstanceIDMapLock lock;
        ReleaseScriptInstance();
    }
    Behaviour::CleanupBeforeDestroy();
}

void MonoBehaviour::CallDisableMessages(MonoObject* instance)
{
    if (GetMethod(kScriptMethodOnDisable))
        CallMethod(GetMethod(kScriptMethodOnDisable));
    // StillBound must come first in the condition: OnDisable may have destroyed the component, and
    // GetMethod reads its members.
    if (StillBound(instance, this) && GetMethod(kScriptMethodOnDisableINTERNAL))
        CallMethod(GetMethod(kScriptMethodOnDisableINTERNAL));
}

void MonoBehaviour::WillDestroy()
{
    if (m_IsDestroying)
    {
        ErrorStringWithID(
            "DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour",
            GetInstanceID());
        return;
    }
    // Set before any managed code runs, so that a script destroying itself again from OnDisable or
    // OnDestroy ends in the error above instead of recursing.
    m_IsDestroying = true;
    MonoObject* instance = GetInstance();
    // A script whose Awake never ran gets no OnDisable or OnDestroy here either.
    if (instance == nullptr || !m_DidAwake)
        return;
    const int type = GetScriptType();
    // These types get their disable messages here; an ordinary component gets them from
    // RemoveFromUpdateList instead.
    if (type == kScriptTypeScriptableObject || type == kScriptTypeEditorScript)
        CallDisableMessages(instance);
    if (!StillBound(instance, this))
        return;
    if (GetMethod(kScriptMethodOnDestroy))
        CallMethod(GetMethod(kScriptMethodOnDestroy));
}

bool MonoBehaviour::IsBeingDestroyed() const
{
    return m_IsDestroying;
}

// Decides who calls Awake. An enabled, active component is passed on to the base class, and
// AddToUpdateList calls Awake if it has not run. The cases that do not take that path are handled
// here, and each managed call is followed by a StillBound test because the base call at the end
// needs a living component.
void MonoBehaviour::FinishLoad(int mode)
{
    if (Kavra::GameObject* go = GetGameObjectPtr())
        go->SetSupportedMessagesDirty();
    if (MonoObject* instance = GetInstance())
    {
        const bool active = IsActive();
        if ((mode & kFinishLoadAnimated) != 0 && active && GetMethod(kScriptMethodDidApplyAnimationProperties))
        {
            InvokeNoArgs(kScriptMethodDidApplyAnimationProperties);
            if (!StillBound(instance, this))
                return;
        }
        if (m_Enabled != 0 && active)
        {
            Behaviour::FinishLoad(mode);
            return;
        }
        // A disabled component on an active object gets Awake but not OnEnable. A scriptable
        // object gets both, active or not. Once m_DidAwake is set neither is called again from
        // here.
        if (!m_DidAwake)
        {
            const int type = GetScriptType();
            const bool scriptable = type == kScriptTypeScriptableObject || type == kScriptTypeEditorScript;
            if (active || scriptable)
            {
                CallAwake();
                if (!StillBound(instance, this))
                    return;
            }
            if (scriptable && GetMethod(kScriptMethodOnEnable))
            {
                CallMethod(GetMethod(kScriptMethodOnEnable));
                if (!StillBound(instance, this))
                    return;
            }
        }
    }
    Behaviour::FinishLoad(mode);
}

void MonoBehaviour::ResetForContext()
{
    // The player keeps the play-mode flag on: "Reset" is an editor affair.
    if (HasInstance() && !IsPlayModeActive())
    {
        ScriptingMethod reset = FindMethodInClassHierarchy(GetClass(), "Reset", kSearchNoParameters);
        if (reset)
            CallMethod(reset);
    }
}

// With a game object the component has that object's name, and SetName renames the object. m_Name
// counts only while there is none, so a name stored there is hidden as soon as a game object
// exists.
const char* MonoBehaviour::GetName() const
{
    if (Kavra::GameObject* go = GetGameObjectPtr())
        return go->GetName();
    return m_Name.c_str();
}

void MonoBehaviour::SetName(std::string_view name)
{
    if (Kavra::GameObject* go = GetGameObjectPtr())
        go->SetName(name);
    else
        m_Name = name;
}

// Works from the method names in the cache rather than from the slots. A script with
// OnCollisionStay and OnCollisionEnter gives 0x1 | 0x2 = 0x3; adding OnCollisionExit changes
// nothing, as it shares the bit of OnCollisionEnter. The three 2D collision methods share 0x100.
// An unbound component gives 0.
uint32_t MonoBehaviour::GetMessageMask() const
{
    if (!HasInstance() || m_ScriptCache == nullptr)
        return 0;
    auto has = [this](const char* name) { return m_ScriptCache->methodsByName.count(name) != 0; };
    uint32_t mask = 0;
    if (has("OnCollisionStay"))
        mask |= 0x1;
    if (has("OnCollisionEnter") || has("OnCollisionExit"))
        mask |= 0x2;
    if (has("OnWillRenderObject"))
        mask |= 0x10;
    if (has("OnAnimatorMove"))
        mask |= 0x40;
    if (has("OnAnimatorIK"))
        mask |= 0x80;
    if (has("OnCollisionEnter2D") || has("OnCollisionExit2D") || has("OnCollisionStay2D"))
        mask |= 0x100;
    return mask;
}

void MonoBehaviour::Deactivate(int operation)
{
    // RemoveFromUpdateList does not stop coroutines, so merely leaving the update lists lets them
    // run on; deactivation ends them.
    StopAllCoroutines(*this);
    Behaviour::Deactivate(operation);
}

// --- Per-frame calls ------------------------------------------------------------------

void MonoBehaviour::InvokeNoArgs(int index)
{
    // Neither the slot nor the instance is tested here: callers check both first, and test
    // StillBound afterwards if they go on using the component.
    ScriptingInvocationNoArgs invocation(GetMethod(index));
    invocation.object = GetInstance();
    invocation.logContextInstanceID = GetInstanceID();
    invocation.Invoke();
}

void MonoBehaviour::CallStart()
{
    // Set before the calls, so anything that Main or Start calls back into already sees the
    // component as started.
    m_DidStart = true;
    MonoObject* instance = GetInstance();
    // Main goes before Start, and either may be a coroutine. Start is skipped if Main destroyed
    // the component.
    if (GetMethod(kScriptMethodCoroutineMain))
    {
        CallMethodOrCoroutine(GetMethod(kScriptMethodCoroutineMain));
        if (!StillBound(instance, this))
            return;
    }
    if (GetMethod(kScriptMethodCoroutineStart))
        CallMethodOrCoroutine(GetMethod(kScriptMethodCoroutineStart));
}

// Queued by AddToUpdateList. A per-frame call may have come first, which is why this goes through
// EnsureStarted and not straight to CallStart.
void MonoBehaviour::DelayedStart(Object* object, void*)
{
    static_cast<MonoBehaviour*>(object)->EnsureStarted();
}

namespace
{
// The instance is fetched before EnsureStarted because Start may destroy the component, and
// StillBound needs the old instance to find that out. IsActive is asked after Start as well, so a
// script that deactivates its object in Start gets no call in the same step.
void CallPerFrame(MonoBehaviour& self, int index)
{
    MonoObject* instance = self.GetInstance();
    if (instance == nullptr)
        return;
    self.EnsureStarted();
    if (!StillBound(instance, &self))
        return;
    const ScriptingMethod& method = self.GetMethod(index);
    if (method && self.IsActive())
    {
        ScriptingInvocationNoArgs invocation(method);
        invocation.object = instance;
        invocation.logContextInstanceID = self.GetInstanceID();
        invocation.Invoke();
    }
}
} // namespace

void MonoBehaviour::Update()
{
    CallPerFrame(*this, kScriptMethodUpdate);
}

void MonoBehaviour::FixedUpdate()
{
    CallPerFrame(*this, kScriptMethodFixedUpdate);
}

void MonoBehaviour::LateUpdate()
{
    CallPerFrame(*this, kScriptMethodLateUpdate);
}

void MonoBehaviour::RenderObject()
{
    MonoObject* instance = GetInstance();
    if (instance == nullptr)
        return;
    EnsureStarted();
    if (StillBound(instance, this) && IsActive() && GetMethod(kScriptMethodRenderObject))
        InvokeNoArgs(kScriptMethodRenderObject);
}

void MonoBehaviour::RenderImageFilter(Object* source, Object* destination)
{
    MonoObject* instance = GetInstance();
    if (instance == nullptr)
        return;
    // Start gets its turn first, as in the per-frame calls. Activity is not tested here, so when
    // the filter applies is up to the caller.
    EnsureStarted();
    if (!StillBound(instance, this) || !GetMethod(kScriptMethodRenderImageFilter))
        return;
    ScriptingInvocation invocation(GetMethod(kScriptMethodRenderImageFilter));
    invocation.object = instance;
    invocation.logContextInstanceID = GetInstanceID();
    invocation.arguments.AddObject(GetManagedWrapper(source));
    invocation.arguments.AddObject(GetManagedWrapper(destination));
    invocation.Invoke();
}

// Made on first use and kept until the destructor frees it; CleanupBeforeDestroy leaves it alone.
// Without a create hook it stays null, and the scope hook receives that null.
void* MonoBehaviour::GetGUIState()
{
    if (m_GUIState == nullptr && s_Hooks.createGUIState)
        m_GUIState = s_Hooks.createGUIState();
    return m_GUIState;
}

// Lets the managed GUI code decide whether an exception is one of its own. True means it was dealt
// with and needs no log entry. If the class or the method is not found the answer is false, so the
// exception still gets logged.
bool EndGUIFromException(MonoObject* exception)
{
    MonoClass* guiUtility = GetEngineClass("GUIUtility", true);
    ScriptingMethod fromException =
        guiUtility ? FindMethodInClass(guiUtility, "EndGUIFromException", 1) : kNullScriptingMethod;
    if (!fromException)
        return false;
    ScriptingInvocation end(fromException);
    end.arguments.AddObject(exception);
    MonoObject* result = end.Invoke();
    return result && IsBoxedTrue(result);
}

// Runs OnGUI between the managed begin and end calls. The result is false when there is no OnGUI,
// when Start destroyed the component or when OnGUI threw; otherwise it depends on the event type
// left after the call.
bool MonoBehaviour::DoGUI(int layoutFlag, int skinMode)
{
    MonoObject* instance = GetInstance();
    if (instance == nullptr || !GetMethod(kScriptMethodGUI))
        return false;
    EnsureStarted();
    if (!StillBound(instance, this))
        return false;
    const CommonScriptingClasses* common = Common();
    // Copied now because OnGUI may destroy the component, and the exception log below still needs
    // the ID.
    const int instanceID = GetInstanceID();
    void* state = GetGUIState();
    if (s_Hooks.beginGUIObjectScope)
        s_Hooks.beginGUIObjectScope(*this, state);
    // Ends the scope even when OnGUI destroyed the component: the scope
    // touches only the GUI's own state.
    auto endScope = [&](bool throughException) {
        if (s_Hooks.endGUIObjectScope)
            s_Hooks.endGUIObjectScope(throughException);
    };

    if (common && common->beginGUI)
    {
        ScriptingInvocation begin(common->beginGUI);
        begin.arguments.AddInt(skinMode);
        begin.arguments.AddInt(instanceID);
        begin.arguments.AddInt(layoutFlag);
        begin.Invoke();
    }
    ScriptingInvocationNoArgs onGUI(GetMethod(kScriptMethodGUI));
    onGUI.object = instance;
    onGUI.logContextInstanceID = instanceID;
    // Automatic logging is off because EndGUIFromException must see the exception first and may
    // claim it.
    onGUI.logException = false;
    MonoObject* exception = nullptr;
    onGUI.Invoke(&exception);
    if (exception)
    {
        // This takes the place of the normal end call, which is skipped after an exception. The
        // scope is closed on both paths, since one left open would affect whatever GUI runs next.
        const bool handled = EndGUIFromException(exception);
        endScope(true);
        if (!handled)
            LogScriptingException(exception, instanceID);
        return false;
    }
    if (common && common->endGUI)
    {
        ScriptingInvocation end(common->endGUI);
        end.arguments.AddInt(layoutFlag);
        end.Invoke();
    }
    endScope(false);
    // Read only after OnGUI, so a change the script made to the current event counts. Without the
    // hook the result is false.
    return s_Hooks.currentEventType && s_Hooks.currentEventType() == 12;
}

// --- Managers -----------------------------------------------------------------------

void MonoBehaviour::CallAwake()
{
    // Set before the call, so that Awake is not entered a second time if it leads back into
    // FinishLoad or AddToUpdateList.
    m_DidAwake = true;
    const ScriptingMethod& awake = GetMethod(kScriptMethodAwake);
    if (!awake)
        return;
    MonoObject* instance = GetInstance();
    // An Awake that throws disables the component. The StillBound test keeps SetEnabled away from
    // a component that Awake destroyed before throwing.
    if (!CallMethod(awake) && StillBound(instance, this))
        SetEnabled(false);
}

// Puts the component into the lists its script has methods for, then runs Awake and OnEnable. The
// nodes go in first, so a callback that disables the component finds them there and
// RemoveFromUpdateList can take them out again. That is also why m_Enabled is tested after each
// callback: if it is 0, the remaining steps must not undo the removal.
void MonoBehaviour::AddToUpdateList()
{
    MonoObject* instance = GetInstance();
    if (instance == nullptr)
        return;
    // The delayed call lets Start run even for a script without a per-frame method.
    // RemoveFromUpdateList cancels it.
    if (GetMethod(kScriptMethodCoroutineStart) || GetMethod(kScriptMethodCoroutineMain))
        GetDelayedCallManager().CallDelayed(&MonoBehaviour::DelayedStart, this, -10.0f, nullptr, 0.0f, nullptr,
                                            DelayedCallManager::kRunFixedFrameRate |
                                                DelayedCallManager::kRunDynamicFrameRate |
                                                DelayedCallManager::kRunStartupFrame);
    MonoScript* script = m_Script.GetInstanceID() != 0
                             ? dynamic_cast<MonoScript*>(FindObjectByInstanceID(m_Script.GetInstanceID()))
                             : nullptr;
    // One order serves all the lists below. A component without a script object, or whose script
    // is not found, gets order 0.
    const int order = script ? script->GetExecutionOrder() : 0;
    if (GetMethod(kScriptMethodUpdate))
        GetBehaviourManager().AddBehaviour(m_UpdateNode, order);
    if (GetMethod(kScriptMethodFixedUpdate))
        GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, order);
    if (GetMethod(kScriptMethodLateUpdate))
        GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, order);
    if (GetMethod(kScriptMethodRenderObject))
        GetRenderObjectBehaviourList().AddBehaviour(m_RenderObjectNode, order);
    if (GetMethod(kScriptMethodGUI))
        GetGUIBehaviourList().AddBehaviour(m_GUINode, order);

    if (!m_DidAwake)
    {
        CallAwake();
        if (!StillBound(instance, this) || m_Enabled == 0)
            return;
    }
    // Activity is asked here, after Awake, because Awake may have deactivated the game object
    // while leaving the component enabled.
    if (GetMethod(kScriptMethodOnEnable) && IsActive())
    {
        InvokeNoArgs(kScriptMethodOnEnable);
        if (!StillBound(instance, this) || m_Enabled == 0)
            return;
    }
    // Reached only if the component survived its callbacks and is still enabled. The bypass call
    // does nothing until an audio filter exists.
    AddImageFilter();
    SetAudioFilterBypass(false);
}

void MonoBehaviour::RemoveFromAllLists()
{
    for (BehaviourListNode* node :
         {&m_UpdateNode, &m_FixedUpdateNode, &m_LateUpdateNode, &m_GUINode, &m_RenderObjectNode})
    {
        // A node without a manager is in no list, for instance because the script lacks that
        // method, and is passed over.
        if (node->manager)
            node->manager->RemoveBehaviour(*node);
    }
}

// Undoes AddToUpdateList. The nodes leave before OnDisable runs, so the script is already out of
// the lists while its callback executes. Each later step needs the component alive, hence the
// StillBound tests in between.
void MonoBehaviour::RemoveFromUpdateList()
{
    RemoveFromAllLists();
    MonoObject* instance = GetInstance();
    if (instance == nullptr)
        return;
    if (GetMethod(kScriptMethodRenderImageFilter))
        RemoveImageFilter();
    if (!StillBound(instance, this))
        return;
    // OnDisable pairs with an earlier Awake and is left out if that never ran. The internal
    // variant below has no such condition.
    if (m_DidAwake && GetMethod(kScriptMethodOnDisable))
    {
        CallMethod(GetMethod(kScriptMethodOnDisable));
        if (!StillBound(instance, this))
            return;
    }
    if (GetMethod(kScriptMethodOnDisableINTERNAL))
    {
        CallMethod(GetMethod(kScriptMethodOnDisableINTERNAL));
        if (!StillBound(instance, this))
            return;
    }
    // A Start still waiting must not run on a disabled component. The next AddToUpdateList queues
    // it again.
    if (GetMethod(kScriptMethodCoroutineStart) || GetMethod(kScriptMethodCoroutineMain))
        GetDelayedCallManager().CancelCallDelayed(this, &MonoBehaviour::DelayedStart, nullptr, nullptr);
    SetAudioFilterBypass(true);
}

void MonoBehaviour::AddImageFilter()
{
    const ScriptingMethod& method = GetMethod(kScriptMethodRenderImageFilter);
    if (!method || !s_Hooks.addImageFilter)
        return;
    Kavra::GameObject* go = GetGameObjectPtr();
    Kavra::Component* camera = go ? go->QueryComponent(20) : nullptr;
    // The filter belongs to a camera on the same game object; without one nothing is registered
    // and the method is not called through this path.
    if (camera == nullptr)
        return;
    const CommonScriptingClasses* common = Common();
    // Both flags come from attributes on the method itself. If the attribute class is unknown the
    // flag is false.
    const bool ldr = common && common->imageEffectTransformsToLDR &&
                     MethodHasAttribute(method.method, common->imageEffectTransformsToLDR);
    const bool opaque =
        common && common->imageEffectOpaque && MethodHasAttribute(method.method, common->imageEffectOpaque);
    s_Hooks.addImageFilter(*camera, *this, ldr, opaque);
}

void MonoBehaviour::RemoveImageFilter()
{
    if (!s_Hooks.removeImageFilter)
        return;
    // The game object or its camera may be gone already, in which case there is nothing to take
    // the filter from.
    Kavra::GameObject* go = GetGameObjectPtr();
    if (Kavra::Component* camera = go ? go->QueryComponent(20) : nullptr)
        s_Hooks.removeImageFilter(*camera, *this);
}

// Creates the filter on first demand, and only if the script has the audio method and is active. A
// filter that exists is returned even while the component is inactive. The result is null if there
// is no filter or no hook to get its DSP; GetAudioFilterDSP is the variant that creates nothing.
void* MonoBehaviour::GetOrCreateAudioCustomFilter()
{
    if (m_AudioCustomFilter == nullptr && s_Hooks.createAudioFilter && GetMethod(kScriptMethodAudioFilterRead) &&
        IsActive())
        m_AudioCustomFilter = s_Hooks.createAudioFilter(*this);
    return m_AudioCustomFilter && s_Hooks.getAudioFilterDSP ? s_Hooks.getAudioFilterDSP(m_AudioCustomFilter) : nullptr;
}

void MonoBehaviour::SetAudioFilterBypass(bool bypass)
{
    if (m_AudioCustomFilter && s_Hooks.setAudioFilterBypass)
        s_Hooks.setAudioFilterBypass(m_AudioCustomFilter, bypass);
}

void* MonoBehaviour::GetAudioFilterDSP()
{
    return m_AudioCustomFilter && s_Hooks.getAudioFilterDSP ? s_Hooks.getAudioFilterDSP(m_AudioCustomFilter) : nullptr;
}

// Tells the caller whether the component is still there. It is false only if one of the disable
// messages destroyed it; a component without an instance, or whose script object is not found, is
// sent nothing and gives true.
bool MonoBehaviour::DisableForUnload()
{
    MonoObject* instance = GetInstance();
    if (instance == nullptr || FindObjectByInstanceID(m_Script.GetInstanceID()) == nullptr)
        return true;
    const int type = GetScriptType();
    if (type == kScriptTypeScriptableObject || type == kScriptTypeEditorScript)
        CallDisableMessages(instance);
    return StillBound(instance, this);
}

// --- Script binding ---------------------------------------------------------------------

MonoClass* MonoBehaviour::GetClass() const
{
    return m_ScriptCache ? m_ScriptCache->klass : nullptr;
}

int MonoBehaviour::GetScriptType() const
{
    return m_ScriptCache ? m_ScriptCache->scriptType : kScriptTypeNotInitialized;
}

// Prefers the script object and falls back to the bound class. There, namespace Game and class
// Player give "Game.Player", and an empty namespace gives "Player". With neither known the name is
// empty.
std::string MonoBehaviour::GetScriptClassName() const
{
    if (MonoScript* script = dynamic_cast<MonoScript*>(FindObjectByInstanceID(m_Script.GetInstanceID())))
        return script->GetScriptFullClassName();
    if (MonoClass* klass = GetClass())
    {
        const char* ns = mono_class_get_namespace(klass);
        if (ns && ns[0])
            return std::string(ns) + "." + mono_class_get_name(klass);
        return mono_class_get_name(klass);
    }
    return std::string();
}

// As GetScriptClassName, but the fallback leaves out the namespace: Player, not Game.Player.
std::string MonoBehaviour::GetScriptNameForMessages() const
{
    if (MonoScript* script = dynamic_cast<MonoScript*>(FindObjectByInstanceID(m_Script.GetInstanceID())))
        return script->GetScriptClassName();
    if (MonoClass* klass = GetClass())
        return mono_class_get_name(klass);
    return std::string();
}

void MonoBehaviour::SetScript(const PPtr<MonoScript>& script, MonoObject* instance)
{
    // Setting the script already held does not rebuild, so the current instance and its state
    // stay. It only repeats the warning if no class is bound.
    if (script == m_Script)
    {
        if (GetClass() == nullptr)
            WarnInPlayMode(kMissingScript, GetInstanceID());
        return;
    }
    // Stored before it is resolved, for two reasons: the reference is kept even if the script or
    // its class cannot be found, and RebuildScriptInstance looks the script up through this
    // member.
    m_Script = script;
    MonoScript* resolved = dynamic_cast<MonoScript*>(LookupObjectByInstanceIDThreaded(script.GetInstanceID()));
    MonoClass* klass = resolved ? resolved->GetClass() : nullptr;
    if (klass == nullptr)
        WarnInPlayMode(kMissingScript, GetInstanceID());
    RebuildScriptInstance(klass, instance);
}

// A class with a usable script object goes through SetScript, so that m_Script refers to it. A
// class for which none is found is bound directly, and m_Script keeps the value it had.
void MonoBehaviour::SetScriptClass(MonoClass* klass, MonoObject* instance)
{
    if (klass == nullptr)
    {
        WarnInPlayMode(kMissingScript, GetInstanceID());
        return;
    }
    ScriptingManager* manager = GetScriptingManagerPtr();
    MonoScript* script = manager ? manager->FindScriptForClass(klass) : nullptr;
    if (script)
    {
        const int type = script->GetScriptType();
        const std::string name = script->GetScriptFullClassName();
        if (IsValidScriptType(type) && script->GetClass() != nullptr)
        {
            SetScript(PPtr<MonoScript>(script), instance);
            return;
        }
        if (!IsValidScriptType(type))
            ErrorString(FormatString(
                "Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.",
                name.c_str()));
        else
            ErrorString(FormatString(
                "Instance of %s couldn't be created. All script needs to successfully compile first!", name.c_str()));
    }
    RebuildScriptInstance(klass, instance);
}

void MonoBehaviour::CopyScriptFrom(MonoBehaviour& other)
{
    // The script reference is copied if its object can be found; otherwise the class is all there
    // is to go by.
    if (FindObjectByInstanceID(other.m_Script.GetInstanceID()) != nullptr)
        SetScript(other.m_Script);
    else
        SetScriptClass(other.GetClass());
}

// Swaps the script under a component that may be in the update lists. It must leave them first,
// since OnDisable has to run on the old instance with the old method table, and rejoining
// afterwards registers it for the methods the new script has.
void MonoBehaviour::RebuildScriptInstance(MonoClass* klass, MonoObject* instance)
{
    const bool wasAdded = m_IsAdded != 0;
    if (wasAdded)
        RemoveFromUpdateList();
    MonoScript* script = dynamic_cast<MonoScript*>(LookupObjectByInstanceIDThreaded(m_Script.GetInstanceID()));
    // A script that stands for another class is not used, so the cache is then acquired for klass
    // itself.
    if (script && script->GetClass() != klass)
        script = nullptr;
    CreateScriptInstance(klass, instance, script);
    // Tested again because managed code that ran in between, such as OnDisable or the constructor,
    // may have taken the component out.
    if (wasAdded && m_IsAdded != 0)
        AddToUpdateList();
}

void MonoBehaviour::ReleaseScriptInstance()
{
    if (GetCachedScriptingObject() != nullptr)
        SetCachedScriptingObject(nullptr);
    // m_Methods points into the cache's own array, so it must be cleared before the reference is
    // given up. The member is cleared before the release too, so nothing can reach the cache
    // through this component once it may be gone.
    m_Methods = nullptr;
    MonoScriptCache* cache = m_ScriptCache;
    m_ScriptCache = nullptr;
    ReleaseReference(cache);
}

// Binds a class to the component: acquires the cache, checks the script type, then binds the
// instance given or makes a new one. Each failure returns early and leaves the component without
// an instance, which the callers of GetInstance and HasInstance allow for.
void MonoBehaviour::CreateScriptInstance(MonoClass* klass, MonoObject* instance, MonoScript* script)
{
    ReleaseScriptInstance();
    MonoClass* cacheClass = script ? script->GetClass() : klass;
    m_ScriptCache = AcquireScriptCache(cacheClass, this);
    if (m_ScriptCache == nullptr)
        return;
    // The cache is kept for an invalid type, so GetClass and GetScriptType still answer, but
    // m_Methods stays null and no script method can be called by slot.
    if (!IsValidScriptType(m_ScriptCache->scriptType))
    {
        const char* name = cacheClass ? mono_class_get_name(cacheClass) : "";
        WarnInPlayMode(std::string(GetScriptTypeMessage(m_ScriptCache->scriptType, name).c_str()), GetInstanceID());
        return;
    }
    m_Methods = m_ScriptCache->methods.data();
    // An instance passed in comes from managed code, so its constructor is not run here.
    if (instance)
    {
        BindManagedWrapper(instance, this);
        return;
    }
    MonoObject* created = NewManagedObject(m_ScriptCache->klass);
    if (created == nullptr)
    {
        WarnInPlayMode(
            FormatString("The script behaviour '%s' could not be instantiated!", GetScriptClassName().c_str()).c_str(),
            GetInstanceID());
        return;
    }
    // Bound before the constructor runs, so that constructor code can already reach the native
    // component. If the constructor throws, the exception is logged and the instance stays bound.
    BindManagedWrapper(created, this);
    MonoObject* exception = nullptr;
    FindAndInvokeDefaultConstructor(created, &exception);
    if (exception)
        LogScriptingException(exception, GetInstanceIDFromManaged(created));
}

// The order is what scripts see: Reset, where it applies, runs on default values and before Awake,
// which FinishLoad may call.
void MonoBehaviour::ResetNewScriptObject()
{
    ResetToDefaults();
    ResetForContext();
    FinishLoad(kFinishLoadCreated);
}

MonoArray* MonoBehaviour::GetRequiredComponentTypes(MonoClass* klass)
{
    const CommonScriptingClasses* common = Common();
    if (klass == nullptr || common == nullptr || !common->getRequiredComponents)
        return nullptr;
    ScriptingInvocation invocation(common->getRequiredComponents);
    invocation.arguments.AddObject(reinterpret_cast<MonoObject*>(SystemTypeOfClass(klass)));
    return reinterpret_cast<MonoArray*>(invocation.Invoke());
}

// --- Calls by method --------------------------------------------------------------------

ScriptingMethod MonoBehaviour::FindMethod(const char* name) const
{
    if (!HasInstance() || GetClass() == nullptr)
        return kNullScriptingMethod;
    return FindMethodInClassHierarchy(GetClass(), name, kSearchInstanceOnly);
}

// Returns whether the method ended without an exception, which is how CallAwake learns of a
// failure. The outcome is read from the local invocation, so it can be returned even if the call
// destroyed the component.
bool MonoBehaviour::CallMethod(const ScriptingMethod& method)
{
    ScriptingInvocation invocation(method);
    invocation.object = GetInstance();
    invocation.logContextInstanceID = GetInstanceID();
    invocation.AdjustArgumentCount();
    invocation.InvokeChecked();
    return invocation.exception == nullptr;
}

// True means the method was found and called, even if it threw. Overloads with parameters are not
// considered, and a static method is invoked without an object.
bool MonoBehaviour::CallMethodIfAvailable(const char* name)
{
    if (!HasInstance() || GetClass() == nullptr)
        return false;
    ScriptingMethod method = FindMethodInClassHierarchy(GetClass(), name, kSearchNoParameters);
    if (!method)
        return false;
    if (!method.isInstance)
    {
        ScriptingInvocation invocation(method);
        invocation.logContextInstanceID = GetInstanceID();
        invocation.Invoke();
        return true;
    }
    CallMethod(method);
    return true;
}

// Calls a method with at most one argument. A method without parameters ignores the value; one
// with a single parameter needs a value that fits or can be converted; two or more parameters are
// an error. A value that does not fit is handed to managed code at the end. Exceptions come back
// through the out parameter and are not logged here.
MonoObject* MonoBehaviour::InvokeMethodWithValue(const ScriptingMethod& method, MonoObject* value,
                                                 MonoObject** exception)
{
    *exception = nullptr;
    MonoObject* instance = GetInstance();
    const int count = GetMethodParamCount(method.method);
    const char* methodName = GetMethodName(method.method);
    ScriptingInvocation invocation(method);
    invocation.object = instance;
    invocation.logContextInstanceID = GetInstanceID();
    invocation.logException = false;
    if (count == 0)
        return invocation.Invoke(exception);
    // A null value counts as no argument at all, so it is refused even for a parameter of a
    // reference type that could hold null.
    if (count >= 2 || value == nullptr)
    {
        std::string text =
            FormatString("Failed to call function %s of class %s\n", methodName, GetScriptNameForMessages().c_str())
                .c_str();
        if (count >= 2)
            text +=
                FormatString("Calling function %s with 1 parameter but the function requires %d.", methodName, count)
                    .c_str();
        else
            text +=
                FormatString("Calling function %s with no parameters but the function requires %d.", methodName, count)
                    .c_str();
        ErrorStringWithID(text, GetInstanceID());
        return nullptr;
    }

    MonoType* parameterType = GetMethodParamType(method.method, 0);
    const int parameterCode = parameterType ? mono_type_get_type(parameterType) : 0;
    MonoClass* parameterClass = parameterType ? mono_class_from_mono_type(parameterType) : nullptr;
    MonoClass* valueClass = mono_object_get_class(value);
    const int valueCode = mono_type_get_type(mono_class_get_type(valueClass));
    // Converted values live here for the call.
    union
    {
        double d;
        float f;
        int i;
    } converted;
    // The codes in this range are bool, char and the integer and floating-point types. With equal
    // codes the boxed bytes are passed as they are.
    if (parameterCode >= MONO_TYPE_BOOLEAN && parameterCode <= MONO_TYPE_R8)
    {
        if (valueCode == parameterCode)
            invocation.arguments.AddStruct(mono_object_unbox(value));
        else
        {
            void* data = mono_object_unbox(value);
            bool added = true;
            // Only int, float and double convert into one another. An int 3 for a float parameter
            // becomes 3.0f, and a double 2.9 for an int parameter becomes 2, because the cast
            // drops the fraction. Other pairs, such as long to int, add no argument and go to the
            // fallback below.
            if (parameterCode == MONO_TYPE_R8 && valueCode == MONO_TYPE_R4)
                converted.d = *static_cast<float*>(data);
            else if (parameterCode == MONO_TYPE_R8 && valueCode == MONO_TYPE_I4)
                converted.d = *static_cast<int*>(data);
            else if (parameterCode == MONO_TYPE_R4 && valueCode == MONO_TYPE_R8)
                converted.f = float(*static_cast<double*>(data));
            else if (parameterCode == MONO_TYPE_R4 && valueCode == MONO_TYPE_I4)
                converted.f = float(*static_cast<int*>(data));
            else if (parameterCode == MONO_TYPE_I4 && valueCode == MONO_TYPE_R8)
                converted.i = int(*static_cast<double*>(data));
            else if (parameterCode == MONO_TYPE_I4 && valueCode == MONO_TYPE_R4)
                converted.i = int(*static_cast<float*>(data));
            else
                added = false;
            if (added)
                invocation.arguments.AddStruct(&converted);
        }
    }
    else if (parameterCode == MONO_TYPE_STRING)
    {
        if (valueCode == MONO_TYPE_STRING)
            invocation.arguments.AddObject(value);
    }
    else if (parameterCode == MONO_TYPE_VALUETYPE)
    {
        // Structs and enums must match exactly, since the callee reads the raw bytes as its own
        // type.
        if (valueClass == parameterClass)
            invocation.arguments.AddStruct(mono_object_unbox(value));
    }
    else if (parameterCode == MONO_TYPE_CLASS)
    {
        // Arrays and generic instances have type codes of their own, so those parameters match no
        // branch here and use the fallback.
        if (parameterClass && IsSubclassOf(valueClass, parameterClass))
            invocation.arguments.AddObject(value);
    }
    else if (parameterCode == MONO_TYPE_OBJECT)
    {
        invocation.arguments.AddObject(value);
    }

    // The count shows whether a branch above accepted the value: 1 means it did, 0 means no direct
    // match.
    if (invocation.arguments.GetCount() == 1)
        return invocation.Invoke(exception);

    const CommonScriptingClasses* common = Common();
    if (common == nullptr || !common->setupCoroutineInvokeMember)
        return nullptr;
    // Managed code gets the instance, the method name and the value and does the binding itself.
    // Its result is returned like that of a direct call, so an enumerator still becomes a
    // coroutine in CallMethodOrCoroutine. Without this helper the call is dropped and the result
    // is null.
    ScriptingInvocation fallback(common->setupCoroutineInvokeMember);
    fallback.logException = false;
    fallback.arguments.AddObject(instance);
    fallback.arguments.AddString(methodName);
    fallback.arguments.AddObject(value);
    return fallback.Invoke(exception);
}

// The result is null for a plain method, after an exception, and also for a coroutine with nothing
// pending after its first step, so null does not mean that the call failed.
Coroutine* MonoBehaviour::CallMethodOrCoroutine(const ScriptingMethod& method, MonoObject* value)
{
    MonoObject* exception = nullptr;
    MonoObject* result = InvokeMethodWithValue(method, value, &exception);
    if (exception)
    {
        LogScriptingException(exception, GetInstanceIDFromManaged(GetInstance()));
        return nullptr;
    }
    if (result != nullptr && ReturnsEnumerator(method) && HasInstance())
        return CreateCoroutine(*this, result, method);
    return nullptr;
}

// --- Messages -------------------------------------------------------------------------------

bool MonoBehaviour::CanHandleMessage(Object* receiver, const MessageIdentifier& message)
{
    MonoBehaviour& self = *static_cast<MonoBehaviour*>(receiver);
    // Message slots follow the fixed ones: message 3 is looked up at kScriptMethodFixedCount + 3.
    // HandleMessage must use the same sum.
    return self.HasInstance() && self.GetMethod(kScriptMethodFixedCount + message.messageID);
}

void MonoBehaviour::HandleMessage(Object* receiver, const MessageIdentifier& message, MessageData& data)
{
    MonoBehaviour& self = *static_cast<MonoBehaviour*>(receiver);
    MonoObject* instance = self.GetInstance();
    // Copied rather than held by reference, because it is used again after the call, when the
    // script may have destroyed the component or changed its binding and the table may be gone.
    const ScriptingMethod method = self.GetMethod(kScriptMethodFixedCount + message.messageID);
    if (instance == nullptr || !method)
        return;
    // Disabled components do receive messages unless the message itself opts out with this flag.
    if (self.m_Enabled == 0 && (message.options & MessageIdentifier::kDontSendToDisabled) != 0)
        return;

    ScriptingInvocation invocation(method);
    invocation.object = instance;
    invocation.logContextInstanceID = self.GetInstanceID();
    switch (data.kind)
    {
    case kMessageNoParameter: break;
    case kMessageIntParameter: invocation.arguments.AddInt(data.GetInt()); break;
    case kMessageBoolParameter: invocation.arguments.AddBoolean(data.GetBool()); break;
    case kMessageFloatParameter: invocation.arguments.AddFloat(data.GetFloat()); break;
    case kMessageAnyScriptingObject:
    {
        MonoObject* object = static_cast<MonoObject*>(data.scriptingObject);
        MonoType* parameterType =
            GetMethodParamCount(method.method) > 0 ? GetMethodParamType(method.method, 0) : nullptr;
        MonoClass* parameterClass = parameterType ? mono_class_from_mono_type(parameterType) : nullptr;
        // An object of the wrong class must not reach the method, which would treat it as its own
        // parameter type. Null passes the test and is handed over as null.
        if (object && parameterClass && !IsSubclassOf(mono_object_get_class(object), parameterClass))
        {
            ErrorStringWithID(FormatString("%s couldn't be called because the expected parameter %s doesn't match %s.",
                                           GetMethodName(method.method), mono_class_get_name(parameterClass),
                                           mono_class_get_name(mono_object_get_class(object))),
                              self.GetInstanceID());
            return;
        }
        invocation.arguments.AddObject(object);
        break;
    }
    case kMessageCollisionParameter:
        // Without a conversion hook the script is still called, with null as its collision.
        invocation.arguments.AddObject(s_Hooks.convertCollision ? s_Hooks.convertCollision(data.GetPointer<void>())
                                                                : nullptr);
        break;
    case kMessageCollision2DParameter:
        invocation.arguments.AddObject(s_Hooks.convertCollision2D ? s_Hooks.convertCollision2D(data.GetPointer<void>())
                                                                  : nullptr);
        break;
    // Any other kind is taken to carry a pointer to an engine Object, so a new kind with different
    // data needs a case of its own above.
    default: invocation.arguments.AddObject(GetManagedWrapper(data.GetPointer<Object>())); break;
    }
    MonoObject* result = invocation.Invoke();
    // The StillBound test comes before self is used again: a message handler that destroyed its
    // component gets no coroutine, even if it returned an enumerator.
    if (result != nullptr && invocation.exception == nullptr && ReturnsEnumerator(method) &&
        StillBound(instance, &self))
        CreateCoroutine(self, result, method);
}

// --- Registration -----------------------------------------------------------------------

namespace
{
// The class ID is compared before the static cast. Null and objects of other classes give null,
// for which the hooks below return a neutral result.
MonoBehaviour* ScriptComponentOf(Object* object)
{
    return object && object->GetClassID() == kClassMonoBehaviour ? static_cast<MonoBehaviour*>(object) : nullptr;
}

void SetScriptHook(Kavra::Component* component, Object* script)
{
    // An object that is not a MonoScript becomes a null reference here, and SetScript then treats
    // it like a missing script.
    if (MonoBehaviour* behaviour = ScriptComponentOf(component))
        behaviour->SetScript(PPtr<MonoScript>(dynamic_cast<MonoScript*>(script)));
}

EngineString ScriptClassNameHook(Object* object)
{
    MonoBehaviour* behaviour = ScriptComponentOf(object);
    return behaviour ? behaviour->GetScriptClassName() : std::string();
}

Object* ScriptOfHook(Kavra::Component* component)
{
    MonoBehaviour* behaviour = ScriptComponentOf(component);
    return behaviour ? FindObjectByInstanceID(behaviour->GetScript().GetInstanceID()) : nullptr;
}

Object* FindComponentScriptByNameHook(std::string_view name)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    MonoScript* script = manager ? manager->FindScriptByClassName(EngineString(name).c_str()) : nullptr;
    // Scripts of other types, such as scriptable objects, are rejected, since they cannot be added
    // as components.
    if (script == nullptr || script->GetScriptType() != kScriptTypeMonoBehaviour)
        return nullptr;
    return script;
}

int ScriptExecutionOrderHook(Object& object)
{
    MonoBehaviour* behaviour = ScriptComponentOf(&object);
    MonoScript* script = behaviour ? behaviour->GetScript().Dereference() : nullptr;
    // The default of 0 matches the one in AddToUpdateList.
    return script ? script->GetExecutionOrder() : 0;
}

void ReleaseInstanceHook(Object* object)
{
    if (MonoBehaviour* behaviour = ScriptComponentOf(object))
        behaviour->ReleaseScriptInstance();
}
} // namespace

void MonoBehaviour::InitializeClass()
{
    RegisterAllMessagesHandler(kClassMonoBehaviour, &MonoBehaviour::HandleMessage, &MonoBehaviour::CanHandleMessage);
    ComponentScriptingHooks componentHooks;
    componentHooks.findScriptByName = FindComponentScriptByNameHook;
    componentHooks.setScript = SetScriptHook;
    componentHooks.scriptClassName = ScriptClassNameHook;
    componentHooks.scriptOf = ScriptOfHook;
    SetComponentScriptingHooks(componentHooks);
    SetScriptExecutionOrderFunction(&ScriptExecutionOrderHook);
    // The current set is read first and one entry replaced, so hooks that other code installed
    // there survive. The component hooks above are built afresh and passed as a whole set.
    MonoManagerHooks managerHooks = GetMonoManagerHooks();
    managerHooks.releaseScriptInstance = ReleaseInstanceHook;
    SetMonoManagerHooks(managerHooks);
    RegisterMonoBehaviourAnimationBinding();
}

void MonoBehaviour::CleanupClass()
{
    UnregisterMonoBehaviourAnimationBinding();
}

void RegisterScriptComponentClass()
{
    RegisterClassCallbacks(kClassMonoBehaviour, &MonoBehaviour::RegisterClass, &MonoBehaviour::InitializeClass, nullptr,
                           &MonoBehaviour::CleanupClass);
}

MonoBehaviour* GetMonoBehaviourFromManaged(MonoObject* self)
{
    Object* object = &ManagedObjectRef<Object>::GetReference(self);
    // The cast below relies on this test. A wrapper of another class raises a managed null
    // reference exception, not an invalid cast.
    if (object->GetClassID() != kClassMonoBehaviour)
        RaiseNullReference();
    return static_cast<MonoBehaviour*>(object);
}
