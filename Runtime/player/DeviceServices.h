#pragma once
// What the script bindings ask of the device: touches and motion sensors,
// location and heading, device facts, preferences, the on-screen keyboard,
// movies, notifications, ads and Game Center. The shell installs its
// implementations at start-up (SetDeviceServices); until then, and for every
// service it leaves out, the defaults below answer as a device without that
// service does: nothing stored, nothing running, "unavailable".
#include <cstdint>
#include <optional>
#include <string_view>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/foundation/math/Color.h"
#include "Runtime/foundation/math/Quaternion.h"
#include "Runtime/foundation/math/Vector3.h"

// One touch of the current tick, as scripts receive it (40 bytes).
struct DeviceTouch
{
    int32_t fingerId; // the touch slot, 0..127
    float position[2];
    float rawPosition[2];
    float deltaPosition[2];
    float timeDelta;
    int32_t tapCount;
    int32_t phase; // 0 began, 1 moved, 2 stationary, 3 ended, 4 cancelled
};
static_assert(sizeof(DeviceTouch) == 40, "the touch record scripts receive");

// One accelerometer sample (16 bytes).
struct DeviceAccelerationEvent
{
    float acceleration[3];
    float deltaTime; // seconds since the previous sample, 0 for the first
};
static_assert(sizeof(DeviceAccelerationEvent) == 16, "the acceleration record scripts receive");

// The last location fix.
struct DeviceLocation
{
    double timestamp = 0; // seconds since 1970
    float latitude = 0;
    float longitude = 0;
    float altitude = 0;
    float horizontalAccuracy = 0;
    float verticalAccuracy = 0;
};

// The last compass heading.
struct DeviceHeading
{
    float magneticHeading = 0;
    float trueHeading = 0;
    float headingAccuracy = 0;
    Vector3f rawVector = Vector3f(0, 0, 0);
    double timestamp = 0;
};

enum LocationServiceStatus
{
    kLocationStopped = 0,
    kLocationInitializing = 1,
    kLocationRunning = 2,
    kLocationFailed = 3,
};

class DeviceInput
{
public:
    virtual ~DeviceInput() = default;

    // The touches of the current tick, in slot order.
    virtual int GetTouchCount() const { return 0; }
    virtual bool GetTouchAt(int /*index*/, DeviceTouch& /*out*/) const { return false; }
    virtual bool GetMultiTouchEnabled() const { return false; }
    virtual void SetMultiTouchEnabled(bool) {}

    // The accelerometer samples of the current tick (read under the
    // samples' lock: they arrive on other threads).
    virtual int GetAccelerationEventCount() const { return 0; }
    virtual bool GetAccelerationEvent(int /*index*/, DeviceAccelerationEvent& /*out*/) const { return false; }
    virtual Vector3f GetLastAcceleration() const { return Vector3f(0, 0, 0); }

    // The device's orientation; asking starts its notifications.
    virtual int GetDeviceOrientation() { return 0; }
    virtual bool GetCompensateSensors() const { return false; }
    virtual void SetCompensateSensors(bool) {}
    virtual void GetJoystickNames(DynamicArray<EngineString>& out) const { out.clear(); }
    // The platform's input reset (ResetInputAxes).
    virtual void ResetInput() {}

    // The one gyroscope.
    virtual bool IsGyroAvailable() const { return false; }
    virtual Vector3f GetGyroRotationRate() const { return Vector3f(0, 0, 0); }
    virtual Vector3f GetGyroRotationRateUnbiased() const { return Vector3f(0, 0, 0); }
    virtual Vector3f GetGyroGravity() const { return Vector3f(0, 0, 0); }
    virtual Vector3f GetGyroUserAcceleration() const { return Vector3f(0, 0, 0); }
    virtual Quaternionf GetGyroAttitude() const { return Quaternionf(0, 0, 0, 1); }
    virtual bool GetGyroEnabled() const { return false; }
    virtual void SetGyroEnabled(bool) {}
    virtual float GetGyroUpdateInterval() const { return 0; }
    virtual void SetGyroUpdateInterval(float) {}

