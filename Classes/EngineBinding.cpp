/*
 * Joins the shell and the engine in both directions. MakePlayerEngineEntry first registers the
 * platform adapters, services and sinks through which the two sides call each other, then returns
 * a table of function pointers with which the shell starts, runs and stops the player. Most
 * functions here are thin adapters between the two sides' types, and several check that an engine
 * object exists before touching it. The adapter objects and the log watch are globals because the
 * engine is given their addresses.
 */
#include "Classes/EngineBinding.h"

#include "Classes/DeviceServicesBinding.h"
#include "Classes/DisplayManager.h"
#include "Classes/KavraAppController.h"
#include "Classes/PlatformDelivery.h"
#include "Classes/ShellServices.h"
#include "Runtime/IMGUI/EventRecord.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/UserAuthorization.h"
#include "Runtime/foundation/InitCleanup.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/math/Vector2.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/GfxDeviceFactory.h"
#include "Runtime/meshes/culling/OcclusionKit.h"
#include "Runtime/player/ApplicationServices.h"
#include "Runtime/player/InputManager.h"
#include "Runtime/player/ManagerServices.h"
#include "Runtime/player/PlayerSettings.h"
#include "Runtime/player/ScreenManager.h"
#include "Runtime/player/TimeManager.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/player/loop/PlayerPlatform.h"
#include "Runtime/player/loop/PlayerStartup.h"
#include "Runtime/camera/Screenshot.h"
#include "platform/linux/DeviceProfile.h"
#include "platform/linux/MotionSensors.h"
#include "platform/linux/PlayerPrefsStore.h"
#include "platform/linux/RenderingContext.h"
#include "platform/linux/UrlOpener.h"
#include "platform/occlusion/StandInOcclusionKit.h"

#include <cstring>

void BindingRequestOrientation(int orientation);
void BindingSetAllowedOrientations(int mask, bool notify);

namespace
{
// The screen manager's view of the shell's display and device profile.
class ShellScreenPlatform : public ScreenPlatform
{
public:
    void GetSurfaceSize(int& width, int& height) const override { GetRenderingSurfaceSize(width, height); }
    float GetDPI() const override { return GetDeviceProfile().dpi; }
    int GetDeviceOrientation() const override { return GetDeviceProfile().deviceOrientation; }
    bool ResizeSurface(int width, int height, bool) override
    {
        // Goes through the display manager instead of resizing the surface directly, so the
        // recorded rendering size and the surface stay the same.
        SetDisplayRenderingResolution(0, width, height);
        return true;
    }
    void SetOrientation(int orientation) override { BindingRequestOrientation(orientation); }
    void NotifyAllowedOrientationsChanged() override
    {
        // The mask is read back from the screen manager at this moment, so the shell gets the
        // combined result of all changes. The true asks for a notification, unlike the start-up
        // call in EngineApplyStartupOrientation.
        BindingSetAllowedOrientations(GetScreenManager().GetAllowedOrientations(), true);
    }
    // Only -1 keeps the screen from darkening. Any other timeout allows it, and the number itself
    // is not passed on: 30 and 60 have the same effect.
    void SetSleepTimeout(int timeout) override { SetScreenCanDarken(timeout != -1); }
};

ShellScreenPlatform g_ScreenPlatform;

// The player's view of the shell: its display link, input, services and the
// deliveries it queues for scripts.
class ShellPlayerPlatform : public PlayerPlatform
{
public:
    void UpdateDisplayLinkInterval(int targetFrameRate) override { ::UpdateDisplayLinkInterval(targetFrameRate); }
    void StopInput() override { StopPlatformInput(); }
    void ResetInput() override { ResetPlatformInput(); }
    void Resume() override { PlatformResumeHook(); }
    void HideOnScreenKeyboard() override { ::HideOnScreenKeyboard(); }
    void SendHardwareStatsOnce(void** request) override { ::SendHardwareStatsOnce(request); }
    void ReleaseHardwareStatsRequest(void** request) override { ::ReleaseHardwareStatsRequest(request); }
    void SyncPreferences() override { SyncPlayerPrefs(); }
    void DeliverNotifications() override { DeliverPlatformNotifications(); }
    void FlushSendMessageQueue() override { ::FlushSendMessageQueue(GetSendMessageQueue()); }
    void DeliverQueuedCall() override { DeliverQueuedPlatformCall(); }
};

ShellPlayerPlatform g_PlayerPlatform;

bool EngineInitializeMono(const char* managedFolder)
{
    return PlayerInitializeMono(managedFolder);
}

bool EnginePlayerInitEngineNoGraphics(const char* dataFolder, const char* applicationFolder)
{
    // The screen platform, the occlusion kit and the granted authorisations are all set before the
    // engine initialises, so its start-up code can already use them.
    SetScreenPlatform(&g_ScreenPlatform);
    // Levels' occlusion data load and bind through our stand-in kit.
    SetOcclusionKit(&GetStandInOcclusionKit());
    // What the emulated device's user has allowed already.
    GetUserAuthorizationState().grantedModes = GetDeviceProfile().userAuthorization;
    return PlayerInitEngineNoGraphics(dataFolder, applicationFolder);
}

// Without player settings out is left alone, so the caller's own defaults stay in force.
void EngineGetPlayerSettings(ShellPlayerSettings& out)
{
    if (!PlayerSettingsExists())
        return;
    const PlayerSettings& settings = GetPlayerSettings();
    out.defaultScreenOrientation = settings.defaultScreenOrientation;
    out.targetIOSGraphics = settings.targetIOSGraphics;
    out.use32BitDisplayBuffer = settings.use32BitDisplayBuffer;
    out.use24BitDepthBuffer = settings.use24BitDepthBuffer;
    out.enableHWStatistics = settings.enableHWStatistics;
}

// Applies the project's orientation settings once the screen manager and the settings exist, and
// does nothing before that. The allowed set is established before an orientation is requested, so
// the request is made against the right set.
void EngineApplyStartupOrientation()
{
    ScreenManager* screen = GetScreenManagerPtr();
    if (!screen || !PlayerSettingsExists())
        return;
    screen->SetAllowedOrientationsFromSettings();
    BindingSetAllowedOrientations(screen->GetAllowedOrientations(), false);
    const int setting = GetPlayerSettings().defaultScreenOrientation;
    // Settings and requests are numbered differently, so setting 4 has to be requested as 5; the
    // other settings are translated by RequestOrientationFromSetting.
    if (setting == 4)
        screen->RequestOrientation(5); // follow the device
    else
        screen->RequestOrientationFromSetting(setting);
}

// The device is built on the platform's rendering context, the one the display manager also
// prepares and presents from.
bool EngineCreateGfxDevice()
{
    return InitializeGfxDevice(GetPlatformRenderingContext());
}

// The graphics device is destroyed before the runtime is cleaned up. Each step checks that its
// part exists, so this also works after a start that stopped early, and a part that is already
// gone is skipped.
void EngineRuntimeCleanup()
{
    if (IsGfxDevice())
        DestroyGfxDevice();
    if (IsRuntimeInitialized())
        RuntimeCleanup();
}

// Like the other input functions here, it looks up the manager at each call and drops the event
// when there is none, as before start-up or after shutdown.
void InputSetKeyState(int key, bool down)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetKeyState(key, down);
}

