/*
 * Holds the notification state in one record behind one mutex and hands out copies, so callers
 * never hold a reference into the lists. A local notification waits in the scheduled list until
 * DeliverDueLocalNotifications moves it to the received list, or goes there directly through
 * PresentLocalNotificationNow. Delivery needs a caller that passes in the current time; no timer
 * or thread runs here. Remote payloads are trees flattened into a node list; they are turned into
 * records and stay in their own received list until cleared. Registration keeps the local and
 * remote types in step and stores the token or error set from outside.
 */
#include "platform/linux/Notifications.h"

#include <algorithm>
#include <mutex>
#include <time.h>

#include "Runtime/foundation/LogReport.h"
#include "platform/linux/DeviceInfo.h"
#include "platform/linux/DeviceProfile.h"

namespace
{
const double kReferenceDateUnixSeconds = 978307200.0; // 1 January 2001 UTC
const int kLogModeRegistrationWarning = 0x40200;

struct NotificationState
{
    uint64_t nextID = 1;
    std::vector<LocalNotificationData> scheduled;
    std::vector<LocalNotificationData> receivedLocal;
    std::vector<RemoteNotificationData> receivedRemote;
    // For both type fields -1 means that this kind was not registered, which differs from a
    // registration with 0.
    int localTypes = -1;
    int remoteTypes = -1;
    bool registeredRemote = false;
    std::optional<std::vector<uint8_t>> token;
    std::optional<std::string> registrationError;
};

// This mutex is not recursive: a function that holds it must not call another function here that
// locks it, or the thread blocks itself.
std::mutex g_Mutex;
NotificationState g_State;

// The index after the subtree that starts at `index`.
size_t SkipSubtree(const UserInfo& info, size_t index)
{
    // Clamping to the size lets callers loop on the result even when the list ends early.
    if (index >= info.size())
        return info.size();
    // Nodes lie parent first, each followed by its children's subtrees. With child counts 2, 1, 0,
    // 0 the subtree at index 1 ends at 3 and the one at index 0 ends at 4.
    const int children = info[index].childCount;
    ++index;
    // The size test stops the walk when childCount promises more nodes than the list holds.
    for (int i = 0; i < children && index < info.size(); ++i)
        index = SkipSubtree(info, index);
    return index;
}

// Child counts do not depend on position, so the nodes can be copied unchanged to another place in
// a list.
void AppendSubtree(const UserInfo& from, size_t begin, size_t end, UserInfo& out)
{
    for (size_t i = begin; i < end && i < from.size(); ++i)
        out.push_back(from[i]);
}

bool TypesDiffer(int other, int types)
{
    return other != -1 && other != types;
}

// Logged outside the lock: a script's log callback may ask the notification
// state again.
void WarnTypesDiffer()
{
    LogReport("Warning: NotificationServices.RegisterForLocalNotificationTypes() and "
              "NotificationServices.RegisterForRemoteNotificationTypes() were requested with different "
              "notification types. Registered types used in the last call will be used for both local and remote "
              "notifications.",
              0, "", 0, kLogModeRegistrationWarning, 0, 0);
}
} // namespace

// Numbering restarts at 1 after ResetNotifications, so an id kept across a reset may come to name
// a different notification.
uint64_t NewLocalNotificationID()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    return g_State.nextID++;
}

void ScheduleLocalNotification(const LocalNotificationData& notification)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    // Replacing in place keeps the list position and leaves at most one scheduled entry for an id.
    for (LocalNotificationData& n : g_State.scheduled)
        if (n.id == notification.id)
        {
            n = notification;
            return;
        }
    g_State.scheduled.push_back(notification);
}

// The scheduled list is not touched, so a scheduled notification with the same id can still be
// delivered later.
void PresentLocalNotificationNow(const LocalNotificationData& notification)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_State.receivedLocal.push_back(notification);
}

// An unknown id changes nothing, and notifications already received stay in their list.
void CancelLocalNotification(uint64_t id)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    auto& list = g_State.scheduled;
    list.erase(std::remove_if(list.begin(), list.end(), [id](const LocalNotificationData& n) { return n.id == id; }),
               list.end());
}

void CancelAllLocalNotifications()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_State.scheduled.clear();
}

std::vector<LocalNotificationData> GetScheduledLocalNotifications()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    return g_State.scheduled;
}

void DeliverDueLocalNotifications(double now)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    auto& list = g_State.scheduled;
    // Entries are delivered in list order, not by date: with fire dates 30 then 10 and now at 40,
    // the one for 30 is received first.
    for (auto it = list.begin(); it != list.end();)
    {
        // Entries that repeat or have no fire date stay scheduled until they are cancelled or
        // replaced.
        if (it->repeatInterval == 0 && it->fireDate && *it->fireDate <= now)
        {
            g_State.receivedLocal.push_back(std::move(*it));
            // erase returns the following element, so the iterator must not also be advanced on
            // this path.
            it = list.erase(it);
        }
        else
            ++it;
    }
}

double SecondsSinceReferenceDate()
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // Unix time 978307260.5 gives 60.5. The realtime clock follows changes to the system time, so
    // a later call can return a smaller value.
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9 - kReferenceDateUnixSeconds;
}

int GetReceivedLocalNotificationCount()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    return int(g_State.receivedLocal.size());
}

bool GetReceivedLocalNotification(int index, LocalNotificationData& out)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    // The list may have been cleared since the caller asked for the count, so the index is checked
    // again under the lock; on false, out is left as it was.
    if (index < 0 || size_t(index) >= g_State.receivedLocal.size())
        return false;
    out = g_State.receivedLocal[size_t(index)];
    return true;
}

void ClearReceivedLocalNotifications()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_State.receivedLocal.clear();
}

