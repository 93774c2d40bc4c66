// KavraEngine.Component and GameObject: components by type and by name,
// adding components, primitives, and script messages.
#include "Runtime/Mono/ScriptingCallByName.h"
#include "Runtime/Mono/ScriptingObjectSearch.h"
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/meshes/Primitives.h"
#include "Runtime/objects/GameObjectUtility.h"

namespace
{
Kavra::GameObject& GameObjectOf(MonoObject* self)
{
    return ManagedObjectRef<Kavra::GameObject>::GetReference(self);
}

MonoObject* Component_get_gameObject(MonoObject* self)
{
    return GetManagedWrapper(ManagedObjectRef<Kavra::Component>::GetReference(self).GetGameObjectPtr());
}

MonoObject* Component_GetComponent(MonoObject* self, MonoReflectionType* type)
{
    return FindByScriptingType(GameObjectOfComponentOrRaise(self), type);
}

MonoArray* Component_GetComponents(MonoObject* self, MonoReflectionType* type)
{
    return GetComponentsAsArray(GameObjectOfComponentOrRaise(self), type, false, false, true, false);
}

MonoArray* Component_GetComponentsWithCorrectReturnType(MonoObject* self, MonoReflectionType* type)
{
    return GetComponentsAsArray(GameObjectOfComponentOrRaise(self), type, true, false, true, false);
}

void Component_GetComponentsForListInternal(MonoObject* self, MonoReflectionType* searchType,
                                            MonoReflectionType* elementType, MonoBoolean recursive,
                                            MonoBoolean includeInactive, MonoObject* list)
{
    GetComponentsIntoList(GameObjectOfComponentOrRaise(self), searchType, elementType, recursive != 0,
                          includeInactive != 0, false, list);
}

MonoObject* GameObject_GetComponent(MonoObject* self, MonoReflectionType* type)
{
    return FindByScriptingType(GameObjectOf(self), type);
}

MonoObject* GameObject_GetComponentByName(MonoObject* self, MonoString* name)
{
    Kavra::GameObject& go = GameObjectOf(self);
    return GetComponentByName(go, ScriptingStringToCpp(name).c_str());
}

MonoArray* GameObject_GetComponentsInternal(MonoObject* self, MonoReflectionType* type, MonoBoolean useSearchType,
                                            MonoBoolean recursive, MonoBoolean includeInactive, MonoBoolean upwards)
{
    return GetComponentsAsArray(GameObjectOf(self), type, useSearchType != 0, recursive != 0, includeInactive != 0,
                                upwards != 0);
}

void GameObject_GetComponentsForListInternal(MonoObject* self, MonoReflectionType* searchType,
                                             MonoReflectionType* elementType, MonoBoolean recursive,
                                             MonoBoolean includeInactive, MonoBoolean upwards, MonoObject* list)
{
    GetComponentsIntoList(GameObjectOf(self), searchType, elementType, recursive != 0, includeInactive != 0,
                          upwards != 0, list);
}

void GameObject_Internal_CreateGameObject(MonoObject* self, MonoString* name)
{
    const EngineString text = name ? ScriptingStringToCpp(name) : EngineString();
    BindManagedWrapper(self, CreateGameObject(name ? text.c_str() : nullptr));
}

MonoObject* GameObject_Internal_AddComponentWithType(MonoObject* self, MonoReflectionType* type)
{
    return AddComponentByType(GameObjectOf(self), type);
}

MonoObject* GameObject_CreatePrimitive(int type)
{
    return GetManagedWrapper(CreatePrimitive(type));
}

typedef bool (*MessageSender)(Kavra::GameObject& go, const char* methodName, MonoObject* value);

// SendMessage, SendMessageUpwards and BroadcastMessage of Component (on its
// game object) and of GameObject; the options argument has no effect.
template<MessageSender Send>
void Component_Message(MonoObject* self, MonoString* name, MonoObject* value, int)
{
    Kavra::GameObject& go = GameObjectOfComponentOrRaise(self);
    Send(go, ScriptingStringToCpp(name).c_str(), value);
}

template<MessageSender Send>
void GameObject_Message(MonoObject* self, MonoString* name, MonoObject* value, int)
{
    Kavra::GameObject& go = GameObjectOf(self);
    Send(go, ScriptingStringToCpp(name).c_str(), value);
}

const InternalCallEntry kCalls[] = {
    InternalCall<&Component_get_gameObject>("KavraEngine.Component::get_gameObject"),
    InternalCall<&Component_GetComponent>("KavraEngine.Component::GetComponent"),
    InternalCall<&Component_GetComponents>("KavraEngine.Component::GetComponents"),
    InternalCall<&Component_GetComponentsWithCorrectReturnType>(
        "KavraEngine.Component::GetComponentsWithCorrectReturnType"),
    InternalCall<&Component_GetComponentsForListInternal>("KavraEngine.Component::GetComponentsForListInternal"),
    InternalCall<&Component_Message<&SendMessageUpwardsFromGameObject>>("KavraEngine.Component::SendMessageUpwards"),
    InternalCall<&Component_Message<&SendMessageToGameObject>>("KavraEngine.Component::SendMessage"),
    InternalCall<&Component_Message<&BroadcastMessageToGameObject>>("KavraEngine.Component::BroadcastMessage"),
    InternalCall<&GameObject_CreatePrimitive>("KavraEngine.GameObject::CreatePrimitive"),
    InternalCall<&GameObject_GetComponent>("KavraEngine.GameObject::GetComponent"),
    InternalCall<&GameObject_GetComponentByName>("KavraEngine.GameObject::GetComponentByName"),
    InternalCall<&GameObject_GetComponentsInternal>("KavraEngine.GameObject::GetComponentsInternal"),
    InternalCall<&GameObject_GetComponentsForListInternal>("KavraEngine.GameObject::GetComponentsForListInternal"),
    InternalCall<&GameObject_Message<&SendMessageUpwardsFromGameObject>>("KavraEngine.GameObject::SendMessageUpwards"),
    InternalCall<&GameObject_Message<&SendMessageToGameObject>>("KavraEngine.GameObject::SendMessage"),
    InternalCall<&GameObject_Message<&BroadcastMessageToGameObject>>("KavraEngine.GameObject::BroadcastMessage"),
    InternalCall<&GameObject_Internal_AddComponentWithType>("KavraEngine.GameObject::Internal_AddComponentWithType"),
    InternalCall<&GameObject_Internal_CreateGameObject>("KavraEngine.GameObject::Internal_CreateGameObject"),
};
} // namespace

KAVRA_INTERNAL_CALL_TABLE(Component, kCalls);