void InputSetMousePosition(float x, float y)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetMousePosition(Vector2f(x, y));
}

// Movement and scroll arrive together, and both are set on every call, so a zero overwrites the
// previous value. The wheel is vertical only, which leaves the scroll's x at 0.
void InputSetMouseDelta(float dx, float dy, float scroll)
{
    if (InputManager* input = GetInputManagerPtr())
    {
        input->SetMouseDelta(Vector2f(dx, dy));
        input->SetScrollDelta(Vector2f(0.0f, scroll));
    }
}

// Answers true while there is no input manager; after that the engine's own setting decides.
bool InputSimulateMouseWithTouches()
{
    InputManager* input = GetInputManagerPtr();
    return !input || input->GetSimulateMouseWithTouches();
}

void InputSetJoystickAxisValue(int joystick, int axis, float value)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetJoystickAxisValue(joystick, axis, value);
}

// The touch-driven mouse's presses, releases and movement, for OnGUI.
void QueueGuiMouseEvent(const GuiMouseEvent& mouse)
{
    EventRecord event;
    event.type = mouse.type;
    event.button = mouse.button;
    event.mousePosition = Vector2f(mouse.position[0], mouse.position[1]);
    event.delta = Vector2f(mouse.delta[0], mouse.delta[1]);
    event.pressure = mouse.pressure;
    event.clickCount = mouse.clickCount;
    GetGUIEventQueue().QueueEvent(event);
}

// The pointer doubles as the argument count: null calls the method with no arguments, and a
// pointer to 7 calls it with the single argument 7.
bool ScriptInvokeStatic(const char* className, const char* methodName, const int* intArgument)
{
    return InvokeStaticMethodWithInts(className, methodName, intArgument, intArgument ? 1 : 0);
}
// The one log watch the shell may hold.
struct LogWatch
{
    void (*watch)(std::string_view message, void* user) = nullptr;
    void* user = nullptr;
};
// Its address is the user data of the log listener, so adding and removing must both name this
// same object.
LogWatch g_LogWatch;

// Calls watch without a null check, which holds because WatchLogLines adds this listener only when
// watch is set.
void ForwardLogEntry(const LogEntry& entry, void* data)
{
    const LogWatch* w = static_cast<const LogWatch*>(data);
    w->watch(entry.message, w->user);
}