    // The compass.
    virtual DeviceHeading GetCompassData() const { return DeviceHeading(); }
    virtual bool GetCompassEnabled() const { return false; }
    virtual void SetCompassEnabled(bool) {}

    // The location service (LocationServiceStatus).
    virtual bool IsLocationServiceEnabledByUser() const { return false; }
    virtual int GetLocationServiceStatus() const { return kLocationStopped; }
    virtual DeviceLocation GetLastLocation() const { return DeviceLocation(); }
    // Stores the accuracy and distance filter (metres); nothing more while
    // running.
    virtual void StartLocationUpdates(float /*desiredAccuracy*/, float /*distanceFilter*/) {}
    // Only while running.
    virtual void StopLocationUpdates() {}
};

// Facts and small services of the device.
class DeviceSystem
{
public:
    virtual ~DeviceSystem() = default;

    virtual EngineString GetOperatingSystem() const { return EngineString(); }
    // "UNKNOWN" when the system does not say.
    virtual EngineString GetProcessorType() const { return EngineString("UNKNOWN"); }
    virtual int GetProcessorCount() const { return 1; }
    // Physical memory in MB, computed once.
    virtual int GetPhysicalMemoryMB() const { return 0; }
    virtual EngineString GetDeviceUniqueIdentifier() const { return EngineString(); }
    virtual EngineString GetDeviceName() const { return EngineString(); }
    virtual EngineString GetDeviceModel() const { return EngineString(); }
    virtual EngineString GetSystemName() const { return EngineString(); }
    virtual EngineString GetSystemVersion() const { return EngineString(); }
    virtual EngineString GetUniqueIdentifier() const { return EngineString(); }
    // Nothing where the device offers none.
    virtual std::optional<EngineString> GetVendorIdentifier() const { return std::nullopt; }
    virtual std::optional<EngineString> GetAdvertisingIdentifier() const { return std::nullopt; }
    virtual bool IsAdvertisingTrackingEnabled() const { return false; }
    // The hardware generation code (0 unknown).
    virtual int GetDeviceGeneration() const { return 0; }
    // True on system versions from `version` on (dotted, compared numerically).
    virtual bool IsSystemVersionAtLeast(std::string_view /*version*/) const { return true; }
    virtual bool IsTablet() const { return false; }

    virtual bool SupportsVibration() const { return false; }
    virtual void Vibrate() {}
    // Marks a file or folder to be left out of (or put back into) backups.
    virtual void SetExcludedFromBackup(std::string_view /*path*/, bool /*excluded*/) {}

    // Starts a full-screen movie unless one is playing; the colour is the
    // background. The path rules (URLs, "Data/Raw/" for relative paths) are
    // the platform's.
    virtual void PlayFullScreenMovie(std::string_view /*path*/, ColorRGBA32 /*background*/, int /*controlMode*/,
                                     int /*scalingMode*/)
    {
    }
    // Nothing when one is shown or the style is negative.
    virtual void ShowActivityIndicator(int /*style*/) {}
    virtual void HideActivityIndicator() {}
    virtual bool GetScreenCanDarken() const { return true; }
    virtual void SetScreenCanDarken(bool) {}

    // Crash reports stored by earlier runs, by identifier.
    virtual void GetCrashReportList(DynamicArray<EngineString>& out) const { out.clear(); }
    virtual bool GetCrashReportData(std::string_view /*id*/, double& /*time*/, EngineString& /*text*/) const
    {
        return false;
    }
    // False when there was no such report or it could not be removed.
    virtual bool RemoveCrashReport(std::string_view /*id*/) { return false; }

    // Ends the process at once with a failure status.
    [[noreturn]] virtual void AbortOnUnhandledException();
};

// Typed key-value preferences kept across runs. Keys arrive as scripts give
// them; the store escapes them ('@' -> '_').
class DevicePreferences
{
public:
    virtual ~DevicePreferences() = default;

