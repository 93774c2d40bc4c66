/*
 * Creates and destroys scene objects and adds or removes their components, under registered rules
 * about which classes need, exclude or may not repeat each other. Adding goes through
 * AddComponentRecursive, which checks the rules, adds missing requirements and then sets up the
 * new component. DestroyObjectImmediate sends game objects, components and other objects down
 * separate paths, and delayed destruction ends in the same function. Component set-up,
 * deactivation and messages can run handlers that destroy objects, so longer operations hold
 * instance IDs and look them up again. The rule table, the scripting hooks and the flag that
 * forbids immediate destruction are shared by the whole process.
 */
#include "Runtime/objects/GameObjectUtility.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <map>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/Transform.h"

namespace
{
// Tested only in DestroyObjectImmediate. Internal steps that call DestroySingleObject directly,
// such as swapping a transform for a rect transform, are not stopped by it.
bool g_ImmediateDestroyForbidden = false;
// A hook may be left unset: each use here tests it first and carries on without script support.
ComponentScriptingHooks g_ScriptingHooks;

// Keys are class IDs as registered. Rules of base classes are not copied to derived ones; the
// lookups walk the base chain each time, so a rule registered late for a base still reaches its
// derived classes.
struct Requirements
{
    std::map<int, DynamicArray<int>> required;
    std::map<int, DynamicArray<int>> conflicts;
    DynamicArray<int> single = {kClassTransform};
};

// The table is built on the first call, so a registration made during static initialization of
// another source file finds it ready.
Requirements& RequirementTable()
{
    static Requirements table;
    return table;
}

// Uses find, not operator[], so asking about a class does not add an entry for it. Classes without
// an entry share one static empty list, which keeps the returned reference valid.
const DynamicArray<int>& Lookup(const std::map<int, DynamicArray<int>>& map, int classID)
{
    static const DynamicArray<int> empty;
    auto it = map.find(classID);
    return it == map.end() ? empty : it->second;
}

// Every requirement of the class and of its bases.
DynamicArray<int> AllRequired(int classID)
{
    // An ID appears twice when both a class and its base require it. AddComponentRecursive copes
    // with that: by the second time the component is present and is skipped.
    DynamicArray<int> out;
    for (const ClassRecord* r = FindClassRecord(classID); r != nullptr; r = r->base)
        for (int id : Lookup(RequirementTable().required, r->classID))
            out.push_back(id);
    // Matters only for an ID without a class record, where the loop above had nothing to walk.
    // With a record, the class's own list has already been read.
    if (out.empty())
        out = Lookup(RequirementTable().required, classID);
    return out;
}

// Tests one direction only. With a conflict registered as (A, B), a class derived from A conflicts
// with one derived from B, but swapping the arguments gives false unless that pair is registered
// too. Callers therefore ask both ways.
bool ConflictsWith(int classID, int otherClassID)
{
    for (const ClassRecord* r = FindClassRecord(classID); r != nullptr; r = r->base)
        for (int id : Lookup(RequirementTable().conflicts, r->classID))
            if (ClassDerivesFrom(otherClassID, id))
                return true;
    return false;
}

// The format may use at most two %s; a surplus argument is ignored by snprintf. Text beyond 511
// characters is cut off, so long object names shorten a message and do not overrun the buffer.
EngineString Format(const char* format, const char* a, const char* b = "")
{
    char buffer[512];
    std::snprintf(buffer, sizeof(buffer), format, a, b);
    return buffer;
}

// The reason goes to the caller when it asked for it, else to the log.
// Post-order list of a hierarchy: children first, then each object's components, then the object.
void CollectHierarchy(GameObject& root, DynamicArray<int>& gameObjects)
{
    // From the parents-first walk: an object is done once the walk comes
    // back to its depth or above.
    DynamicArray<std::pair<int, int>> open(kMemTempAlloc); // (instance ID, depth)
    // Example: A has children B and C, and B has child D, so the walk gives A0, B1, D2, C1.
    // Reaching C closes depth 1 and deeper, which emits D and B; the final closeTo(0) emits C and
    // A. The result is D, B, C, A.
    auto closeTo = [&](int depth) {
        while (!open.empty() && open.back().second >= depth)
        {
            gameObjects.push_back(open.back().first);
            open.pop_back();
        }
    };
    Transform* transform = root.GetTransformPtr();
    // Without a transform there is no hierarchy to walk, so the object is the whole list.
    if (transform == nullptr)
    {
        gameObjects.push_back(root.GetInstanceID());
        return;
    }
    // The depth stored is the object's own; the increment after it leaves one more for the
    // children.
    WalkTransformHierarchy(*transform, 0, [&](Transform& t, int& depth) {
        GameObject* go = t.GetGameObjectPtr();
        if (go == nullptr)
            return false;
        closeTo(depth);
        open.emplace_back(go->GetInstanceID(), depth++);
        return true;
    });
    closeTo(0);
}

// Works from a copy of the IDs, because RemoveComponentInternal changes the container while
// components go. The others are destroyed last to first: a list of Transform, A, B goes as B, A,
// Transform.
void DestroyComponentsAndObject(GameObject& go)
{
    // Transform last: other components may still look at it while they go.
    DynamicArray<int> components;
    int transformID = 0;
    for (const GameObject::ComponentPair& pair : go.GetComponentContainerInternal())
    {
        if (pair.first == kClassTransform || pair.first == kClassRectTransform)
            transformID = pair.second.GetInstanceID();
        else
            components.push_back(pair.second.GetInstanceID());
    }
    std::reverse(components.begin(), components.end());
    if (transformID != 0)
        components.push_back(transformID);
    for (int id : components)
    {
        // Looked up again each time, since destroying one component may already have taken another
        // with it.
        Object* o = FindObjectByInstanceID(id);
        if (o == nullptr || !o->IsDerivedFrom(kClassComponent))
            continue;
        Component* c = static_cast<Component*>(o);
        // Only a component whose reference still names this object is taken off its list.
        if (c->GetGameObjectInstanceID() == go.GetInstanceID())
            go.RemoveComponentInternal(c);
        if (c->IsDerivedFrom(kClassTransform))
        {
            // Children were destroyed first; detach what is left of the links.
            Transform* t = static_cast<Transform*>(c);
            t->GetChildrenInternalMutable().clear();
            t->SetParentInternal(nullptr);
        }
        DestroySingleObject(c);
    }
    DestroySingleObject(&go);
}

// Refuses, or takes down the whole subtree in a fixed order: list the IDs, mark everything,
// deactivate, detach from the parent, destroy children before parents. Returns false when nothing
// was destroyed by this call.
bool DestroyGameObjectHierarchy(GameObject& root)
{
    // A handler that destroys the same object again during its own teardown ends here, without an
    // error.
    if (root.IsDestroying())
        return false;
    if (IsGameObjectSubtreeActivating(root))
    {
        ErrorStringWithID("Cannot destroy GameObject while it is being activated or deactivated.",
                          root.GetInstanceID());
        return false;
    }
    DynamicArray<int> gameObjects;
    CollectHierarchy(root, gameObjects);
    // The marks must be set before any handler runs. They make nested destroy calls and
    // AddComponent on these objects refuse, so the teardown is not entered twice.
    for (int id : gameObjects)
        if (Object* o = FindObjectByInstanceID(id))
            static_cast<GameObject*>(o)->SetDestroying(true);

    // Deactivate what was active while everything is still whole.
    if (root.IsActive())
    {
        // The snapshot has to come before the flag is cleared, because ApplyActiveStateChanges
        // finds its work by comparing old states with current ones.
        ActiveStateSnapshot before = SnapshotActiveStates(root);
        // Walk as if the root went inactive, without refusing on the destroying marks.
        root.SetActiveFlagDirect(false);
        // Descendants cache their active state; without this they would still report active and
        // would not be deactivated.
        InvalidateGameObjectSubtreeActiveCache(root);
        ApplyActiveStateChanges(before, kWillDestroySingleComponentDeactivate);
    }

    // Detach the root from its parent.
    if (Transform* t = root.GetTransformPtr())
    {
        if (Transform* parent = t->GetParent())
        {
            // Siblings are compared by instance ID, so the lazy references in the list need not be
            // resolved.
            auto& siblings = parent->GetChildrenInternalMutable();
            const int tid = t->GetInstanceID();
            siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                          [tid](const LazyPPtr<Transform>& c) { return c.GetInstanceID() == tid; }),
                           siblings.end());
            t->SetParentInternal(nullptr);
            // A parent that is itself being destroyed is not told about its lost child.
            if (GameObject* parentGO = parent->GetGameObjectPtr(); parentGO && !parentGO->IsDestroying())
            {
                MessageData none;
                parentGO->SendMessageAny(kTransformChildrenChanged, none);
            }
        }
    }

    // Handlers have run since the IDs were collected, so each one must still resolve to a game
    // object before it is used.
    for (int id : gameObjects)
        if (Object* o = FindObjectByInstanceID(id); o && o->GetClassID() == kClassGameObject)
            DestroyComponentsAndObject(*static_cast<GameObject*>(o));
    return true;
}

