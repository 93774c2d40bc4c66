/*
 * Drives the application from launch to exit on one loop. Run launches the shell, starts the
 * engine's graphics and first scene on the first turn, then repeats a cycle of signals, window
 * events, scripted commands and one tick whenever the pacer says a frame is due. A tick feeds
 * input to the engine through the sinks and then runs one player frame between preparing and
 * tearing down rendering. Window and script events change the same few state flags, which decide
 * whether frames run, whether presents go through and when the loop ends. The engine is reached
 * through a table of function pointers, and it reaches back through free functions that look up
 * the current controller.
 */
#include "Classes/KavraAppController.h"

#include "Classes/DisplayManager.h"
#include "Classes/ScreenOrientation.h"
#include "Runtime/foundation/LogReport.h"
#include "platform/linux/AppFolders.h"
#include "platform/linux/DeviceInfo.h"
#include "platform/linux/DeviceProfile.h"
#include "platform/linux/Keyboard.h"
#include "platform/linux/MotionSensors.h"
#include "platform/linux/PlayerPrefsStore.h"
#include "platform/linux/RenderingContext.h"
#include "platform/linux/SignalPipe.h"

#include <algorithm>

namespace
{
// The hooks handed to the engine and display are plain functions with no context argument, so they
// find their controller here. The newest controller constructed takes the slot, and the accessors
// fall back to neutral answers while it is null.
KavraAppController* g_Current = nullptr;
// Gate for input: StepInput and OnPointer do nothing while it is false. Only StartKavra opens it,
// once the engine's graphics are up; teardown and StopPlatformInput close it.
bool g_InputStarted = false;

void TextInputThroughController(bool active)
{
    if (g_Current)
        g_Current->SetTextInput(active);
}

void PresentThroughController()
{
    if (g_Current)
        g_Current->CallbackPresent();
}

double ClockThroughController()
{
    return g_Current ? g_Current->GetClockNow() : 0.0;
}

// The first API that initialises wins: ES3 when the system allows it and
// the player settings do not cap the level below 3, else ES2.
bool ChooseRenderingAPI(const ShellPlayerSettings& settings)
{
    std::vector<int> candidates;
    // A target of -1 counts as no cap. So -1 or 3 tries ES3 and then ES2 on a new enough system,
    // while 2 tries ES2 alone.
    const bool es3Allowed = settings.targetIOSGraphics == -1 || settings.targetIOSGraphics >= 3;
    if (es3Allowed && IsSystemVersionInRange("7.0", "1000000"))
        candidates.push_back(kRenderingAPIGLES3);
    candidates.push_back(kRenderingAPIGLES2);
    for (int api : candidates)
    {
        SetSelectedRenderingAPI(api);
        if (DisplayManager::Instance().InitRendering())
            return true;
        // Undo the failed attempt before the next one: the context is destroyed and the display
        // marked uninitialised, so ES2 does not start on top of a half-made ES3 set-up.
        DestroyRenderingContext();
        DisplayManager::Instance().mainDisplay.initialized = false;
    }
    return false;
}

} // namespace

// The pacer reads m_Config, not the parameter that has just been moved from. Members are
// initialised in declaration order, so m_Config must stay declared before m_Pacer.
KavraAppController::KavraAppController(ShellConfig config, const EngineEntry& engine)
    : m_Config(std::move(config)), m_Engine(engine), m_Pacer(m_Config.virtualClock)
{
    g_Current = this;
    g_InputStarted = false;
    // Pace for the time before a target frame rate arrives through UpdateDisplayLinkInterval.
    m_Pacer.SetInterval(FrameIntervalForTargetFrameRate(-1));
}

KavraAppController::~KavraAppController()
{
    // After a normal Run this is the second teardown, so every step of TeardownShell has to
    // tolerate being repeated.
    TeardownShell();
    // A controller constructed later may already own the slot; clearing it without the test would
    // cut that one off.
    if (g_Current == this)
        g_Current = nullptr;
}

KavraAppController* KavraAppController::Current()
{
    return g_Current;
}

