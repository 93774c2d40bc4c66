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
    if (!(repeatRate == 0.0f || repeatRate > 0.00001f))
        RaiseKavraException("%s", "Invoke repeat rate has to be larger than 0.00001F)");
    GetDelayedCallManager().CallDelayed(
        &ForwardInvokeToScript, &behaviour, time, CopyName(methodName), repeatRate, &FreeName,
        DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate);
}

void ForwardInvokeToScript(Object* object, void* methodName)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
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
    const int goID = go.GetInstanceID();
    // Handlers may add or remove components: walk a snapshot of the IDs.
    std::vector<int> components;
    for (const auto& entry : go.GetComponentContainerInternal())
        if (entry.first == kClassMonoBehaviour)
            components.push_back(entry.second.GetInstanceID());
    bool received = false;
    for (int id : components)
    {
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
    for (int id : chain)
        if (Kavra::GameObject* current = CastToGameObject(FindObjectByInstanceID(id)))
            received |= SendMessageToGameObject(*current, methodName, value);
    return received;
}

bool BroadcastMessageToGameObject(Kavra::GameObject& go, const char* methodName, MonoObject* value)
{
    const int goID = go.GetInstanceID();
    bool received = SendMessageToGameObject(go, methodName, value);
    Kavra::GameObject* self = CastToGameObject(FindObjectByInstanceID(goID));
    Transform* transform = self ? self->GetTransformPtr() : nullptr;
    if (transform == nullptr)
        return received;
    std::vector<int> children;
    children.reserve(transform->GetChildrenInternal().size());
    for (const auto& child : transform->GetChildrenInternal())
        if (Transform* t = child.Get())
            children.push_back(t->GetGameObjectInstanceID());
    for (int id : children)
        if (Kavra::GameObject* child = CastToGameObject(FindObjectByInstanceID(id)))
            received = BroadcastMessageToGameObject(*child, methodName, value) || received;
    return received;
}

// --- Internal calls ----------------------------------------------------------------------

namespace
{
Kavra::GameObject& GameObjectOfComponent(MonoObject* self)
{
    Kavra::GameObject* go = GetNativeOrRaise<Kavra::Component>(self)->GetGameObjectPtr();
    if (go == nullptr)
        RaiseNullReference();
    return *go;
}

void MonoBehaviour_Invoke(MonoObject* self, MonoString* name, float time)
{
    ScriptingInternalCall(
        [&] { InvokeDelayed(*GetMonoBehaviourFromManaged(self), ScriptingStringToCpp(name).c_str(), time, 0.0f); });
}

void MonoBehaviour_InvokeRepeating(MonoObject* self, MonoString* name, float time, float rate)
{
    ScriptingInternalCall(
        [&] { InvokeDelayed(*GetMonoBehaviourFromManaged(self), ScriptingStringToCpp(name).c_str(), time, rate); });
}

void MonoBehaviour_CancelInvoke(MonoObject* self, MonoString* name)
{
    ScriptingInternalCall(
        [&] { CancelInvoke(*GetMonoBehaviourFromManaged(self), ScriptingStringToCpp(name).c_str()); });
}

void MonoBehaviour_Internal_CancelInvokeAll(MonoObject* self)
{
    ScriptingInternalCall([&] { CancelAllInvokes(*GetMonoBehaviourFromManaged(self)); });
}

MonoBoolean MonoBehaviour_IsInvoking(MonoObject* self, MonoString* name)
{
    return ScriptingInternalCall([&]() -> MonoBoolean {
        return IsInvoking(*GetMonoBehaviourFromManaged(self), ScriptingStringToCpp(name).c_str());
    });
}

MonoBoolean MonoBehaviour_Internal_IsInvokingAll(MonoObject* self)
{
    return ScriptingInternalCall([&]() -> MonoBoolean { return IsInvokingAny(*GetMonoBehaviourFromManaged(self)); });
}

void Component_SendMessage(MonoObject* self, MonoString* name, MonoObject* value, int)
{
    ScriptingInternalCall(
        [&] { SendMessageToGameObject(GameObjectOfComponent(self), ScriptingStringToCpp(name).c_str(), value); });
}

void Component_SendMessageUpwards(MonoObject* self, MonoString* name, MonoObject* value, int)
{
    ScriptingInternalCall([&] {
        SendMessageUpwardsFromGameObject(GameObjectOfComponent(self), ScriptingStringToCpp(name).c_str(), value);
    });
}

void Component_BroadcastMessage(MonoObject* self, MonoString* name, MonoObject* value, int)
{
    ScriptingInternalCall(
        [&] { BroadcastMessageToGameObject(GameObjectOfComponent(self), ScriptingStringToCpp(name).c_str(), value); });
}

void GameObject_SendMessage(MonoObject* self, MonoString* name, MonoObject* value, int)
{
    ScriptingInternalCall([&] {
        SendMessageToGameObject(*GetNativeOrRaise<Kavra::GameObject>(self), ScriptingStringToCpp(name).c_str(), value);
    });
}

void GameObject_SendMessageUpwards(MonoObject* self, MonoString* name, MonoObject* value, int)
{
    ScriptingInternalCall([&] {
        SendMessageUpwardsFromGameObject(*GetNativeOrRaise<Kavra::GameObject>(self), ScriptingStringToCpp(name).c_str(),
                                         value);
    });
}

void GameObject_BroadcastMessage(MonoObject* self, MonoString* name, MonoObject* value, int)
{
    ScriptingInternalCall([&] {
        BroadcastMessageToGameObject(*GetNativeOrRaise<Kavra::GameObject>(self), ScriptingStringToCpp(name).c_str(),
                                     value);
    });
}
} // namespace

