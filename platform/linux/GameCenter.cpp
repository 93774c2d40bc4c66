/*
 * Keeps a simulated sign-in state behind one mutex. Tests load a player,
 * StartGameCenterAuthentication marks a sign-in as pending, and CompleteGameCenterAuthentication
 * ends it and reports the result through the registered queue function. Until a player is loaded,
 * starting a sign-in changes nothing.
 */
#include "platform/linux/GameCenter.h"

#include <mutex>

#include "platform/linux/DeviceInfo.h"
#include "platform/linux/DeviceProfile.h"

namespace
{
struct GameCenterState
{
    bool loaded = false;
    GameCenterPlayer player;
    bool pending = false;
    bool defaultBanner = false;
};

std::mutex g_Mutex;
GameCenterState g_State;
// Kept outside the state, so ResetGameCenter leaves the registered function in place.
GameCenterCallQueue g_Queue = nullptr;
} // namespace

bool IsGameCenterAvailable()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    return g_State.loaded && CompareVersionStrings(GetDeviceProfile().systemVersion.c_str(), "4.1") >= 0;
}

GameCenterPlayer GetGameCenterLocalPlayer()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    return g_State.loaded ? g_State.player : GameCenterPlayer();
}

void StartGameCenterAuthentication()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    if (g_State.loaded)
        g_State.pending = true;
}

bool IsGameCenterAuthenticationPending()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    return g_State.pending;
}

void SetGameCenterDefaultAchievementBanner(bool show)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_State.defaultBanner = show;
}

bool GetGameCenterDefaultAchievementBanner()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    return g_State.defaultBanner;
}

void SetGameCenterCallQueue(GameCenterCallQueue queue)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_Queue = queue;
}

void SetGameCenterAvailableForTests(bool available, const GameCenterPlayer& player)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_State.loaded = available;
    g_State.player = player;
    // Drops a pending sign-in without reporting it.
    g_State.pending = false;
}

void CompleteGameCenterAuthentication(bool signedIn)
{
    GameCenterCallQueue queue = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        // Without a pending sign-in nothing is changed or reported, so each start gives at most
        // one report.
        if (!g_State.pending)
            return;
        g_State.pending = false;
        g_State.player.authenticated = signedIn;
        queue = g_Queue;
    }
    // Called after the lock is released: the mutex is not recursive, and a callback that queries
    // this state would otherwise deadlock.
    if (queue)
        queue("AuthenticateCallbackWrapper", signedIn ? 1 : 0);
}

void ResetGameCenter()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_State = GameCenterState();
}
