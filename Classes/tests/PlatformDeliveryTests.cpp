/*
 * Checks in what order platform notifications, queued messages and queued platform calls reach the
 * script side. A recording sink takes the place of the real script calls and turns each one into a
 * line of text in g_Log, which the tests compare with an expected list. The sink, the log and the
 * console hook are process-wide, so each test clears the log and installs the sink first and puts
 * an empty sink back at its end.
 */
#include "Classes/PlatformDelivery.h"
#include "Classes/ShellHooks.h"
#include "Runtime/foundation/LogReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> g_Log;
std::string g_Console;

void CaptureConsole(int, std::string_view text)
{
    g_Console.append(text.data(), text.size());
}

ScriptCallSink RecordingSink()
{
    ScriptCallSink sink;
    sink.InvokeStatic = [](const char* cls, const char* method, const int* arg) {
        // Returning false before the log line means that a call to "Missing" leaves no entry in
        // g_Log; the test sees it only through the console text.
        if (std::string(method) == "Missing")
            return false;
        g_Log.push_back(std::string(cls) + "." + method + (arg ? "(" + std::to_string(*arg) + ")" : "()"));
        return true;
    };
    // The values are joined without a separator: {0} becomes "[0]", and {1, 2} would become
    // "[12]".
    sink.InvokeStaticWithIntArray = [](const char* cls, const char* method, const int* values, int count) {
        std::string text = std::string(cls) + "." + method + "[";
        for (int i = 0; i < count; ++i)
            text += std::to_string(values[i]);
        g_Log.push_back(text + "]");
        return true;
    };
    sink.SendMessageToObject = [](const char* object, const char* method, const char* message) {
        g_Log.push_back(std::string(object) + ":" + method + ":" + message);
        // Queues a further message from inside a handler, while the flush that called it is still
        // running.
        if (std::string(message) == "again")
            QueueSendMessage(GetSendMessageQueue(), "Later", "Next", "frame");
        return true;
    };
    sink.CompleteUserAuthorization = [] { g_Log.push_back("authorization"); };
    return sink;
}
} // namespace

TEST(PlatformDelivery, NotificationsInOrderOncePerRaise)
{
    g_Log.clear();
    SetScriptCallSink(RecordingSink());
    // Raises each value once, from the highest down to 0, before a single delivery. The whole list
    // is compared, so a missing, doubled or misplaced call fails the test.
    for (int n = kPlatformNotificationCount - 1; n >= 0; --n)
        RaisePlatformNotification(PlatformNotification(n));
    DeliverPlatformNotifications();
    const std::vector<std::string> expected = {"KavraEngine.Display.RecreateDisplayList[0]",
                                               "KavraEngine.Display.FireDisplaysUpdated()",
                                               "KavraEngine.ADBannerView.FireBannerWasClicked()",
                                               "KavraEngine.ADBannerView.FireBannerWasLoaded()",
                                               "KavraEngine.ADInterstitialAd.FireInterstitialWasLoaded()",
                                               "authorization"};
    EXPECT_EQ(expected, g_Log);
    g_Log.clear();
    DeliverPlatformNotifications(); // cleared after delivery
    EXPECT_TRUE(g_Log.empty());
    SetScriptCallSink(ScriptCallSink());
}

TEST(PlatformDelivery, MessagesFlushInOrderAndCallsOneAtATime)
{
    g_Log.clear();
    g_Console.clear();
    SetLogOutputHook(CaptureConsole);
    SetScriptCallSink(RecordingSink());
    SendMessageQueue* queue = GetSendMessageQueue();
    // The getter must hand out one shared queue, because the sink's handler queues its follow-up
    // message through a call of its own.
    EXPECT_EQ(queue, GetSendMessageQueue());
    QueueSendMessage(queue, "Store", "OnBought", "sword");
    QueueSendMessage(queue, "Store", "OnBought", "again");
    FlushSendMessageQueue(queue);
    EXPECT_EQ((std::vector<std::string>{"Store:OnBought:sword", "Store:OnBought:again"}), g_Log);
    g_Log.clear();
    FlushSendMessageQueue(queue); // what a handler queued waits for the next flush
    EXPECT_EQ(std::vector<std::string>{"Later:Next:frame"}, g_Log);

    g_Log.clear();
    QueuePlatformCall("AuthenticateCallbackWrapper", 1);
    // The expected text below ends in "()", which the sink writes only for a null argument
    // pointer: -1000 is delivered as a call without an argument.
    QueuePlatformCall("TriggerUsersCallbackWrapper", -1000);
    QueuePlatformCall("Missing", 2);
    DeliverQueuedPlatformCall();
    EXPECT_EQ(std::vector<std::string>{"KavraEngine.SocialPlatforms.GameCenter.GameCenterPlatform."
                                       "AuthenticateCallbackWrapper(1)"},
              g_Log);
    DeliverQueuedPlatformCall();
    EXPECT_EQ("KavraEngine.SocialPlatforms.GameCenter.GameCenterPlatform.TriggerUsersCallbackWrapper()", g_Log.back());
    // The sink refuses this call, so the result is a console line and g_Log stays at two entries.
    DeliverQueuedPlatformCall();
    EXPECT_NE(std::string::npos, g_Console.find("Couldn't call method Missing in class "
                                                "KavraEngine.SocialPlatforms.GameCenter.GameCenterPlatform because it "
                                                "wasn't found."));
    DeliverQueuedPlatformCall(); // empty queue: nothing
    EXPECT_EQ(2u, g_Log.size());
    SetScriptCallSink(ScriptCallSink());
    SetLogOutputHook(nullptr);
}
