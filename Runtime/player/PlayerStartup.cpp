/*
 * Brings the player up, reacts to pause, focus and quit requests, and takes everything down again.
 * Start-up runs in stages that build on each other: PlayerInitEngineNoGraphics registers classes
 * and reads the few managers needed before graphics, PlayerInitEngineGraphics starts the graphics
 * side and fills the remaining global slots, and LoadStartupLevel loads level 0. ShutdownPlayer
 * destroys objects before the script runtime and the persistent manager. Pause, focus and quit
 * share g_State, while platform and subsystem work goes through hook tables whose empty entries
 * are skipped.
 */
#include "Runtime/player/PlayerStartup.h"

#include <algorithm>
#include <vector>

#include "Runtime/Mono/MonoBehaviour.h"
#include <mono/jit/jit.h>
#include <mono/metadata/threads.h>
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptFieldRecords.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/foundation/CommandLine.h"
#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/foundation/JobScheduler.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/foundation/Thread.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/objects/CursorRegistry.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/persistence/ObjectAreaSerialization.h"
#include "Runtime/persistence/LevelLoading.h"
#include "Runtime/persistence/PreloadLevelOperation.h"
#include "Runtime/persistence/PreloadManager.h"
#include "Runtime/persistence/PersistentManager.h"
#include "Runtime/persistence/PostLoadQueue.h"
#include "Runtime/player/AssetLifecycleHooks.h"
#include "Runtime/player/BuildSettings.h"
#include "Runtime/player/InputManager.h"
#include "Runtime/player/ModuleInterfaces.h"
#include "Runtime/player/PlayerManagerClasses.h"
#include "Runtime/player/PlayerSettings.h"
#include "Runtime/player/Screenshot.h"
#include "Runtime/player/ScreenManager.h"
#include "Runtime/player/TimeManager.h"

namespace
{
PlayerState g_State;
PlayerPlatformHooks g_Platform;
PlayerSubsystemHooks g_Subsystems;
// A function-local static is built on first use, so registrations added during static
// initialisation of other sources work in whatever order those run.
std::vector<void (*)()>& ExtraRegistrations()
{
    static std::vector<void (*)()> registrations;
    return registrations;
}
bool g_EngineGraphicsInitialized = false;
int g_TargetFrameRate = -1;
const char* const kMainDataFileName = "mainData";
const char* const kEngineVersion = "9.1.7q4 (c3a0f51e7d92)";

// Slots read before graphics start: player, input, build, graphics and
// quality settings.
const int kPreloadedSlots[] = {kPlayerSettings, kInputManager, kBuildSettings, kGraphicsSettings, kQualitySettings};

void Call(void (*fn)())
{
    if (fn)
        fn();
}

// Whether the file's object for the slot is of the slot's class (or derived
// from it); every user of a slot casts to its class.
bool IsManagerOfSlotClass(int fileClassID, int slot)
{
    const int slotClass = ClassIDFromName(GetManagerSlotClassName(slot));
    return slotClass >= 0 && fileClassID >= 0 && ClassDerivesFrom(fileClassID, slotClass);
}

// Reads the global manager of the slot from the main data file into its slot.
Object* ReadManagerFromFile(const char* path, int slot)
{
    // A filled slot is kept, so reading all slots after the preload does not read the preloaded
    // managers twice.
    if (Object* present = GetManagerByIndexOrNull(slot))
        return present;
    PersistentManager& manager = GetPersistentManager();
    // File IDs of managers start at 1, so slot 0 is object 1 of the file and slot 4 is object 5.
    const SInt32 id = manager.GetInstanceIDFromPathAndFileID(path, slot + 1);
    const int classID = manager.GetClassIDFromPathAndFileID(path, slot + 1);
    // Nothing to read, or a slot of a module this player does not have.
    if (classID < 0 || ClassIDFromName(GetManagerSlotClassName(slot)) < 0)
        return nullptr;
    if (!IsManagerOfSlotClass(classID, slot))
    {
        ErrorString(std::string("The ") + GetManagerSlotClassName(slot) + " of " + path + " is stored as " +
                    ClassNameOf(classID) + " (class ID " + std::to_string(classID) + "); the file cannot be used.");
        return nullptr;
    }
    Object* object = manager.ReadObject(id);
    if (object && object->IsDerivedFrom(kClassGameManager))
        SetManagerAtIndex(slot, object);
    // Returns what the slot holds, not the object read: an object that did not reach the slot
    // counts as not loaded.
    return GetManagerByIndexOrNull(slot);
}

void SendToAllActiveGameObjects(const MessageIdentifier& message, MessageData data)
{
    SendMessageToAllActiveGameObjects(message, data);
}

// Destroys the objects of the class list through `destroy`, looking each ID up
// again when its turn comes.
template<class Predicate, class Destroy>
void DestroyPass(int classID, Predicate keep, Destroy destroy)
{
    // The IDs are collected up front because destroying one object can take others with it; those
    // are then no longer found by ID and are passed over.
    std::vector<int> ids;
    FindObjectIDsOfClass(classID, &ids);
    for (int id : ids)
    {
        Object* object = FindObjectByInstanceID(id);
        if (object && !keep(*object))
            destroy(object);
    }
}

bool HasKeepAliveMark(const Object& object)
{
    return (object.GetHideFlags() & kDontSave) != 0;
}
} // namespace

