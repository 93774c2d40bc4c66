/*
 * Finds components and loaded objects for scripts by managed type, class ID or name. A managed
 * class is first sorted by ClassifySearchClass into an engine search, decided by class ID, or a
 * script search, decided by the managed class of each behaviour; the component searches by type
 * then test each entry through MatchEntry. Hits are gathered as native pointers and turned into
 * managed wrappers only when the result is handed back. Lookup by name tries engine class names
 * before script names, while FindAllObjectsOfType filters the loaded objects instead of one game
 * object's components. No state is kept between calls.
 */
#include "Runtime/Mono/ScriptingObjectSearch.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingRaise.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/objects/Transform.h"

namespace
{
const int kClassCamera = 20;
const int kClassAnimation = 111;

// The class-ID test; cheap, done before the reference is resolved.
bool ClassIDMatches(int entryClassID, const ScriptSearchClass& search)
{
    // A script search has no class ID of its own (classID stays -1), so this lets every
    // MonoBehaviour through and leaves the managed class to MatchEntry.
    if (search.kind == 1)
        return entryClassID == kClassMonoBehaviour;
    if (entryClassID == search.classID)
        return true;
    // Cameras and animations match only exactly.
    if (search.classID == kClassCamera || search.classID == kClassAnimation)
        return false;
    // A search for a base class also finds its descendants: asking for kClassComponent accepts
    // entries of any class derived from it.
    return ClassDerivesFrom(entryClassID, search.classID);
}

// Two-stage test of one container entry: the stored class ID first, then, for script searches
// only, the managed class of the resolved component. The cast to MonoBehaviour relies on the first
// stage, which for kind 1 lets nothing but kClassMonoBehaviour pass. A behaviour whose class is
// null never matches a script search.
Kavra::Component* MatchEntry(const Kavra::GameObject::ComponentPair& entry, const ScriptSearchClass& search)
{
    if (!ClassIDMatches(entry.first, search))
        return nullptr;
    Kavra::Component* component = entry.second.Get();
    if (component == nullptr || search.kind == 0)
        return component;
    MonoClass* klass = static_cast<MonoBehaviour*>(component)->GetClass();
    return klass && IsSubclassOf(klass, search.klass) ? component : nullptr;
}

// Judges the game object as a whole. The enabled state of single components plays no part, so a
// disabled behaviour on an active object is still found.
bool Searchable(Kavra::GameObject& go, bool includeInactive)
{
    return includeInactive || go.IsActiveInHierarchy();
}

// The first match in container order wins, so a search for a base class returns whichever derived
// component is listed first.
Kavra::Component* FindFirst(Kavra::GameObject& go, bool includeInactive, const ScriptSearchClass& search)
{
    if (!Searchable(go, includeInactive))
        return nullptr;
    for (const auto& entry : go.GetComponentContainerInternal())
        if (Kavra::Component* c = MatchEntry(entry, search))
            return c;
    return nullptr;
}

MonoClass* ElementClassOf(MonoReflectionType* type)
{
    return type ? ClassFromSystemType(type) : nullptr;
}

MonoClassField* ListField(MonoClass* listClass, const char* name)
{
    return listClass ? mono_class_get_field_from_name(listClass, name) : nullptr;
}
} // namespace

// Only a class paired exactly with an engine class ID gives an engine search.
// GetClassIDForScriptingClass would not do here: it walks up the bases, so a user script would
// become a search for its engine base and match unrelated scripts. Without a manager the ID is -1
// and the search falls to the script kind.
ScriptSearchClass ClassifySearchClass(MonoClass* klass)
{
    ScriptSearchClass search;
    ScriptingManager* manager = GetScriptingManagerPtr();
    const int id = manager && klass ? manager->GetClassIDForClass(klass) : -1;
    if (id != -1)
    {
        search.kind = 0;
        search.classID = id;
    }
    else
    {
        search.kind = 1;
        search.klass = klass;
    }
    return search;
}

