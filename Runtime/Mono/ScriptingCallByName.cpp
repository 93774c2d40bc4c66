/*
 * Runs script methods by name, either later through the delayed-call manager or at once on a game
 * object, its ancestors or its subtree. A delayed call is identified by the behaviour, the address
 * of ForwardInvokeToScript and, where given, the method name, so scheduling, cancelling and
 * querying must all pass that same function. The immediate messages all end in
 * SendMessageToGameObject, which, like the upward walk, keeps instance IDs rather than pointers
 * across handler calls because script code may destroy objects.
 */
#include "Runtime/Mono/ScriptingCallByName.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingRaise.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/Transform.h"

namespace
{
char* CopyName(const char* name)
{
    // The call fires after the caller's string may be gone, so it gets its own copy, terminator
    // included. The memory comes from malloc, so FreeName has to release it with free.
    const size_t length = std::strlen(name);
    char* copy = static_cast<char*>(std::malloc(length + 1));
    std::memcpy(copy, name, length + 1);
    return copy;
}

void FreeName(void* name)
{
    std::free(name);
}

bool SameName(void* callUserData, void* name)
{
    // Compares text, not addresses: each scheduled call owns a separate copy of its name, so the
    // pointers would never match.
    return std::strcmp(static_cast<const char*>(callUserData), static_cast<const char*>(name)) == 0;
}

Kavra::GameObject* ParentGameObject(Kavra::GameObject& go)
{
    Transform* transform = go.GetTransformPtr();
    Transform* parent = transform ? transform->GetParent() : nullptr;
    return parent ? parent->GetGameObjectPtr() : nullptr;
}
} // namespace

void InvokeDelayed(MonoBehaviour& behaviour, const char* methodName, float time, float repeatRate)
{
    // Written as a negated accept test so that NaN, which fails both comparisons, is refused too.
    // 0 and 0.5 pass, while 0.000005 and -1 raise.
    if (!(repeatRate == 0.0f || repeatRate > 0.00001f))
        RaiseKavraException("%s", "Invoke repeat rate has to be larger than 0.00001F)");
    GetDelayedCallManager().CallDelayed(
        &ForwardInvokeToScript, &behaviour, time, CopyName(methodName), repeatRate, &FreeName,
        DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate);
}

void ForwardInvokeToScript(Object* object, void* methodName)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
    // A behaviour without a managed instance when the call fires is skipped silently.
    if (behaviour && behaviour->HasInstance())
        behaviour->CallMethodIfAvailable(static_cast<const char*>(methodName));
}

void CancelInvoke(MonoBehaviour& behaviour, const char* methodName)
{
    GetDelayedCallManager().CancelCallDelayed(&behaviour, &ForwardInvokeToScript, &SameName,
                                              const_cast<char*>(methodName));
}

void CancelAllInvokes(MonoBehaviour& behaviour)
{
    // No comparer and no name are passed, so nothing narrows the match to one method.
    GetDelayedCallManager().CancelCallDelayed(&behaviour, &ForwardInvokeToScript, nullptr, nullptr);
}

bool IsInvoking(MonoBehaviour& behaviour, const char* methodName)
{
    return GetDelayedCallManager().HasDelayedCall(&behaviour, &ForwardInvokeToScript, &SameName,
                                                  const_cast<char*>(methodName));
}

bool IsInvokingAny(MonoBehaviour& behaviour)
{
    return GetDelayedCallManager().HasDelayedCall(&behaviour, &ForwardInvokeToScript, nullptr, nullptr);
}

bool SendMessageToGameObject(Kavra::GameObject& go, const char* methodName, MonoObject* value)
{
    if (!go.IsActiveInHierarchy())
        return false;
    // Taken up front: once a handler has run, `go` may refer to a destroyed object, and only the
    // ID can still be looked up.
    const int goID = go.GetInstanceID();
    // Handlers may add or remove components: walk a snapshot of the IDs.
    std::vector<int> components;
    for (const auto& entry : go.GetComponentContainerInternal())
        if (entry.first == kClassMonoBehaviour)
            components.push_back(entry.second.GetInstanceID());
    bool received = false;
    for (int id : components)
    {
        // Resolved again right before use, since an earlier handler may have destroyed this
        // component.
        Object* object = FindObjectByInstanceID(id);
        if (object == nullptr || object->GetClassID() != kClassMonoBehaviour)
            continue;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
        if (!behaviour->HasInstance())
            continue;
        ScriptingMethod method = behaviour->FindMethod(methodName);
        if (!method)
            continue;
        behaviour->CallMethodOrCoroutine(method, value);
        received = true;
        // With the game object gone the remaining components are not tried. A handler has already
        // run, so the answer is true.
        if (FindObjectByInstanceID(goID) == nullptr)
            return true;
    }
    return received;
}

bool SendMessageUpwardsFromGameObject(Kavra::GameObject& go, const char* methodName, MonoObject* value)
{
    // Walked by IDs: a handler may destroy or reparent what is above.
    std::vector<int> chain;
    for (Kavra::GameObject* current = &go; current != nullptr; current = ParentGameObject(*current))
        chain.push_back(current->GetInstanceID());
    bool received = false;
    // A receiver lower down does not stop the climb: |= evaluates the call each time, and IDs that
    // no longer resolve to a game object are passed over.
    for (int id : chain)
        if (Kavra::GameObject* current = CastToGameObject(FindObjectByInstanceID(id)))
            received |= SendMessageToGameObject(*current, methodName, value);
    return received;
}

bool BroadcastMessageToGameObject(Kavra::GameObject& root, const char* methodName, MonoObject* value)
{
    bool received = false;
    WalkGameObjectHierarchy(root, [&](Kavra::GameObject& go) {
        // The call stands left of || so that it still runs once `received` is true. Swapped, the
        // first receiver would silence the rest of the subtree.
        received = SendMessageToGameObject(go, methodName, value) || received;
        return true;
    });
    return received;
}