// Replaces the current watch, or ends it when watch is null. The old listener is removed first, so
// a second call does not leave two registrations that would report each line twice, and the new
// values are written while no listener is registered.
void WatchLogLines(void (*watch)(std::string_view message, void* user), void* user)
{
    RemoveLogListener(&ForwardLogEntry, &g_LogWatch);
    g_LogWatch = LogWatch{watch, user};
    if (watch)
        AddLogListener(&ForwardLogEntry, &g_LogWatch);
}
} // namespace

// Makes all registrations before returning the table, so by the time the shell can start the
// engine through it the platform side is already connected.
EngineEntry MakePlayerEngineEntry()
{
    SetPlayerPlatform(&g_PlayerPlatform);
    // The graphics quality level and other manager preferences live in the
    // platform's preference store.
    PlayerManagerServices services = GetPlayerManagerServices();
    // The services were fetched first and are changed in place, so the entries not named here keep
    // their current values. The same holds for the application services below.
    services.prefsGetInt = &PlayerPrefsGetInt;
    // The wrapper drops the result of PlayerPrefsSetInt, as this slot returns nothing.
    services.prefsSetInt = [](const std::string& key, int value) { PlayerPrefsSetInt(key, value); };
    SetPlayerManagerServices(services);
    // What scripts ask of the platform through Application and Display.
    ApplicationServices application = GetApplicationServices();
    application.openURL = [](std::string_view url) { OpenURLWithPlatform(url); };
    application.systemLanguageCode = [] {
        // The static string keeps the returned pointer valid after the call. The language is read
        // once, at the first request, so a later change of the system language is not seen until
        // the next run.
        static const std::string code = GetSystemLanguage();
        return code.c_str();
    };
    application.internetReachability = &GetInternetReachability;
    application.displaySurfaceSize = &GetDisplaySurfaceSize;
    application.displayRenderBuffers = &GetDisplayRenderBuffers;
    application.setDisplayRenderingResolution = &SetDisplayRenderingResolution;
    SetApplicationServices(application);

    InputSink input;
    input.SetKeyState = &InputSetKeyState;
    input.SetMousePosition = &InputSetMousePosition;
    input.SetMouseDelta = &InputSetMouseDelta;
    input.SimulateMouseWithTouches = &InputSimulateMouseWithTouches;
    input.SetJoystickAxisValue = &InputSetJoystickAxisValue;
    // Controller names go to the list in DeviceServicesBinding.cpp, from which scripts read them,
    // while the other input entries go to the input manager.
    input.SetJoystickNames = &SetShellJoystickNames;
    SetInputSink(input);
    // What the script bindings ask of the device.
    InstallShellDeviceServices();

    GuiEventSink gui;
    gui.QueueEvent = &QueueGuiMouseEvent;
    SetGuiEventSink(gui);

    ScriptCallSink scripts;
    // The single-integer form needs the adapter above to turn its pointer into a count; the array
    // form is the engine's function itself.
    scripts.InvokeStatic = &ScriptInvokeStatic;
    scripts.InvokeStaticWithIntArray = &InvokeStaticMethodWithIntArray;
    SetScriptCallSink(scripts);

    // Entries with the Engine prefix are the wrappers above, which add set-up, guards or type
    // conversion. Most of the others point straight at engine functions, so their signatures must
    // match the table's.
    EngineEntry e;
    e.InitializeMono = &EngineInitializeMono;
    e.PlayerInitEngineNoGraphics = &EnginePlayerInitEngineNoGraphics;
    e.GetPlayerSettings = &EngineGetPlayerSettings;
    e.ApplyStartupOrientation = &EngineApplyStartupOrientation;
    e.CreateGfxDevice = &EngineCreateGfxDevice;
    e.PlayerInitEngineGraphics = &PlayerInitEngineGraphics;
    e.LoadStartupLevel = &LoadStartupLevel;
    e.PlayerLoop = &PlayerLoop;
    e.PlayerGetPause = &PlayerGetPause;
    e.PlayerSetPause = &PlayerSetPause;
    e.PlayerSetFocus = &PlayerSetFocus;
    e.PlayerRequestQuit = &PlayerRequestQuit;
    e.IsQuitRequested = &IsPlayerQuitRequested;
    e.ShutdownPlayer = &ShutdownPlayer;
    e.RuntimeCleanup = &EngineRuntimeCleanup;
    e.IsScreenshotPending = &IsScreenshotPending;
    e.CaptureScreenshotNow = &CaptureScreenshotNow;
    e.ReadFrame = &ReadFrameThroughDevice;
    e.SetGameClock = &SetRealtimeClock;
    e.WatchLogLines = &WatchLogLines;
    return e;
}
