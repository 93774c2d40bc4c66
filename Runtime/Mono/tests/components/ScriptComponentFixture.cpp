/*
 * Starts one script runtime for the whole test process and gives each test a small world to run
 * scripts in. A global test environment registers the classes, then starts Mono, then the script
 * manager. The manager, the clock, the frame counter and the list of scripts are file-level
 * statics that outlive a single test. A test makes objects through the helpers, drives them with
 * RunFrame and compares what the scripts recorded in ProbeEntries. Tear-down destroys the tracked
 * objects and drops pending delayed calls, so that they do not run in the next test.
 */
#include "Runtime/Mono/tests/components/ScriptComponentFixture.h"

#include <cstring>

#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/tests/MonoManagerTestSupport.h"
#include "Runtime/Mono/ScriptingRaise.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/persistence/AssetBundle.h"
#include "Runtime/persistence/PersistentManager.h"
#include "Runtime/persistence/PreloadManager.h"

namespace
{
// Shared by all tests of the process and not reset between them, so tests may rely on time
// differences but not on absolute times.
double s_Time = 0.0;
int s_FrameCount = 0;
MonoManager* s_Manager = nullptr;
// Scripts made by ScriptFor; they are handed to StopTestMonoManager when the process ends.
std::vector<MonoScript*> s_Scripts;

class TestCamera : public Behaviour
{
    DECLARE_OBJECT_CLASS_NAMED(TestCamera, Behaviour, kTestCameraClassID, "Camera")
public:
    using Behaviour::Behaviour;
};

class TestSpecialCamera : public TestCamera
{
    DECLARE_OBJECT_CLASS_NAMED(TestSpecialCamera, TestCamera, kTestSpecialCameraClassID, "SpecialCamera")
public:
    using TestCamera::TestCamera;
};

// Called from managed code. It appends to the same list as the frame markers, which puts script
// calls and passes in one sequence.
void ProbeLog_Record(MonoString* text)
{
    ProbeEntries().push_back(ScriptingStringToCpp(text).c_str());
}

const InternalCallEntry kProbeCalls[] = {InternalCall<&ProbeLog_Record>("ProbeLog::Record")};
KAVRA_INTERNAL_CALL_TABLE(ScriptComponentProbe, kProbeCalls);

// The order in SetUp matters: both test cameras must be registered before the class records are
// initialised, and the internal calls before the manager starts.
class ScriptComponentEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        SetDataFolder(KAVRA_MONO_TEST_DATA);
        RegisterEngineClasses();
        RegisterScriptingClasses();
        RegisterClassCallbacks(
            kTestCameraClassID, [] { RegisterObjectClass<TestCamera>(); }, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(
            kTestSpecialCameraClassID, [] { RegisterObjectClass<TestSpecialCamera>(); }, nullptr, nullptr, nullptr);
        InitAllClassRecords();
        RunClassInitializeCallbacks();
        BuildMessageTable();
        InitManagerSlots();
        // Delayed calls read the test clock and not real time, so a wait ends after a fixed number
        // of frames on any machine.
        GetDelayedCallManager().SetTimeSource([] { return s_Time; }, [] { return s_FrameCount; });

        const std::string managed = std::string(KAVRA_MONO_TEST_DATA) + "/Managed";
        ASSERT_TRUE(InitializeMono({managed}, managed));
        ASSERT_TRUE(RegisterAllInternalCalls());
        RegisterInternalCallTable(kScriptComponentProbeInternalCalls);

        ASSERT_EQ(0, StartTestMonoManager(s_Manager));
    }

    void TearDown() override { StopTestMonoManager(s_Manager, s_Scripts); }
};

// This runs during static initialisation, before the tests start. Google Test takes ownership of
// the environment and deletes it.
[[maybe_unused]] ::testing::Environment* const s_Environment =
    ::testing::AddGlobalTestEnvironment(new ScriptComponentEnvironment);

} // namespace

// Looks for a known script before creating one, so repeated calls for a class share one asset, and
// with it settings such as the execution order.
MonoScript* ScriptFor(MonoClass* klass)
{
    if (MonoScript* existing = GetScriptingManager().FindScriptForClass(klass))
        return existing;
    MonoScript* script = CreateMonoScriptForClass(klass);
    s_Scripts.push_back(script);
    return script;
}

std::vector<std::string>& ProbeEntries()
{
    static std::vector<std::string> entries;
    return entries;
}

// Gives null when the manager is not running or its script assembly image is missing.
MonoClass* GetScriptClass(const char* name)
{
    MonoImage* image = s_Manager ? s_Manager->GetScriptImage(kScriptAssemblies) : nullptr;
    return image ? mono_class_from_name(image, "", name) : nullptr;
}

void ScriptComponentTest::SetUp()
{
    // Without a running manager each test fails here, before its body runs.
    ASSERT_NE(nullptr, s_Manager);
    ClearEntries();
}

void ScriptComponentTest::TearDown()
{
    // Goes from the newest object to the oldest. IDs are stored in place of pointers because a
    // test, or the destruction of a parent, may already have removed an object; the lookup then
    // gives null and it is skipped.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        if (Object* o = FindObjectByInstanceID(*it))
            DestroyObjectImmediate(o, true);
    m_Objects.clear();
    GetDelayedCallManager().ClearAll();
    ProcessQueuedCoroutineReleases();
}

