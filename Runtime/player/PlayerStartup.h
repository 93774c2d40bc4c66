#pragma once
// The player as the application shell drives it: runtime start and clean-up,
// engine start-up with and without graphics, the start-up level, pause,
// focus, quit requests and shutdown.
#include <string>

struct PlayerState
{
    bool sendFocusEvents = false;
    bool focusDecided = false;         // sendFocusEvents is decided once
    bool inPlayerLoop = false;         // recursion guard of PlayerLoop
    void* statisticsRequest = nullptr; // the platform's pending hardware report
    int pauseState = 0;                // 0 running, 2 paused
};
PlayerState& GetPlayerState();

// "mainData": every user of the main data file's name reads it here.
const char* GetMainDataFileName();

// What the player needs of the shell (Classes/). Empty entries are skipped.
struct PlayerPlatformHooks
{
    void (*updateDisplayLinkInterval)(int targetFrameRate) = nullptr;
    void (*stopPlatformInput)() = nullptr;
    void (*resetPlatformInput)() = nullptr;
    void (*platformResumeHook)() = nullptr;
    // The one-time hardware report; this platform never sends one.
    void (*sendHardwareStatsOnce)(void** request) = nullptr;
    void (*releaseHardwareStatsRequest)(void** request) = nullptr;
    void (*deliverPlatformNotifications)() = nullptr;
    void (*flushSendMessageQueue)() = nullptr;
    void (*deliverQueuedPlatformCall)() = nullptr;
    // Writes the player preferences that changed.
    void (*syncPlayerPrefs)() = nullptr;
};
void SetPlayerPlatformHooks(const PlayerPlatformHooks& hooks);
const PlayerPlatformHooks& GetPlayerPlatformHooks();

// What the player calls in areas built on top of it (GUI, shaders, cameras,
// renderers, particles, web streams). Each area fills
// its entries at start-up; an empty entry skips the work.
struct PlayerSubsystemHooks
{
    // Engine start and clean-up.
    void (*createTemporaryRenderTexturePool)() = nullptr;
    void (*destroyTemporaryRenderTexturePool)() = nullptr;
    void (*createGUIManager)() = nullptr;
    void (*destroyGUIManager)() = nullptr;
    void (*initializeShaderRuntime)() = nullptr;
    void (*cleanupShaderRuntime)() = nullptr;
    void (*initializeDefaultResources)() = nullptr;
    void (*loadErrorShader)() = nullptr;
    void (*setDefaultGUIFont)() = nullptr;
    void (*clearTextLayoutCache)() = nullptr;
    void (*releaseAllTemporaryRenderTextures)() = nullptr;
    void (*forgetShaderTemporaryTextures)() = nullptr;
    void (*releaseMaterialCachedProperties)() = nullptr;
    // The textures generated from code (white, black, ramps, ...): made once
    // the device exists, forgotten when every object is destroyed.
    void (*initializeBuiltinTextures)() = nullptr;
    void (*cleanupBuiltinTextures)() = nullptr;
    // The frame.
    void (*proceduralUpdate)() = nullptr;
    void (*updateAllWebStreams)() = nullptr;
    void (*ageVisibility)() = nullptr;
    void (*garbageCollectTemporaryRenderTextures)(int frames) = nullptr;
    void (*trimTextLayoutCache)() = nullptr;
    void (*processGUIInputEvents)() = nullptr;
    bool (*guiUsedLastEvent)() = nullptr;
    void (*updateAllParticleSystems)() = nullptr;
    void (*updateLegacyParticleEmitters)() = nullptr;
    void (*endUpdateAllParticleSystems)() = nullptr;
    void (*waitForParticleJobs)() = nullptr;
    void (*updateChangedRendererTransforms)() = nullptr;
    void (*updateAllSkinnedMeshes)() = nullptr;
    void (*renderOffscreenCameras)() = nullptr;
    void (*renderScreenCameras)() = nullptr;
    void (*guiRepaint)() = nullptr;
    void (*releaseIntermediateRenderers)() = nullptr;
    void (*clearGUIEventQueue)() = nullptr;
    void (*fixupFailedShaders)() = nullptr;
    // Sends the managed mouse events (whether the GUI used the event).
    void (*sendMouseEvents)(int mouseUsed) = nullptr;
};
PlayerSubsystemHooks& GetPlayerSubsystemHooks();

// Extra engine class registrations (areas above the player add theirs
// before InitializeEngine).
void AddPlayerClassRegistration(void (*registerClasses)());

bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& applicationFolder);
bool InitializeEngine();
bool PlayerInitEngineGraphics();
bool InitializeEngineGraphics();
// Reads slots 0, 1, 10, 6 and 11 from the main data file; the error text.
std::string PreloadGlobalGameManagers(const char* path);
// Every global manager from the main data file, made from code when absent.
void PlayerLoadGlobalManagers(std::string& error, const char* path);

// Loads level 0 and resets time.
void LoadStartupLevel();
void LoadFirstLevel();

void PlayerSetPause(int state);
int PlayerGetPause();
void PlayerSetFocus(bool focused);
void PlayerRequestQuit();
// The input manager's quit flag (false while it does not exist).
bool IsPlayerQuitRequested();
void PlayerCancelQuit();
void ShutdownPlayer();
void CleanupEngine();
void CleanupAllObjects();

bool GetRunInBackground();
void SetRunInBackground(bool run);
int GetTargetFrameRate();
void SetTargetFrameRate(int rate);

// Test support: forgets the process-wide player state.
void ResetPlayerStateForTests();

// Starts the scripting runtime with the managed folder as search and config
// folder and registers the internal calls of the script components and of
// the player (quit and cancel).
bool PlayerInitializeMono(const std::string& managedFolder);
