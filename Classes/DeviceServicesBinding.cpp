/*
 * Puts the engine's device interfaces over the free functions of the shell and platform/linux. An
 * engine call enters through one of the adapter objects, which converts the arguments, forwards to
 * a platform function and converts the result back. The adapters hold no data members, so one
 * global instance of each serves the whole process, and InstallShellDeviceServices hands their
 * addresses to the engine. The one piece of state kept here is the list of joystick names:
 * SetShellJoystickNames replaces it and ShellDeviceInput copies it out, both under the same mutex.
 */
#include "Classes/DeviceServicesBinding.h"

#include <mutex>
#include <string>
#include <vector>

#include "Classes/DisplayManager.h"
#include "Classes/KavraAppController.h"
#include "Classes/PlatformDelivery.h"
#include "Classes/ShellServices.h"
#include "Runtime/player/DeviceServices.h"
#include "platform/linux/Ads.h"
#include "platform/linux/AppFolders.h"
#include "platform/linux/CrashReports.h"
#include "platform/linux/DeviceInfo.h"
#include "platform/linux/DeviceProfile.h"
#include "platform/linux/DeviceSensors.h"
#include "platform/linux/GameCenter.h"
#include "platform/linux/HandheldServices.h"
#include "platform/linux/Keyboard.h"
#include "platform/linux/MotionSensors.h"
#include "platform/linux/Notifications.h"
#include "platform/linux/PlayerPrefsStore.h"
#include "platform/linux/RenderingContext.h"

namespace
{
// Guards g_JoystickNames. The writer clears and refills the list in separate steps, so a reader
// without the lock could see it half filled or hold a string that is being destroyed.
std::mutex g_JoystickMutex;
std::vector<std::string> g_JoystickNames;

// Makes an owned copy because a string_view need not end in a null character, while c_str() on the
// copy does. Where c_str() is taken on the returned temporary, the pointer holds only until the
// end of that full expression, so it must not be stored.
std::string Text(std::string_view text)
{
    return std::string(text);
}

// Input and sensor queries. The leading :: on the forwarded calls matters wherever a method shares
// its name with the platform function: without it the name would resolve to the method itself, and
// the call would recurse or fail to compile.
class ShellDeviceInput : public DeviceInput
{
public:
    int GetTouchCount() const override { return ::GetTouchCount(); }
    // Copies one touch field by field. When the shell has no touch for the index the result is
    // false and out is left as the caller passed it.
    bool GetTouchAt(int index, DeviceTouch& out) const override
    {
        Touch touch;
        if (!::GetTouchAt(index, touch))
            return false;
        // Stops the build when the two structs differ in size, for instance after a field is added
        // to one of them. It compares sizes only, so a new field also needs its own line in the
        // copy below.
        static_assert(sizeof(touch) == sizeof(out), "the shell's touch is the engine's");
        out.fingerId = touch.id;
        // Each of the three positions is a pair, so i = 0 copies the x values and i = 1 the y
        // values.
        for (int i = 0; i < 2; ++i)
        {
            out.position[i] = touch.position[i];
            out.rawPosition[i] = touch.rawPosition[i];
            out.deltaPosition[i] = touch.deltaPosition[i];
        }
        out.timeDelta = touch.timeDelta;
        out.tapCount = touch.tapCount;
        out.phase = touch.phase;
        return true;
    }
    bool GetMultiTouchEnabled() const override { return ::GetMultiTouchEnabled(); }
    void SetMultiTouchEnabled(bool enabled) override { ::SetMultiTouchEnabled(enabled); }

    int GetAccelerationEventCount() const override { return ::GetAccelerationEventCount(); }
    // Follows the same contract as GetTouchAt: false for an index the shell does not accept, with
    // out unchanged.
    bool GetAccelerationEvent(int index, DeviceAccelerationEvent& out) const override
    {
        AccelerationEvent event;
        if (!::GetAccelerationEvent(index, event))
            return false;
        for (int i = 0; i < 3; ++i)
            out.acceleration[i] = event.acceleration[i];
        out.deltaTime = event.deltaTime;
        return true;
    }
    Vector3f GetLastAcceleration() const override
    {
        float last[3];
        ::GetLastAcceleration(last);
        return Vector3f(last[0], last[1], last[2]);
    }

