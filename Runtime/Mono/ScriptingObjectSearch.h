#pragma once
// Object search for scripts: components of a game object (and of its
// children or parents) by managed type, components by name, and every loaded
// object of a type.
#include <vector>

#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/objects/GameObject.h"

// An engine class (kind 0, by class ID) or a script class (kind 1).
struct ScriptSearchClass
{
    int kind = 0;
    int classID = -1;
    MonoClass* klass = nullptr;
};
ScriptSearchClass ClassifySearchClass(MonoClass* klass);

typedef std::vector<Kavra::Component*> ComponentSearchResult;

Kavra::Component* FindFirstComponentOfClassID(Kavra::GameObject& go, bool includeInactive, int classID);
Kavra::Component* FindFirstScriptComponentOfClass(Kavra::GameObject& go, bool includeInactive, MonoClass* klass);
bool FindAllComponents(Kavra::GameObject& go, bool includeInactive, const ScriptSearchClass& search,
                       ComponentSearchResult& out);
bool FindAllComponentsInChildren(Kavra::GameObject& go, bool includeInactive, const ScriptSearchClass& search,
                                 ComponentSearchResult& out);
bool FindAllComponentsInParents(Kavra::GameObject& go, bool includeInactive, const ScriptSearchClass& search,
                                ComponentSearchResult& out);

// Raises ArgumentException for a null type. Without includeInactive, a game
// object that is not active in the hierarchy gives null.
MonoObject* FindByScriptingType(Kavra::GameObject& go, MonoReflectionType* type, bool includeInactive = true);
MonoObject* GetComponentByClass(Kavra::GameObject& go, MonoClass* klass, bool includeInactive = true);
MonoClass* GetComponentsImplementation(Kavra::GameObject& go, MonoReflectionType* type, bool useSearchType,
                                       bool recursive, bool includeInactive, bool upwards, ComponentSearchResult& out);
MonoArray* GetComponentsAsArray(Kavra::GameObject& go, MonoReflectionType* type, bool useSearchType, bool recursive,
                                bool includeInactive, bool upwards);
// Both raise ArgumentException for a null type; the second also for a null
// list.
void GetComponentsIntoList(Kavra::GameObject& go, MonoReflectionType* searchType, MonoReflectionType* elementType,
                           bool recursive, bool includeInactive, bool upwards, MonoObject* list);
MonoObject* GetComponentByName(Kavra::GameObject& go, const char* name);
// Mode 0: assets too; 1: scene objects only; 2: everything, hidden included.
MonoArray* FindAllObjectsOfType(MonoReflectionType* type, int mode);
