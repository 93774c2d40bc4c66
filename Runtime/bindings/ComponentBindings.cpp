// KavraEngine.Component and GameObject: the owner and its transform, typed
// component accessors, components by type and by name, active state, tags
// and layers, game object searches, and script messages.
#include "Runtime/Mono/ScriptingCallByName.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjectSearch.h"
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/meshes/Primitives.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/objects/Transform.h"

namespace
{
Kavra::GameObject& GameObjectOf(MonoObject* self)
{
    return ManagedObjectRef<Kavra::GameObject>::GetReference(self);
}

// The engine classes behind the typed accessors of both classes; exact ones
// skip derived classes.
enum AccessorClass
{
    kAccessorRigidbody = 54,
    kAccessorRigidbody2D = 50,
    kAccessorCamera = 20,
    kAccessorLight = 108,
    kAccessorAnimation = 111,
    kAccessorConstantForce = 75,
    kAccessorRenderer = 25,
    kAccessorAudioSource = 82,
    kAccessorGUIText = 132,
    kAccessorNetworkView = 148,
    kAccessorGUIElement = 133,
    kAccessorGUITexture = 131,
    kAccessorCollider = 56,
    kAccessorCollider2D = 53,
    kAccessorHingeJoint = 59,
    kAccessorParticleEmitter = 88,
    kAccessorParticleSystem = 198,
};

template<int ClassID, bool Exact>
MonoObject* TypedComponentOf(Kavra::GameObject& go)
{
    return GetManagedWrapper(Exact ? FindComponentExactClass(go, ClassID) : FindComponent(go, ClassID));
}

template<int ClassID, bool Exact>
MonoObject* Component_TypedAccessor(MonoObject* self)
{
    return TypedComponentOf<ClassID, Exact>(GameObjectOfComponentOrRaise(self));
}

template<int ClassID, bool Exact>
MonoObject* GameObject_TypedAccessor(MonoObject* self)
{
    return TypedComponentOf<ClassID, Exact>(GameObjectOf(self));
}

// Tags by name: an unknown name raises; a tag index without a name raises.
int TagFromNameOrRaise(MonoString* name)
{
    const EngineString text = ScriptingStringToCpp(name);
    int tag = 0;
    if (!StringToTag(text.view(), tag))
        RaiseKavraException("Tag: %s is not defined!", text.c_str());
    return tag;
}

MonoString* TagNameOrRaise(Kavra::GameObject& go)
{
    const EngineString name = TagToName(int(go.GetTag()));
    if (name.empty())
        RaiseKavraException("%s", "GameObject has undefined tag!");
    return NewManagedString(name.c_str());
}

// ---- Component
MonoObject* Component_InternalGetTransform(MonoObject* self)
{
    return GetManagedWrapper(FindTransformComponent(GameObjectOfComponentOrRaise(self)));
}

MonoObject* Component_InternalGetGameObject(MonoObject* self)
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

MonoBoolean Component_get_active(MonoObject* self)
{
    Kavra::GameObject* go = ManagedObjectRef<Kavra::Component>::GetReference(self).GetGameObjectPtr();
    return go != nullptr && go->IsActiveInHierarchy();
}

void Component_set_active(MonoObject* self, MonoBoolean active)
{
    Kavra::GameObject& go = GameObjectOfComponentOrRaise(self);
    if (active)
        go.Activate();
    else
        go.Deactivate(kNormalDeactivate);
}

MonoString* Component_get_tag(MonoObject* self)
{
    return TagNameOrRaise(GameObjectOfComponentOrRaise(self));
}

void Component_set_tag(MonoObject* self, MonoString* tag)
{
    Kavra::GameObject& go = GameObjectOfComponentOrRaise(self);
    go.SetTag(unsigned(TagFromNameOrRaise(tag)));
}

MonoBoolean Component_CompareTag(MonoObject* self, MonoString* tag)
{
    Kavra::GameObject& go = GameObjectOfComponentOrRaise(self);
    return int(go.GetTag()) == TagFromNameOrRaise(tag);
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

// ---- GameObject
MonoObject* GameObject_GetComponent(MonoObject* self, MonoReflectionType* type)
{
    return FindByScriptingType(GameObjectOf(self), type);
}

MonoObject* GameObject_GetComponentByName(MonoObject* self, MonoString* name)
{
    Kavra::GameObject& go = GameObjectOf(self);
    return GetComponentByName(go, ScriptingStringToCpp(name).c_str());
}

// Static flags are an editor matter: never set in the player.
MonoBoolean GameObject_get_isStatic(MonoObject* self)
{
    GameObjectOf(self);
    return 0;
}

void GameObject_set_isStatic(MonoObject* self, MonoBoolean)
{
    GameObjectOf(self);
}

MonoBoolean GameObject_get_isStaticBatchable(MonoObject* self)
{
    GameObjectOf(self);
    return 0;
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

MonoObject* GameObject_get_transform(MonoObject* self)
{
    return GetManagedWrapper(FindTransformComponent(GameObjectOf(self)));
}

int GameObject_get_layer(MonoObject* self)
{
    return int(GameObjectOf(self).GetLayer());
}

// Compared unsigned: negative layers are refused as well.
void GameObject_set_layer(MonoObject* self, int layer)
{
    GameObjectOf(self).SetLayer(unsigned(layer));
}

MonoBoolean GameObject_get_active(MonoObject* self)
{
    return GameObjectOf(self).IsActiveInHierarchy();
}

void GameObject_set_active(MonoObject* self, MonoBoolean active)
{
    GameObjectOf(self).SetActive(active != 0);
}

void GameObject_SetActive(MonoObject* self, MonoBoolean active)
{
    GameObjectOf(self).SetActive(active != 0);
}

MonoBoolean GameObject_get_activeSelf(MonoObject* self)
{
    return GameObjectOf(self).IsSelfActive();
}

MonoBoolean GameObject_get_activeInHierarchy(MonoObject* self)
{
    return GameObjectOf(self).IsActiveInHierarchy();
}

void GameObject_SetActiveRecursively(MonoObject* self, MonoBoolean active)
{
    GameObjectOf(self).SetActiveRecursively(active != 0);
}

MonoString* GameObject_get_tag(MonoObject* self)
{
    return TagNameOrRaise(GameObjectOf(self));
}

void GameObject_set_tag(MonoObject* self, MonoString* tag)
{
    Kavra::GameObject& go = GameObjectOf(self);
    go.SetTag(unsigned(TagFromNameOrRaise(tag)));
}

MonoBoolean GameObject_CompareTag(MonoObject* self, MonoString* tag)
{
    Kavra::GameObject& go = GameObjectOf(self);
    return int(go.GetTag()) == TagFromNameOrRaise(tag);
}

// Tag index 0 ("Untagged") finds nothing: untagged objects are not listed.
MonoObject* GameObject_FindGameObjectWithTag(MonoString* tag)
{
    const int index = TagFromNameOrRaise(tag);
    return index == 0 ? nullptr : GetManagedWrapper(FindGameObjectWithTagIndex(index));
}

MonoArray* GameObject_FindGameObjectsWithTag(MonoString* tag)
{
    const int index = TagFromNameOrRaise(tag);
    DynamicArray<Kavra::GameObject*> found(kMemTempAlloc);
    if (index != 0)
        FindGameObjectsWithTagIndex(index, found);
    MonoClass* elementClass = GetScriptingClassForClassID(kClassGameObject);
    if (elementClass == nullptr)
        return nullptr;
    MonoArray* array = NewManagedArray(elementClass, sizeof(MonoObject*), int(found.size()));
    for (size_t i = 0; i < found.size(); ++i)
        SetManagedArrayElementRef(array, int(i), GetManagedWrapper(found[i]));
    return array;
}

template<MessageSender Send>
void GameObject_Message(MonoObject* self, MonoString* name, MonoObject* value, int)
{
    Kavra::GameObject& go = GameObjectOf(self);
    Send(go, ScriptingStringToCpp(name).c_str(), value);
}

MonoObject* GameObject_AddComponent(MonoObject* self, MonoString* className)
{
    Kavra::GameObject& go = GameObjectOf(self);
    const int goID = go.GetInstanceID();
    const EngineString name = ScriptingStringToCpp(className);
    EngineString error;
    Kavra::Component* component = AddComponentByName(go, name.c_str(), &error);
    if (component == nullptr)
    {
        // The game object may have gone with a component that destroyed
        // itself in its set-up.
        if (!error.empty())
            LogReport(error, 0, __FILE__, __LINE__, kLogModeLog, FindObjectByInstanceID(goID) ? goID : 0, 0);
        return nullptr;
    }
    return GetManagedWrapper(component);
}

void GameObject_PlayAnimation(MonoObject*, MonoObject*)
{
    ErrorString("gameObject.PlayAnimation(); is not supported anymore. Use animation.Play();");
}

void GameObject_StopAnimation(MonoObject*)
{
    ErrorString("gameObject.StopAnimation(); is not supported anymore. Use animation.Stop();");
}

MonoObject* GameObject_Find(MonoString* name)
{
    const EngineString path = ScriptingStringToCpp(name);
    Transform* found = FindGameObjectByPath(path.c_str());
    return found ? GetManagedWrapper(found->GetGameObjectPtr()) : nullptr;
}

#define KAVRA_TYPED_ACCESSORS(Class)                                                                                  \
    InternalCall<&Class##_TypedAccessor<kAccessorRigidbody, false>>("KavraEngine." #Class "::get_rigidbody"),         \
        InternalCall<&Class##_TypedAccessor<kAccessorRigidbody2D, true>>("KavraEngine." #Class "::get_rigidbody2D"),  \
        InternalCall<&Class##_TypedAccessor<kAccessorCamera, true>>("KavraEngine." #Class "::get_camera"),            \
        InternalCall<&Class##_TypedAccessor<kAccessorLight, true>>("KavraEngine." #Class "::get_light"),              \
        InternalCall<&Class##_TypedAccessor<kAccessorAnimation, true>>("KavraEngine." #Class "::get_animation"),      \
        InternalCall<&Class##_TypedAccessor<kAccessorConstantForce, false>>("KavraEngine." #Class                     \
                                                                            "::get_constantForce"),                   \
        InternalCall<&Class##_TypedAccessor<kAccessorRenderer, false>>("KavraEngine." #Class "::get_renderer"),       \
        InternalCall<&Class##_TypedAccessor<kAccessorAudioSource, false>>("KavraEngine." #Class "::get_audio"),       \
        InternalCall<&Class##_TypedAccessor<kAccessorGUIText, false>>("KavraEngine." #Class "::get_guiText"),         \
        InternalCall<&Class##_TypedAccessor<kAccessorNetworkView, false>>("KavraEngine." #Class "::get_networkView"), \
        InternalCall<&Class##_TypedAccessor<kAccessorGUIElement, false>>("KavraEngine." #Class "::get_guiElement"),   \
        InternalCall<&Class##_TypedAccessor<kAccessorGUITexture, false>>("KavraEngine." #Class "::get_guiTexture"),   \
        InternalCall<&Class##_TypedAccessor<kAccessorCollider, false>>("KavraEngine." #Class "::get_collider"),       \
        InternalCall<&Class##_TypedAccessor<kAccessorCollider2D, false>>("KavraEngine." #Class "::get_collider2D"),   \
        InternalCall<&Class##_TypedAccessor<kAccessorHingeJoint, false>>("KavraEngine." #Class "::get_hingeJoint"),   \
        InternalCall<&Class##_TypedAccessor<kAccessorParticleEmitter, false>>("KavraEngine." #Class                   \
                                                                              "::get_particleEmitter"),               \
        InternalCall<&Class##_TypedAccessor<kAccessorParticleSystem, false>>("KavraEngine." #Class                    \
                                                                             "::get_particleSystem")