    // The orientation comes from the device profile, the same source ShellScreenPlatform uses, so
    // input and screen code agree on it.
    int GetDeviceOrientation() override { return GetDeviceProfile().deviceOrientation; }
    bool GetCompensateSensors() const override { return ::GetCompensateSensors(); }
    void SetCompensateSensors(bool on) override { ::SetCompensateSensors(on); }
    // Replaces the content of out with copies made under the lock, so the caller can go on using
    // them after the shell has stored a new list. Unnamed controllers appear as empty strings,
    // which keeps each name at its joystick's position.
    void GetJoystickNames(DynamicArray<EngineString>& out) const override
    {
        std::lock_guard<std::mutex> lock(g_JoystickMutex);
        out.clear();
        for (const std::string& name : g_JoystickNames)
            out.push_back(EngineString(name));
    }

    bool IsGyroAvailable() const override { return ::IsGyroAvailable(); }
    bool GetGyroEnabled() const override { return ::GetGyroEnabled(); }
    void SetGyroEnabled(bool on) override { ::SetGyroEnabled(on); }
    float GetGyroUpdateInterval() const override { return ::GetGyroUpdateInterval(); }
    void SetGyroUpdateInterval(float seconds) override { ::SetGyroUpdateInterval(seconds); }

    // Takes a single sample and then unpacks it, so heading, accuracy, raw vector and timestamp
    // belong to the same reading. Querying the platform once per field could mix two readings.
    DeviceHeading GetCompassData() const override
    {
        const HeadingSample sample = GetLastHeading();
        DeviceHeading heading;
        heading.magneticHeading = sample.magneticHeading;
        heading.trueHeading = sample.trueHeading;
        heading.headingAccuracy = sample.headingAccuracy;
        heading.rawVector = Vector3f(sample.raw[0], sample.raw[1], sample.raw[2]);
        heading.timestamp = sample.timestamp;
        return heading;
    }
    bool GetCompassEnabled() const override { return ::GetCompassEnabled(); }
    void SetCompassEnabled(bool on) override { ::SetCompassEnabled(on); }

    bool IsLocationServiceEnabledByUser() const override { return ::IsLocationServiceEnabledByUser(); }
    int GetLocationServiceStatus() const override { return ::GetLocationServiceStatus(); }
    // As with the compass, one fix is fetched and then copied, which keeps coordinates, accuracies
    // and timestamp together.
    DeviceLocation GetLastLocation() const override
    {
        const LocationFix fix = GetLastLocationFix();
        DeviceLocation location;
        location.timestamp = fix.timestamp;
        location.latitude = fix.latitude;
        location.longitude = fix.longitude;
        location.altitude = fix.altitude;
        location.horizontalAccuracy = fix.horizontalAccuracy;
        location.verticalAccuracy = fix.verticalAccuracy;
        return location;
    }
    void StartLocationUpdates(float accuracy, float distance) override { ::StartLocationUpdates(accuracy, distance); }
    void StopLocationUpdates() override { ::StopLocationUpdates(); }
};

// Device facts and system actions. Optional results separate a value the platform does not have
// from one that is present, and paths and ids are copied to owned strings before they are passed
// on.
class ShellDeviceSystem : public DeviceSystem
{
public:
    EngineString GetOperatingSystem() const override { return GetOperatingSystemName(); }
    EngineString GetProcessorType() const override { return ::GetProcessorType(); }
    int GetProcessorCount() const override { return ::GetProcessorCount(); }
    int GetPhysicalMemoryMB() const override { return ::GetPhysicalMemoryMB(); }
    EngineString GetDeviceUniqueIdentifier() const override { return ::GetDeviceUniqueIdentifier(); }
    EngineString GetDeviceName() const override { return EngineString(::GetDeviceName()); }
    EngineString GetDeviceModel() const override { return EngineString(::GetDeviceModel()); }
    EngineString GetSystemName() const override { return EngineString(::GetSystemName()); }
    EngineString GetSystemVersion() const override { return EngineString(::GetSystemVersion()); }
    EngineString GetUniqueIdentifier() const override { return ::GetUniqueIdentifier(); }
    // The platform reports a missing identifier as an empty string, and the engine expects no
    // value in that case, so empty becomes nullopt.
    std::optional<EngineString> GetVendorIdentifier() const override
    {
        const std::string id = ::GetVendorIdentifier();
        return id.empty() ? std::nullopt : std::optional<EngineString>(EngineString(id));
    }
    // Here absence is a null pointer, not an empty string. The test has to come before the
    // EngineString is built from the pointer.
    std::optional<EngineString> GetAdvertisingIdentifier() const override
    {
        const char* id = ::GetAdvertisingIdentifier();
        return id ? std::optional<EngineString>(EngineString(id)) : std::nullopt;
    }
    bool IsAdvertisingTrackingEnabled() const override { return ::IsAdvertisingTrackingEnabled(); }
    int GetDeviceGeneration() const override { return ::GetDeviceGeneration(); }
    // True for an equal version as well as a newer one, because a comparison result of 0 passes
    // the >= 0 test. The system's version is the first argument; swapping the two would reverse
    // the answer.
    bool IsSystemVersionAtLeast(std::string_view version) const override
    {
        return CompareVersionStrings(::GetSystemVersion(), Text(version).c_str()) >= 0;
    }
    bool IsTablet() const override { return GetDeviceProfile().tablet; }

