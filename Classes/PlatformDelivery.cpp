/*
 * Carries events from platform callbacks to scripts through three stores: one atomic flag per
 * notification, a locked message queue and a locked queue of deferred static calls. Producers only
 * record work; the delivery functions take it out and pass it to the callbacks in the script call
 * sink. Repeated raises of a flag collapse into one delivery, while both queues keep their entries
 * in order. Queued messages and calls are delivered with no lock held.
 */
#include "Classes/PlatformDelivery.h"

#include "Classes/DisplayManager.h"
#include "Classes/ShellHooks.h"
#include "Runtime/foundation/LogReport.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

namespace
{
std::atomic<bool> g_Notifications[kPlatformNotificationCount];

const char kGameCenterClass[] = "KavraEngine.SocialPlatforms.GameCenter.GameCenterPlatform";
const int kNoArgument = -1000;

struct PlatformCall
{
    std::string method;
    int value;
};
std::mutex g_CallMutex;
std::deque<PlatformCall> g_Calls;

bool Take(PlatformNotification which)
{
    // Reading and clearing are one atomic step, so a raise that lands during delivery is either
    // taken now or left set for the next pass.
    return g_Notifications[which].exchange(false);
}

void InvokeStatic(const char* className, const char* method)
{
    const ScriptCallSink& sink = GetScriptCallSink();
    if (sink.InvokeStatic)
        sink.InvokeStatic(className, method, nullptr);
}
} // namespace

class SendMessageQueue
{
public:
    struct Message
    {
        std::string object, method, text;
    };
    std::mutex mutex;
    std::vector<Message> messages;
};

void RaisePlatformNotification(PlatformNotification which)
{
    // The value indexes the flag array, so anything outside 0 to 4, the count itself included, is
    // ignored.
    if (which >= 0 && which < kPlatformNotificationCount)
        g_Notifications[which] = true;
}

void DeliverPlatformNotifications()
{
    const ScriptCallSink& sink = GetScriptCallSink();
    if (Take(kNotifyDisplayListChanged))
    {
        // Never an empty list: the main display is always there, first.
        std::vector<int> handles;
        // A displayCount of 0 still gives {0}, and 3 gives {0, 1, 2}.
        for (int i = 0; i < std::max(1, DisplayManager::Instance().displayCount); ++i)
            handles.push_back(i);
        if (sink.InvokeStaticWithIntArray)
            sink.InvokeStaticWithIntArray("KavraEngine.Display", "RecreateDisplayList", handles.data(),
                                          int(handles.size()));
        // Comes after RecreateDisplayList so that update handlers run against the rebuilt list.
        InvokeStatic("KavraEngine.Display", "FireDisplaysUpdated");
    }
    if (Take(kNotifyBannerClicked))
        InvokeStatic("KavraEngine.ADBannerView", "FireBannerWasClicked");
    if (Take(kNotifyBannerLoaded))
        InvokeStatic("KavraEngine.ADBannerView", "FireBannerWasLoaded");
    if (Take(kNotifyInterstitialLoaded))
        InvokeStatic("KavraEngine.ADInterstitialAd", "FireInterstitialWasLoaded");
    // Take runs first, so the flag is cleared even when the sink has no completion callback.
    if (Take(kNotifyUserAuthorizationFinished) && sink.CompleteUserAuthorization)
        sink.CompleteUserAuthorization();
}

SendMessageQueue* GetSendMessageQueue()
{
    static SendMessageQueue* queue = new SendMessageQueue();
    return queue;
}

void QueueSendMessage(SendMessageQueue* queue, const std::string& objectName, const std::string& methodName,
                      const std::string& message)
{
    if (!queue)
        return;
    std::lock_guard<std::mutex> lock(queue->mutex);
    queue->messages.push_back({objectName, methodName, message});
}

void FlushSendMessageQueue(SendMessageQueue* queue)
{
    if (!queue)
        return;
    std::vector<SendMessageQueue::Message> messages;
    {
        std::lock_guard<std::mutex> lock(queue->mutex);
        // The swap empties the shared queue while holding the lock only briefly; what handlers
        // queue meanwhile waits for the next flush.
        messages.swap(queue->messages);
    }
    // Delivered outside the lock: a handler may queue the next frame's messages.
    const ScriptCallSink& sink = GetScriptCallSink();
    for (const SendMessageQueue::Message& m : messages)
        if (sink.SendMessageToObject)
            sink.SendMessageToObject(m.object.c_str(), m.method.c_str(), m.text.c_str());
}

void QueuePlatformCall(const std::string& methodName, int value)
{
    std::lock_guard<std::mutex> lock(g_CallMutex);
    g_Calls.push_back({methodName, value});
}

void DeliverQueuedPlatformCall()
{
    PlatformCall call;
    {
        std::lock_guard<std::mutex> lock(g_CallMutex);
        if (g_Calls.empty())
            return;
        // The entry leaves the queue before the call is made, so the invoked method can queue
        // another without deadlocking on g_CallMutex.
        call = std::move(g_Calls.front());
        g_Calls.pop_front();
    }
    const ScriptCallSink& sink = GetScriptCallSink();
    // An empty sink counts as not found. A value of -1000 becomes a null argument, while 0 is
    // passed by pointer like other numbers.
    const bool found = sink.InvokeStatic && sink.InvokeStatic(kGameCenterClass, call.method.c_str(),
                                                              call.value == kNoArgument ? nullptr : &call.value);
    if (!found)
    {
        // Names come from the platform layer; print them as data, never as a format.
        ConsolePrintf("Couldn't call method %s in class %s because it wasn't found.\n", call.method.c_str(),
                      kGameCenterClass);
    }
}