// Returns true when the component is gone, including when its own deactivation destroyed it, and
// false when the removal is refused.
bool DestroyComponent(Component& component, bool forced)
{
    GameObject* go = component.GetGameObjectPtr();
    // With no owner there is no list to leave and no dependent component to ask, so it is
    // destroyed at once.
    if (go == nullptr)
    {
        DestroySingleObject(&component);
        return true;
    }
    // The game object's own teardown destroys its components, so a separate request from a handler
    // is turned away.
    if (go->IsDestroying())
        return false;
    const int classID = component.GetClassID();
    if (classID == kClassTransform || classID == kClassRectTransform)
    {
        ErrorStringWithID(
            Format("Can't destroy %s component of '%s'. If you want to destroy the game object, please call 'Destroy' "
                   "on the game object instead. Destroying the transform component is not allowed.",
                   component.GetClassName(), go->GetName()),
            component.GetInstanceID());
        return false;
    }
    // A forced removal skips only this dependency check; the transform and teardown refusals above
    // still apply.
    if (!forced)
    {
        // Refuse when another component needs this one and nothing else satisfies it.
        for (int i = 0; i < go->GetComponentCount(); ++i)
        {
            Component* other = go->GetComponentPtrAtIndex(i);
            if (other == nullptr || other == &component)
                continue;
            for (int required : AllRequired(other->GetClassID()))
            {
                if (!ClassDerivesFrom(classID, required))
                    continue;
                bool satisfiedElsewhere = false;
                // Neither the component being removed nor the one that needs it counts as a
                // substitute. If J requires B, the list B, J refuses to lose B, while B, B, J lets
                // either B go because the other remains.
                for (int j = 0; j < go->GetComponentCount(); ++j)
                {
                    Component* c = go->GetComponentPtrAtIndex(j);
                    if (c && c != &component && c != other && ClassDerivesFrom(c->GetClassID(), required))
                        satisfiedElsewhere = true;
                }
                if (!satisfiedElsewhere)
                {
                    ErrorStringWithID(Format("Can't remove %s because %s depends on it", component.GetClassName(),
                                             other->GetClassName()),
                                      component.GetInstanceID());
                    return false;
                }
            }
        }
    }
    // Taken before deactivation: a handler may destroy the component, after
    // which nothing may be read through the reference.
    const int id = component.GetInstanceID();
    // Components of an inactive object get no Deactivate call here.
    if (go->IsActive())
        component.Deactivate(kWillDestroySingleComponentDeactivate);
    if (id == 0 || FindObjectByInstanceID(id) != &component)
        return true;
    // The handler may have taken the component off this game object. The old pointer is only
    // compared until the component confirms that it still belongs there.
    if (component.GetGameObjectPtr() == go)
        go->RemoveComponentInternal(&component);
    DestroySingleObject(&component);
    return true;
}