void KavraAppController::Fatal(const char* message, bool indent)
{
    ConsoleErrorPrintf(indent ? "   %s\n" : "%s\n", message);
    Finish(1);
}

void KavraAppController::Finish(int status)
{
    // The first status wins. After a Fatal has set 1, a later Terminate calls Finish(0) and the
    // exit status stays 1.
    if (m_Finished)
        return;
    m_Finished = true;
    m_ExitStatus = status;
}

bool KavraAppController::DidFinishLaunching()
{
    if (m_Launched)
        return !m_Finished;
    m_Launched = true;

    const DeviceProfile& profile = GetDeviceProfile();
    // The overrides come first because ChooseRenderingAPI asks for the system version further
    // down, and must see the profile's value.
    SetSystemVersionOverride(profile.systemVersion.c_str());
    SetDeviceGenerationOverride(DeviceGenerationOfProfile(profile));

    AppFolders folders;
    std::string error;
    if (!SetupAppFolders(m_Config.bundle, m_Config.data, m_Config.appHome, folders, error))
    {
        ConsoleErrorPrintf("%s\n", error.c_str());
        Finish(1);
        return false;
    }
    // The path has to be set before Load, and both happen before the engine starts.
    GetPlayerPrefsStore().SetPath(folders.preferences + "/player.kprefs");
    GetPlayerPrefsStore().Load();
    // One clock for the frames and the game: with the virtual clock every
    // frame moves game time by exactly one display-link period.
    if (m_Config.virtualClock && m_Engine.SetGameClock)
        m_Engine.SetGameClock(&ClockThroughController);
    // An event script's waits follow the log from the first line on.
    if (m_Config.script.HasWaits() && m_Engine.WatchLogLines)
        m_Engine.WatchLogLines(
            [](std::string_view message, void* script) { static_cast<EventScript*>(script)->NoteLogLine(message); },
            &m_Config.script);

    // StartEngineWithoutGraphics.
    if (!m_Engine.InitializeMono || !m_Engine.InitializeMono(folders.managed.c_str()))
    {
        Fatal("mono initialization failed", true);
        return false;
    }
    if (!m_Engine.PlayerInitEngineNoGraphics ||
        !m_Engine.PlayerInitEngineNoGraphics(folders.data.c_str(), folders.bundle.c_str()))
    {
        Fatal("engine initialization failed");
        return false;
    }
    if (m_Engine.ApplyStartupOrientation)
        m_Engine.ApplyStartupOrientation();

    ShellPlayerSettings settings;
    if (m_Engine.GetPlayerSettings)
        m_Engine.GetPlayerSettings(settings);

    // The display and its rendering, then the window that shows it. The
    // profile's screen size is that of its starting orientation.
    OrientationController::Instance().Reset(profile.screenWidth >= profile.screenHeight ? kLandscapeLeft : kPortrait);
    OrientationController::Instance().DeviceOrientationChanged(profile.deviceOrientation);
    DisplayManager& display = DisplayManager::Instance();
    // Configured without a window at first, so rendering is initialised independently of one. The
    // second Configure below attaches the window, or null again if it could not be opened, which
    // is logged and not fatal.
    display.Configure(profile.screenWidth, profile.screenHeight, nullptr);
    display.SetCaptureFrame(m_Config.captureFrame, m_Config.capturePath, m_Engine.ReadFrame);
    if (!ChooseRenderingAPI(settings))
    {
        Fatal("gfx device initialization failed");
        return false;
    }
    if (!m_Config.headless)
    {
        m_Window = std::make_unique<SdlWindow>();
        if (!m_Window->Open("Kavra", profile.screenWidth, profile.screenHeight, error))
        {
            ErrorString(error + "; running without a window");
            m_Window.reset();
        }
        display.Configure(profile.screenWidth, profile.screenHeight, m_Window.get());
    }
    // View and screen start out the same size; OnPointer refreshes both before each event it
    // passes on.
    m_Touches.SetScreenSize(float(profile.screenWidth), float(profile.screenHeight));
    m_Touches.SetViewSize(float(profile.screenWidth), float(profile.screenHeight));
    SetPresentHook(PresentThroughController);
    SetKeyboardTextInputHook(TextInputThroughController);
    return true;
}