    bool SupportsVibration() const override { return DeviceSupportsVibration(); }
    void Vibrate() override { PlayVibration(); }
    // The engine has one call with a flag where the platform has two functions: true sets the
    // exclusion for the path and false takes it back.
    void SetExcludedFromBackup(std::string_view path, bool excluded) override
    {
        if (excluded)
            ExcludeFromBackup(Text(path));
        else
            ResetExcludeFromBackup(Text(path));
    }
    // Starts a movie unless the path is empty or another movie is playing. A request made during
    // playback is dropped, not queued, so the caller has to ask again once the first movie has
    // ended.
    void PlayFullScreenMovie(std::string_view path, ColorRGBA32 background, int controlMode, int scalingMode) override
    {
        if (path.empty() || IsMoviePlaying())
            return;
        // The keyboard is dismissed before the movie starts, and only after the checks above, so a
        // refused request leaves it on screen.
        KeyboardHide();
        // The platform takes the colour as four bytes in the order red, green, blue, alpha. The
        // array is local, so the pointer is valid only during the call.
        const unsigned char bytes[4] = {background.r, background.g, background.b, background.a};
        ::PlayFullScreenMovie(Text(path), bytes, controlMode, scalingMode, GetAppFolders().bundle);
    }
    void ShowActivityIndicator(int style) override { ::ShowActivityIndicator(style); }
    void HideActivityIndicator() override { ::HideActivityIndicator(); }
    bool GetScreenCanDarken() const override { return ::GetScreenCanDarken(); }
    void SetScreenCanDarken(bool on) override { ::SetScreenCanDarken(on); }