// All checks run when the call comes due, not when it was requested. If immediate destruction is
// forbidden at that moment, the object stays and the error goes to the log.
void DestroyDelayedCallback(Object* object, void* userData)
{
    (void)userData;
    DestroyObjectImmediate(object);
}

// Gives a bare object: defaults, listing on a game object and FinishLoad are left to the caller.
// The check for derivation from Component is what makes the final cast valid.
Component* CreateComponentOfClass(int classID, EngineString* error)
{
    const ClassRecord* record = FindClassRecord(classID);
    const char* name = record ? record->name.c_str() : "";
    if (record == nullptr)
    {
        ErrorStringTo(error,
                      Format("Can't add component because class '%s' doesn't exist!", std::to_string(classID).c_str()));
        return nullptr;
    }
    if (!ClassDerivesFrom(classID, kClassComponent))
    {
        ErrorStringTo(error, Format("Can't add component because '%s' is not derived from Component.", name));
        return nullptr;
    }
    Object* object = CreateObjectByClassID(classID);
    if (object == nullptr)
    {
        ErrorStringTo(error, Format("Can't add component because class '%s' doesn't exist!", name));
        return nullptr;
    }
    return static_cast<Component*>(object);
}

// A plain transform gives its place, pose, parent and children to a new
// rect transform of the same game object and is destroyed.
Component* ReplaceTransformWithRectTransform(GameObject& go, Transform& old, EngineString* error)
{
    // Created before anything is touched, so a failure leaves the old transform and its links as
    // they were.
    Component* created = CreateComponentOfClass(kClassRectTransform, error);
    if (created == nullptr)
        return nullptr;
    auto* rect = static_cast<Transform*>(created);
    rect->ResetToDefaults();
    rect->SetLocalTRS(old.GetLocalPosition(), old.GetLocalRotation(), old.GetLocalScale());
    Transform* parent = old.GetParent();
    rect->SetParentInternal(parent);
    // The new transform takes over the old one's slot in the parent's list, so sibling order does
    // not change.
    if (parent != nullptr)
        for (LazyPPtr<Transform>& sibling : parent->GetChildrenInternalMutable())
            if (sibling.GetInstanceID() == old.GetInstanceID())
                sibling = LazyPPtr<Transform>(rect);
    // Both sides of each link are rewritten: the child list is copied, then every child that
    // resolves is pointed at the new parent.
    rect->GetChildrenInternalMutable() = old.GetChildrenInternal();
    for (LazyPPtr<Transform>& child : rect->GetChildrenInternalMutable())
        if (Transform* c = child.Get())
            c->SetParentInternal(rect);
    // The old transform drops its links before it is destroyed, as they now belong to the new one.
    old.GetChildrenInternalMutable().clear();
    old.SetParentInternal(nullptr);
    // The swap in the component list comes before the destruction, so the list does not go through
    // a state with no transform in it.
    go.ReplaceComponentInternal(&old, rect);
    rect->SetHideFlags(go.GetHideFlags());
    DestroySingleObject(&old);
    rect->FinishLoad(go.IsActive() ? kFinishLoadActivation : kFinishLoadCreated);
    if (FindObjectByInstanceID(rect->GetInstanceID()) != rect)
        return nullptr;
    // Sent last, when pose, links and loading are complete. This path does not send
    // kDidAddComponent.
    rect->SendTransformChanged(kParentingChanged | kPositionChanged | kRotationChanged | kScaleChanged);
    return rect;
}