PlayerState& GetPlayerState()
{
    return g_State;
}

const char* GetMainDataFileName()
{
    return kMainDataFileName;
}

void SetPlayerPlatformHooks(const PlayerPlatformHooks& hooks)
{
    g_Platform = hooks;
}

const PlayerPlatformHooks& GetPlayerPlatformHooks()
{
    return g_Platform;
}

PlayerSubsystemHooks& GetPlayerSubsystemHooks()
{
    return g_Subsystems;
}

void AddPlayerClassRegistration(void (*registerClasses)())
{
    // Has to be called before the first InitializeEngine, which walks this list only once.
    ExtraRegistrations().push_back(registerClasses);
}

bool PlayerInitializeMono(const std::string& managedFolder)
{
    return InitializeMono({managedFolder}, managedFolder);
}

bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& /*applicationFolder*/)
{
    // Checked before anything is created, so a wrong folder leaves nothing to clean up.
    if (!FileExists(JoinPath(dataFolder, kMainDataFileName)))
    {
        ConsolePrintf("No mainData file was found, quitting player!\n");
        return false;
    }
    if (!GetPersistentManagerPtr())
        CreatePersistentManager();
    SetDataFolder(dataFolder);

    PersistentManager& manager = GetPersistentManager();
    // The data folder is the bundle's "Data" unless the command line names
    // another one; the built-in resources file is built into it.
    manager.SetPathRemap("library/kavra default resources", JoinPath(dataFolder, "kavra default resources"));
    std::string extra = "Resources/kavra_builtin_extra";
    // The remap key is the form with ASCII letters lowered, here resources/kavra_builtin_extra,
    // while the target keeps its capital R.
    std::string lowered = extra;
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    manager.SetPathRemap(lowered, extra);

    // Classes have to be registered before the preload, which finds the class of each slot by
    // name.
    if (!InitializeEngine())
    {
        ConsolePrintf("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    const std::string error = PreloadGlobalGameManagers(kMainDataFileName);
    if (!error.empty())
    {
        ConsolePrintf("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        return false;
    }
    return true;
}

namespace
{
// The scripting runtime as the loading thread and the assembly reload
// reach it; level loading's own hooks are installed with the asset classes.
void InstallLoadingHooks()
{
    // Starts from the hooks already installed and replaces three of them, so the others survive.
    PreloadManagerHooks preload = GetPreloadManagerHooks();
    preload.getCurrentDomain = [] { return static_cast<void*>(mono_domain_get()); };
    preload.attachThread = [](void* domain) {
        if (domain)
            mono_thread_attach(static_cast<MonoDomain*>(domain));
    };
    preload.detachThread = [] {
        if (MonoThread* thread = mono_thread_current())
            mono_thread_detach(thread);
    };
    SetPreloadManagerHooks(preload);

    MonoManagerHooks scripting = GetMonoManagerHooks();
    scripting.stopBackgroundLoading = &StopPreloading;
    SetMonoManagerHooks(scripting);
}
} // namespace

bool InitializeEngine()
{
    InstallLoadingHooks();
    static bool classesRegistered = false;
    SetMainThreadID(CurrentThreadID());
    // Classes are registered once per process, while the steps below this block run on every call.
    if (!classesRegistered)
    {
        classesRegistered = true;
        InstallAssetLifecycleHooks();
        LinkObjectAreaSerialization();
        RegisterEngineClasses();
        RegisterScriptingClasses();
        RegisterPlayerManagerClasses();
        RegisterBuildAndGraphicsSettingsClasses();
        for (void (*registration)() : ExtraRegistrations())
            registration();
        // Comes last because the registrations above, including those added through
        // AddPlayerClassRegistration, have to be in place before the records are initialised.
        InitAllClassRecords();
    }
    CreateMessageTable();
    InitManagerSlots();
    // Delayed calls run on the time manager's clock.
    GetDelayedCallManager().SetTimeSource(
        [] { return GetTimeManagerPtr() ? GetTimeManagerPtr()->GetCurTime() : 0.0; },
        [] { return GetTimeManagerPtr() ? GetTimeManagerPtr()->GetFrameCount() : 0; });
    Call(g_Subsystems.createTemporaryRenderTexturePool);
    CreateScreenManager();
    Call(g_Subsystems.createGUIManager);
    RunClassInitializeCallbacks();
    return true;
}

std::string PreloadGlobalGameManagers(const char* path)
{
    // Tries all five slots even after a failure, so the message names each manager that is
    // missing, joined with commas.
    std::string error;
    for (int slot : kPreloadedSlots)
    {
        if (!ReadManagerFromFile(path, slot))
        {
            if (!error.empty())
                error += ", ";
            error += std::string("the ") + GetManagerSlotClassName(slot) + " could not be loaded from " + path;
        }
    }
    return error;
}

void PlayerLoadGlobalManagers(std::string& error, const char* path)
{
    error.clear();
    for (int slot = 0; slot < kFirstLevelManager; ++slot)
    {
        if (ReadManagerFromFile(path, slot))
            continue;
        // A stored object of another class is refused, not replaced.
        const int stored = GetPersistentManager().GetClassIDFromPathAndFileID(path, slot + 1);
        if (stored >= 0 && ClassIDFromName(GetManagerSlotClassName(slot)) >= 0 && !IsManagerOfSlotClass(stored, slot))
        {
            if (!error.empty())
                error += ", ";
            error += std::string("the ") + GetManagerSlotClassName(slot) + " could not be loaded from " + path;
            continue;
        }
        // Nothing usable was stored, so a default manager is made, but only for a class that has a
        // factory and is a global manager.
        const int classID = ClassIDFromName(GetManagerSlotClassName(slot));
        const ClassRecord* record = classID >= 0 ? FindClassRecord(classID) : nullptr;
        if (!record || !record->factory || !ClassDerivesFrom(classID, kClassGlobalGameManager))
            continue; // a module this player does not have
        Object* manager = CreateObjectByClassID(classID);
        if (!manager)
            continue;
        ResetNewObject(manager);
        manager->SetHideFlags(kDontSave);
        SetManagerAtIndex(slot, manager);
    }
}

bool PlayerInitEngineGraphics()
{
    if (!InitializeEngineGraphics())
    {
        ConsolePrintf("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    // The reason is asked for only when there is a device, so running without one is not treated
    // as unsupported.
    const std::string unsupported = IsGfxDevice() ? GetGraphicsUnsupportedReason() : std::string();
    if (!unsupported.empty())
    {
        ConsolePrintf("PlayerInitEngineGraphics: GPU not supported; %s\n", unsupported.c_str());
        return false;
    }
    // The request is kept in g_State until ShutdownPlayer hands it back through
    // releaseHardwareStatsRequest.
    if (g_Platform.sendHardwareStatsOnce)
        g_Platform.sendHardwareStatsOnce(&g_State.statisticsRequest);
    std::string error;
    PlayerLoadGlobalManagers(error, kMainDataFileName);
    if (!error.empty())
    {
        ConsolePrintf("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    Call(g_Subsystems.setDefaultGUIFont);
    return true;
}

bool InitializeEngineGraphics()
{
    if (g_EngineGraphicsInitialized)
        return true;
    ConsolePrintf("Initialize engine version: %s\n", kEngineVersion);
    CreateJobScheduler();
    Call(g_Subsystems.initializeShaderRuntime);
    // These callbacks run here rather than in InitializeEngine, so they come after the preloaded
    // managers have been read; the one that applies the default cursor relies on this.
    RunClassPostInitializeCallbacks();
    BuildMessageTable();
    Call(g_Subsystems.initializeDefaultResources);
    Call(g_Subsystems.initializeBuiltinTextures);
    Call(g_Subsystems.loadErrorShader);
    // Set before the callbacks are invoked, so a callback that calls this function again gets true
    // at once instead of a second start.
    g_EngineGraphicsInitialized = true;
    GetGlobalCallbackLists().lists[kCallbacksGraphicsStarted].Invoke();
    return true;
}

void LoadStartupLevel()
{
    std::vector<Object*> managers;
    for (int slot = 0; slot < kManagerCount; ++slot)
        if (Object* manager = GetManagerByIndexOrNull(slot))
            managers.push_back(manager);
    RebuildManagerSlots(managers);
    LoadFirstLevel();
    if (TimeManager* time = GetTimeManagerPtr())
        time->ResetTime();
}

void LoadFirstLevel()
{
    ResetLoadedLevel(0);
    // Queued on the preload manager and waited for: level 0 is loaded,
    // integrated and awake when this returns.
    PreloadStartupLevel();
    // Reset after the wait, so the time spent loading lies before the restarted clock.
    if (TimeManager* time = GetTimeManagerPtr())
        time->ResetTime();
}

void PlayerSetPause(int state)
{
    // 0 is running and 2 is paused. Going from 0 to 2 pauses audio and time, gives up the cursor
    // and sends kApplicationPause with true; going back to 0 resumes audio and time, calls the
    // platform hook and sends false.
    if (state == g_State.pauseState)
        return;
    // The new state is not recorded in this case, so a later call with the same value still takes
    // effect once build settings exist.
    if (!GetBuildSettingsOrNull())
        return;
    if (IAudio* audio = GetIAudio())
        audio->SetPause(state != 0);
    if (TimeManager* time = GetTimeManagerPtr())
        time->SetPause(state != 0);
    if (state == 2)
    {
        if (ScreenManager* screen = GetScreenManagerPtr())
        {
            screen->SetCursorInsideWindow(false);
            screen->SetAllowCursorLock(false);
        }
        g_State.pauseState = 2;
    }
    else
    {
        Call(g_Platform.platformResumeHook);
        g_State.pauseState = 0;
    }
    // Sent after the state is stored, so a handler that calls PlayerGetPause sees the new value.
    SendToAllActiveGameObjects(kApplicationPause, MessageData::Bool(state == 2));
}

int PlayerGetPause()
{
    return g_State.pauseState;
}

void PlayerSetFocus(bool focused)
{
    BuildSettings* build = GetBuildSettingsOrNull();
    if (!build)
        return;
    // Platform input is reset before the scripts hear of the lost focus, and also when focus
    // events are turned off.
    if (!focused)
        Call(g_Platform.resetPlatformInput);
    // Decided on the first call that has build settings and then kept. The comparison is strict:
    // content built with 7.3.0q2 itself gets no focus events, anything later does.
    if (!g_State.focusDecided)
    {
        g_State.focusDecided = true;
        g_State.sendFocusEvents = build->GetVersionNumber() > VersionStringToNumber("7.3.0q2");
    }
    if (g_State.sendFocusEvents)
        SendToAllActiveGameObjects(kApplicationFocus, MessageData::Bool(focused));
}

void PlayerRequestQuit()
{
    if (!GetManagerByIndexOrNull(kPlayerSettings))
        return;
    if (InputManager* input = GetInputManagerPtr())
        input->QuitApplication();
    // Scripts are told before video textures, the network and preloading are stopped.
    SendToAllActiveGameObjects(kApplicationQuit, MessageData());
    if (IAudio* audio = GetIAudio())
        audio->StopVideoTextures();
    for (int slot : {kNetworkManager, kMasterServerInterface})
        if (GameManager* network = GetGameManagerByIndexOrNull(slot))
            network->NetworkOnQuit();
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        screen->SetShowCursor(true);
        screen->SetCursorInsideWindow(false);
        screen->SetLockCursor(false);
        screen->SetAllowCursorLock(false);
    }
    StopPreloading();
}

bool IsPlayerQuitRequested()
{
    InputManager* input = GetInputManagerPtr();
    return input && input->ShouldQuit();
}

void PlayerCancelQuit()
{
    if (InputManager* input = GetInputManagerPtr())
        input->CancelQuitApplication();
}

void ShutdownPlayer()
{
    // Set directly instead of through PlayerSetPause, so no pause message is sent from here.
    g_State.pauseState = 2;
    PlayerRequestQuit();
    DeletePreloadManager();
    Call(g_Platform.syncPlayerPrefs);
    Call(g_Platform.stopPlatformInput);
    // Objects go first, while the script runtime and the persistent manager still exist;
    // CleanupAllObjects uses the latter to detach managers from their files.
    CleanupEngine();
    if (IsMonoInitialized())
        CleanupMono();
    if (GetPersistentManagerPtr())
        DeletePersistentManager();
    if (g_Platform.releaseHardwareStatsRequest)
        g_Platform.releaseHardwareStatsRequest(&g_State.statisticsRequest);
    g_State.statisticsRequest = nullptr;
}

void CleanupEngine()
{
    if (GfxDevice* device = CurrentGfxDevice())
        device->FinishRendering();
    Call(g_Subsystems.clearTextLayoutCache);
    CleanupAllObjects();
    GetDelayedCallManager().ClearAll();
    DestroyMessageTable();
    // Class cleanup comes after the objects are gone, so no manager outlives tables such as the
    // key names.
    RunClassCleanupCallbacks();
    Call(g_Subsystems.cleanupShaderRuntime);
    Call(g_Subsystems.destroyTemporaryRenderTexturePool);
    Call(g_Subsystems.destroyGUIManager);
    DestroyJobScheduler();
    CleanupCursorRegistry();
    DestroyScreenManager();
    FreeCommandLine();
}

void CleanupAllObjects()
{
    // Destroys in passes: game objects without the keep-alive mark, marked game objects, other
    // unmarked objects, marked ones, managers, and finally whatever is left. Persistent game
    // objects are spared by the first two passes and fall to a later one.
    auto destroyImmediate = [](Object* object) { DestroyObjectImmediate(object, true); };
    DestroyPass(
        kClassGameObject, [](const Object& o) { return o.IsPersistent() || HasKeepAliveMark(o); }, destroyImmediate);
    DestroyPass(
        kClassGameObject, [](const Object& o) { return o.IsPersistent(); }, destroyImmediate);

    // Held from here to the end of the function; the two game object passes above run without it.
    InstanceIDMapLock lock;
    Call(g_Subsystems.clearTextLayoutCache);
    Call(g_Subsystems.releaseAllTemporaryRenderTextures);
    Call(g_Subsystems.cleanupBuiltinTextures);
    Call(g_Subsystems.forgetShaderTemporaryTextures);
    auto destroyNow = [](Object* object) { DestroySingleObject(object); };
    DestroyPass(
        kClassObject, [](const Object& o) { return HasKeepAliveMark(o) || o.IsDerivedFrom(kClassGameManager); },
        destroyNow);
    DestroyPass(
        kClassObject, [](const Object& o) { return o.IsDerivedFrom(kClassGameManager); }, destroyNow);
    // Runs from the last slot down and stops before slot 0, so the player settings are still there
    // while the other managers are destroyed.
    for (int slot = kManagerCount - 1; slot >= 1; --slot)
    {
        Object* manager = GetManagerByIndexOrNull(slot);
        if (!manager)
            continue;
        // The link to the file is cut while the object still exists and can give its instance ID.
        if (PersistentManager* persistent = GetPersistentManagerPtr())
            persistent->MakeObjectUnpersistent(manager->GetInstanceID(), 1);
        SetManagerAtIndex(slot, nullptr);
        DestroySingleObject(manager);
    }
    // Keeps nothing, so this pass also takes the object of slot 0.
    DestroyPass(
        kClassObject, [](const Object&) { return false; }, destroyNow);
    // Slot 0 was not emptied by the loop above although its object is gone by now, so the slots
    // are cleared here.
    for (int slot = 0; slot < kManagerCount; ++slot)
        SetManagerAtIndex(slot, nullptr);
    Call(g_Subsystems.releaseMaterialCachedProperties);
    WaitForScreenshotWriter();
}

bool GetRunInBackground()
{
    return PlayerSettingsExists() && GetPlayerSettings().runInBackground;
}

void SetRunInBackground(bool run)
{
    if (!PlayerSettingsExists() || GetPlayerSettings().runInBackground == run)
        return;
    GetPlayerSettings().runInBackground = run;
    // A player paused in state 2 goes back to 0; one already at 0 is left alone by PlayerSetPause.
    if (run)
        PlayerSetPause(0);
}

int GetTargetFrameRate()
{
    return g_TargetFrameRate;
}

void SetTargetFrameRate(int rate)
{
    g_TargetFrameRate = rate;
    if (g_Platform.updateDisplayLinkInterval)
        g_Platform.updateDisplayLinkInterval(rate);
}

void ResetPlayerStateForTests()
{
    // The hook tables and the class registration flag are not touched, so a test that starts the
    // engine again keeps both.
    g_State = PlayerState();
    g_EngineGraphicsInitialized = false;
    g_TargetFrameRate = -1;
}
