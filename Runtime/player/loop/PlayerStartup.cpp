/*
 * Brings the engine up from a data folder, switches pause and focus while it runs, and takes it
 * down again. PlayerInitEngineNoGraphics comes first: it opens the data folder, runs
 * InitializeEngine and reads the few settings managers that graphics needs.
 * PlayerInitEngineGraphics then starts graphics and fills the remaining global manager slots,
 * after which LoadStartupLevel can load level 0. ShutdownPlayer goes the other way and destroys
 * objects before the scripting runtime and the persistent manager. Pause, focus and the hardware
 * report share g_State, and the manager slots link loading with cleanup.
 */
#include "Runtime/player/loop/PlayerStartup.h"

#include <algorithm>
#include <vector>

#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/audio/AudioModule.h"
#include "Runtime/foundation/CommandLine.h"
#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/foundation/JobScheduler.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/foundation/Thread.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/canvas/CanvasClasses.h"
#include "Runtime/camera/CameraClasses.h"
#include "Runtime/camera/GrabPass.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/graphics/BuiltinTextures.h"
#include "Runtime/graphics/Sprite.h"
#include "Runtime/graphics/TemporaryRenderTexturePool.h"
#include "Runtime/graphics/Texture2D.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/CursorRegistry.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/PostLoadQueue.h"
#include "Runtime/particles/ParticleClasses.h"
#include "Runtime/persistence/AssetBundle.h"
#include "Runtime/persistence/LevelLoading.h"
#include "Runtime/persistence/ObjectAreaSerialization.h"
#include "Runtime/persistence/PersistentManager.h"
#include "Runtime/persistence/PreloadLevelOperation.h"
#include "Runtime/persistence/PreloadManager.h"
#include "Runtime/persistence/ResourceManager.h"
#include "Runtime/player/BuildSettings.h"
#include "Runtime/player/InputManager.h"
#include "Runtime/player/ModuleInterfaces.h"
#include "Runtime/player/PlayerManagerClasses.h"
#include "Runtime/player/PlayerSettings.h"
#include "Runtime/player/ScreenManager.h"
#include "Runtime/player/TimeManager.h"
#include "Runtime/player/loop/AssetLifecycleHooks.h"
#include "Runtime/player/loop/GraphicsPlayerHooks.h"
#include "Runtime/player/loop/PlayerPlatform.h"
#include "Runtime/camera/Screenshot.h"
#include "Runtime/shaders/CGProgram.h"
#include "Runtime/shaders/LumaformRuntime.h"
#include "Runtime/meshes/shadows/Shadows.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/text/TextMesh.h"