    // Clears out first, so ids left from an earlier query do not mix with the current ones.
    void GetCrashReportList(DynamicArray<EngineString>& out) const override
    {
        out.clear();
        for (const std::string& id : ListCrashReports())
            out.push_back(EngineString(id));
    }
    // The time goes straight from the reader into the caller's variable, while the text passes
    // through a local string and is assigned only on success. After a false result text still has
    // its old value, but time should not be relied on.
    bool GetCrashReportData(std::string_view id, double& time, EngineString& text) const override
    {
        std::string body;
        if (!ReadCrashReport(Text(id), time, body))
            return false;
        text = body;
        return true;
    }
    bool RemoveCrashReport(std::string_view id) override { return RemoveCrashReportFile(Text(id)); }
    // The attribute promises the compiler that control does not come back, so the shell function
    // has to end the process. Returning from here would be undefined behaviour.
    [[noreturn]] void AbortOnUnhandledException() override { ::AbortOnUnhandledException(); }
};

// Preferences for scripts. They go to the same store that MakePlayerEngineEntry connects to the
// manager services, so both share one set of keys: DeleteAll here also removes what the managers
// saved.
class ShellPreferences : public DevicePreferences
{
public:
    bool SetInt(std::string_view key, int value) override { return PlayerPrefsSetInt(Text(key), value); }
    bool SetFloat(std::string_view key, float value) override { return PlayerPrefsSetFloat(Text(key), value); }
    bool SetString(std::string_view key, std::string_view value) override
    {
        return PlayerPrefsSetString(Text(key), Text(value));
    }
    int GetInt(std::string_view key, int defaultValue) const override
    {
        return PlayerPrefsGetInt(Text(key), defaultValue);
    }
    float GetFloat(std::string_view key, float defaultValue) const override
    {
        return PlayerPrefsGetFloat(Text(key), defaultValue);
    }
    EngineString GetString(std::string_view key, std::string_view defaultValue) const override
    {
        return PlayerPrefsGetString(Text(key), Text(defaultValue));
    }
    bool HasKey(std::string_view key) const override { return PlayerPrefsHasKey(Text(key)); }
    void DeleteKey(std::string_view key) override { PlayerPrefsDeleteKey(Text(key)); }
    void DeleteAll() override { PlayerPrefsDeleteAll(); }
    void Save() override { PlayerPrefsSave(); }
};

// Drives the on-screen keyboard through the platform's Keyboard functions. The text and its state
// stay on the platform side, so each query here asks for the current value.
class ShellKeyboard : public DeviceKeyboard
{
public:
    // Translates the engine's request into the platform's, turning two numeric settings into flags
    // and strings into C pointers.
    void Show(const KeyboardShowRequest& request) override
    {
        KeyboardRequest shown;
        shown.type = request.keyboardType;
        // Only autocorrection type 0 turns correction on. A request with type 1 gives false, as
        // does any other non-zero value.
        shown.autocorrection = request.autocorrectionType == 0;
        shown.multiline = request.multiline;
        shown.secure = request.secure;
        // Appearance 1 selects the alert style; every other value gives the normal one.
        shown.alert = request.appearance == 1;
        // The strings are kept in named locals because shown holds only pointers into them. Taking
        // c_str() from temporaries would leave those pointers dangling before KeyboardShow runs.
        const std::string text = request.text ? request.text->str() : std::string();
        const std::string placeholder = request.placeholder.str();
        // A request without text passes null, while a request with empty text passes a pointer to
        // an empty string, so the platform can tell the two apart.
        shown.text = request.text ? text.c_str() : nullptr;
        shown.placeholder = placeholder.c_str();
        KeyboardShow(shown);
    }
    void Hide() override { KeyboardHide(); }
    bool IsActive() const override { return KeyboardIsActive(); }
    bool IsDone() const override { return KeyboardIsDone(); }
    bool WasCanceled() const override { return KeyboardWasCanceled(); }
    EngineString GetText() const override { return KeyboardGetText(); }
    void SetText(std::string_view text) override { KeyboardSetText(Text(text).c_str()); }
    bool IsInputHidden() const override { return KeyboardIsInputHidden(); }
    void SetInputHidden(bool hidden) override { KeyboardSetInputHidden(hidden); }
    // The view in points is the display's own size; the surface in pixels.
    void GetArea(float& x, float& y, float& width, float& height) const override
    {
        int surfaceWidth = 0, surfaceHeight = 0;
        GetRenderingSurfaceSize(surfaceWidth, surfaceHeight);
        const DisplaySurface& display = DisplayManager::Instance().mainDisplay;
        // The system height is 0 until DisplayManager::Configure has set it, and then the surface
        // height stands in. With a system height of 0 and a surface of 640 by 960, the view height
        // is 960.
        const float viewHeight = display.systemHeight > 0 ? float(display.systemHeight) : float(surfaceHeight);
        // The portrait argument comes from the surface's shape: 640 by 960 gives true, 960 by 640
        // false, and a square surface counts as landscape.
        KeyboardGetArea(viewHeight, surfaceWidth, surfaceHeight, surfaceHeight > surfaceWidth, x, y, width, height);
    }
};

// Local and remote notifications. Local ones move from a scheduled list to a received list when
// they fall due, and the two queries that depend on this, GetScheduled and GetLocalCount, trigger
// the delivery themselves.
class ShellNotifications : public DeviceNotifications
{
public:
    bool HasLocalNotifications() const override { return true; }
    uint64_t NewNotificationID() override { return NewLocalNotificationID(); }
    EngineString GetDefaultSoundName() const override { return EngineString(GetDefaultNotificationSoundName()); }
    bool IsCalendarAvailable(int index) const override { return IsNotificationCalendarAvailable(index); }

