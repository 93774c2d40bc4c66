#pragma once
// Creating and destroying game objects and components; the component
// requirement table.
#include <string_view>

#include "Runtime/objects/GameObject.h"

// Destroys now with every check: asset bundles and objects being
// (de)activated are refused, required components are protected unless
// forced, components are deactivated and removed first, and a game object
// takes its hierarchy with it. Null is ignored. True when destroyed.
bool DestroyObjectImmediate(Object* object, bool forced = false);
// A global flag that callers save and restore around callbacks where
// immediate destruction is not permitted.
void SetImmediateDestroyForbidden(bool forbidden);
bool IsImmediateDestroyForbidden();
// A delayed call (mode 3); a negative delay is due at the next pass.
void DestroyObjectDelayed(Object* object, float delay);

// The name of a game object made without one (a script's null name).
inline constexpr std::string_view kDefaultGameObjectName = "New Game Object";

// A game object with a Transform, active.
Kavra::GameObject* CreateGameObject(std::string_view name = kDefaultGameObjectName);
// Component class names follow, ended by nullptr; the Transform is added
// when none is named.
Kavra::GameObject* CreateGameObjectWithHideFlags(std::string_view name, bool activate, int hideFlags,
                                                 const char* componentName, ...);
Kavra::GameObject* CreateGameObjectWithComponents(std::string_view name, bool activate, int hideFlags,
                                                  const DynamicArray<int>& classIDs);

// Adds a component and the ones it requires. Null on failure, with the
// reason in error when given, else in the log.
Kavra::Component* AddComponent(Kavra::GameObject& go, int classID, EngineString* error = nullptr);
// script: the script of a script component (handed to the scripting hook).
Kavra::Component* AddComponentWithClassID(Kavra::GameObject& go, int classID, Object* script,
                                          EngineString* error = nullptr);
// Strips a leading "KavraEngine.".
Kavra::Component* AddComponentByName(Kavra::GameObject& go, std::string_view name, EngineString* error = nullptr);
template<class T>
T* AddComponent(Kavra::GameObject& go)
{
    return static_cast<T*>(AddComponent(go, T::GetClassIDStatic()));
}

// Script classes by name and script set-up, filled by the scripting area.
struct ComponentScriptingHooks
{
    // The script (MonoScript) of a component script class by class name;
    // null when there is none.
    Object* (*findScriptByName)(std::string_view name) = nullptr;
    // Gives a new script component its script before FinishLoad.
    void (*setScript)(Kavra::Component* component, Object* script) = nullptr;
    // The script class name of a script component ("" when none).
    EngineString (*scriptClassName)(Object* object) = nullptr;
    // The script (MonoScript) of a script component, or null.
    Object* (*scriptOf)(Kavra::Component* component) = nullptr;
};
// The first component derived from the class; for script components, the
// one whose script is the given one.
Kavra::Component* QueryComponentWithScript(Kavra::GameObject& go, int classID, Object* script);
void SetComponentScriptingHooks(const ComponentScriptingHooks& hooks);

// Requirement table, filled by each class's registration.
void RegisterRequiredComponent(int classID, int requiredClassID);
void RegisterConflictingComponent(int classID, int conflictingClassID);
// A class of which a game object holds one at most.
void RegisterSingleInstanceComponent(int classID);
const DynamicArray<int>& GetRequiredComponents(int classID);
void ClearComponentRequirementsForTests();

// "null", or "%s (%s)" with the name and "KavraEngine." + class name (or the script class).
void GetObjectDescription(EngineString& out, Object* object);
