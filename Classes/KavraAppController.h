#pragma once
// The application controller: start-up order, life cycle, the display-link
// tick and the run loop that stands in for the system's application main.
#include "Classes/ShellHooks.h"
#include "platform/linux/EventScript.h"
#include "platform/linux/FramePacer.h"
#include "platform/linux/SdlWindow.h"
#include "platform/linux/TouchTable.h"

#include <memory>
#include <string>
#include <vector>

struct ShellConfig
{
    std::string bundle;  // application folder
    std::string data;    // data folder; bundle/Data when empty
    std::string appHome; // default under $XDG_DATA_HOME
    bool headless = true;
    bool virtualClock = false;
    int frames = -1; // run this many frames, then end as the system would
    int captureFrame = 0;
    std::string capturePath;
    EventScript script;
};

class KavraAppController : public WindowEventSink
{
public:
    KavraAppController(ShellConfig config, const EngineEntry& engine);
    ~KavraAppController() override;

    // Runs the application from launch to exit; the process's exit status.
    int Run();

    // Steps of the life, public for tests.
    bool DidFinishLaunching();
    bool StartKavra();
    // One display-link tick: touches, prepare rendering, the frame, teardown.
    void Tick();
    void RunPlayerLoop();
    void ResignActive();
    void BecomeActive();
    // Termination by the system: shut the player down, exit status 0.
    void Terminate();
    void ApplyEventCommand(const EventCommand& command);

    void UpdateDisplayLinkInterval(int targetFrameRate);
    int GetFrameInterval() const { return m_Pacer.GetInterval(); }
    bool IsFinished() const { return m_Finished; }
    int GetExitStatus() const { return m_ExitStatus; }
    bool IsResigned() const { return m_Resigned; }
    int GetTicks() const { return m_Ticks; }
    int GetFramesRun() const { return m_FramesRun; }
    // The display link's clock: the virtual one under --virtual-clock.
    double GetClockNow() const { return m_Pacer.Now(); }
    TouchTable& GetTouches() { return m_Touches; }
    const SimulatedMouse& GetMouse() const { return m_Mouse; }

    // The window's text input follows the on-screen keyboard.
    void SetTextInput(bool active);
    // The present request of the graphics device.
    void CallbackPresent();

    static KavraAppController* Current();

    // Window events.
    void OnWindowClosed() override;
    void OnWindowFocus(bool focused) override;
    void OnPointer(int action, int source, float x, float y) override;
    void OnTextInput(const char* utf8) override;
    void OnEditKey(int key) override;

private:
    void Fatal(const char* message, bool indent = false);
    void Finish(int status);
    void StepInput();
    void PollControllers();
    void ShellSetPause(bool pause);
    void ShellSetFocus(bool focused);
    void ShellCleanup();
    void TeardownShell();

    ShellConfig m_Config;
    EngineEntry m_Engine;
    FramePacer m_Pacer;
    TouchTable m_Touches;
    SimulatedMouse m_Mouse;
    std::unique_ptr<SdlWindow> m_Window;
    std::vector<GuiMouseEvent> m_GuiEvents;
    std::vector<ControllerState> m_Controllers, m_PreviousControllers;
    bool m_Launched = false;
    bool m_Started = false;
    bool m_Resigned = false;
    bool m_Finished = false;
    bool m_EngineDown = false;
    int m_ExitStatus = 0;
    int m_Ticks = 0;
    int m_FramesRun = 0;
};

// Shell services the engine calls.
void UpdateDisplayLinkInterval(int targetFrameRate);
int GetTouchCount();
bool GetTouchAt(int index, Touch& out);
bool GetMultiTouchEnabled();
void SetMultiTouchEnabled(bool enabled);
void PlatformResumeHook();
void ResetPlatformInput();
void StopPlatformInput();
