#pragma once
// What the shell hands to scripts from inside the frame: notifications it
// raised from its callbacks, native-to-script messages, and deferred platform
// calls. Producers may run on any thread; delivery runs on the main thread.
#include <string>

enum PlatformNotification
{
    kNotifyDisplayListChanged = 0,
    kNotifyBannerClicked,
    kNotifyBannerLoaded,
    kNotifyInterstitialLoaded,
    kNotifyUserAuthorizationFinished,
    kPlatformNotificationCount
};

void RaisePlatformNotification(PlatformNotification which);
// The five flags, tested and cleared in order, each delivered once.
void DeliverPlatformNotifications();

class SendMessageQueue;
// The native-to-script message queue, created on first use.
SendMessageQueue* GetSendMessageQueue();
void QueueSendMessage(SendMessageQueue* queue, const std::string& objectName, const std::string& methodName,
                      const std::string& message);
// Delivers every message queued since the last call, in order.
void FlushSendMessageQueue(SendMessageQueue* queue);

// Deferred static calls of the social platform class; -1000 means no argument.
void QueuePlatformCall(const std::string& methodName, int value);
// Delivers at most one queued call.
void DeliverQueuedPlatformCall();