// Leaves kind at its default of 0, which is the engine search.
Kavra::Component* FindFirstComponentOfClassID(Kavra::GameObject& go, bool includeInactive, int classID)
{
    ScriptSearchClass search;
    search.classID = classID;
    return FindFirst(go, includeInactive, search);
}

Kavra::Component* FindFirstScriptComponentOfClass(Kavra::GameObject& go, bool includeInactive, MonoClass* klass)
{
    ScriptSearchClass search;
    search.kind = 1;
    search.klass = klass;
    return FindFirst(go, includeInactive, search);
}

// Appends to out without clearing it, so the children and parents searches can collect over many
// game objects. The result tells whether this call added something, not whether out holds
// anything.
bool FindAllComponents(Kavra::GameObject& go, bool includeInactive, const ScriptSearchClass& search,
                       ComponentSearchResult& out)
{
    if (!Searchable(go, includeInactive))
        return false;
    bool added = false;
    for (const auto& entry : go.GetComponentContainerInternal())
    {
        if (Kavra::Component* c = MatchEntry(entry, search))
        {
            // Space is reserved at the first hit, so a search that finds nothing allocates nothing
            // and the first ten hits need no regrowth.
            if (out.capacity() == 0)
                out.reserve(10);
            out.push_back(c);
            added = true;
        }
    }
    return added;
}

bool FindAllComponentsInChildren(Kavra::GameObject& root, bool includeInactive, const ScriptSearchClass& search,
                                 ComponentSearchResult& out)
{
    bool added = false;
    // The callback answers true for every object, with or without a match, so an inactive or empty
    // object does not cut the search short.
    WalkGameObjectHierarchy(root, [&](Kavra::GameObject& go) {
        // The compound assignment evaluates its right side each time; a short-circuiting || would
        // skip the search once something had been found.
        added |= FindAllComponents(go, includeInactive, search, out);
        return true;
    });
    return added;
}

// Starts at the object itself and climbs, so the results run from the nearest object to the
// farthest. An inactive object adds nothing but the climb goes on; it ends where a transform, a
// parent or the parent's game object is missing.
bool FindAllComponentsInParents(Kavra::GameObject& go, bool includeInactive, const ScriptSearchClass& search,
                                ComponentSearchResult& out)
{
    bool added = false;
    for (Kavra::GameObject* current = &go; current != nullptr;)
    {
        added |= FindAllComponents(*current, includeInactive, search, out);
        Transform* transform = current->GetTransformPtr();
        Transform* parent = transform ? transform->GetParent() : nullptr;
        current = parent ? parent->GetGameObjectPtr() : nullptr;
    }
    return added;
}

// Null can mean two things: no component matched, or the match is a script component that has no
// managed instance yet, for which GetManagedWrapper also answers null.
MonoObject* GetComponentByClass(Kavra::GameObject& go, MonoClass* klass, bool includeInactive)
{
    if (klass == nullptr)
        return nullptr;
    return GetManagedWrapper(FindFirst(go, includeInactive, ClassifySearchClass(klass)));
}

MonoObject* FindByScriptingType(Kavra::GameObject& go, MonoReflectionType* type, bool includeInactive)
{
    if (type == nullptr)
        RaiseArgumentError("%s", "Type cannot be null.");
    return GetComponentByClass(go, ClassFromSystemType(type), includeInactive);
}

// The return value is the element class for the caller's array, while the components go to out.
// With useSearchType it is the requested class, otherwise the managed Component class. Upwards
// takes precedence over recursive when both are set.
MonoClass* GetComponentsImplementation(Kavra::GameObject& go, MonoReflectionType* type, bool useSearchType,
                                       bool recursive, bool includeInactive, bool upwards, ComponentSearchResult& out)
{
    if (type == nullptr)
        RaiseArgumentError("%s", "Type cannot be null.");
    MonoClass* klass = ElementClassOf(type);
    // Leaves out untouched, since nothing was searched.
    if (klass == nullptr)
        return nullptr;
    const ScriptSearchClass search = ClassifySearchClass(klass);
    if (upwards)
        FindAllComponentsInParents(go, includeInactive, search, out);
    else if (recursive)
        FindAllComponentsInChildren(go, includeInactive, search, out);
    else
        FindAllComponents(go, includeInactive, search, out);
    return useSearchType ? klass : GetScriptingClassForClassID(kClassComponent);
}