    void Schedule(const LocalNotificationData& n) override { ScheduleLocalNotification(n); }
    void PresentNow(const LocalNotificationData& n) override { PresentLocalNotificationNow(n); }
    // Only the id is used to find the notification; the other fields of the argument play no part.
    void Cancel(const LocalNotificationData& n) override { CancelLocalNotification(n.id); }
    void CancelAll() override { CancelAllLocalNotifications(); }
    void GetScheduled(DynamicArray<LocalNotificationData>& out) const override
    {
        // Due notifications are delivered before the list is read, so one whose time has come is
        // not still reported as scheduled.
        DeliverDueLocalNotifications(SecondsSinceReferenceDate());
        out.clear();
        for (LocalNotificationData& n : GetScheduledLocalNotifications())
            out.push_back(std::move(n));
    }

    int GetLocalCount() const override
    {
        // Delivery happens here and not in GetLocal. A caller that takes the count and then reads
        // by index therefore does not add to the received list during its own loop.
        DeliverDueLocalNotifications(SecondsSinceReferenceDate());
        return GetReceivedLocalNotificationCount();
    }
    bool GetLocal(int index, LocalNotificationData& out) const override
    {
        return GetReceivedLocalNotification(index, out);
    }
    void ClearLocal() override { ClearReceivedLocalNotifications(); }
    int GetRemoteCount() const override { return GetReceivedRemoteNotificationCount(); }
    bool GetRemote(int index, RemoteNotificationData& out) const override
    {
        return GetReceivedRemoteNotification(index, out);
    }
    void ClearRemote() override { ClearReceivedRemoteNotifications(); }

    void RegisterLocal(int types) override { RegisterForLocalNotifications(types); }
    void RegisterRemote(int types) override { RegisterForRemoteNotifications(types); }
    void UnregisterRemote() override { UnregisterForRemoteNotifications(); }
    int GetEnabledRemoteTypes() const override { return GetEnabledRemoteNotificationTypes(); }
    // No token gives nullopt, which differs from an empty array. A token is copied byte by byte
    // into the engine's array type.
    std::optional<DynamicArray<UInt8>> GetDeviceToken() const override
    {
        const std::optional<std::vector<uint8_t>> token = GetRemoteDeviceToken();
        if (!token)
            return std::nullopt;
        DynamicArray<UInt8> bytes;
        bytes.assign(token->begin(), token->end());
        return bytes;
    }
    // An error is present only after the platform has recorded one; otherwise the result is
    // nullopt, so callers need not compare with an empty string.
    std::optional<EngineString> GetRegistrationError() const override
    {
        const std::optional<std::string> error = GetRemoteRegistrationError();
        return error ? std::optional<EngineString>(EngineString(*error)) : std::nullopt;
    }
};

// Banners and interstitials are known to the engine only by the integer handle their create call
// returns, and every later call passes that handle back.
class ShellAds : public DeviceAds
{
public:
    uintptr_t CreateBanner(int type, int layout) override
    {
        const DisplaySurface& display = DisplayManager::Instance().mainDisplay;
        // The parent size has to be set before the banner is created. It is the display's system
        // size, not the rendering size, and it is read afresh for each banner, so one created
        // after SwapDisplayAxes gets the swapped dimensions.
        SetAdParentViewSize(float(display.systemWidth), float(display.systemHeight));
        return CreateAdBanner(type, layout);
    }
    void ShowBanner(uintptr_t banner, bool show) override { ShowAdBanner(banner, show); }
    void MoveBanner(uintptr_t banner, float y) override { MoveAdBanner(banner, y); }
    void LayoutBanner(uintptr_t banner, int layout) override { LayoutAdBanner(banner, layout); }
    // The platform reports position and size in one call. This method and GetBannerSize each keep
    // the half they need and let locals take the rest.
    void GetBannerPosition(uintptr_t banner, float& x, float& y) const override
    {
        float width = 0, height = 0;
        GetAdBannerRect(banner, x, y, width, height);
    }
    void GetBannerSize(uintptr_t banner, float& width, float& height) const override
    {
        float x = 0, y = 0;
        GetAdBannerRect(banner, x, y, width, height);
    }
    bool IsBannerLoaded(uintptr_t banner) const override { return IsAdBannerLoaded(banner); }
    bool IsBannerVisible(uintptr_t banner) const override { return IsAdBannerVisible(banner); }
    void DestroyBanner(uintptr_t banner) override { DestroyAdBanner(banner); }