void ScriptComponentTest::RunFrame()
{
    DelayedCallManager& calls = GetDelayedCallManager();
    ++s_FrameCount;
    // The frame number belongs to the test instance and starts at 1 in each test, unlike
    // s_FrameCount.
    ProbeEntries().push_back("frame " + std::to_string(++m_Frame));
    // Releases queued by the finalizer are handled before any pass of the frame runs.
    ProcessQueuedCoroutineReleases();
    calls.Update(DelayedCallManager::kRunStartupFrame);
    GetFixedBehaviourManager().Update();
    calls.Update(DelayedCallManager::kRunFixedFrameRate);
    GetBehaviourManager().Update();
    // This pass comes after Update, so a coroutine resumed here records its entry behind "Update".
    // The same kind of pass runs again after the late update.
    calls.Update(DelayedCallManager::kRunDynamicFrameRate);
    GetLateBehaviourManager().Update();
    calls.Update(DelayedCallManager::kRunDynamicFrameRate);
    ProbeEntries().push_back("end of frame");
    calls.Update(DelayedCallManager::kEndOfFrame);
    // Time moves after the last pass, so all passes of a frame see the same time: T, then T + 0.02
    // in the next frame.
    s_Time += 0.02;
}

void ScriptComponentTest::RunDelayedCallPass()
{
    GetDelayedCallManager().Update(DelayedCallManager::kRunDynamicFrameRate);
}

Kavra::GameObject* ScriptComponentTest::NewGameObject(const char* name, bool active)
{
    Kavra::GameObject* go = CreateGameObject(name);
    // Recorded at once, so the object is cleaned up even if the test stops early.
    m_Objects.push_back(go->GetInstanceID());
    if (!active)
        go->SetActive(false);
    return go;
}

MonoBehaviour* ScriptComponentTest::AddScript(Kavra::GameObject& go, const char* className, bool enabled)
{
    MonoClass* klass = GetScriptClass(className);
    EXPECT_NE(nullptr, klass) << className;
    MonoScript* script = ScriptFor(klass);
    if (enabled)
        return static_cast<MonoBehaviour*>(AddComponentWithClassID(go, kClassMonoBehaviour, script));
    // As a disabled component read from a file: the flag is set before it loads.
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(CreateObjectByClassID(kClassMonoBehaviour));
    behaviour->ResetToDefaults();
    go.AddComponentInternal(behaviour);
    // The flag and the script are both set before FinishLoad, the step that activates the
    // component. Enabling it first would let OnEnable through.
    behaviour->SetEnabled(false);
    behaviour->SetScript(PPtr<MonoScript>(script));
    behaviour->FinishLoad(kFinishLoadActivation);
    return behaviour;
}

MonoObject* ScriptComponentTest::CallScript(MonoBehaviour& behaviour, const char* method, MonoObject* argument)
{
    ScriptingMethod m = FindMethodInClassHierarchy(behaviour.GetClass(), method, 0);
    EXPECT_TRUE(m) << method;
    ScriptingInvocation invocation(m);
    invocation.object = behaviour.GetInstance();
    // A null argument is left out, so the method is then called without parameters.
    if (argument)
        invocation.arguments.AddObject(argument);
    return invocation.Invoke();
}

std::string ScriptComponentTest::CallScriptString(MonoBehaviour& behaviour, const char* method, MonoObject* argument)
{
    MonoObject* result = CallScript(behaviour, method, argument);
    return ScriptingStringToCpp(reinterpret_cast<MonoString*>(result)).c_str();
}

std::string ScriptComponentTest::CallScriptString(MonoBehaviour& behaviour, const char* method, float argument)
{
    ScriptingInvocation invocation(FindMethodInClassHierarchy(behaviour.GetClass(), method, 0));
    invocation.object = behaviour.GetInstance();
    invocation.arguments.AddFloat(argument);
    return ScriptingStringToCpp(reinterpret_cast<MonoString*>(invocation.Invoke())).c_str();
}

bool ScriptComponentTest::CallScriptBool(MonoBehaviour& behaviour, const char* method)
{
    MonoObject* result = CallScript(behaviour, method);
    return result && IsBoxedTrue(result);
}

MonoObject* ScriptComponentTest::CallStatic(const char* className, const char* method, MonoObject* argument)
{
    // Here the argument is added even when it is null, so the method is called with one parameter.
    ScriptingInvocation invocation(GetScriptClass(className), method);
    invocation.arguments.AddObject(argument);
    return invocation.Invoke();
}

void AssetBundleScriptTest::SetUp()
{
    ScriptComponentTest::SetUp();
    // The check makes the registration happen once per process. The running managers built their
    // class tables before this class existed, so these are rebuilt.
    if (FindClassRecord(kClassAssetBundle) == nullptr)
    {
        RegisterObjectClass<AssetBundle>();
        InitAllClassRecords();
        DynamicArray<MonoManager*> managers;
        FindObjectsOfType(managers);
        for (MonoManager* manager : managers)
            manager->RebuildClassIDToScriptingClass();
    }
    CreatePersistentManager();
}

void AssetBundleScriptTest::TearDown()
{
    // The preload manager goes while the persistent manager still exists; the objects of the test
    // follow in the base tear-down.
    DeletePreloadManager();
    DeletePersistentManager();
    ScriptComponentTest::TearDown();
}

MonoObject* ManagedBytes(const DynamicArray<UInt8>& bytes)
{
    // The 1 is the element size in bytes, so the array length equals the byte count that memcpy
    // copies.
    MonoArray* array = NewManagedArray(mono_get_byte_class(), 1, static_cast<int>(bytes.size()));
    std::memcpy(ManagedArrayElementAddress(array, 0, 1), bytes.data(), bytes.size());
    return reinterpret_cast<MonoObject*>(array);
}