MonoArray* GetComponentsAsArray(Kavra::GameObject& go, MonoReflectionType* type, bool useSearchType, bool recursive,
                                bool includeInactive, bool upwards)
{
    ComponentSearchResult found;
    MonoClass* elementClass =
        GetComponentsImplementation(go, type, useSearchType, recursive, includeInactive, upwards, found);
    // A type without a class still yields an empty Component array; the result is null only when
    // Component itself has no managed class.
    if (elementClass == nullptr)
        elementClass = GetScriptingClassForClassID(kClassComponent);
    if (elementClass == nullptr)
        return nullptr;
    MonoArray* array = NewManagedArray(elementClass, sizeof(void*), int(found.size()));
    // The array has one slot per component found, including those whose wrapper is null.
    for (size_t i = 0; i < found.size(); ++i)
        SetManagedArrayElementRef(array, int(i), GetManagedWrapper(found[i]));
    return array;
}

// Replaces the contents of a managed List by writing its backing array, size and version fields
// directly. Everything is searched and checked before the first write, so a list of the wrong
// shape is left unchanged.
void GetComponentsIntoList(Kavra::GameObject& go, MonoReflectionType* searchType, MonoReflectionType* elementType,
                           bool recursive, bool includeInactive, bool upwards, MonoObject* list)
{
    if (list == nullptr)
        RaiseArgumentError("%s", "The results list cannot be null");
    ComponentSearchResult found;
    GetComponentsImplementation(go, searchType, true, recursive, includeInactive, upwards, found);

    MonoClass* listClass = mono_object_get_class(list);
    MonoClassField* itemsField = GetListItemsField(listClass);
    MonoClassField* sizeField = GetListSizeField(listClass);
    // Optional, unlike the other two fields: a missing version field only skips the update at the
    // end.
    MonoClassField* versionField = ListField(listClass, "_version");
    MonoClass* elementClass = ElementClassOf(elementType);
    if (itemsField == nullptr || sizeField == nullptr || elementClass == nullptr)
        RaiseArgumentError("%s", "The results list must be a List of the element type");

    MonoArray* items = nullptr;
    mono_field_get_value(list, itemsField, &items);
    const int count = int(found.size());
    // The backing array is reused when it is large enough. With 5 hits, a capacity of 8 is kept,
    // slots 0 to 4 are filled and 5 to 7 cleared; a capacity of 4 is replaced by an array of
    // exactly 5.
    if (items == nullptr || ManagedArrayLength(items) < count)
    {
        items = NewManagedArray(elementClass, sizeof(void*), count);
        mono_field_set_value(list, itemsField, items);
    }
    for (int i = 0; i < count; ++i)
        SetManagedArrayElementRef(items, i, GetManagedWrapper(found[size_t(i)]));
    // Old references beyond the new size would keep their objects reachable for the garbage
    // collector.
    for (int i = count; i < ManagedArrayLength(items); ++i)
        SetManagedArrayElementRef(items, i, nullptr);
    mono_field_set_value(list, sizeField, const_cast<int*>(&count));
    // List enumerators compare this number, so a running enumeration notices that the contents
    // changed.
    if (versionField)
    {
        int version = 0;
        mono_field_get_value(list, versionField, &version);
        ++version;
        mono_field_set_value(list, versionField, &version);
    }
}

