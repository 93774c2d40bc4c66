#pragma once
// The script component: one managed instance of a script class bound to one
// native component, receiving the engine's per-frame calls and messages.
#include <string>

#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptFieldTransfer.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/ObjectRef.h"

class MonoScript;
class MonoBehaviour;
struct Coroutine;

// A list of script components that another subsystem walks (the GUI
// manager's OnGUI list, the camera registry's OnRenderObject list). Members
// join and leave through their list nodes; the walker reads GetMembers.
class ScriptCallbackList : public BaseBehaviourManager
{
public:
    void Update() override {}
};
ScriptCallbackList& GetGUIBehaviourList();
ScriptCallbackList& GetRenderObjectBehaviourList();

// What script components need of subsystems built on top of this one (GUI
// state, camera image filters, audio filters, collision records). Unset
// entries mean the subsystem is absent: the feature is skipped.
struct ScriptComponentHooks
{
    // Immediate-mode GUI: the current event's type (12: used), the scope
    // around one behaviour's OnGUI (ended through an exception or normally;
    // the behaviour may be gone by then), and its per-behaviour state.
    int (*currentEventType)() = nullptr;
    void (*beginGUIObjectScope)(MonoBehaviour& behaviour, void* guiState) = nullptr;
    void (*endGUIObjectScope)(bool throughException) = nullptr;
    void* (*createGUIState)() = nullptr;
    void (*deleteGUIState)(void* guiState) = nullptr;
    // Camera image filters (camera component, behaviour, LDR flag, opaque flag).
    void (*addImageFilter)(Kavra::Component& camera, MonoBehaviour& behaviour, bool transformsToLDR,
                           bool opaque) = nullptr;
    void (*removeImageFilter)(Kavra::Component& camera, MonoBehaviour& behaviour) = nullptr;
    // Audio custom filters.
    void* (*createAudioFilter)(MonoBehaviour& behaviour) = nullptr;
    void (*deleteAudioFilter)(void* filter) = nullptr;
    void (*setAudioFilterBypass)(void* filter, bool bypass) = nullptr;
    void* (*getAudioFilterDSP)(void* filter) = nullptr;
    // Managed collision objects made from native collision records.
    MonoObject* (*convertCollision)(void* record) = nullptr;
    MonoObject* (*convertCollision2D)(void* record) = nullptr;
};
void SetScriptComponentHooks(const ScriptComponentHooks& hooks);
const ScriptComponentHooks& GetScriptComponentHooks();

// The head of a component's running coroutines (intrusive, in start order).
struct CoroutineList
{
    Coroutine* first = nullptr;
    Coroutine* last = nullptr;
    bool IsEmpty() const { return first == nullptr; }
    void PushBack(Coroutine* coroutine);
    void Remove(Coroutine* coroutine);
    // Unlinks every node without touching the records.
    void Forget();
};

class MonoBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(MonoBehaviour, Behaviour, kClassMonoBehaviour)
    DECLARE_OBJECT_SERIALIZE(MonoBehaviour)