// Refusals come first, then requirements, and the component itself is created last. Required
// components that were already added stay on the object when a later step fails.
Component* AddComponentRecursive(GameObject& go, int classID, Object* script, EngineString* error, int depth)
{
    // Adding a rect transform to an object with a plain one is a conversion, not a second
    // transform, so it must branch off before the single-instance test below would refuse it. It
    // also serves classes that require a rect transform.
    if (classID == kClassRectTransform)
        if (Transform* old = go.GetTransformPtr(); old != nullptr && old->GetClassID() == kClassTransform)
            return ReplaceTransformWithRectTransform(go, *old, error);
    // If A requires B and B requires A, neither is listed before its requirements are met, so the
    // presence test below cannot end the recursion. The chain stops at depth 17.
    if (depth > 16)
    {
        ErrorStringTo(error, "Can't add component because its requirements form a cycle.");
        return nullptr;
    }
    const char* className = ClassNameOf(classID);
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        const int existing = go.GetComponentClassIDAtIndex(i);
        if (ConflictsWith(classID, existing) || ConflictsWith(existing, classID))
        {
            ErrorStringTo(
                error, Format("Can't add component '%s' because it conflicts with the existing '%s' derived component!",
                              className, ClassNameOf(existing)));
            return nullptr;
        }
    }
    // A single-instance rule on a base covers its derived classes: with a rect transform present,
    // adding a plain transform is refused as well.
    for (int single : RequirementTable().single)
    {
        if (ClassDerivesFrom(classID, single) && go.QueryComponent(single) != nullptr)
        {
            ErrorStringTo(error, Format("Can't add component '%s' because a game object can only have one %s.",
                                        className, ClassNameOf(single)));
            return nullptr;
        }
    }
    // Required components first, so the new one finds them.
    for (int required : AllRequired(classID))
    {
        if (go.QueryComponent(required) != nullptr)
            continue;
        // Checked before recursing, so the error names both the class asked for and the one that
        // cannot be created.
        const ClassRecord* record = FindClassRecord(required);
        if (record == nullptr || record->factory == nullptr)
        {
            ErrorStringTo(error,
                          Format("Can't add component '%s' because it requires a '%s' component, which cannot be "
                                 "added automatically.",
                                 className, ClassNameOf(required)));
            return nullptr;
        }
        if (AddComponentRecursive(go, required, nullptr, error, depth + 1) == nullptr)
            return nullptr;
    }
    Component* component = CreateComponentOfClass(classID, error);
    if (component == nullptr)
        return nullptr;
    // The order matters: defaults are set first, ResetForContext runs once the component is listed
    // and can reach its game object, and the script is attached before FinishLoad.
    component->ResetToDefaults();
    go.AddComponentInternal(component);
    component->ResetForContext();
    if (script != nullptr && g_ScriptingHooks.setScript)
        g_ScriptingHooks.setScript(component, script);
    component->SetHideFlags(go.GetHideFlags());
    // On an active object this one call also activates the component; on an inactive one that
    // waits until the object is activated.
    component->FinishLoad(go.IsActive() ? kFinishLoadActivation : kFinishLoadCreated);
    // It may have been destroyed by its own set-up.
    if (FindObjectByInstanceID(component->GetInstanceID()) != component)
        return nullptr;
    // Required components have announced themselves by now, as each recursive call sends its own
    // message before returning.
    MessageData data = MessageData::Pointer(component, kClassComponent);
    go.SendMessageAny(kDidAddComponent, data);
    return component;
}
} // namespace

