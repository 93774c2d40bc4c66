#pragma once
// A MonoManager over a test data folder's engine and script assemblies, and
// its tear-down with the scripts a test suite made.
#include <vector>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/objects/DelayedCallManager.h"

// The scripting classes with the two records they need when the script
// component class itself is not registered.
inline void RegisterScriptingTestClasses()
{
    RegisterScriptingClasses();
    if (FindClassRecord(kClassObject) == nullptr)
        RegisterObjectClass<Object>();
    if (FindClassRecord(kClassMonoBehaviour) == nullptr)
        RegisterClassRecord(kClassMonoBehaviour, kClassObject, "MonoBehaviour", 0, nullptr, true);
    InitAllClassRecords();
}

// The result of ReloadAssemblies (0 when both assemblies loaded).
inline int StartTestMonoManager(MonoManager*& manager)
{
    LogCapture quiet(true);
    manager = NewObjectFromCode<MonoManager>();
    manager->SetAssemblyNames({"KavraEngine.dll", "", "Assembly-CSharp.dll"});
    return manager->ReloadAssemblies();
}

inline void StopTestMonoManager(MonoManager*& manager, std::vector<MonoScript*>& scripts)
{
    GetDelayedCallManager().ClearAll();
    for (MonoScript* script : scripts)
        DestroySingleObject(script);
    scripts.clear();
    DestroySingleObject(manager);
    manager = nullptr;
    CleanupMono();
}