    virtual bool SetInt(std::string_view /*key*/, int /*value*/) { return true; }
    virtual bool SetFloat(std::string_view /*key*/, float /*value*/) { return true; }
    virtual bool SetString(std::string_view /*key*/, std::string_view /*value*/) { return true; }
    // The stored value when it is of the asked kind, else the default.
    virtual int GetInt(std::string_view /*key*/, int defaultValue) const { return defaultValue; }
    virtual float GetFloat(std::string_view /*key*/, float defaultValue) const { return defaultValue; }
    virtual EngineString GetString(std::string_view /*key*/, std::string_view defaultValue) const
    {
        return EngineString(defaultValue);
    }
    virtual bool HasKey(std::string_view /*key*/) const { return false; }
    virtual void DeleteKey(std::string_view /*key*/) {}
    virtual void DeleteAll() {}
    virtual void Save() {}
};

// What one show request of the on-screen keyboard passes.
struct KeyboardShowRequest
{
    int keyboardType = 0;       // 0-7
    int autocorrectionType = 0; // 0 the platform's default, 1 off
    int appearance = 0;         // 0 default, 1 alert
    bool multiline = false;
    bool secure = false;
    std::optional<EngineString> text;
    EngineString placeholder;
};

// The one on-screen keyboard of the shell.
class DeviceKeyboard
{
public:
    virtual ~DeviceKeyboard() = default;

    virtual void Show(const KeyboardShowRequest&) {}
    virtual void Hide() {}
    virtual bool IsActive() const { return false; }
    virtual bool IsDone() const { return false; }
    virtual bool WasCanceled() const { return false; }
    virtual EngineString GetText() const { return EngineString(); }
    virtual void SetText(std::string_view) {}
    virtual bool IsInputHidden() const { return false; }
    virtual void SetInputHidden(bool) {}
    // The keyboard's rectangle in screen pixels; zeros without a keyboard.
    virtual void GetArea(float& x, float& y, float& width, float& height) const { x = y = width = height = 0; }
};

// A notification's user information: a tree of values flattened in
// pre-order. Each node says how many nodes directly below it follow
// (arrays and dictionaries); dictionary entries carry their key. The
// root is a dictionary.
struct UserInfoNode
{
    enum Kind : uint8_t
    {
        kString,
        kInteger,
        kReal,
        kBoolean,
        kDate, // seconds since 1970 in `real`
        kData,
        kArray,
        kDictionary,
    };
    Kind kind = kDictionary;
    EngineString key;  // within a dictionary
    EngineString text; // kString
    int64_t integer = 0;
    double real = 0;
    DynamicArray<UInt8> data;
    int32_t childCount = 0;
};
typedef DynamicArray<UserInfoNode> UserInfo;

// One local notification. Texts that are not set are null to scripts.
struct LocalNotificationData
{
    uint64_t id = 0;                // identity for cancelling; copies keep it
    std::optional<double> fireDate; // seconds since 1 January 2001 UTC
    std::optional<EngineString> timeZone;
    int repeatInterval = 0;
    int repeatCalendar = -1; // index in the calendar table; -1 the current one
    std::optional<EngineString> alertBody, alertAction, alertLaunchImage, soundName;
    bool hasAction = true;
    int badgeNumber = 0;
    std::optional<UserInfo> userInfo;
};

// A push notification as received.
struct RemoteNotificationData
{
    EngineString alertBody;
    bool hasAction = true;
    int badgeNumber = 0;
    EngineString soundName;
    UserInfo userInfo;
};

class DeviceNotifications
{
public:
    virtual ~DeviceNotifications() = default;

    // Whether the device keeps local notifications at all (a new one is
    // empty where it does not).
    virtual bool HasLocalNotifications() const { return false; }
    virtual uint64_t NewNotificationID() { return 0; }
    virtual EngineString GetDefaultSoundName() const { return EngineString(); }
    // The calendar table entry exists on this system.
    virtual bool IsCalendarAvailable(int /*index*/) const { return false; }

    virtual void Schedule(const LocalNotificationData&) {}
    virtual void PresentNow(const LocalNotificationData&) {}
    virtual void Cancel(const LocalNotificationData&) {}
    virtual void CancelAll() {}
    virtual void GetScheduled(DynamicArray<LocalNotificationData>& out) const { out.clear(); }