bool KavraAppController::StartKavra()
{
    if (m_Started)
        return true;
    m_Started = true;
    // StartEngineGraphics.
    if (!m_Engine.CreateGfxDevice || !m_Engine.CreateGfxDevice())
    {
        Fatal("gfx device initialization failed");
        return false;
    }
    if (!m_Engine.PlayerInitEngineGraphics || !m_Engine.PlayerInitEngineGraphics())
    {
        Fatal("gfx initialization failed");
        return false;
    }
    g_InputStarted = true;
    // LoadFirstScene.
    if (m_Engine.LoadStartupLevel)
        m_Engine.LoadStartupLevel();
    if (m_Engine.AfterFirstSceneLoaded)
        m_Engine.AfterFirstSceneLoaded();
    // The display link starts now; focus follows.
    m_Pacer.Restart();
    ShellSetFocus(true);
    return !m_Finished;
}

void KavraAppController::StepInput()
{
    if (!g_InputStarted)
        return;
    // Order matters here: the touches are stepped before the simulated mouse, because
    // m_Mouse.Update derives the mouse from the touch table.
    StepAccelerationEvents();
    PollControllers();
    m_Touches.Step();
    const InputSink& input = GetInputSink();
    // A sink without this callback counts as wanting the simulation, so leaving it empty does not
    // switch the mouse off.
    const bool simulate = !input.SimulateMouseWithTouches || input.SimulateMouseWithTouches();
    if (!simulate)
        return;
    m_Mouse.Update(m_Touches);
    if (input.SetMousePosition)
        input.SetMousePosition(m_Mouse.GetPosition()[0], m_Mouse.GetPosition()[1]);
    if (input.SetMouseDelta)
        input.SetMouseDelta(m_Mouse.GetDelta()[0], m_Mouse.GetDelta()[1], 0.0f);
    // Only changes are sent. A button held over ten ticks gives one key-down at the start and one
    // key-up after release.
    if (input.SetKeyState)
        for (int b = 0; b < 3; ++b)
            if (m_Mouse.GetButton(b) != m_Mouse.GetPreviousButton(b))
                input.SetKeyState(kKeyMouse0 + b, m_Mouse.GetButton(b));
    const GuiEventSink& gui = GetGuiEventSink();
    if (gui.QueueEvent)
    {
        int width = 0, height = 0;
        GetRenderingSurfaceSize(width, height);
        m_GuiEvents.clear();
        m_Mouse.CollectGuiEvents(float(height), m_GuiEvents);
        for (const GuiMouseEvent& e : m_GuiEvents)
            gui.QueueEvent(e);
    }
}

void KavraAppController::PollControllers()
{
    if (!m_Window)
        return;
    // Swapping keeps the last poll for comparison without copying. The vector handed to the poll
    // then holds the state from two polls ago, which the poll is expected to replace.
    m_PreviousControllers.swap(m_Controllers);
    m_Window->PollControllers(m_Controllers);
    const InputSink& input = GetInputSink();
    if (input.SetJoystickNames)
    {
        // The pointers refer to strings inside m_Controllers and are good only until the next poll
        // changes that vector.
        std::vector<const char*> names;
        for (const ControllerState& c : m_Controllers)
            names.push_back(c.name.c_str());
        input.SetJoystickNames(names.data(), int(names.size()));
    }
    for (size_t i = 0; i < m_Controllers.size() && i < 11; ++i)
    {
        const ControllerState& now = m_Controllers[i];
        // A controller with no earlier state counts as having all buttons up, so a button already
        // held when it appears is reported as a press.
        const ControllerState* before = i < m_PreviousControllers.size() ? &m_PreviousControllers[i] : nullptr;
        for (int b = 0; b < 20 && input.SetKeyState; ++b)
        {
            const bool was = before && before->buttons[b];
            int anyKey = 0, ownKey = 0;
            if (now.buttons[b] == was || !JoystickButtonKeyCodes(int(i), b, anyKey, ownKey))
                continue;
            // Each change is sent under both key codes that JoystickButtonKeyCodes filled in, so
            // the two stay in step.
            input.SetKeyState(ownKey, now.buttons[b]);
            input.SetKeyState(anyKey, now.buttons[b]);
        }
        for (int a = 0; a < 6 && input.SetJoystickAxisValue; ++a)
            input.SetJoystickAxisValue(int(i), a, now.axes[a]);
    }
}

