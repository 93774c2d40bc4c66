/*
 * Ties native objects to their managed counterparts and carries out the create, add and destroy
 * requests of scripts. The native object caches its wrapper, and the wrapper holds the native
 * pointer and instance ID, so each side leads to the other. GetManagedWrapper builds this pair on
 * demand, except for script components, which bring their own instance. New script objects are
 * allocated, given a script or class and then reset, in that order. Where script callbacks may run
 * during destruction, objects are tracked by instance ID and looked up again.
 */
#include "Runtime/Mono/ScriptingObjectWrapper.h"

#include <cstring>

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingRaise.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"

MonoObject* GetManagedWrapper(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (void* cached = object->GetCachedScriptingObject())
        return static_cast<MonoObject*>(cached);
    // A script component makes its own instance.
    if (object->GetClassID() == kClassMonoBehaviour)
        return nullptr;
    // Allocated before the lock is taken; BindManagedWrapper settles which wrapper stays if
    // another was bound meanwhile.
    MonoObject* wrapper = NewObjectForClassID(object->GetClassID());
    if (wrapper == nullptr)
        return nullptr;
    return BindManagedWrapper(wrapper, object);
}

// Binds under the instance ID map lock and checks the cache again, because two callers can both
// have seen it empty and each made a wrapper. The first one to bind wins, and the other gets that
// wrapper back, so callers must go on with the return value and not with the wrapper they passed
// in.
MonoObject* BindManagedWrapper(MonoObject* wrapper, Object* object)
{
    InstanceIDMapLock lock;
    if (void* existing = object->GetCachedScriptingObject())
        return static_cast<MonoObject*>(existing);
    SetCachedPtrOfManaged(wrapper, object);
    SetInstanceIDOfManaged(wrapper, object->GetInstanceID());
    // Written last, after the pointer and ID, because GetManagedWrapper reads the cache without
    // this lock.
    object->SetCachedScriptingObject(wrapper);
    return wrapper;
}

// ID 0 stands for no object.
MonoObject* GetManagedWrapperForInstanceID(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    return GetManagedWrapper(DereferenceInstanceID(instanceID));
}

// Returns the managed object that belongs to a native record, making it anew when there is none or
// its target is gone. The record must begin with a ScriptingGCHandle, since it is read through a
// plain cast; a handle of 0 means no object yet.
MonoObject* GetTrackedWrapper(void* record, MonoClass* klass)
{
    if (record == nullptr)
        return nullptr;
    ScriptingGCHandle& handle = *static_cast<ScriptingGCHandle*>(record);
    if (handle != 0)
    {
        if (MonoObject* target = GetGCHandleTarget(handle))
            return target;
        // Released and zeroed before the allocation, so a failure below leaves the record without
        // a stale handle.
        FreeGCHandle(handle);
        handle = 0;
    }
    MonoObject* object = klass ? NewManagedObject(klass) : nullptr;
    if (object == nullptr)
        return nullptr;
    handle = NewGCHandle(object, true);
    // The first instance field points back at the record.
    void* iterator = nullptr;
    // Static fields are passed over because they have no storage in the object. The address of
    // record is passed since Mono copies a value field from the memory it is given.
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
    {
        if ((mono_field_get_flags(field) & MONO_FIELD_ATTR_STATIC) != 0)
            continue;
        mono_field_set_value(object, field, &record);
        break;
    }
    return object;
}

Object* GetNativeObjectOfWrapper(MonoObject* wrapper)
{
    return static_cast<Object*>(GetCachedPtrFromManaged(wrapper));
}

// The stored pointer is the direct way. A wrapper without one can still carry an instance ID,
// which is then resolved; with neither the result is null.
Object* DereferenceWrapper(MonoObject* wrapper)
{
    if (wrapper == nullptr)
        return nullptr;
    if (Object* bound = GetNativeObjectOfWrapper(wrapper))
        return bound;
    const int id = GetInstanceIDFromManaged(wrapper);
    return id != 0 ? DereferenceInstanceID(id) : nullptr;
}

