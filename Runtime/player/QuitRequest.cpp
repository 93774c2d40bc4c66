/*
 * Turns a quit request into an ordered shutdown of the player's subsystems, and lets callers read
 * or withdraw the request. The flag lives in the input manager, so nothing is stored here. Without
 * player settings a request does nothing, and a subsystem that does not exist is skipped.
 */
#include "Runtime/player/QuitRequest.h"

#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/persistence/PreloadManager.h"
#include "Runtime/player/InputManager.h"
#include "Runtime/player/ModuleInterfaces.h"
#include "Runtime/player/ScreenManager.h"

void PlayerRequestQuit()
{
    if (!GetManagerByIndexOrNull(kPlayerSettings))
        return;
    // Set before the message goes out, so that a handler calling PlayerCancelQuit clears a flag
    // that is already set.
    if (InputManager* input = GetInputManagerPtr())
        input->QuitApplication();
    MessageData none;
    SendMessageToAllActiveGameObjects(kApplicationQuit, none);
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
