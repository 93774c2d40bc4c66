#pragma once
// Game Center. There is no GameKit here, so Game Center is unavailable:
// every query answers false or empty and sign-in fails at once. Tests may
// make it available with a local player of their choosing; sign-in then
// waits until the test completes it.
#include <string>

struct GameCenterPlayer
{
    bool authenticated = false;
    std::string alias;
    std::string playerID;
    bool underage = false;
};

// Available only when made so and the system version is 4.1 or later.
bool IsGameCenterAvailable();
GameCenterPlayer GetGameCenterLocalPlayer();
// Starts sign-in (nothing while one is pending).
void StartGameCenterAuthentication();
bool IsGameCenterAuthenticationPending();
void SetGameCenterDefaultAchievementBanner(bool show);
bool GetGameCenterDefaultAchievementBanner();

// Where the end of sign-in is reported: the deferred call
// "AuthenticateCallbackWrapper" with 1 or 0.
typedef void (*GameCenterCallQueue)(const char* method, int value);
void SetGameCenterCallQueue(GameCenterCallQueue queue);

// Test hooks.
void SetGameCenterAvailableForTests(bool available, const GameCenterPlayer& player);
// Ends a pending sign-in: the player is signed in or not.
void CompleteGameCenterAuthentication(bool signedIn);
void ResetGameCenter();