bool DestroyObjectImmediate(Object* object, bool forced)
{
    if (object == nullptr)
        return false;
    // Tested ahead of the forbidden flag, so a bundle gets its own message whatever the flag says.
    if (ClassDerivesFrom(object->GetClassID(), kClassAssetBundle))
    {
        ErrorStringWithID("Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy "
                          "an asset bundle.",
                          object->GetInstanceID());
        return false;
    }
    if (g_ImmediateDestroyForbidden)
    {
        ErrorStringWithID("Destroying GameObjects immediately is not permitted during physics trigger/contact, "
                          "animation event callbacks or OnValidate. You must use Destroy instead.",
                          object->GetInstanceID());
        return false;
    }
    if (GameObject* go = CastToGameObject(object))
        return DestroyGameObjectHierarchy(*go);
    if (Component* component = CastToComponent(object))
        return DestroyComponent(*component, forced);
    DestroySingleObject(object);
    return true;
}

// The flag does not count nested calls: true, true, false leaves it off. A nested section must
// read the old value first and put that back.
void SetImmediateDestroyForbidden(bool forbidden)
{
    g_ImmediateDestroyForbidden = forbidden;
}

bool IsImmediateDestroyForbidden()
{
    return g_ImmediateDestroyForbidden;
}

// Only queues the call. Until it runs the object is not marked in any way and goes on working as
// before.
void DestroyObjectDelayed(Object* object, float delay)
{
    if (object == nullptr)
        return;
    GetDelayedCallManager().CallDelayed(&DestroyDelayedCallback, object, delay, nullptr, 0.0f, nullptr,
                                        DelayedCallManager::kRunFixedFrameRate |
                                            DelayedCallManager::kRunDynamicFrameRate);
}