void RegisterCallByNameInternalCalls()
{
    RegisterInternalCall("KavraEngine.MonoBehaviour::Invoke", reinterpret_cast<const void*>(&MonoBehaviour_Invoke));
    RegisterInternalCall("KavraEngine.MonoBehaviour::InvokeRepeating",
                         reinterpret_cast<const void*>(&MonoBehaviour_InvokeRepeating));
    RegisterInternalCall("KavraEngine.MonoBehaviour::CancelInvoke",
                         reinterpret_cast<const void*>(&MonoBehaviour_CancelInvoke));
    RegisterInternalCall("KavraEngine.MonoBehaviour::Internal_CancelInvokeAll",
                         reinterpret_cast<const void*>(&MonoBehaviour_Internal_CancelInvokeAll));
    RegisterInternalCall("KavraEngine.MonoBehaviour::IsInvoking",
                         reinterpret_cast<const void*>(&MonoBehaviour_IsInvoking));
    RegisterInternalCall("KavraEngine.MonoBehaviour::Internal_IsInvokingAll",
                         reinterpret_cast<const void*>(&MonoBehaviour_Internal_IsInvokingAll));
    RegisterInternalCall("KavraEngine.Component::SendMessage", reinterpret_cast<const void*>(&Component_SendMessage));
    RegisterInternalCall("KavraEngine.Component::SendMessageUpwards",
                         reinterpret_cast<const void*>(&Component_SendMessageUpwards));
    RegisterInternalCall("KavraEngine.Component::BroadcastMessage",
                         reinterpret_cast<const void*>(&Component_BroadcastMessage));
    RegisterInternalCall("KavraEngine.GameObject::SendMessage", reinterpret_cast<const void*>(&GameObject_SendMessage));
    RegisterInternalCall("KavraEngine.GameObject::SendMessageUpwards",
                         reinterpret_cast<const void*>(&GameObject_SendMessageUpwards));
    RegisterInternalCall("KavraEngine.GameObject::BroadcastMessage",
                         reinterpret_cast<const void*>(&GameObject_BroadcastMessage));
}