MonoObject* GetComponentByName(Kavra::GameObject& go, const char* name)
{
    // An engine component class settles the question even when the object has no such component:
    // the result is then null and scripts of the same name are not tried.
    const int id = ClassIDFromName(name);
    if (id != -1 && ClassDerivesFrom(id, kClassComponent))
        return GetManagedWrapper(FindComponent(go, id));

    ScriptingManager* manager = GetScriptingManagerPtr();
    MonoScript* script = manager ? manager->FindScriptByClassName(name) : nullptr;
    MonoClass* klass = script ? script->GetClass() : nullptr;
    // With no script registered under the name, the class is taken from a behaviour on this object
    // that reports it. A registered script whose class is null does not come here and ends in null
    // below.
    if (script == nullptr)
    {
        if (name[0] == '\0')
            return nullptr;
        for (const auto& entry : go.GetComponentContainerInternal())
        {
            if (!ClassDerivesFrom(entry.first, kClassMonoBehaviour))
                continue;
            MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(entry.second.Get());
            if (behaviour && behaviour->GetScriptClassName() == name)
                klass = behaviour->GetClass();
        }
    }
    if (klass == nullptr)
        return nullptr;
    for (const auto& entry : go.GetComponentContainerInternal())
    {
        if (!ClassDerivesFrom(entry.first, kClassMonoBehaviour))
            continue;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(entry.second.Get());
        // An instance is required because it is the result itself. Derived script classes match
        // too, and the first one in container order is returned.
        if (behaviour && behaviour->HasInstance() && behaviour->GetClass() &&
            IsSubclassOf(behaviour->GetClass(), klass))
            return behaviour->GetInstance();
    }
    return nullptr;
}

// Narrows in three steps: candidates by engine class ID, then hide flags and scene state as the
// mode asks, then the managed class. No match gives an empty array; null is kept for an invalid
// type.
MonoArray* FindAllObjectsOfType(MonoReflectionType* type, int mode)
{
    MonoClass* klass = ElementClassOf(type);
    if (klass == nullptr)
    {
        ErrorString("FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    // Walks up the bases, so a script class yields the ID of its engine base. The candidates are
    // therefore wider than the request until the managed class test below.
    const int classID = GetClassIDForScriptingClass(klass);
    if (classID < 0)
    {
        ErrorString(
            FormatString("FindAllObjectsOfType: The type has to be derived from KavraEngine.Object. Type is %s.",
                         mono_class_get_name(klass)));
        return nullptr;
    }
    DynamicArray<int> ids;
    FindObjectIDsOfClass(classID, &ids, true);
    std::vector<MonoObject*> chosen;
    chosen.reserve(ids.size());
    for (int id : ids)
    {
        Object* object = DereferenceInstanceID(id);
        if (object == nullptr)
            continue;
        // Only mode 2 lets objects through that carry any of the kDontSave bits.
        if (mode != 2 && (object->GetHideFlags() & kDontSave) != 0)
            continue;
        if (mode == 1)
        {
            if (object->IsPersistent())
                continue;
            if (Kavra::GameObject* go = CastToGameObject(object))
            {
                if (!go->IsActiveInHierarchy())
                    continue;
            }
            else if (object->IsDerivedFrom(kClassMonoBehaviour) &&
                     static_cast<MonoBehaviour*>(object)->GetScriptType() == kScriptTypeScriptableObject)
            {
            }
            else if (Kavra::Component* component = CastToComponent(object))
            {
                // A component without an owner is dropped here, which is why ScriptableObject
                // instances, having no game object, are let through by the empty branch before.
                Kavra::GameObject* owner = component->GetGameObjectPtr();
                if (owner == nullptr || !owner->IsActiveInHierarchy())
                    continue;
            }
        }
        MonoObject* wrapper = GetManagedWrapper(object);
        if (wrapper && IsSubclassOf(mono_object_get_class(wrapper), klass))
            chosen.push_back(wrapper);
    }
    MonoArray* array = NewManagedArray(klass, sizeof(void*), int(chosen.size()));
    for (size_t i = 0; i < chosen.size(); ++i)
        SetManagedArrayElementRef(array, int(i), chosen[i]);
    return array;
}
