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
// Answers script calls on components and game objects by first finding the native game object to
// work on, then running a search, state change or message on it. Calls that both classes share are
// templates over an owner function, GameObjectOfComponentOrRaise or this one, so a single body
// serves two managed names. Calls that belong to one class are plain functions after the
// templates. Names arrive as managed strings and are converted first; tag names then become
// indices, which the game object stores. A single table at the end binds both classes.
Kavra::GameObject& GameObjectOf(MonoObject* self)
{
    return ManagedObjectRef<Kavra::GameObject>::GetReference(self);
}

// The engine classes behind the typed accessors of both classes; exact ones
// skip derived classes.
enum AccessorClass
{
    // These numbers are handed to the component search as class IDs, so they must equal the
    // engine's own IDs. Their order here has no effect.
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

// The calls both classes have work on a game object: a component's owner
// (raising when it has none) or the game object itself. Each instance of the
// templates below is the body of one name.
typedef Kavra::GameObject& (*OwnerOf)(MonoObject* self);

// Exact is fixed at compile time and picks the search: true accepts only the class itself, false
// also classes derived from it. So get_collider can return any kind of collider, while get_camera
// returns only a plain Camera.
template<OwnerOf Owner, int ClassID, bool Exact>
MonoObject* TypedAccessor(MonoObject* self)
{
    Kavra::GameObject& go = Owner(self);
    return GetManagedWrapper(Exact ? FindComponentExactClass(go, ClassID) : FindComponent(go, ClassID));
}

// Tags by name: an unknown name raises; a tag index without a name raises.
int TagFromNameOrRaise(MonoString* name)
{
    // Kept in a local because both the lookup and the error message below read from its memory.
    const EngineString text = ScriptingStringToCpp(name);
    int tag = 0;
    // The index comes back through tag, the success through the return value. The raise must not
    // return, or an unknown name would yield 0, the index of untagged objects.
    if (!StringToTag(text.view(), tag))
        RaiseKavraException("Tag: %s is not defined!", text.c_str());
    return tag;
}

template<OwnerOf Owner>
MonoString* Owner_get_tag(MonoObject* self)
{
    // The game object holds only a tag index, so its name is looked up on each read.
    const EngineString name = TagToName(int(Owner(self).GetTag()));
    // An empty name is how the lookup shows that the index has none.
    if (name.empty())
        RaiseKavraException("%s", "GameObject has undefined tag!");
    return NewManagedString(name.c_str());
}

template<OwnerOf Owner>
void Owner_set_tag(MonoObject* self, MonoString* tag)
{
    Kavra::GameObject& go = Owner(self);
    // The name is turned into an index before SetTag runs, so an unknown name raises and leaves
    // the old tag in place.
    go.SetTag(unsigned(TagFromNameOrRaise(tag)));
}

template<OwnerOf Owner>
MonoBoolean Owner_CompareTag(MonoObject* self, MonoString* tag)
{
    Kavra::GameObject& go = Owner(self);
    // Compares indices, not text. A misspelled tag therefore raises instead of quietly answering
    // false.
    return int(go.GetTag()) == TagFromNameOrRaise(tag);
}

// Serves two differently named calls: InternalGetTransform on a component and get_transform on a
// game object.
template<OwnerOf Owner>
MonoObject* Owner_GetTransform(MonoObject* self)
{
    return GetManagedWrapper(FindTransformComponent(Owner(self)));
}

template<OwnerOf Owner>
MonoObject* Owner_GetComponent(MonoObject* self, MonoReflectionType* type)
{
    // The search already returns a managed object, so there is no wrapping step as in the typed
    // accessors.
    return FindByScriptingType(Owner(self), type);
}

// The common signature of the three native senders, which lets the sender be a template argument
// of Owner_Message. Its bool result is dropped there.
typedef bool (*MessageSender)(Kavra::GameObject& go, const char* methodName, MonoObject* value);

// SendMessage, SendMessageUpwards and BroadcastMessage; the options argument
// has no effect.
template<OwnerOf Owner, MessageSender Send>
void Owner_Message(MonoObject* self, MonoString* name, MonoObject* value, int)
{
    Kavra::GameObject& go = Owner(self);
    // The converted name is a temporary that lives until the end of this statement, so the pointer
    // stays valid for the whole send, including any script methods it runs. Whether anything
    // received the message is not reported to script.
    Send(go, ScriptingStringToCpp(name).c_str(), value);
}

// ---- Component
MonoObject* Component_InternalGetGameObject(MonoObject* self)
{
    // Asks for the owner as a plain pointer, without the raise that the shared component calls
    // make when there is no owner.
    return GetManagedWrapper(ManagedObjectRef<Kavra::Component>::GetReference(self).GetGameObjectPtr());
}

MonoArray* Component_GetComponents(MonoObject* self, MonoReflectionType* type)
{
    // The flags follow the order used in GameObject_GetComponentsInternal: useSearchType,
    // recursive, includeInactive, upwards. This searches the owner alone and includes inactive
    // components.
    return GetComponentsAsArray(GameObjectOfComponentOrRaise(self), type, false, false, true, false);
}

MonoArray* Component_GetComponentsWithCorrectReturnType(MonoObject* self, MonoReflectionType* type)
{
    // Differs from the call above only in its first flag, useSearchType, which is set here.
    return GetComponentsAsArray(GameObjectOfComponentOrRaise(self), type, true, false, true, false);
}

// Fills a list supplied by the caller instead of returning a new array. The search type and the
// element type are separate arguments. There is no upwards argument on this class, so the native
// call gets false for it.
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
    // A component without an owner reads as inactive instead of raising. The null test has to come
    // first, as the right side uses the pointer. The answer also depends on the parents, not just
    // on the object's own state.
    return go != nullptr && go->IsActiveInHierarchy();
}