namespace
{
// By IDs: an OnDisable may destroy components or the game object itself.
void DisableBehavioursOf(int gameObjectID)
{
    Kavra::GameObject* go = CastToGameObject(FindObjectByInstanceID(gameObjectID));
    if (go == nullptr)
        return;
    // The list is complete before the first SetEnabled, because a callback that removes components
    // would change the container during the loop.
    std::vector<int> behaviours;
    for (const auto& entry : go->GetComponentContainerInternal())
        if (ClassDerivesFrom(entry.first, kClassBehaviour))
            behaviours.push_back(entry.second.GetInstanceID());
    // Each ID is resolved again right before use, so a behaviour destroyed by an earlier callback
    // is skipped.
    for (int id : behaviours)
        if (Object* o = FindObjectByInstanceID(id); o && o->IsDerivedFrom(kClassBehaviour))
            static_cast<Behaviour*>(o)->SetEnabled(false);
}

// First step of every script object creation here. The caller must still set the script or class
// and call ResetNewScriptObject before asking for the wrapper.
MonoBehaviour* NewScriptObject()
{
    MonoBehaviour* behaviour = KAVRA_NEW(MonoBehaviour, kMemBaseObject)(kMemBaseObject, kCreateObjectDefault);
    AssignNewInstanceID(behaviour);
    return behaviour;
}

// Null when the set-up steps produced no managed instance.
MonoObject* WrapperOfNewScriptObject(MonoBehaviour* behaviour)
{
    return static_cast<MonoObject*>(behaviour->GetCachedScriptingObject());
}
} // namespace

// Disables what is about to go right away and leaves the destruction to DestroyObjectDelayed. With
// a positive delay, say 2 seconds, nothing is disabled here and the object is only handed on.
void DestroyObjectFromScripting(Object* object, float delay)
{
    if (!IsPlayModeActive())
    {
        ErrorString("Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice if you "
                    "really want to destroy something in edit mode. Since this will destroy objects permanently.");
        return;
    }
    if (object == nullptr)
        return;
    // Written as a negation so that NaN, like zero and negative delays, takes the immediate path.
    if (!(delay > 0.0f))
    {
        const int id = object->GetInstanceID();
        if (object->IsDerivedFrom(kClassBehaviour))
            static_cast<Behaviour*>(object)->SetEnabled(false);
        else if (CastToGameObject(object) != nullptr)
        {
            DisableBehavioursOf(id);
            std::vector<int> children;
            // Looked up again because disabling its own behaviours may already have destroyed the
            // game object.
            Kavra::GameObject* go = CastToGameObject(FindObjectByInstanceID(id));
            if (Transform* transform = go ? go->GetTransformPtr() : nullptr)
            {
                for (const auto& child : transform->GetChildrenInternal())
                    if (Transform* t = child.Get())
                        children.push_back(t->GetGameObjectInstanceID());
            }
            // The child IDs were gathered beforehand, as a callback may destroy or reparent
            // children while others are still waiting.
            for (int childID : children)
                DisableBehavioursOf(childID);
        }
        // An OnDisable may have destroyed it already.
        object = FindObjectByInstanceID(id);
        if (object == nullptr)
            return;
    }
    DestroyObjectDelayed(object, delay);
}

void DestroyObjectFromScriptingImmediate(Object* object, bool /*allowDestroyingAssets*/)
{
    if (object == nullptr)
        return;
    // A script component inside its own destruction is not destroyed twice.
    if (object->GetClassID() == kClassMonoBehaviour && static_cast<MonoBehaviour*>(object)->IsBeingDestroyed())
    {
        ErrorStringWithID(
            "DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour",
            object->GetInstanceID());
        return;
    }
    DestroyObjectImmediate(object, false);
}

// WillDestroyObject can refuse, and the object then stays loaded. It is asked before the lock is
// taken; the destruction itself runs under the lock.
void UnloadAssetFromScripting(Object* object)
{
    if (object == nullptr || !WillDestroyObject(*object))
        return;
    InstanceIDMapLock lock;
    DestroyObjectNow(object);
}

// Works from the class alone, so no MonoScript asset is needed. A null type or one without a class
// gives null without a log entry.
MonoObject* CreateScriptableObjectFromType(MonoReflectionType* type)
{
    MonoClass* klass = type ? ClassFromSystemType(type) : nullptr;
    if (klass == nullptr)
        return nullptr;
    MonoBehaviour* behaviour = NewScriptObject();
    behaviour->SetScriptClass(klass);
    behaviour->ResetNewScriptObject();
    return WrapperOfNewScriptObject(behaviour);
}

