/*
 * Ties engine class IDs to the functions that register those classes, then runs the registrations
 * of the modules. RegisterEngineClasses is the entry point; the small functions above it exist to
 * give each class a plain function whose address can be passed on.
 */
#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/NamedObject.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/objects/Transform.h"

namespace
{
void RegisterObject()
{
    RegisterObjectClass<Object>();
}
void RegisterGameObject()
{
    RegisterObjectClass<Kavra::GameObject>();
}
void RegisterComponent()
{
    RegisterObjectClass<Kavra::Component>();
}
void RegisterLevelGameManager()
{
    RegisterObjectClass<LevelGameManager>();
}
void RegisterTransform()
{
    // Transform takes a second step: its class ID is also registered as a single-instance
    // component.
    RegisterObjectClass<Transform>();
    RegisterSingleInstanceComponent(kClassTransform);
}
void RegisterGlobalGameManager()
{
    RegisterObjectClass<GlobalGameManager>();
}
// Does the same as Behaviour::RegisterClass; the table below uses this one.
void RegisterBehaviour()
{
    RegisterObjectClass<Behaviour>();
}
void RegisterGameManager()
{
    RegisterObjectClass<GameManager>();
}
void RegisterTagManager()
{
    RegisterObjectClass<TagManager>();
}
void RegisterNamedObject()
{
    RegisterObjectClass<NamedObject>();
}
} // namespace

void RegisterEngineClasses()
{
    // Each ID must be paired with the function for the same class, as the compiler can't detect a
    // mix-up: all the functions have the same type.
    RegisterClassCallbacks(kClassObject, &RegisterObject, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(kClassGameObject, &RegisterGameObject, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(kClassComponent, &RegisterComponent, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(kClassLevelGameManager, &RegisterLevelGameManager, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(kClassTransform, &RegisterTransform, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(kClassGlobalGameManager, &RegisterGlobalGameManager, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(kClassBehaviour, &RegisterBehaviour, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(kClassGameManager, &RegisterGameManager, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(kClassTagManager, &RegisterTagManager, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(kClassNamedObject, &RegisterNamedObject, nullptr, nullptr, nullptr);
    // The built-in modules are added before the run, so that it can include them.
    AddBuiltinModuleRegistrations();
    RunModuleClassRegistrations();
}