void KavraAppController::Tick()
{
    // Ticks are counted even while resigned, but m_FramesRun is not, so time spent resigned does
    // not use up the frame limit in Run.
    ++m_Ticks;
    if (m_Resigned || m_Finished)
        return; // nothing runs while resigned
    StepInput();
    DisplayManager::Instance().PrepareRendering();
    RunPlayerLoop();
    DisplayManager::Instance().TeardownRendering();
}

void KavraAppController::RunPlayerLoop()
{
    if (m_Finished || m_EngineDown || !m_Engine.PlayerLoop)
        return;
    // A paused player skips its frame and the quit test after it; Tick still prepares and tears
    // down rendering around the call.
    if (m_Engine.PlayerGetPause && m_Engine.PlayerGetPause() != 0)
        return;
    m_Engine.PlayerLoop();
    ++m_FramesRun;
    // A quit counts only when it survived its own frame.
    if (m_Engine.IsQuitRequested && m_Engine.IsQuitRequested())
    {
        ShellCleanup();
        Finish(0);
    }
}

void KavraAppController::ShellSetPause(bool pause)
{
    if (m_Engine.PlayerSetPause)
        m_Engine.PlayerSetPause(pause ? 2 : 0);
    SyncPlayerPrefs();
}

void KavraAppController::ShellSetFocus(bool focused)
{
    if (m_Engine.PlayerSetFocus)
        m_Engine.PlayerSetFocus(focused);
}

void KavraAppController::ShellCleanup()
{
    if (m_EngineDown)
        return;
    // Set before the calls below, so that a second arrival, say a quit followed by Terminate, does
    // not shut the engine down twice. RunPlayerLoop also tests it and runs no more frames.
    m_EngineDown = true;
    if (m_Engine.ShutdownPlayer)
        m_Engine.ShutdownPlayer();
    if (m_Engine.RuntimeCleanup)
        m_Engine.RuntimeCleanup();
    // Preferences are synced last, so values written while the player shuts down are included.
    SyncPlayerPrefs();
}

void KavraAppController::ResignActive()
{
    if (m_Resigned || !m_Started || m_Finished)
        return;
    ShellSetFocus(false);
    ShellSetPause(true);
    // One last frame, presented, so the paused state is on screen.
    if (m_Engine.PlayerLoop && !m_EngineDown)
    {
        // PlayerLoop is called directly because RunPlayerLoop returns early for a paused player,
        // and the pause has just been set.
        DisplayManager::Instance().PrepareRendering();
        m_Engine.PlayerLoop();
        ++m_FramesRun;
        DisplayManager::Instance().TeardownRendering();
    }
    // Set only after the last frame: CallbackPresent drops presents while this is true, so setting
    // it earlier would keep the paused frame off the screen.
    m_Resigned = true;
}

void KavraAppController::BecomeActive()
{
    if (!m_Resigned || m_Finished)
        return;
    // Undoes ResignActive in reverse order: presents are allowed again, then the pause is lifted,
    // then focus is given back.
    m_Resigned = false;
    ShellSetPause(false);
    ShellSetFocus(true);
}

void KavraAppController::Terminate()
{
    ShellCleanup();
    Finish(0);
}

void KavraAppController::CallbackPresent()
{
    if (m_Resigned)
        return;
    DisplayManager::Instance().Present(m_Engine.IsScreenshotPending, m_Engine.CaptureScreenshotNow);
}

