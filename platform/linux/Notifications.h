#pragma once
// Local and push notifications, kept in memory for the running player. There
// is no notification centre and no push service here: scheduled local
// notifications whose (one-time) fire date has passed are received by the
// running player; push payloads, device tokens and registration errors come
// only from test injection.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Runtime/player/DeviceServices.h"

uint64_t NewLocalNotificationID();
// Scheduling again replaces the notification with the same identity.
void ScheduleLocalNotification(const LocalNotificationData& notification);
// Received at once, scheduled or not.
void PresentLocalNotificationNow(const LocalNotificationData& notification);
void CancelLocalNotification(uint64_t id);
void CancelAllLocalNotifications();
std::vector<LocalNotificationData> GetScheduledLocalNotifications();
// Moves due one-time notifications (fire date at or before `now`, seconds
// since 1 January 2001 UTC) into the received list.
void DeliverDueLocalNotifications(double now);
double SecondsSinceReferenceDate();

int GetReceivedLocalNotificationCount();
bool GetReceivedLocalNotification(int index, LocalNotificationData& out);
void ClearReceivedLocalNotifications();
int GetReceivedRemoteNotificationCount();
bool GetReceivedRemoteNotification(int index, RemoteNotificationData& out);
void ClearReceivedRemoteNotifications();

// Registration: the remembered local and remote types start at -1; types
// that differ from the other kind's are logged once as a warning, and the
// last call's types count for both.
void RegisterForLocalNotifications(int types);
void RegisterForRemoteNotifications(int types);
void UnregisterForRemoteNotifications();
int GetEnabledRemoteNotificationTypes();
std::optional<std::vector<uint8_t>> GetRemoteDeviceToken();
std::optional<std::string> GetRemoteRegistrationError();

// Calendar table entries 0-6 always, 7-10 from system 4.0 on.
bool IsNotificationCalendarAvailable(int index);
const char* GetDefaultNotificationSoundName();

// A push payload as received: "aps" gives the alert (text, or a dictionary
// with "body" and "show-view"), "badge" and "sound"; every other top-level
// key goes into the user information.
RemoteNotificationData RemoteNotificationFromPayload(const UserInfo& payload);

// Test hooks.
void ReceiveRemoteNotification(const UserInfo& payload);
void SetRemoteDeviceToken(const std::vector<uint8_t>& token);
// An empty description reads as "unknown error".
void SetRemoteRegistrationError(const std::string& description);
void ResetNotifications();
