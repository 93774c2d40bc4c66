#pragma once
// The player as the application shell drives it: engine start-up with and
// without graphics, the start-up level, pause, focus, quit requests and
// shutdown. Start-up registers every engine class and connects the callbacks
// lower areas make into higher ones; the shell's side is its PlayerPlatform.
#include <string>

#include "Runtime/player/ApplicationServices.h"
#include "Runtime/player/QuitRequest.h"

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
void ShutdownPlayer();
void CleanupEngine();
void CleanupAllObjects();

// What scripts ask of the player through Application: the display link
// follows the target frame rate, running in the background resumes.
void InstallApplicationPlayerServices();

// Test support: forgets the process-wide player state.
void ResetPlayerStateForTests();

// Starts the scripting runtime with the managed folder as search and config
// folder and registers every internal call of the engine API.
bool PlayerInitializeMono(const std::string& managedFolder);