    // Received while running, until cleared.
    virtual int GetLocalCount() const { return 0; }
    virtual bool GetLocal(int /*index*/, LocalNotificationData& /*out*/) const { return false; }
    virtual void ClearLocal() {}
    virtual int GetRemoteCount() const { return 0; }
    virtual bool GetRemote(int /*index*/, RemoteNotificationData& /*out*/) const { return false; }
    virtual void ClearRemote() {}

    virtual void RegisterLocal(int /*types*/) {}
    virtual void RegisterRemote(int /*types*/) {}
    virtual void UnregisterRemote() {}
    virtual int GetEnabledRemoteTypes() const { return 0; }
    virtual std::optional<DynamicArray<UInt8>> GetDeviceToken() const { return std::nullopt; }
    virtual std::optional<EngineString> GetRegistrationError() const { return std::nullopt; }
};

// Ad banners and interstitials by opaque handle (0 for none). Handles come
// back from scripts: an unknown one is ignored.
class DeviceAds
{
public:
    virtual ~DeviceAds() = default;

    virtual uintptr_t CreateBanner(int /*type*/, int /*layout*/) { return 0; }
    virtual void ShowBanner(uintptr_t, bool) {}
    // Centre at the parent's horizontal middle and at this fraction of its
    // height; the banner then keeps that place.
    virtual void MoveBanner(uintptr_t, float /*y*/) {}
    virtual void LayoutBanner(uintptr_t, int /*layout*/) {}
    // Top-left corner and size as fractions of the parent view.
    virtual void GetBannerPosition(uintptr_t, float& x, float& y) const { x = y = 0; }
    virtual void GetBannerSize(uintptr_t, float& width, float& height) const { width = height = 0; }
    virtual bool IsBannerLoaded(uintptr_t) const { return false; }
    virtual bool IsBannerVisible(uintptr_t) const { return false; }
    virtual void DestroyBanner(uintptr_t) {}

    // Only asked where interstitials exist (system 4.3 on a tablet).
    virtual uintptr_t CreateInterstitial(bool /*autoReload*/) { return 0; }
    virtual void ShowInterstitial(uintptr_t) {}
    virtual void ReloadInterstitial(uintptr_t) {}
    virtual bool IsInterstitialLoaded(uintptr_t) const { return false; }
    virtual void DestroyInterstitial(uintptr_t) {}
};

// Game Center: availability, the local player and sign-in. Results that
// arrive later are queued as deferred calls of the managed platform class
// (method name, value; -1000 for no argument), one delivered per frame.
class DeviceGameCenter
{
public:
    virtual ~DeviceGameCenter() = default;

    virtual bool IsAvailable() const { return false; }
    virtual bool IsAuthenticated() const { return false; }
    virtual EngineString GetUserName() const { return EngineString(); }
    virtual EngineString GetUserID() const { return EngineString(); }
    virtual bool IsUnderage() const { return false; }
    // Starts sign-in; its end queues "AuthenticateCallbackWrapper".
    virtual void StartAuthentication() {}
    virtual void SetShowDefaultAchievementBanner(bool) {}
    virtual void QueueCall(std::string_view /*method*/, int /*value*/) {}
};

struct DeviceServices
{
    DeviceInput* input = nullptr;
    DeviceSystem* system = nullptr;
    DevicePreferences* preferences = nullptr;
    DeviceKeyboard* keyboard = nullptr;
    DeviceNotifications* notifications = nullptr;
    DeviceAds* ads = nullptr;
    DeviceGameCenter* gameCenter = nullptr;
};

// Replaces every entry (null ones fall back to the defaults). The services
// are not owned.
void SetDeviceServices(const DeviceServices& services);
const DeviceServices& GetDeviceServices();

DeviceInput& GetDeviceInput();
DeviceSystem& GetDeviceSystem();
DevicePreferences& GetDevicePreferences();
DeviceKeyboard& GetDeviceKeyboard();
DeviceNotifications& GetDeviceNotifications();
DeviceAds& GetDeviceAds();
DeviceGameCenter& GetDeviceGameCenter();