void Component_set_active(MonoObject* self, MonoBoolean active)
{
    // Stricter than the getter: with no owner there is nothing to switch, so this raises.
    Kavra::GameObject& go = GameObjectOfComponentOrRaise(self);
    if (active)
        go.Activate();
    else
        go.Deactivate(kNormalDeactivate);
}

// ---- GameObject
MonoObject* GameObject_GetComponentByName(MonoObject* self, MonoString* name)
{
    Kavra::GameObject& go = GameObjectOf(self);
    // The lookup gives back a managed object, so it is returned as it is. The converted name lives
    // until the call ends.
    return GetComponentByName(go, ScriptingStringToCpp(name).c_str());
}

// Static flags are an editor matter: never set in the player.
MonoBoolean GameObject_get_isStatic(MonoObject* self)
{
    // The result is unused; the call is there so that a bad self is treated as in the other game
    // object calls, and not answered with 0.
    GameObjectOf(self);
    return 0;
}

void GameObject_set_isStatic(MonoObject* self, MonoBoolean)
{
    // The new value is ignored: after setting true, get_isStatic still answers 0.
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
    // The most general component search: the four choices that the Component versions fix in code
    // come from script here.
    return GetComponentsAsArray(GameObjectOf(self), type, useSearchType != 0, recursive != 0, includeInactive != 0,
                                upwards != 0);
}

void GameObject_GetComponentsForListInternal(MonoObject* self, MonoReflectionType* searchType,
                                             MonoReflectionType* elementType, MonoBoolean recursive,
                                             MonoBoolean includeInactive, MonoBoolean upwards, MonoObject* list)
{
    // Unlike the Component version, this one lets script choose upwards, to search towards the
    // parents.
    GetComponentsIntoList(GameObjectOf(self), searchType, elementType, recursive != 0, includeInactive != 0,
                          upwards != 0, list);
}

// Runs the other way round from the other calls: the managed object already exists, and a new
// native game object is created and bound to it.
void GameObject_Internal_CreateGameObject(MonoObject* self, MonoString* name)
{
    // Null and empty names are kept apart. Both give an empty text, so the next line tests name
    // again: null takes the default name, while an empty string stays empty. The local must
    // outlive the view taken from it.
    const EngineString text = name ? ScriptingStringToCpp(name) : EngineString();
    BindManagedWrapper(self, CreateGameObject(name ? text.view() : kDefaultGameObjectName));
}

MonoObject* GameObject_Internal_AddComponentWithType(MonoObject* self, MonoReflectionType* type)
{
    // The helper returns the managed component, ready to hand back.
    return AddComponentByType(GameObjectOf(self), type);
}

MonoObject* GameObject_CreatePrimitive(int type)
{
    return GetManagedWrapper(CreatePrimitive(type));
}

int GameObject_get_layer(MonoObject* self)
{
    return int(GameObjectOf(self).GetLayer());
}

// Compared unsigned: negative layers are refused as well.
void GameObject_set_layer(MonoObject* self, int layer)
{
    // The cast turns a negative layer into a huge number, -1 into 4294967295 with 32-bit ints, so
    // a single upper limit rejects it along with layers that are too large.
    GameObjectOf(self).SetLayer(unsigned(layer));
}