    uintptr_t CreateInterstitial(bool autoReload) override { return CreateInterstitialAd(autoReload); }
    void ShowInterstitial(uintptr_t ad) override { ShowInterstitialAd(ad); }
    void ReloadInterstitial(uintptr_t ad) override { ReloadInterstitialAd(ad); }
    bool IsInterstitialLoaded(uintptr_t ad) const override { return IsInterstitialAdLoaded(ad); }
    void DestroyInterstitial(uintptr_t ad) override { DestroyInterstitialAd(ad); }
};

// Player facts are read from the platform's local player at each call, so they follow a change in
// sign-in without any caching here.
class ShellGameCenter : public DeviceGameCenter
{
public:
    bool IsAvailable() const override { return IsGameCenterAvailable(); }
    bool IsAuthenticated() const override { return GetGameCenterLocalPlayer().authenticated; }
    EngineString GetUserName() const override { return GetGameCenterLocalPlayer().alias; }
    EngineString GetUserID() const override { return GetGameCenterLocalPlayer().playerID; }
    bool IsUnderage() const override { return GetGameCenterLocalPlayer().underage; }
    void StartAuthentication() override { StartGameCenterAuthentication(); }
    void SetShowDefaultAchievementBanner(bool show) override { SetGameCenterDefaultAchievementBanner(show); }
    // Puts the call in the platform queue and returns at once. The player takes queued calls out
    // later through ShellPlayerPlatform::DeliverQueuedCall, so the script method does not run
    // inside this one.
    void QueueCall(std::string_view method, int value) override { QueuePlatformCall(Text(method), value); }
};

// The engine receives plain pointers to these objects, so they need to live as long as it can call
// them. At namespace scope they last until the process exits.
ShellDeviceInput g_Input;
ShellDeviceSystem g_System;
ShellPreferences g_Preferences;
ShellKeyboard g_Keyboard;
ShellNotifications g_Notifications;
ShellAds g_Ads;
ShellGameCenter g_GameCenter;
} // namespace

// Fills in all seven services before handing the table over, so the engine does not see a partly
// filled one. Called from MakePlayerEngineEntry, ahead of engine initialisation.
void InstallShellDeviceServices()
{
    DeviceServices services;
    services.input = &g_Input;
    services.system = &g_System;
    services.preferences = &g_Preferences;
    services.keyboard = &g_Keyboard;
    services.notifications = &g_Notifications;
    services.ads = &g_Ads;
    services.gameCenter = &g_GameCenter;
    SetDeviceServices(services);
    // Calls that arise in the platform's Game Center code enter the same queue as those from
    // ShellGameCenter::QueueCall, so both reach scripts by the same route.
    SetGameCenterCallQueue([](const char* method, int value) { QueuePlatformCall(method, value); });
}

// Replaces the whole list, so a count of 0 clears it. A null name is stored as an empty string to
// keep later names at their index: a first name of "Pad" followed by null gives two entries, "Pad"
// and "". The characters are copied, so the caller's array is needed only during the call.
void SetShellJoystickNames(const char* const* names, int count)
{
    std::lock_guard<std::mutex> lock(g_JoystickMutex);
    g_JoystickNames.clear();
    for (int i = 0; i < count; ++i)
        g_JoystickNames.push_back(names[i] ? names[i] : "");
}