// Works from a registered script asset instead of a class. The checks run from existence to script
// type to loaded class, each with its own message, and no native object is made until all three
// pass.
MonoObject* CreateScriptableObject(const char* className)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    MonoScript* script = manager ? manager->FindScriptByClassName(className) : nullptr;
    if (script == nullptr)
    {
        ErrorString(
            FormatString("Instance of %s couldn't be created because there is no script with that name.", className));
        return nullptr;
    }
    if (script->GetScriptType() != kScriptTypeScriptableObject)
    {
        ErrorString(FormatString(
            "Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.",
            className));
        return nullptr;
    }
    if (script->GetClass() == nullptr)
    {
        ErrorString(FormatString("Instance of %s couldn't be created. All script needs to successfully compile first!",
                                 className));
        return nullptr;
    }
    MonoBehaviour* behaviour = NewScriptObject();
    behaviour->SetScript(PPtr<MonoScript>(script));
    behaviour->ResetNewScriptObject();
    return WrapperOfNewScriptObject(behaviour);
}

// Gives a native object to a ScriptableObject that a script made with plain new. A non-zero
// instance ID shows the wrapper is already bound, so that case returns without a warning.
void CreateScriptableObjectForWrapper(MonoObject* wrapper)
{
    if (wrapper == nullptr || GetInstanceIDFromManaged(wrapper) != 0)
        return;
    MonoClass* klass = mono_object_get_class(wrapper);
    const char* ns = mono_class_get_namespace(klass);
    const char* name = mono_class_get_name(klass);
    // For class Item in namespace Game the text starts with "Game.Item" and ends with "new Item";
    // without a namespace the dot is left out.
    WarningString(
        FormatString("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of new %s.",
                     ns, ns[0] ? "." : "", name, name));
    MonoBehaviour* behaviour = NewScriptObject();
    // Passing the wrapper makes the existing managed object the instance.
    behaviour->SetScriptClass(klass, wrapper);
    behaviour->ResetNewScriptObject();
}

// Script classes are added as a MonoBehaviour with a MonoScript, other classes by the engine class
// ID of their name. MonoBehaviour itself takes the second way, as it has no script behind it.
// Failures end in a null result.
MonoObject* AddComponentByType(Kavra::GameObject& go, MonoReflectionType* type)
{
    // Taken up front, since adding the component may destroy the game object and the reference
    // could not be used afterwards.
    const int goID = go.GetInstanceID();
    MonoClass* klass = type ? ClassFromSystemType(type) : nullptr;
    const CommonScriptingClasses* common = GetCommonScriptingClassesOrNull();
    MonoClass* monoBehaviour = common ? common->monoBehaviour : nullptr;
    EngineString error;
    Kavra::Component* component = nullptr;
    if (klass == nullptr)
        error = "Can't add component because the type is null.";
    else if (klass != monoBehaviour && IsSubclassOf(klass, monoBehaviour))
    {
        ScriptingManager* manager = GetScriptingManagerPtr();
        // A script already known for the class is reused; one is created only for a class that has
        // none.
        MonoScript* script = manager ? manager->FindScriptForClass(klass) : nullptr;
        if (script == nullptr)
            script = CreateMonoScriptForClass(klass);
        component = AddComponentWithClassID(go, kClassMonoBehaviour, script, &error);
    }
    else
    {
        const char* name = GetManagedClassName(klass);
        const int classID = ClassIDFromName(name);
        if (classID < 0)
            error = FormatString("Can't add component because class '%s' doesn't exist!", name);
        else
            component = AddComponentWithClassID(go, classID, nullptr, &error);
    }
    if (component == nullptr)
    {
        // Empty when the component destroyed itself in its own set-up; the
        // game object may have gone with it.
        if (!error.empty())
            LogReport(error, 0, "", 0, kLogModeLog, FindObjectByInstanceID(goID) ? goID : 0, 0);
        return nullptr;
    }
    // Gives the script's own instance for a script component, and a new or cached wrapper for an
    // engine component.
    return GetManagedWrapper(component);
}
