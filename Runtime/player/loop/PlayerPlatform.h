#pragma once
// What the player needs of the application shell that hosts it: the display
// link, touch and sensor input, the one-time hardware report, durable
// preferences, and the deliveries the shell queues for scripts. The shell
// sits above the engine and installs its implementation before start-up;
// until it does (tests, tools) a platform that does nothing stands in.

class PlayerPlatform
{
public:
    virtual ~PlayerPlatform() = default;

    // The display link's frame interval follows the target frame rate.
    virtual void UpdateDisplayLinkInterval(int /*targetFrameRate*/) {}
    virtual void StopInput() {}
    virtual void ResetInput() {}
    virtual void Resume() {}
    virtual void HideOnScreenKeyboard() {}
    // The one-time hardware report; the request slot is released at shutdown.
    virtual void SendHardwareStatsOnce(void** /*request*/) {}
    virtual void ReleaseHardwareStatsRequest(void** /*request*/) {}

    // Makes the player preferences durable.
    virtual void SyncPreferences() {}

    // Once per frame, on the main thread: the notifications the shell raised,
    // the queued native-to-script messages and at most one queued platform call.
    virtual void DeliverNotifications() {}
    virtual void FlushSendMessageQueue() {}
    virtual void DeliverQueuedCall() {}
};

// Null returns to the stand-in. The platform is not owned.
void SetPlayerPlatform(PlayerPlatform* platform);
PlayerPlatform& GetPlayerPlatform();