int GetReceivedRemoteNotificationCount()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    return int(g_State.receivedRemote.size());
}

bool GetReceivedRemoteNotification(int index, RemoteNotificationData& out)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    if (index < 0 || size_t(index) >= g_State.receivedRemote.size())
        return false;
    out = g_State.receivedRemote[size_t(index)];
    return true;
}

void ClearReceivedRemoteNotifications()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_State.receivedRemote.clear();
}

void RegisterForLocalNotifications(int types)
{
    bool differ;
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        // The comparison has to come before the assignments below, which make both kinds equal.
        // With remote types 3 and a local call with 5, differ becomes true and both end up as 5.
        differ = TypesDiffer(g_State.remoteTypes, types);
        g_State.localTypes = types;
        if (g_State.remoteTypes != -1)
            g_State.remoteTypes = types;
    }
    if (differ)
        WarnTypesDiffer();
}

void RegisterForRemoteNotifications(int types)
{
    bool differ;
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        // Dropping the old error and token keeps the result of an earlier registration from being
        // read as the result of this one.
        g_State.registrationError.reset();
        g_State.token.reset();
        differ = TypesDiffer(g_State.localTypes, types);
        g_State.remoteTypes = types;
        if (g_State.localTypes != -1)
            g_State.localTypes = types;
        g_State.registeredRemote = true;
    }
    if (differ)
        WarnTypesDiffer();
}

void UnregisterForRemoteNotifications()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_State.registrationError.reset();
    g_State.token.reset();
    g_State.registeredRemote = false;
    // The local types are forgotten too, so the next registration of either kind finds nothing to
    // differ from and logs no warning.
    g_State.localTypes = -1;
    g_State.remoteTypes = -1;
}

int GetEnabledRemoteNotificationTypes()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    return g_State.registeredRemote && g_State.remoteTypes != -1 ? g_State.remoteTypes : 0;
}

std::optional<std::vector<uint8_t>> GetRemoteDeviceToken()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    return g_State.token;
}

std::optional<std::string> GetRemoteRegistrationError()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    return g_State.registrationError;
}

bool IsNotificationCalendarAvailable(int index)
{
    if (index < 0 || index > 10)
        return false;
    return index < 7 || CompareVersionStrings(GetDeviceProfile().systemVersion.c_str(), "4.0") >= 0;
}

const char* GetDefaultNotificationSoundName()
{
    return "UILocalNotificationDefaultSoundName";
}

// Walks the top-level entries by subtree. A root with an "aps" dictionary holding badge 5 and a
// string "id" gives badgeNumber 5 and user information made of a root with one child, "id".
RemoteNotificationData RemoteNotificationFromPayload(const UserInfo& payload)
{
    RemoteNotificationData record;
    UserInfoNode root;
    root.kind = UserInfoNode::kDictionary;
    // The root goes in first, so even an empty or non-dictionary payload yields a valid empty
    // dictionary, and element 0 exists for the count kept below.
    record.userInfo.push_back(root);
    if (payload.empty() || payload[0].kind != UserInfoNode::kDictionary)
        return record;
    size_t index = 1;
    for (int entry = 0; entry < payload[0].childCount && index < payload.size(); ++entry)
    {
        const size_t end = SkipSubtree(payload, index);
        const UserInfoNode& node = payload[index];
        if (node.key == "aps" && node.kind == UserInfoNode::kDictionary)
        {
            size_t field = index + 1;
            for (int i = 0; i < node.childCount && field < end; ++i)
            {
                const UserInfoNode& value = payload[field];
                if (value.key == "alert" && value.kind == UserInfoNode::kString)
                    record.alertBody = value.text;
                else if (value.key == "alert" && value.kind == UserInfoNode::kDictionary)
                {
                    const size_t alertEnd = SkipSubtree(payload, field);
                    // Stepping by subtree visits only direct children, so a "body" nested deeper
                    // in the alert is not mistaken for the alert text.
                    for (size_t a = field + 1; a < alertEnd; a = SkipSubtree(payload, a))
                    {
                        const UserInfoNode& part = payload[a];
                        if (part.key == "body" && part.kind == UserInfoNode::kString)
                            record.alertBody = part.text;
                        else if (part.key == "show-view" &&
                                 (part.kind == UserInfoNode::kBoolean || part.kind == UserInfoNode::kInteger))
                            record.hasAction = part.integer != 0;
                    }
                }
                else if (value.key == "badge" && value.kind == UserInfoNode::kInteger)
                    record.badgeNumber = int(value.integer);
                else if (value.key == "sound" && value.kind == UserInfoNode::kString)
                    record.soundName = value.text;
                // Moves past the whole value, including a dictionary or a field that no branch
                // used; values of an unexpected kind leave the record's defaults in place.
                field = SkipSubtree(payload, field);
            }
        }
        else
        {
            // An "aps" entry that is not a dictionary also lands here and is kept as ordinary user
            // information.
            AppendSubtree(payload, index, end, record.userInfo);
            // The root's count must match the subtrees appended, or SkipSubtree would misread the
            // result.
            ++record.userInfo[0].childCount;
        }
        index = end;
    }
    return record;
}

void ReceiveRemoteNotification(const UserInfo& payload)
{
    // The payload is converted before locking, so the mutex is held only for the append.
    RemoteNotificationData record = RemoteNotificationFromPayload(payload);
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_State.receivedRemote.push_back(std::move(record));
}

void SetRemoteDeviceToken(const std::vector<uint8_t>& token)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_State.token = token;
}

void SetRemoteRegistrationError(const std::string& description)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_State.registrationError = description.empty() ? std::string("unknown error") : description;
}

void ResetNotifications()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_State = NotificationState();
}
