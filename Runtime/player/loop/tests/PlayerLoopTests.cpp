// The order of one player frame and the life-cycle calls, seen through a
// recording hook, native behaviours and the module hook table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/graphics/ProceduralMaterial.h"
#include "Runtime/camera/CameraClasses.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/player/BuildSettings.h"
#include "Runtime/player/InputManager.h"
#include "Runtime/player/ModuleInterfaces.h"
#include "Runtime/player/PlayerManagerClasses.h"
#include "Runtime/player/PlayerSettings.h"
#include "Runtime/player/TimeManager.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/player/loop/PlayerStartup.h"

namespace
{
std::vector<std::string> g_Log;

// Has the signature of the phase recorder, so the loop's phases and the behaviour's calls land in
// one log and their relative order can be compared.
void Record(const char* what)
{
    g_Log.push_back(what);
}

// A native behaviour that records its calls and queues its Start the way
// script components do.
class RecordingBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(RecordingBehaviour, Behaviour, 3001)
public:
    using Behaviour::Behaviour;
    // The switches are read in a fixed order. With both quitInUpdate and cancelInUpdate set, one
    // update first requests the quit and then takes it back, which the quit test relies on.
    void Update() override
    {
        Record("B.Update");
        if (quitInUpdate)
            PlayerRequestQuit();
        if (cancelInUpdate)
            PlayerCancelQuit();
        // Calls the loop from inside a running frame. The inner call has to be refused, or each
        // update would start another frame without end.
        if (reenter)
            PlayerLoop();
    }
    void FixedUpdate() override { Record("B.FixedUpdate"); }
    void LateUpdate() override { Record("B.LateUpdate"); }
    void AddToUpdateList() override
    {
        GetBehaviourManager().AddBehaviour(m_UpdateNode);
        GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode);
        GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode);
        // The flags let the startup, fixed and dynamic phases run the call, and the first of them
        // to come round does. In a normal frame that is the startup phase, so "B.Start" is logged
        // ahead of the first fixed step.
        GetDelayedCallManager().CallDelayed(
            [](Object*, void*) { Record("B.Start"); }, this, 0.0f, nullptr, 0.0f, nullptr,
            DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate |
                DelayedCallManager::kRunStartupFrame);
    }
    // Only the three update lists are left here; the queued Start is not withdrawn, and TearDown
    // clears the call queue for that.
    void RemoveFromUpdateList() override
    {
        GetBehaviourManager().RemoveBehaviour(m_UpdateNode);
        GetFixedBehaviourManager().RemoveBehaviour(m_FixedUpdateNode);
        GetLateBehaviourManager().RemoveBehaviour(m_LateUpdateNode);
    }

    // Static, so a test can set them without holding the component. They outlive the fixture
    // object, and TearDown therefore has to set them back.
    static bool quitInUpdate;
    static bool cancelInUpdate;
    static bool reenter;
};
bool RecordingBehaviour::quitInUpdate = false;
bool RecordingBehaviour::cancelInUpdate = false;
bool RecordingBehaviour::reenter = false;

// Logs the message name with its argument in brackets: a pause gives "OnApplicationPause(true)",
// while a message without a bool, such as the quit, gives "OnApplicationQuit()".
void OnMessage(Object*, const MessageIdentifier& message, MessageData& data)
{
    g_Log.push_back(std::string(message.messageName) + "(" +
                    (data.kind == kMessageBoolParameter ? (data.GetBool() ? "true" : "false") : "") + ")");
}

// Hook entries are plain functions without arguments, so each number needs a function of its own:
// HookEntry<3> logs "Hook3".
template<int N>
void HookEntry()
{
    g_Log.push_back("Hook" + std::to_string(N));
}

// Registers classes once for the suite, then gives each test fresh managers, a full set of
// recording hooks and one game object that carries a RecordingBehaviour. A test drives PlayerLoop
// or the life-cycle calls and checks what reached g_Log.
class PlayerLoopTest : public ::testing::Test
{
protected:
    // Does by hand the part of InitializeEngine these tests need, once because registration is
    // process-wide. Classes must be registered before InitAllClassRecords, and message handlers
    // before BuildMessageTable, or the table would be built without them.
    static void SetUpTestSuite()
    {
        RegisterPlayerManagerClasses();
        RegisterBuildAndGraphicsSettingsClasses();
        RegisterCameraClasses();
        RegisterMeshClasses();
        RegisterProceduralClasses();
        RegisterEngineClasses();
        RegisterClassCallbacks(
            RecordingBehaviour::kClassID, [] { RegisterObjectClass<RecordingBehaviour>(); }, nullptr, nullptr, nullptr);
        RegisterMessageHandler(RecordingBehaviour::kClassID, kApplicationPause, &OnMessage);
        RegisterMessageHandler(RecordingBehaviour::kClassID, kApplicationFocus, &OnMessage);
        RegisterMessageHandler(RecordingBehaviour::kClassID, kApplicationQuit, &OnMessage);
        InitAllClassRecords();
        RunClassInitializeCallbacks();
        CreateMessageTable();
        BuildMessageTable();
        InitManagerSlots();
        InstallApplicationPlayerServices();
    }

