#pragma once
// Start-up shared by the Mono benchmarks: the runtime on the test data folder
// with "KavraEngine.dll" and the test script assembly loaded.
#include <benchmark/benchmark.h>

#include <string>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/tests/MonoManagerTestSupport.h"
#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/Object.h"
#include "bench/RunBenchmarks.h"

// registerClasses runs before the class records are initialised.
inline bool StartBenchScriptRuntime(void (*registerClasses)())
{
    const std::string data = KAVRA_MONO_TEST_DATA;
    SetDataFolder(data);
    registerClasses();
    InitManagerSlots();
    const std::string managed = data + "/Managed";
    if (!InitializeMono({managed}, managed))
        return false;
    MonoManager* manager = NewObjectFromCode<MonoManager>();
    manager->SetAssemblyNames({"KavraEngine.dll", "", "Assembly-CSharp.dll"});
    LogCapture quiet;
    return manager->ReloadAssemblies() == 0;
}

// The scripting classes alone, with the two records they need.
inline void RegisterBenchScriptingClasses()
{
    RegisterScriptingTestClasses();
}
