#pragma once
// The per-class record of a script class's message methods, shared by every
// component and script asset of the class through a reference count.
#include <atomic>
#include <map>
#include <string>

#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/objects/MessageHandler.h"

class Object;

enum ScriptType
{
    kScriptTypeMissingClass = -7,
    kScriptTypeGenericClass = -6,
    kScriptTypeInterface = -5,
    kScriptTypeAbstractClass = -4,
    kScriptTypeClassDoesNotExist = -3,
    kScriptTypeNotDerived = -2,
    kScriptTypeNotInitialized = -1,
    kScriptTypeMonoBehaviour = 0,
    kScriptTypeScriptableObject = 1,
    kScriptTypeEditorScript = 2,
};

// Fixed message entries, in table order.
enum ScriptMethodIndex
{
    kScriptMethodUpdate = 0,
    kScriptMethodLateUpdate,
    kScriptMethodFixedUpdate,
    kScriptMethodAwake,
    kScriptMethodStart,
    kScriptMethodMain,
    kScriptMethodRenderObject,
    kScriptMethodOnEnable,
    kScriptMethodOnDisable,
    kScriptMethodOnDisableINTERNAL,
    kScriptMethodCoroutineStart,
    kScriptMethodCoroutineMain,
    kScriptMethodRenderImageFilter,
    kScriptMethodDrawGizmos,
    kScriptMethodGUI,
    kScriptMethodValidateProperties,
    kScriptMethodSerializeNetView,
    kScriptMethodNetworkInstantiate,
    kScriptMethodOnDestroy,
    kScriptMethodAudioFilterRead,
    kScriptMethodDidApplyAnimationProperties,
    kScriptMethodFixedCount // 21; engine message i is at 21 + i
};

// Message parameter kinds and options are the object model's
// (MessageParameterKind, MessageIdentifier::Options).
enum MessageOptions
{
    kMessageSendToScripts = MessageIdentifier::kSendToScripts,
    kMessageDontSendToDisabled = MessageIdentifier::kDontSendToDisabled,
};

class ScriptingManager;

struct MonoScriptCache
{
    std::atomic<int> refCount{1};
    // Set once the base reference (the registry's) has been given back, so a
    // release after the registry is gone never gives it back a second time.
    std::atomic<bool> registryReferenceReleased{false};
    // The manager whose registry holds the cache: a release goes back to it
    // even when it is no longer the one in the manager slot.
    std::atomic<ScriptingManager*> registry{nullptr};
    MonoClass* klass = nullptr;
    DynamicArray<ScriptingMethod> methods;
    std::map<std::string, ScriptingMethod> methodsByName;
    int scriptType = kScriptTypeNotInitialized;
    UInt32 keyHash = 0;
    // Full identity of the class: registry key (never shared by hash alone).
    EngineString classKey;
    // Slot of the script field transfer programs, filled on first use.
    std::atomic<void*> transferCache{nullptr};

    const ScriptingMethod& GetMethod(int index) const { return methods[size_t(index)]; }
    ScriptingMethod FindMethodByName(const char* name) const;
};

// The engine messages scripts may answer: by default the object model's
// message table; another source (or an empty one, to go back) may be set.
struct ScriptMessageDescriptor
{
    const char* name = "";
    const char* parameterClassName = nullptr; // managed parameter class, or null
    int parameterKind = kMessageNoParameter;
    int options = 0;
};
struct ScriptMessageSource
{
    int (*count)() = nullptr;
    bool (*at)(int index, ScriptMessageDescriptor& out) = nullptr;
};
void SetScriptMessageSource(const ScriptMessageSource& source);

// "%s:%s:%s" of the class's assembly name, namespace and name.
EngineString MakeClassKey(MonoClass* klass);

// The cache of the class: the registry's when it lists one, else a new one
// (reference count 1). Adds no reference.
MonoScriptCache* BuildScriptCache(MonoClass* klass, int scriptTypeByte, Object* requester);
// Finds or builds the cache and takes one reference, atomically with
// respect to the registry.
MonoScriptCache* AcquireScriptCache(MonoClass* klass, Object* requester);

const char* GetScriptTypeMessageFormat(int scriptType);
EngineString GetScriptTypeMessage(int scriptType, const char* className);
inline bool IsValidScriptType(int scriptType)
{
    return scriptType >= 0 && scriptType <= 2;
}

void AddReference(MonoScriptCache* cache);
void ReleaseReference(MonoScriptCache* cache);

// The legacy networking module learns RPC method names through this hook.
typedef void (*RpcMethodHook)(const char* methodName);
void SetRpcHook(RpcMethodHook hook);

// Frees the script field transfer programs of a cache when it dies.
typedef void (*ScriptTransferCacheDestroyer)(void* transferCache);
void SetScriptTransferCacheDestroyer(ScriptTransferCacheDestroyer destroyer);