void KavraAppController::UpdateDisplayLinkInterval(int targetFrameRate)
{
    m_Pacer.SetInterval(FrameIntervalForTargetFrameRate(targetFrameRate));
}

void KavraAppController::ApplyEventCommand(const EventCommand& c)
{
    switch (c.kind)
    {
    case EventCommand::kTouch: OnPointer(c.touchAction, c.id, c.x, c.y); break;
    case EventCommand::kResign: ResignActive(); break;
    case EventCommand::kActivate: BecomeActive(); break;
    case EventCommand::kQuit:
        // This only asks. The loop ends once a player frame has run and IsQuitRequested still
        // holds, whereas kTerminate below shuts down at once.
        if (m_Engine.PlayerRequestQuit && !m_EngineDown)
            m_Engine.PlayerRequestQuit();
        break;
    case EventCommand::kTerminate: Terminate(); break;
    case EventCommand::kOrientation:
        // The profile is updated along with the controller, so later readers of either see the
        // same orientation.
        GetDeviceProfile().deviceOrientation = c.orientation;
        OrientationController::Instance().DeviceOrientationChanged(c.orientation);
        break;
    case EventCommand::kKey:
        // The texts "done" and "cancel" are commands to the keyboard; any other text is typed as
        // it stands.
        if (c.text == "done")
            KeyboardDone();
        else if (c.text == "cancel")
            KeyboardCancel();
        else
            KeyboardTypeText(c.text.c_str());
        break;
    // Samples are stamped with the pacer's clock, so under the virtual clock they follow game
    // time.
    case EventCommand::kAccel: PushAccelerationSample(c.x, c.y, c.z, m_Pacer.Now()); break;
    case EventCommand::kFrame:
    case EventCommand::kWait: break;
    }
}

void KavraAppController::OnPointer(int action, int source, float x, float y)
{
    if (!g_InputStarted)
        return;
    // Both sizes are refreshed on every event, since the window or the rendering surface may have
    // changed since the last one. Without a window the display's system size serves as the view.
    if (m_Window)
    {
        int w = 0, h = 0;
        m_Window->GetSize(w, h);
        m_Touches.SetViewSize(float(w), float(h));
    }
    else
    {
        const DisplaySurface& d = DisplayManager::Instance().mainDisplay;
        m_Touches.SetViewSize(float(d.systemWidth), float(d.systemHeight));
    }
    int width = 0, height = 0;
    GetRenderingSurfaceSize(width, height);
    m_Touches.SetScreenSize(float(width), float(height));
    const double now = m_Pacer.Now();
    switch (action)
    {
    case kPointerDown: m_Touches.Began(source, x, y, now); break;
    case kPointerMove: m_Touches.Moved(source, x, y, now); break;
    case kPointerUp: m_Touches.Ended(source, x, y, now); break;
    default: m_Touches.Canceled(source, x, y, now); break;
    }
}

void KavraAppController::OnTextInput(const char* utf8)
{
    KeyboardTypeText(utf8);
}

void KavraAppController::OnEditKey(int key)
{
    if (key == kEditBackspace)
        KeyboardBackspace();
    else if (key == kEditReturn)
        KeyboardReturn();
    else
        KeyboardCancel();
}

void KavraAppController::SetTextInput(bool active)
{
    if (m_Window)
        m_Window->SetTextInput(active);
}

void KavraAppController::OnWindowClosed()
{
    Terminate();
}

// Focus changes drive the life cycle. The guards in the two methods make early events harmless: a
// loss before StartKavra is ignored, and so is a gain when the application was not resigned.
void KavraAppController::OnWindowFocus(bool focused)
{
    if (focused)
        BecomeActive();
    else
        ResignActive();
}

