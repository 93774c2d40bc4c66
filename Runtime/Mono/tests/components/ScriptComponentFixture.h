#pragma once
// One runtime per process: the engine and scripting classes registered, the
// test script assembly loaded, and a minimal frame driver over the
// behaviour managers and the delayed-call passes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/objects/GameObjectUtility.h"

// What the scripts recorded through ProbeLog.Record, with frame markers.
std::vector<std::string>& ProbeEntries();

MonoClass* GetScriptClass(const char* name);
// The script asset of a class, made and registered once.
MonoScript* ScriptFor(MonoClass* klass);
// "Camera" (class 20) and a class derived from it, registered for the tests.
enum
{
    kTestCameraClassID = 20,
    kTestSpecialCameraClassID = 1020,
};

class ScriptComponentTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Frame-start, fixed, update, late-update and end-of-frame passes;
    // records "frame N" first and "end of frame" before the last pass.
    void RunFrame();
    // Only the delayed calls due now (the update passes' kind).
    void RunDelayedCallPass();

    Kavra::GameObject* NewGameObject(const char* name, bool active = true);
    // Destroyed at tear-down when still alive.
    Kavra::GameObject* Track(Kavra::GameObject* go)
    {
        m_Objects.push_back(go->GetInstanceID());
        return go;
    }
    // A script component of the class on the game object. Disabled ones are
    // set up as a loaded disabled component is (no OnEnable).
    MonoBehaviour* AddScript(Kavra::GameObject& go, const char* className, bool enabled = true);
    MonoObject* CallScript(MonoBehaviour& behaviour, const char* method, MonoObject* argument = nullptr);
    std::string CallScriptString(MonoBehaviour& behaviour, const char* method, MonoObject* argument = nullptr);
    std::string CallScriptString(MonoBehaviour& behaviour, const char* method, float argument);
    bool CallScriptBool(MonoBehaviour& behaviour, const char* method);
    MonoObject* CallStatic(const char* className, const char* method, MonoObject* argument);

    std::vector<std::string> Entries() const { return ProbeEntries(); }
    void ClearEntries() { ProbeEntries().clear(); }

private:
    std::vector<int> m_Objects;
    int m_Frame = 0;
};

// Scripts that load asset bundles: the AssetBundle class registered once and
// a persistent manager per test (with the loading thread's manager removed
// after it).
class AssetBundleScriptTest : public ScriptComponentTest
{
protected:
    void SetUp() override;
    void TearDown() override;
};

// A managed byte[] holding the bytes.
MonoObject* ManagedBytes(const DynamicArray<UInt8>& bytes);