namespace
{
PlayerState g_State;
bool g_EngineGraphicsInitialized = false;
const char* const kMainDataFileName = "mainData";
const char* const kEngineVersion = "9.1.7q4 (c3a0f51e7d92)";

// Slots read before graphics start: player, input, build, graphics and
// quality settings.
const int kPreloadedSlots[] = {kPlayerSettings, kInputManager, kBuildSettings, kGraphicsSettings, kQualitySettings};

// Whether the file's object for the slot is of the slot's class (or derived
// from it); every user of a slot casts to its class.
bool IsManagerOfSlotClass(int fileClassID, int slot)
{
    // A negative ID means the class is unknown here, so both IDs are checked before
    // ClassDerivesFrom sees them.
    const int slotClass = ClassIDFromName(GetManagerSlotClassName(slot));
    return slotClass >= 0 && fileClassID >= 0 && ClassDerivesFrom(fileClassID, slotClass);
}

// Reads the global manager of the slot from the main data file into its slot.
Object* ReadManagerFromFile(const char* path, int slot)
{
    // A filled slot is returned untouched, so PlayerLoadGlobalManagers can walk over the slots
    // that PreloadGlobalGameManagers has already read without loading them twice.
    if (Object* present = GetManagerByIndexOrNull(slot))
        return present;
    PersistentManager& manager = GetPersistentManager();
    // File IDs in the main data file start at 1 while slots start at 0, so slot 0 is object 1 and
    // slot 10 is object 11.
    const SInt32 id = manager.GetInstanceIDFromPathAndFileID(path, slot + 1);
    const int classID = manager.GetClassIDFromPathAndFileID(path, slot + 1);
    // Nothing to read, or a slot of a module this player does not have.
    if (classID < 0 || ClassIDFromName(GetManagerSlotClassName(slot)) < 0)
        return nullptr;
    // The class is checked before the object is read, because users of a slot cast without a check
    // of their own.
    if (!IsManagerOfSlotClass(classID, slot))
    {
        ErrorString(std::string("The ") + GetManagerSlotClassName(slot) + " of " + path + " is stored as " +
                    ClassNameOf(classID) + " (class ID " + std::to_string(classID) + "); the file cannot be used.");
        return nullptr;
    }
    Object* object = manager.ReadObject(id);
    if (object && object->IsDerivedFrom(kClassGameManager))
        SetManagerAtIndex(slot, object);
    // The answer comes from the slot and not from the object just read, so a caller gets a manager
    // only if the slot really holds one.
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
    // The IDs are collected before anything is destroyed, because destroying one object may take
    // others in the list with it. Those are then looked up as null and skipped. Objects for which
    // `keep` returns true are spared.
    DynamicArray<int> ids;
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

bool PlayerInitializeMono(const std::string& managedFolder)
{
    if (!InitializeMono({managedFolder}, managedFolder))
        return false;
    // Every internal call is registered right after the runtime starts,
    // before any engine object exists.
    RegisterAllInternalCalls();
    return true;
}

bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& /*applicationFolder*/)
{
    // Tested before anything is created, so a wrong folder fails without leaving a persistent
    // manager behind.
    if (!FileExists(JoinPath(dataFolder, kMainDataFileName)))
    {
        ConsoleErrorPrintf("No mainData file was found, quitting player!\n");
        return false;
    }
    if (!GetPersistentManagerPtr())
        CreatePersistentManager(dataFolder);
    SetDataFolder(dataFolder);

    PersistentManager& manager = GetPersistentManager();
    // The data folder is the bundle's "Data" unless the command line names
    // another one; the built-in resources file is built into it.
    manager.SetPathRemap("library/kavra default resources", JoinPath(dataFolder, "kavra default resources"));
    std::string extra = "Resources/kavra_builtin_extra";
    // The remap key is the lower-case form of the path and the value keeps its capitals:
    // "resources/kavra_builtin_extra" leads to "Resources/kavra_builtin_extra". The loop changes
    // ASCII letters only.
    std::string lowered = extra;
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    manager.SetPathRemap(lowered, extra);

    if (!InitializeEngine())
    {
        ConsolePrintf("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    // Must follow InitializeEngine, which registers the classes and sets up the slots that reading
    // a manager depends on.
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
// Every engine class, and the callbacks through which lower areas reach
// higher ones (level loading, the loading thread, shaders, render textures,
// the managers). Once per process.
void RegisterEngineClassesAndCallbacks()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the calls below, so a nested call returns at once. ResetPlayerStateForTests does
    // not clear it, and registration therefore stays for the life of the process.
    registered = true;
    InstallApplicationPlayerServices();
    InstallAssetLifecycleHooks();
    InstallGraphicsPlayerHooks();
    LinkObjectAreaSerialization();
    RegisterEngineClasses();
    RegisterScriptingClasses();
    RegisterPlayerManagerClasses();
    RegisterBuildAndGraphicsSettingsClasses();
    RegisterTextureClasses();
    RegisterSpriteClasses();
    RegisterShaderClassCallbacks();
    RegisterCameraClasses();
    RegisterMeshClasses();
    RegisterParticleClasses();
    RegisterTextClasses();
    RegisterCanvasClasses();
    RegisterAudioClasses();
    AssetBundle::RegisterClass();
    EnsureTextureTransferRegistered();
    // Comes after every registration above, so that the records are built from the full set of
    // classes.
    InitAllClassRecords();
}
} // namespace

// The calling thread is recorded as the main thread, so this has to be called from it. The time
// manager is loaded only later, which is why the clock functions given to the delayed calls look
// it up each time and answer 0 until it exists.
bool InitializeEngine()
{
    SetMainThreadID(CurrentThreadID());
    RegisterEngineClassesAndCallbacks();
    CreateMessageTable();
    InitManagerSlots();
    // Delayed calls run on the time manager's clock.
    GetDelayedCallManager().SetTimeSource(
        [] { return GetTimeManagerPtr() ? GetTimeManagerPtr()->GetCurTime() : 0.0; },
        [] { return GetTimeManagerPtr() ? GetTimeManagerPtr()->GetFrameCount() : 0; });
    CreateTemporaryRenderTexturePool();
    CreateScreenManager();
    CreateGUIManager();
    InitializeAudioModule();
    // Runs last, so the class callbacks find the render texture pool, the screen and GUI managers
    // and the audio module in place.
    RunClassInitializeCallbacks();
    return true;
}

// Goes on after a failure so that the text names each missing manager, separated by commas; an
// empty text means success. Unlike PlayerLoadGlobalManagers, it makes no replacement for a manager
// that the file lacks.
std::string PreloadGlobalGameManagers(const char* path)
{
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
    // Stops before kFirstLevelManager; the slots from there on are not touched here.
    for (int slot = 0; slot < kFirstLevelManager; ++slot)
    {
        if (ReadManagerFromFile(path, slot))
            continue;
        // A stored object of another class is refused, not replaced.
        const int stored = GetPersistentManager().GetClassIDFromPathAndFileID(path, slot + 1);
        // ReadManagerFromFile gives null for several reasons, so the stored class is asked for
        // again to tell a wrong class, which is an error, from an absent manager, which gets a
        // default below.
        if (stored >= 0 && ClassIDFromName(GetManagerSlotClassName(slot)) >= 0 && !IsManagerOfSlotClass(stored, slot))
        {
            if (!error.empty())
                error += ", ";
            error += std::string("the ") + GetManagerSlotClassName(slot) + " could not be loaded from " + path;
            continue;
        }
        const int classID = ClassIDFromName(GetManagerSlotClassName(slot));
        const ClassRecord* record = classID >= 0 ? FindClassRecord(classID) : nullptr;
        if (!record || !record->factory || !ClassDerivesFrom(classID, kClassGlobalGameManager))
            continue; // a module this player does not have
        Object* manager = CreateObjectByClassID(classID);
        if (!manager)
            continue;
        ResetNewObject(manager);
        // Marks the default manager with the flag that HasKeepAliveMark tests, since it came from
        // code and not from the file.
        manager->SetHideFlags(kDontSave);
        SetManagerAtIndex(slot, manager);
    }
}

// The steps depend on each other: the device is judged only once graphics are up, and the
// remaining managers are loaded only when it is supported. A false result leaves the earlier steps
// in place; nothing is undone here.
bool PlayerInitEngineGraphics()
{
    if (!InitializeEngineGraphics())
    {
        ConsolePrintf("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    // Without a device the reason stays empty, so a player that runs without graphics passes this
    // test.
    const std::string unsupported = IsGfxDevice() ? GetGraphicsUnsupportedReason() : std::string();
    if (!unsupported.empty())
    {
        ConsolePrintf("PlayerInitEngineGraphics: GPU not supported; %s\n", unsupported.c_str());
        return false;
    }
    // The platform gets the address of the slot, so it can keep its pending request there until
    // ShutdownPlayer hands the same slot back.
    GetPlayerPlatform().SendHardwareStatsOnce(&g_State.statisticsRequest);
    std::string error;
    PlayerLoadGlobalManagers(error, kMainDataFileName);
    if (!error.empty())
    {
        ConsolePrintf("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    // Styles without a font of their own draw with the built-in one.
    GUIStyle::SetDefaultFont(nullptr);
    return true;
}

bool InitializeEngineGraphics()
{
    if (g_EngineGraphicsInitialized)
        return true;
    ConsolePrintf("Initialize engine version: %s\n", kEngineVersion);
    CreateJobScheduler();
    InitializeLumaform();
    RegisterShadowKeywords();
    RunClassPostInitializeCallbacks();
    // Fills the table that InitializeEngine created, so InitializeEngine has to have run first.
    BuildMessageTable();
    InitializeDefaultResources();
    // The textures made from code need a device; a player without graphics has none.
    if (IsGfxDevice())
        InitializeBuiltinTextures();
    GetErrorShader();
    // Set before the callbacks run, so one that calls back into this function returns at once. A
    // second call later likewise does nothing and reports success.
    g_EngineGraphicsInitialized = true;
    GetGlobalCallbackLists().lists[kCallbacksGraphicsStarted].Invoke();
    return true;
}

void LoadStartupLevel()
{
    DynamicArray<Object*> managers;
    for (int slot = 0; slot < kManagerCount; ++slot)
        if (Object* manager = GetManagerByIndexOrNull(slot))
            managers.push_back(manager);
    // The managers were gathered in ascending slot order with empty slots left out, so the list
    // position of a manager can differ from its slot number.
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
    // PreloadStartupLevel blocks until the level is ready, so the clock is reset after it and not
    // before.
    if (TimeManager* time = GetTimeManagerPtr())
        time->ResetTime();
}

void PlayerSetPause(int state)
{
    // A repeated state ends here, so scripts get one message per change.
    if (state == g_State.pauseState)
        return;
    // Without build settings nothing changes, not even the stored state, so the same call can
    // succeed once they are loaded.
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
        GetPlayerPlatform().Resume();
        g_State.pauseState = 0;
    }
    // Sent after pauseState is updated, so a handler that calls PlayerGetPause sees the new value.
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
    // Input is reset on every loss of focus, even for content that gets no focus messages.
    if (!focused)
        GetPlayerPlatform().ResetInput();
    if (!g_State.focusDecided)
    {
        g_State.focusDecided = true;
        // The comparison is strict: content built with 7.3.0q2 gets no focus messages, while
        // 9.1.7q4 does. The result is kept, so a later change of build settings has no effect.
        g_State.sendFocusEvents = build->GetVersionNumber() > VersionStringToNumber("7.3.0q2");
    }
    if (g_State.sendFocusEvents)
        SendToAllActiveGameObjects(kApplicationFocus, MessageData::Bool(focused));
}

void ShutdownPlayer()
{
    // Written directly and not through PlayerSetPause, so shutting down sends no pause message.
    g_State.pauseState = 2;
    PlayerRequestQuit();
    DeletePreloadManager();
    GetPlayerPlatform().SyncPreferences();
    GetPlayerPlatform().StopInput();
    // Objects are destroyed while the scripting runtime and the persistent manager still exist;
    // CleanupAllObjects calls the latter to detach managers from their file.
    CleanupEngine();
    if (IsMonoInitialized())
        CleanupMono();
    if (GetPersistentManagerPtr())
        DeletePersistentManager();
    GetPlayerPlatform().ReleaseHardwareStatsRequest(&g_State.statisticsRequest);
    g_State.statisticsRequest = nullptr;
}

void CleanupEngine()
{
    // Rendering is finished first, before the textures and meshes it may still use are destroyed.
    if (GfxDevice* device = CurrentGfxDevice())
        device->FinishRendering();
    // The text layout cache is cleared here once fonts exist.
    CleanupAllObjects();
    CleanupAudioModule();
    GetDelayedCallManager().ClearAll();
    DestroyMessageTable();
    RunClassCleanupCallbacks();
    CleanupShaders();
    DestroyTemporaryRenderTexturePool();
    ForgetGrabTextures(); // they went with the pool
    ReleaseGUIManager();
    DestroyJobScheduler();
    CleanupCursorRegistry();
    DestroyScreenManager();
    FreeCommandLine();
}

// Destroys in widening passes: unmarked scene objects, marked scene objects, other unmarked
// objects, other marked ones, then the managers and whatever is left. Managers go late so that the
// objects before them can still reach them while being destroyed.
void CleanupAllObjects()
{
    auto destroyImmediate = [](Object* object) { DestroyObjectImmediate(object, true); };
    DestroyPass(
        kClassGameObject, [](const Object& o) { return o.IsPersistent() || HasKeepAliveMark(o); }, destroyImmediate);
    DestroyPass(
        kClassGameObject, [](const Object& o) { return o.IsPersistent(); }, destroyImmediate);

    // Held from here to the end of the function, so it covers the remaining passes but not the two
    // game object passes above.
    InstanceIDMapLock lock;
    if (TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePoolOrNull())
        pool->DestroyAll();
    CleanupBuiltinTextures();
    auto destroyNow = [](Object* object) { DestroySingleObject(object); };
    DestroyPass(
        kClassObject, [](const Object& o) { return HasKeepAliveMark(o) || o.IsDerivedFrom(kClassGameManager); },
        destroyNow);
    DestroyPass(
        kClassObject, [](const Object& o) { return o.IsDerivedFrom(kClassGameManager); }, destroyNow);
    // Goes from the highest slot down to 1. Slot 0 is left out, so its manager outlives the others
    // and falls to the last pass, which keeps nothing.
    for (int slot = kManagerCount - 1; slot >= 1; --slot)
    {
        Object* manager = GetManagerByIndexOrNull(slot);
        if (!manager)
            continue;
        if (PersistentManager* persistent = GetPersistentManagerPtr())
            persistent->MakeObjectUnpersistent(manager->GetInstanceID(), 1);
        // The slot is emptied before its manager is destroyed, so code running during the
        // destruction finds null there and not a dying object.
        SetManagerAtIndex(slot, nullptr);
        DestroySingleObject(manager);
    }
    DestroyPass(
        kClassObject, [](const Object&) { return false; }, destroyNow);
    // Slot 0 still points to the object that the last pass destroyed, so the slots are cleared
    // once more.
    for (int slot = 0; slot < kManagerCount; ++slot)
        SetManagerAtIndex(slot, nullptr);
    ClearAllMaterialCaches();
    WaitForScreenshotWriter();
}

void InstallApplicationPlayerServices()
{
    // Starts from the services already installed and replaces two callbacks, so the others stay as
    // they were. Both look up their target when called, so a platform installed later is still
    // reached.
    ApplicationServices application = GetApplicationServices();
    application.targetFrameRateChanged = [](int rate) { GetPlayerPlatform().UpdateDisplayLinkInterval(rate); };
    application.resumePlayer = [] { PlayerSetPause(0); };
    SetApplicationServices(application);
}

void ResetPlayerStateForTests()
{
    g_State = PlayerState();
    g_EngineGraphicsInitialized = false;
    ResetTargetFrameRateForTests();
}