void KavraAppController::TeardownShell()
{
    // The engine was given pointers to the clock function and to the script inside m_Config. They
    // are withdrawn here, while the controller still exists, under the same conditions that
    // installed them.
    if (m_Config.virtualClock && m_Engine.SetGameClock)
        m_Engine.SetGameClock(nullptr);
    if (m_Config.script.HasWaits() && m_Engine.WatchLogLines)
        m_Engine.WatchLogLines(nullptr, nullptr);
    SetPresentHook(nullptr);
    SetKeyboardTextInputHook(nullptr);
    if (m_Window)
    {
        m_Window->Close();
        m_Window.reset();
    }
    // A controller that was never launched has set up no rendering, so it leaves the shared
    // context and display alone.
    if (m_Launched)
    {
        ReleaseRenderingContext();
        DestroyRenderingContext();
        DisplayManager::Instance().Reset();
    }
    g_InputStarted = false;
}

int KavraAppController::Run()
{
    if (!DidFinishLaunching())
    {
        TeardownShell();
        return m_ExitStatus;
    }
    bool startPending = true; // the first activation runs startKavra on the next turn
    while (!m_Finished)
    {
        if (TakePendingSignal() != 0)
        {
            Terminate();
            break;
        }
        if (m_Window)
            m_Window->PumpEvents(*this);
        if (m_Finished)
            break;
        // The start takes a turn of its own, so signals and window events are looked at again
        // before the first tick.
        if (startPending)
        {
            startPending = false;
            StartKavra();
            continue;
        }
        if (m_Pacer.IsDue())
        {
            // All commands the script has ready are applied before the tick, so the frame that
            // follows sees their effect. One that finishes the application stops the rest and the
            // tick.
            EventCommand command;
            while (!m_Finished && m_Config.script.Next(command))
                ApplyEventCommand(command);
            if (m_Finished)
                break;
            Tick();
            m_Pacer.TickTaken();
            m_Config.script.TickTaken();
            // With a limit of 3 the loop terminates after the tick that brings m_FramesRun to 3.
            // The default of -1 sets no limit, and because the test follows the tick, 0 still lets
            // one tick run.
            if (!m_Finished && m_Config.frames >= 0 && m_FramesRun >= m_Config.frames)
                Terminate();
            GetPlayerPrefsStore().SyncIfDirtyFor(5.0);
            continue;
        }
        // With a window the wait is cut to 4 ms so its events are pumped between frames: a frame
        // 16 ms away means about four short waits. Without one the loop can wait the whole time,
        // with the signal pipe's descriptor watched as well.
        double wait = m_Pacer.TimeUntilDue();
        if (m_Window)
            wait = std::min(wait, 0.004);
        WaitForTimeOrFd(wait, GetSignalPipeFd());
    }
    // Read before the teardown, which resets the display manager. A failed capture turns a status
    // of 0 into 1 but does not replace an earlier error.
    const bool captureFailed = DisplayManager::Instance().CaptureFailed();
    TeardownShell();
    if (m_ExitStatus == 0 && captureFailed)
        m_ExitStatus = 1;
    return m_ExitStatus;
}

void UpdateDisplayLinkInterval(int targetFrameRate)
{
    if (g_Current)
        g_Current->UpdateDisplayLinkInterval(targetFrameRate);
}

int GetTouchCount()
{
    return g_Current ? g_Current->GetTouches().GetTouchCount() : 0;
}

bool GetTouchAt(int index, Touch& out)
{
    return g_Current && g_Current->GetTouches().GetTouchAt(index, out);
}

bool GetMultiTouchEnabled()
{
    return g_Current && g_Current->GetTouches().GetMultiTouchEnabled();
}

void SetMultiTouchEnabled(bool enabled)
{
    if (g_Current)
        g_Current->GetTouches().SetMultiTouchEnabled(enabled);
}

void PlatformResumeHook()
{
}

void ResetPlatformInput()
{
}

void StopPlatformInput()
{
    // StartKavra does its work once per controller, so input stays off for this one after the
    // call. Touches and motion state are reset as well, so no old contact lingers in the table.
    g_InputStarted = false;
    ResetMotionSensors();
    if (g_Current)
        g_Current->GetTouches().Reset();
}