GameObject* CreateGameObjectWithComponents(std::string_view name, bool activate, int hideFlags,
                                           const DynamicArray<int>& classIDs)
{
    Object* object = CreateObjectByClassID(kClassGameObject);
    if (object == nullptr)
        return nullptr;
    GameObject* go = static_cast<GameObject*>(object);
    go->ResetToDefaults();
    go->SetName(name);
    go->SetHideFlags(hideFlags);
    // Components are added while the object is inactive, so they load as created and are activated
    // together at the end, when the whole set is present.
    go->SetActiveFlagDirect(false);
    go->FinishLoad(kFinishLoadCreated);

    // Any class derived from Transform counts, so a request for a rect transform gets just that
    // one. An empty request still gives a plain transform, placed first.
    bool hasTransform = false;
    for (int id : classIDs)
        hasTransform |= ClassDerivesFrom(id, kClassTransform);
    DynamicArray<int> all;
    if (!hasTransform)
        all.push_back(kClassTransform);
    all.insert(all.end(), classIDs.begin(), classIDs.end());
    for (int id : all)
    {
        EngineString error;
        // One failed component does not stop the others. A null result with an empty error means
        // the component was destroyed during its own set-up, which is not reported.
        if (AddComponent(*go, id, &error) == nullptr && !error.empty())
            ErrorStringWithID(error, go->GetInstanceID());
    }
    if (activate)
        go->Activate();
    return go;
}

GameObject* CreateGameObject(std::string_view name)
{
    return CreateGameObjectWithComponents(name, true, 0, {});
}

// The names must end with a null of type const char*, since va_arg reads every argument as that
// type. A null first name gives just a transform. Unknown names are logged and skipped.
GameObject* CreateGameObjectWithHideFlags(std::string_view name, bool activate, int hideFlags,
                                          const char* componentName, ...)
{
    DynamicArray<int> classIDs;
    va_list args;
    va_start(args, componentName);
    for (const char* n = componentName; n != nullptr; n = va_arg(args, const char*))
    {
        const int id = ClassIDFromName(n);
        if (id < 0)
            ErrorString(Format("Can't add component because class '%s' doesn't exist!", n));
        else
            classIDs.push_back(id);
    }
    va_end(args);
    return CreateGameObjectWithComponents(name, activate, hideFlags, classIDs);
}

Component* AddComponent(GameObject& go, int classID, EngineString* error)
{
    return AddComponentWithClassID(go, classID, nullptr, error);
}

// The script goes to the requested component only; components added as its requirements get none.
Component* AddComponentWithClassID(GameObject& go, int classID, Object* script, EngineString* error)
{
    // Teardown marks the objects before it calls handlers, so a handler cannot add to a list that
    // is being emptied.
    if (go.IsDestroying())
    {
        ErrorStringTo(error, "Can't add component because the game object is being destroyed.");
        return nullptr;
    }
    return AddComponentRecursive(go, classID, script, error, 0);
}