public:
    MonoBehaviour(MemoryLabel label, ObjectCreationMode mode);
    ~MonoBehaviour() override;

    static void RegisterClass();
    static void InitializeClass();
    static void CleanupClass();

    // OnDisable of scriptable objects and OnDestroy, outside the object lock.
    void WillDestroy() override;
    void CleanupBeforeDestroy() override;
    void FinishLoad(int mode) override;
    void ResetForContext() override;
    const char* GetName() const override;
    void SetName(std::string_view name) override;
    bool HasInstanceSpecificLayout() const override { return true; }
    uint32_t GetMessageMask() const override;
    void Deactivate(int operation) override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void AddToUpdateList() override;
    void RemoveFromUpdateList() override;
    // One OnGUI call for the current event; true when it used the event.
    virtual bool DoGUI(int layoutFlag, int skinMode);

    // Script binding.
    void SetScript(const PPtr<MonoScript>& script, MonoObject* instance = nullptr);
    void SetScriptClass(MonoClass* klass, MonoObject* instance = nullptr);
    void CopyScriptFrom(MonoBehaviour& other);
    void RebuildScriptInstance(MonoClass* klass, MonoObject* instance = nullptr);
    void CreateScriptInstance(MonoClass* klass, MonoObject* instance = nullptr, MonoScript* script = nullptr);
    // Unbinds the managed instance (its native pointer is cleared) and drops the cache.
    void ReleaseScriptInstance();
    void ResetNewScriptObject();

    PPtr<MonoScript> GetScript() const { return m_Script; }
    MonoObject* GetInstance() const { return static_cast<MonoObject*>(GetCachedScriptingObject()); }
    bool HasInstance() const { return GetCachedScriptingObject() != nullptr; }
    MonoClass* GetClass() const;
    int GetScriptType() const;
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    std::string GetScriptClassName() const;
    std::string GetScriptNameForMessages() const;
    MonoArray* GetRequiredComponentTypes(MonoClass* klass);
    bool DidAwake() const { return m_DidAwake; }
    // Destruction has begun (OnDestroy may be running).
    bool IsBeingDestroyed() const;
    bool DidStart() const { return m_DidStart; }
    bool GetUseGUILayout() const { return m_UseGUILayout; }
    void SetUseGUILayout(bool use) { m_UseGUILayout = use; }
    const ScriptingMethod& GetMethod(int index) const;
    void* GetGUIState();

    // Calls by method.
    ScriptingMethod FindMethod(const char* name) const;
    bool CallMethod(const ScriptingMethod& method);
    bool CallMethodIfAvailable(const char* name);
    MonoObject* InvokeMethodWithValue(const ScriptingMethod& method, MonoObject* value, MonoObject** exception);
    Coroutine* CallMethodOrCoroutine(const ScriptingMethod& method, MonoObject* value = nullptr);

    // The class-114 message dispatcher.
    static void HandleMessage(Object* receiver, const MessageIdentifier& message, MessageData& data);
    static bool CanHandleMessage(Object* receiver, const MessageIdentifier& message);

    void RenderObject();
    void RenderImageFilter(Object* source, Object* destination);
    void* GetOrCreateAudioCustomFilter();
    void SetAudioFilterBypass(bool bypass);
    void* GetAudioFilterDSP();
    bool DisableForUnload();
    // Runs Start now when it has not been attempted yet.
    void EnsureStarted()
    {
        if (!m_DidStart && HasInstance())
            CallStart();
    }

    CoroutineList& GetActiveCoroutines() { return m_ActiveCoroutines; }
    BehaviourListNode& GetGUINode() { return m_GUINode; }
    BehaviourListNode& GetRenderObjectNode() { return m_RenderObjectNode; }

private:
    void CallAwake();
    void CallStart();
    // OnDisable, then OnDisableINTERNAL while the instance stays bound.
    void CallDisableMessages(MonoObject* instance);
    void InvokeNoArgs(int index);
    void RemoveFromAllLists();
    void AddImageFilter();
    void RemoveImageFilter();
    static void DelayedStart(Object* object, void* userData);

    PPtr<MonoScript> m_Script;
    std::string m_Name;
    MonoScriptCache* m_ScriptCache = nullptr;
    const ScriptingMethod* m_Methods = nullptr;
    CoroutineList m_ActiveCoroutines;
    BehaviourListNode m_GUINode;
    BehaviourListNode m_RenderObjectNode;
    void* m_GUIState = nullptr;
    void* m_AudioCustomFilter = nullptr;
    bool m_DidAwake = false;
    bool m_DidStart = false;
    bool m_UseGUILayout = true;
    bool m_IsDestroying = false;
};

template<class TransferFunction>
void MonoBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (transfer.IsReading())
    {
        PPtr<MonoScript> script;
        transfer.Transfer(script, "m_Script");
        transfer.Transfer(m_Name, "m_Name", kHideInEditorMask);
        transfer.Align();
        SetScript(script);
    }
    else if (transfer.IsRemapPPtrTransfer())
    {
        PPtr<MonoScript> script = m_Script;
        transfer.Transfer(script, "m_Script");
        if (script.GetInstanceID() != m_Script.GetInstanceID())
            SetScript(script);
    }
    else
    {
        transfer.Transfer(m_Script, "m_Script");
        transfer.Transfer(m_Name, "m_Name", kHideInEditorMask);
        transfer.Align();
    }
    // The script's serialized fields follow the component's own.
    if (HasInstance())
        TransferScriptFields(transfer, GetInstance(), GetClass(), GetScriptCache());
}

MonoBehaviour* GetMonoBehaviourFromManaged(MonoObject* self);
// Hands an exception thrown in GUI code to the managed
// GUIUtility.EndGUIFromException; true when that accepted it (it ended a
// layout group on purpose), so it is not reported.
bool EndGUIFromException(MonoObject* exception);
// The animation binding of the enabled state (class ID 114, binding type 24).
void RegisterMonoBehaviourAnimationBinding();
void UnregisterMonoBehaviourAnimationBinding();
// Registers the class with the class registry (called with the other classes of this area).
void RegisterScriptComponentClass();