const InternalCallEntry kCalls[] = {
    InternalCall<&Component_InternalGetTransform>("KavraEngine.Component::InternalGetTransform"),
    KAVRA_TYPED_ACCESSORS(Component),
    InternalCall<&Component_InternalGetGameObject>("KavraEngine.Component::InternalGetGameObject"),
    InternalCall<&Component_GetComponent>("KavraEngine.Component::GetComponent"),
    InternalCall<&Component_GetComponents>("KavraEngine.Component::GetComponents"),
    InternalCall<&Component_GetComponentsWithCorrectReturnType>(
        "KavraEngine.Component::GetComponentsWithCorrectReturnType"),
    InternalCall<&Component_GetComponentsForListInternal>("KavraEngine.Component::GetComponentsForListInternal"),
    InternalCall<&Component_get_active>("KavraEngine.Component::get_active"),
    InternalCall<&Component_set_active>("KavraEngine.Component::set_active"),
    InternalCall<&Component_get_tag>("KavraEngine.Component::get_tag"),
    InternalCall<&Component_set_tag>("KavraEngine.Component::set_tag"),
    InternalCall<&Component_CompareTag>("KavraEngine.Component::CompareTag"),
    InternalCall<&Component_Message<&SendMessageUpwardsFromGameObject>>("KavraEngine.Component::SendMessageUpwards"),
    InternalCall<&Component_Message<&SendMessageToGameObject>>("KavraEngine.Component::SendMessage"),
    InternalCall<&Component_Message<&BroadcastMessageToGameObject>>("KavraEngine.Component::BroadcastMessage"),

    InternalCall<&GameObject_CreatePrimitive>("KavraEngine.GameObject::CreatePrimitive"),
    InternalCall<&GameObject_GetComponent>("KavraEngine.GameObject::GetComponent"),
    InternalCall<&GameObject_GetComponentByName>("KavraEngine.GameObject::GetComponentByName"),
    InternalCall<&GameObject_get_isStatic>("KavraEngine.GameObject::get_isStatic"),
    InternalCall<&GameObject_set_isStatic>("KavraEngine.GameObject::set_isStatic"),
    InternalCall<&GameObject_get_isStaticBatchable>("KavraEngine.GameObject::get_isStaticBatchable"),
    InternalCall<&GameObject_GetComponentsForListInternal>("KavraEngine.GameObject::GetComponentsForListInternal"),
    InternalCall<&GameObject_GetComponentsInternal>("KavraEngine.GameObject::GetComponentsInternal"),
    InternalCall<&GameObject_get_transform>("KavraEngine.GameObject::get_transform"),
    KAVRA_TYPED_ACCESSORS(GameObject),
    InternalCall<&GameObject_get_layer>("KavraEngine.GameObject::get_layer"),
    InternalCall<&GameObject_set_layer>("KavraEngine.GameObject::set_layer"),
    InternalCall<&GameObject_get_active>("KavraEngine.GameObject::get_active"),
    InternalCall<&GameObject_set_active>("KavraEngine.GameObject::set_active"),
    InternalCall<&GameObject_SetActive>("KavraEngine.GameObject::SetActive"),
    InternalCall<&GameObject_get_activeSelf>("KavraEngine.GameObject::get_activeSelf"),
    InternalCall<&GameObject_get_activeInHierarchy>("KavraEngine.GameObject::get_activeInHierarchy"),
    InternalCall<&GameObject_SetActiveRecursively>("KavraEngine.GameObject::SetActiveRecursively"),
    InternalCall<&GameObject_get_tag>("KavraEngine.GameObject::get_tag"),
    InternalCall<&GameObject_set_tag>("KavraEngine.GameObject::set_tag"),
    InternalCall<&GameObject_CompareTag>("KavraEngine.GameObject::CompareTag"),
    InternalCall<&GameObject_FindGameObjectWithTag>("KavraEngine.GameObject::FindGameObjectWithTag"),
    InternalCall<&GameObject_FindGameObjectsWithTag>("KavraEngine.GameObject::FindGameObjectsWithTag"),
    InternalCall<&GameObject_Message<&SendMessageUpwardsFromGameObject>>("KavraEngine.GameObject::SendMessageUpwards"),
    InternalCall<&GameObject_Message<&SendMessageToGameObject>>("KavraEngine.GameObject::SendMessage"),
    InternalCall<&GameObject_Message<&BroadcastMessageToGameObject>>("KavraEngine.GameObject::BroadcastMessage"),
    InternalCall<&GameObject_AddComponent>("KavraEngine.GameObject::AddComponent"),
    InternalCall<&GameObject_Internal_AddComponentWithType>("KavraEngine.GameObject::Internal_AddComponentWithType"),
    InternalCall<&GameObject_Internal_CreateGameObject>("KavraEngine.GameObject::Internal_CreateGameObject"),
    InternalCall<&GameObject_PlayAnimation>("KavraEngine.GameObject::PlayAnimation"),
    InternalCall<&GameObject_StopAnimation>("KavraEngine.GameObject::StopAnimation"),
    InternalCall<&GameObject_Find>("KavraEngine.GameObject::Find"),
};
#undef KAVRA_TYPED_ACCESSORS
} // namespace

KAVRA_INTERNAL_CALL_TABLE(Component, kCalls);