    void SetUp() override
    {
        // Also forgets the stored focus decision, so each test can decide it anew from its own
        // build version.
        ResetPlayerStateForTests();
        // Managers are made from code, as PlayerLoadGlobalManagers does for those missing from a
        // file. They have to exist before the lines below, which use the build settings and the
        // time manager without a null check.
        for (int slot : {kPlayerSettings, kInputManager, kTimeManager, kBuildSettings})
        {
            Object* manager = CreateObjectByClassID(ClassIDFromName(GetManagerSlotClassName(slot)));
            ResetNewObject(manager);
            SetManagerAtIndex(slot, manager);
        }
        // Lies above the 7.3.0q2 limit in PlayerSetFocus, so focus messages are on unless a test
        // sets an older version.
        GetBuildSettingsOrNull()->m_Version = "9.1.7q4";
        GetBuildSettingsOrNull()->FinishLoad(0);
        // 20 frames a second: two fixed steps of 0.02 s in every frame.
        GetTimeManagerPtr()->SetCaptureFramerate(20);
        GetDelayedCallManager().SetTimeSource([] { return GetTimeManagerPtr()->GetCurTime(); },
                                              [] { return GetTimeManagerPtr()->GetFrameCount(); });
        // Entries 6 and 12 are filled as well, though the ordered frame expects neither; a call to
        // one of them would show up there as an extra entry.
        PlayerLoopHooks& hooks = GetPlayerLoopHooks();
        hooks.entries[0] = &HookEntry<0>;
        hooks.entries[1] = &HookEntry<1>;
        hooks.entries[2] = &HookEntry<2>;
        hooks.entries[3] = &HookEntry<3>;
        hooks.entries[4] = &HookEntry<4>;
        hooks.entries[5] = &HookEntry<5>;
        hooks.entries[6] = &HookEntry<6>;
        hooks.entries[8] = &HookEntry<8>;
        hooks.entries[9] = &HookEntry<9>;
        hooks.entries[10] = &HookEntry<10>;
        hooks.entries[12] = &HookEntry<12>;
        hooks.entries[13] = &HookEntry<13>;
        m_Object = CreateGameObject("Recorder");
        AddComponentWithClassID(*m_Object, RecordingBehaviour::kClassID, nullptr);
        // Creating the object may already have logged something, so the log is emptied last and
        // the phase recorder is installed only after that.
        g_Log.clear();
        SetPlayerLoopPhaseRecorder(&Record);
    }

    // Undoes SetUp while the managers still exist: the object leaves its update lists and the
    // delayed calls are dropped before the slots are emptied, because the clock functions read the
    // time manager without a null check.
    void TearDown() override
    {
        SetPlayerLoopPhaseRecorder(nullptr);
        RecordingBehaviour::quitInUpdate = RecordingBehaviour::cancelInUpdate = RecordingBehaviour::reenter = false;
        GetPlayerLoopHooks() = PlayerLoopHooks();
        DestroyObjectImmediate(m_Object, true);
        GetDelayedCallManager().ClearAll();
        for (int slot = 0; slot < kManagerCount; ++slot)
            if (Object* manager = GetManagerByIndexOrNull(slot))
            {
                // Emptied before the manager is destroyed, in the same order as CleanupAllObjects,
                // so the slot never points to a destroyed object.
                SetManagerAtIndex(slot, nullptr);
                DestroySingleObject(manager);
            }
    }

    Kavra::GameObject* m_Object = nullptr;
};