MonoBoolean GameObject_get_active(MonoObject* self)
{
    // Reads the state in the hierarchy, while the setter below changes the object's own flag.
    // After setting true under an inactive parent, this still answers false.
    return GameObjectOf(self).IsActiveInHierarchy();
}

void GameObject_set_active(MonoObject* self, MonoBoolean active)
{
    GameObjectOf(self).SetActive(active != 0);
}

// Same body as set_active under a second managed name; a change in behaviour has to be made in
// both.
void GameObject_SetActive(MonoObject* self, MonoBoolean active)
{
    GameObjectOf(self).SetActive(active != 0);
}

MonoBoolean GameObject_get_activeSelf(MonoObject* self)
{
    // The object's own flag, whatever its parents are. It can be true while activeInHierarchy is
    // false.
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

// Tag index 0 ("Untagged") finds nothing: untagged objects are not listed.
MonoObject* GameObject_FindGameObjectWithTag(MonoString* tag)
{
    // The lookup comes before the test for index 0, so an unknown name raises and only the known
    // untagged name gives null.
    const int index = TagFromNameOrRaise(tag);
    return index == 0 ? nullptr : GetManagedWrapper(FindGameObjectWithTagIndex(index));
}

// Gathers the native objects first, as the managed array needs its final length when it is
// created. The untagged name skips the search and gives an empty array, not null.
MonoArray* GameObject_FindGameObjectsWithTag(MonoString* tag)
{
    const int index = TagFromNameOrRaise(tag);
    DynamicArray<Kavra::GameObject*> found(kMemTempAlloc);
    if (index != 0)
        FindGameObjectsWithTagIndex(index, found);
    MonoClass* elementClass = GetScriptingClassForClassID(kClassGameObject);
    // The array cannot be created without its element class, so null is returned in that case.
    if (elementClass == nullptr)
        return nullptr;
    // The elements are references to managed objects, hence the pointer size. Three objects found
    // give an array of length 3, with slot i holding the wrapper of found[i].
    MonoArray* array = NewManagedArray(elementClass, sizeof(MonoObject*), int(found.size()));
    for (size_t i = 0; i < found.size(); ++i)
        SetManagedArrayElementRef(array, int(i), GetManagedWrapper(found[i]));
    return array;
}

MonoObject* GameObject_AddComponent(MonoObject* self, MonoString* className)
{
    Kavra::GameObject& go = GameObjectOf(self);
    // Taken before the component is added, because go may no longer exist afterwards. The log call
    // below looks the ID up again and uses 0 if the object is gone, so go must not be used after
    // the add.
    const int goID = go.GetInstanceID();
    const EngineString name = ScriptingStringToCpp(className);
    // Receives the reason for a failure. It can stay empty, and then the failure is not logged.
    EngineString error;
    Kavra::Component* component = AddComponentByName(go, name.c_str(), &error);
    if (component == nullptr)
    {
        // The game object may have gone with a component that destroyed
        // itself in its set-up.
        if (!error.empty())
            LogReport(error, 0, __FILE__, __LINE__, kLogModeLog, FindObjectByInstanceID(goID) ? goID : 0, 0);
        // Failure is not raised to script: the caller gets null and, at most, a log entry.
        return nullptr;
    }
    return GetManagedWrapper(component);
}

// Kept so that the managed name still resolves. It does not look at its arguments, so it only logs
// the message and plays nothing.
void GameObject_PlayAnimation(MonoObject*, MonoObject*)
{
    ErrorString("gameObject.PlayAnimation(); is not supported anymore. Use animation.Play();");
}

void GameObject_StopAnimation(MonoObject*)
{
    ErrorString("gameObject.StopAnimation(); is not supported anymore. Use animation.Stop();");
}

// The path search works on transforms, so the result is the owner of the transform found. No match
// gives null.
MonoObject* GameObject_Find(MonoString* name)
{
    const EngineString path = ScriptingStringToCpp(name);
    Transform* found = FindGameObjectByPath(path.c_str());
    return found ? GetManagedWrapper(found->GetGameObjectPtr()) : nullptr;
}

// Expands to the 17 typed accessor entries for one class. #Class becomes a string and joins its
// neighbours: for Component, the light entry is named KavraEngine.Component::get_light. Only
// rigidbody2D, camera, light and animation are exact. The last entry has no comma, so the place of
// use adds it. A new accessor added here appears on both classes.
#define KAVRA_TYPED_ACCESSORS(Class, Owner)                                                                          \
    InternalCall<&TypedAccessor<Owner, kAccessorRigidbody, false>>("KavraEngine." #Class "::get_rigidbody"),         \
        InternalCall<&TypedAccessor<Owner, kAccessorRigidbody2D, true>>("KavraEngine." #Class "::get_rigidbody2D"),  \
        InternalCall<&TypedAccessor<Owner, kAccessorCamera, true>>("KavraEngine." #Class "::get_camera"),            \
        InternalCall<&TypedAccessor<Owner, kAccessorLight, true>>("KavraEngine." #Class "::get_light"),              \
        InternalCall<&TypedAccessor<Owner, kAccessorAnimation, true>>("KavraEngine." #Class "::get_animation"),      \
        InternalCall<&TypedAccessor<Owner, kAccessorConstantForce, false>>("KavraEngine." #Class                     \
                                                                           "::get_constantForce"),                   \
        InternalCall<&TypedAccessor<Owner, kAccessorRenderer, false>>("KavraEngine." #Class "::get_renderer"),       \
        InternalCall<&TypedAccessor<Owner, kAccessorAudioSource, false>>("KavraEngine." #Class "::get_audio"),       \
        InternalCall<&TypedAccessor<Owner, kAccessorGUIText, false>>("KavraEngine." #Class "::get_guiText"),         \
        InternalCall<&TypedAccessor<Owner, kAccessorNetworkView, false>>("KavraEngine." #Class "::get_networkView"), \
        InternalCall<&TypedAccessor<Owner, kAccessorGUIElement, false>>("KavraEngine." #Class "::get_guiElement"),   \
        InternalCall<&TypedAccessor<Owner, kAccessorGUITexture, false>>("KavraEngine." #Class "::get_guiTexture"),   \
        InternalCall<&TypedAccessor<Owner, kAccessorCollider, false>>("KavraEngine." #Class "::get_collider"),       \
        InternalCall<&TypedAccessor<Owner, kAccessorCollider2D, false>>("KavraEngine." #Class "::get_collider2D"),   \
        InternalCall<&TypedAccessor<Owner, kAccessorHingeJoint, false>>("KavraEngine." #Class "::get_hingeJoint"),   \
        InternalCall<&TypedAccessor<Owner, kAccessorParticleEmitter, false>>("KavraEngine." #Class                   \
                                                                             "::get_particleEmitter"),               \
        InternalCall<&TypedAccessor<Owner, kAccessorParticleSystem, false>>("KavraEngine." #Class                    \
                                                                            "::get_particleSystem")

// Holds the entries of both classes, Component first. The shared templates appear twice, once per
// owner function; pairing a name with the wrong owner would still compile but resolve self as the
// wrong type. Component has its own plain functions for get_active and set_active, since its owner
// may be missing.
const InternalCallEntry kCalls[] = {
    InternalCall<&Owner_GetTransform<&GameObjectOfComponentOrRaise>>("KavraEngine.Component::InternalGetTransform"),
    KAVRA_TYPED_ACCESSORS(Component, &GameObjectOfComponentOrRaise),
    InternalCall<&Component_InternalGetGameObject>("KavraEngine.Component::InternalGetGameObject"),
    InternalCall<&Owner_GetComponent<&GameObjectOfComponentOrRaise>>("KavraEngine.Component::GetComponent"),
    InternalCall<&Component_GetComponents>("KavraEngine.Component::GetComponents"),
    InternalCall<&Component_GetComponentsWithCorrectReturnType>(
        "KavraEngine.Component::GetComponentsWithCorrectReturnType"),
    InternalCall<&Component_GetComponentsForListInternal>("KavraEngine.Component::GetComponentsForListInternal"),
    InternalCall<&Component_get_active>("KavraEngine.Component::get_active"),
    InternalCall<&Component_set_active>("KavraEngine.Component::set_active"),
    InternalCall<&Owner_get_tag<&GameObjectOfComponentOrRaise>>("KavraEngine.Component::get_tag"),
    InternalCall<&Owner_set_tag<&GameObjectOfComponentOrRaise>>("KavraEngine.Component::set_tag"),
    InternalCall<&Owner_CompareTag<&GameObjectOfComponentOrRaise>>("KavraEngine.Component::CompareTag"),
    InternalCall<&Owner_Message<&GameObjectOfComponentOrRaise, &SendMessageUpwardsFromGameObject>>(
        "KavraEngine.Component::SendMessageUpwards"),
    InternalCall<&Owner_Message<&GameObjectOfComponentOrRaise, &SendMessageToGameObject>>(
        "KavraEngine.Component::SendMessage"),
    InternalCall<&Owner_Message<&GameObjectOfComponentOrRaise, &BroadcastMessageToGameObject>>(
        "KavraEngine.Component::BroadcastMessage"),

    InternalCall<&GameObject_CreatePrimitive>("KavraEngine.GameObject::CreatePrimitive"),
    InternalCall<&Owner_GetComponent<&GameObjectOf>>("KavraEngine.GameObject::GetComponent"),
    InternalCall<&GameObject_GetComponentByName>("KavraEngine.GameObject::GetComponentByName"),
    InternalCall<&GameObject_get_isStatic>("KavraEngine.GameObject::get_isStatic"),
    InternalCall<&GameObject_set_isStatic>("KavraEngine.GameObject::set_isStatic"),
    InternalCall<&GameObject_get_isStaticBatchable>("KavraEngine.GameObject::get_isStaticBatchable"),
    InternalCall<&GameObject_GetComponentsForListInternal>("KavraEngine.GameObject::GetComponentsForListInternal"),
    InternalCall<&GameObject_GetComponentsInternal>("KavraEngine.GameObject::GetComponentsInternal"),
    InternalCall<&Owner_GetTransform<&GameObjectOf>>("KavraEngine.GameObject::get_transform"),
    KAVRA_TYPED_ACCESSORS(GameObject, &GameObjectOf),
    InternalCall<&GameObject_get_layer>("KavraEngine.GameObject::get_layer"),
    InternalCall<&GameObject_set_layer>("KavraEngine.GameObject::set_layer"),
    InternalCall<&GameObject_get_active>("KavraEngine.GameObject::get_active"),
    InternalCall<&GameObject_set_active>("KavraEngine.GameObject::set_active"),
    InternalCall<&GameObject_SetActive>("KavraEngine.GameObject::SetActive"),
    InternalCall<&GameObject_get_activeSelf>("KavraEngine.GameObject::get_activeSelf"),
    InternalCall<&GameObject_get_activeInHierarchy>("KavraEngine.GameObject::get_activeInHierarchy"),
    InternalCall<&GameObject_SetActiveRecursively>("KavraEngine.GameObject::SetActiveRecursively"),
    InternalCall<&Owner_get_tag<&GameObjectOf>>("KavraEngine.GameObject::get_tag"),
    InternalCall<&Owner_set_tag<&GameObjectOf>>("KavraEngine.GameObject::set_tag"),
    InternalCall<&Owner_CompareTag<&GameObjectOf>>("KavraEngine.GameObject::CompareTag"),
    InternalCall<&GameObject_FindGameObjectWithTag>("KavraEngine.GameObject::FindGameObjectWithTag"),
    InternalCall<&GameObject_FindGameObjectsWithTag>("KavraEngine.GameObject::FindGameObjectsWithTag"),
    InternalCall<&Owner_Message<&GameObjectOf, &SendMessageUpwardsFromGameObject>>(
        "KavraEngine.GameObject::SendMessageUpwards"),
    InternalCall<&Owner_Message<&GameObjectOf, &SendMessageToGameObject>>("KavraEngine.GameObject::SendMessage"),
    InternalCall<&Owner_Message<&GameObjectOf, &BroadcastMessageToGameObject>>(
        "KavraEngine.GameObject::BroadcastMessage"),
    InternalCall<&GameObject_AddComponent>("KavraEngine.GameObject::AddComponent"),
    InternalCall<&GameObject_Internal_AddComponentWithType>("KavraEngine.GameObject::Internal_AddComponentWithType"),
    InternalCall<&GameObject_Internal_CreateGameObject>("KavraEngine.GameObject::Internal_CreateGameObject"),
    InternalCall<&GameObject_PlayAnimation>("KavraEngine.GameObject::PlayAnimation"),
    InternalCall<&GameObject_StopAnimation>("KavraEngine.GameObject::StopAnimation"),
    InternalCall<&GameObject_Find>("KavraEngine.GameObject::Find"),
};
#undef KAVRA_TYPED_ACCESSORS
} // namespace

// One registration under the name Component covers GameObject too, because its entries are in the
// same table.
KAVRA_INTERNAL_CALL_TABLE(Component, kCalls);