Component* AddComponentByName(GameObject& go, std::string_view name, EngineString* error)
{
    // "KavraEngine.Transform" and "Transform" thus look up the same class. The error messages
    // below show the shortened name.
    if (StartsWith(name, "KavraEngine."))
        name.remove_prefix(std::strlen("KavraEngine."));
    // Engine classes win: a script with the same name as one is not looked for.
    const int classID = ClassIDFromName(name);
    if (classID < 0)
    {
        // A script class of that name becomes a script component, with what
        // the class requires, as any other component is added.
        if (Object* script = g_ScriptingHooks.findScriptByName ? g_ScriptingHooks.findScriptByName(name) : nullptr)
            return AddComponentWithClassID(go, kClassMonoBehaviour, script, error);
        // The name is copied into a string because a string_view need not end in a null character,
        // which %s relies on.
        ErrorStringTo(error,
                      Format("Can't add component because class '%s' doesn't exist!", EngineString(name).c_str()));
        return nullptr;
    }
    if (!ClassDerivesFrom(classID, kClassComponent))
    {
        ErrorStringTo(error, Format("Can't add component because '%s' is not derived from Component.",
                                    EngineString(name).c_str()));
        return nullptr;
    }
    return AddComponent(go, classID, error);
}

// Returns the first match in list order. A null script accepts any component of the class; with a
// script given but no scriptOf hook set, nothing matches. The class ID is tested first, which
// avoids resolving references of other classes.
Component* QueryComponentWithScript(GameObject& go, int classID, Object* script)
{
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        if (!ClassDerivesFrom(go.GetComponentClassIDAtIndex(i), classID))
            continue;
        Component* c = go.GetComponentPtrAtIndex(i);
        if (script == nullptr || (g_ScriptingHooks.scriptOf && g_ScriptingHooks.scriptOf(c) == script))
            return c;
    }
    return nullptr;
}

// Replaces the whole set, so a hook left out of the new one is no longer called.
void SetComponentScriptingHooks(const ComponentScriptingHooks& hooks)
{
    g_ScriptingHooks = hooks;
}

// Applies to classes derived from classID too, and takes effect both when components are added and
// when DestroyComponent looks for dependents. Components already present are not revisited.
// Repeated registrations are ignored.
void RegisterRequiredComponent(int classID, int requiredClassID)
{
    auto& list = RequirementTable().required[classID];
    if (std::find(list.begin(), list.end(), requiredClassID) == list.end())
        list.push_back(requiredClassID);
}

// One registration covers both orders of adding, because AddComponentRecursive tests the pair each
// way.
void RegisterConflictingComponent(int classID, int conflictingClassID)
{
    auto& list = RequirementTable().conflicts[classID];
    if (std::find(list.begin(), list.end(), conflictingClassID) == list.end())
        list.push_back(conflictingClassID);
}

void RegisterSingleInstanceComponent(int classID)
{
    auto& list = RequirementTable().single;
    if (std::find(list.begin(), list.end(), classID) == list.end())
        list.push_back(classID);
}

// Gives only what was registered for this exact class, without its bases, unlike AllRequired. The
// reference points into the live table, so it must not be kept across
// ClearComponentRequirementsForTests.
const DynamicArray<int>& GetRequiredComponents(int classID)
{
    return Lookup(RequirementTable().required, classID);
}

// Puts back the defaults, not an empty table: the transform is still limited to one per object.
void ClearComponentRequirementsForTests()
{
    RequirementTable() = Requirements();
}

// Builds "name (class)", for example "Door (KavraEngine.GameObject)". A script component shows its
// script class without the prefix, and falls back to the engine class when the hook is unset or
// returns an empty name.
void GetObjectDescription(EngineString& out, Object* object)
{
    if (object == nullptr)
    {
        out = "null";
        return;
    }
    EngineString className;
    if (object->IsDerivedFrom(kClassMonoBehaviour) && g_ScriptingHooks.scriptClassName)
        className = g_ScriptingHooks.scriptClassName(object);
    if (className.empty())
        className = EngineString("KavraEngine.") + object->GetClassName();
    out = EngineString(object->GetName()) + " (" + className + ")";
}