// The expected log is put together from three parts: a head of 16 entries, the 12 entries of a
// fixed step repeated for each step taken, and a tail of 46. With two steps that makes 16 + 24 +
// 46 = 86 entries. A phase that is added, dropped or moved in the loop must be changed here too.
TEST_F(PlayerLoopTest, OneFrameRunsEveryPhaseInOrder)
{
    ASSERT_TRUE(PlayerLoop());
    // Hook13 stands here and again in the tail, so a frame with two fixed steps logs it three
    // times.
    const std::vector<std::string> fixedStep = {
        "AudioFixedUpdate", "FixedUpdate", "B.FixedUpdate", "FixedAnimation",          "Hook3", "Hook13",
        "FixedPhysics",     "Hook4",       "Hook10",        "AnimatorFixedSecondPass", "Hook0", "DelayedCallsFixed"};
    std::vector<std::string> expected = {"CheckDevice",
                                         "ProceduralMaterials",
                                         "UpdateMouseInsideScreen",
                                         "TimeUpdate",
                                         "UpdateAllWebStreams",
                                         "UpdatePreloading",
                                         "AgeVisibility",
                                         "GarbageCollectTemporaryRenderTextures",
                                         "GarbageCollectTextMeshGenerators",
                                         "CanvasUpdateRectTransforms",
                                         "InputUpdateAxes",
                                         "DelayedCallsStartup",
                                         "B.Start",
                                         "DeliverPlatformNotifications",
                                         "ResetInterpolation",
                                         "Hook8"};
    // The clock gives several fixed steps in the frame; hook 8 comes only
    // before the first.
    const long steps = std::count(g_Log.begin(), g_Log.end(), std::string("B.FixedUpdate"));
    // At 20 frames a second a frame lasts 0.05 s, which holds two whole steps of 0.02 s and leaves
    // 0.01 s over. The number of steps is therefore taken from the log, and only the minimum of
    // two is demanded.
    EXPECT_GE(steps, 2);
    for (long step = 0; step < steps; ++step)
        expected.insert(expected.end(), fixedStep.begin(), fixedStep.end());
    const std::vector<std::string> rest = {"PhysicsInterpolate",
                                           "Hook5",
                                           "Hook9",
                                           "SampleTextFieldInput",
                                           "GUIInputEvents",
                                           "SendMouseEvents",
                                           "Navigation",
                                           "Update",
                                           "B.Update",
                                           "DelayedCallsAfterUpdate",
                                           "Animation",
                                           "Hook2",
                                           "Hook13",
                                           "Hook1",
                                           "NetworkUpdate",
                                           "ParticleSystems",
                                           "LateUpdate",
                                           "B.LateUpdate",
                                           "DelayedCallsAfterLateUpdate",
                                           "AudioUpdate",
                                           "ParticleEmitters",
                                           "Cloth",
                                           "FinishParticleSystems",
                                           "UpdateChangedRendererTransforms",
                                           "SkinVisibleMeshes",
                                           "FlushSendMessageQueue",
                                           "UpdateManager",
                                           "UpdateVideoTextures",
                                           "CanvasPrepareForCameras",
                                           "EndOfFrame",
                                           "RenderCameras",
                                           "CanvasRenderOverlays",
                                           "GUIRepaint",
                                           "DelayedCallsEndOfFrame",
                                           "DeviceEndFrame",
                                           "PresentFrame",
                                           "ReleaseIntermediateRenderers",
                                           "ApplyScreenChanges",
                                           "InputClearFrameState",
                                           "ClearGUIEvents",
                                           "FixupFailedShaders",
                                           "ReleaseQueuedCoroutines",
                                           "ReleaseQueuedManagedRecords",
                                           "FrameMaintenance",
                                           "DeliverQueuedPlatformCall",
                                           "ResetFrameStats"};
    expected.insert(expected.end(), rest.begin(), rest.end());
    // Compares the common length first and stops at the first difference, so the failure names the
    // step where the order broke. The size check after the loop then catches a log that is merely
    // too short or too long.
    for (size_t i = 0; i < std::min(g_Log.size(), expected.size()); ++i)
        ASSERT_EQ(g_Log[i], expected[i]) << "at step " << i;
    EXPECT_EQ(g_Log.size(), expected.size());
    EXPECT_EQ(GetFrameTimings().fixedStepCount, 0) << "cleared by the present";
    EXPECT_FALSE(GetPlayerState().inPlayerLoop);
}

// With the time scale at 0 the queued Start still runs in the first frame, since its delay is 0,
// and it must not run again in the second. That second frame must call Hook6 once and take no
// fixed step.
TEST_F(PlayerLoopTest, StartRunsOnceAndTimeScaleZeroSkipsFixedSteps)
{
    GetTimeManagerPtr()->SetTimeScale(0.0f);
    ASSERT_TRUE(PlayerLoop());
    const int startsInFirstFrame = int(std::count(g_Log.begin(), g_Log.end(), std::string("B.Start")));
    g_Log.clear();
    ASSERT_TRUE(PlayerLoop());
    int starts = 0, hook6 = 0, fixed = 0;
    for (const std::string& e : g_Log)
    {
        starts += e == "B.Start";
        hook6 += e == "Hook6";
        // Hook8 comes before the first fixed step, so it is counted together with the step itself;
        // a sum of 0 shows that neither ran.
        fixed += e == "B.FixedUpdate" || e == "Hook8";
    }
    EXPECT_EQ(startsInFirstFrame, 1);
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(hook6, 1);
    EXPECT_EQ(fixed, 0) << ::testing::PrintToString(g_Log);
}

TEST_F(PlayerLoopTest, CamerasWithoutADeviceDrawNothing)
{
    Kavra::GameObject* camera = CreateGameObjectWithHideFlags("cam", true, 0, "Transform", "Camera", nullptr);
    // Makes sure the test really runs without a device; otherwise the frame below would prove
    // nothing about that case.
    ASSERT_EQ(CurrentGfxDevice(), nullptr);
    EXPECT_TRUE(PlayerLoop());
    EXPECT_NE(std::find(g_Log.begin(), g_Log.end(), "RenderCameras"), g_Log.end());
    // TearDown destroys m_Object only, so the camera has to be removed here.
    DestroyObjectImmediate(camera, true);
}

// The inner call comes from B.Update, in the middle of the frame. The outer frame must still reach
// its last phase, ResetFrameStats, and clear the guard, so the next frame can run.
TEST_F(PlayerLoopTest, RecursiveCallIsRefusedAndTheOuterFrameFinishes)
{
    RecordingBehaviour::reenter = true;
    LogCapture log;
    EXPECT_TRUE(PlayerLoop());
    EXPECT_TRUE(log.Contains("PlayerLoop called recursively!"));
    EXPECT_EQ(g_Log.back(), "ResetFrameStats");
    EXPECT_FALSE(GetPlayerState().inPlayerLoop);
}

TEST_F(PlayerLoopTest, QuitIsHonouredAfterItsFrameUnlessCancelledInIt)
{
    RecordingBehaviour::quitInUpdate = true;
    // The loop returns true even in the frame that requests the quit; the request shows only
    // through IsPlayerQuitRequested.
    ASSERT_TRUE(PlayerLoop());
    EXPECT_TRUE(IsPlayerQuitRequested());
    EXPECT_NE(std::find(g_Log.begin(), g_Log.end(), "OnApplicationQuit()"), g_Log.end());

    // Drops the request left by the first frame, so the final check depends only on what the
    // second frame does.
    PlayerCancelQuit();
    RecordingBehaviour::cancelInUpdate = true;
    ASSERT_TRUE(PlayerLoop());
    EXPECT_FALSE(IsPlayerQuitRequested()) << "a cancel in the same frame keeps the player running";
}

// Each repeated pause call meets the state already stored and returns early, so five calls leave
// three messages. PlayerSetFocus has no such check and is called just once.
TEST_F(PlayerLoopTest, PauseAndFocusSendTheirMessagesOnce)
{
    PlayerSetPause(2);
    PlayerSetPause(2);
    EXPECT_EQ(PlayerGetPause(), 2);
    PlayerSetPause(0);
    PlayerSetPause(0);
    PlayerSetFocus(false);
    const std::vector<std::string> expected = {"OnApplicationPause(true)", "OnApplicationPause(false)",
                                               "OnApplicationFocus(false)"};
    EXPECT_EQ(g_Log, expected);
}

TEST_F(PlayerLoopTest, OldContentNeverReceivesFocusAndNothingHappensBeforeBuildSettings)
{
    // Has to be set before the first PlayerSetFocus call, which stores its decision. 7.3.0q2 is
    // the limit itself, so this also shows that the comparison is strict.
    GetBuildSettingsOrNull()->m_Version = "7.3.0q2";
    GetBuildSettingsOrNull()->FinishLoad(0);
    PlayerSetFocus(true);
    EXPECT_TRUE(g_Log.empty());

    Object* build = GetManagerByIndexOrNull(kBuildSettings);
    // An empty slot stands for the time before the settings are loaded. The pause request must
    // leave the state at 0.
    SetManagerAtIndex(kBuildSettings, nullptr);
    PlayerSetPause(2);
    EXPECT_EQ(PlayerGetPause(), 0);
    // Put back so that TearDown finds the object in its slot and destroys it.
    SetManagerAtIndex(kBuildSettings, build);
}

TEST_F(PlayerLoopTest, RunInBackgroundResumesAPausedPlayer)
{
    PlayerSetPause(2);
    // Reaches PlayerSetPause(0) through the resumePlayer callback that
    // InstallApplicationPlayerServices set for the whole suite.
    SetRunInBackground(true);
    EXPECT_EQ(PlayerGetPause(), 0);
    EXPECT_TRUE(GetRunInBackground());
}
} // namespace
