#pragma once
// How the shell reaches the engine. The shell depends on no engine area: the
// player fills these tables at start-up (a stand-in engine fills them until
// then), and the shell calls only through them.
#include "platform/linux/TouchTable.h"

#include <string_view>

// The player settings the shell reads during start-up.
struct ShellPlayerSettings
{
    int defaultScreenOrientation = 3;
    int targetIOSGraphics = -1; // -1 any, else the highest API level allowed
    bool use32BitDisplayBuffer = true;
    bool use24BitDepthBuffer = true;
    bool enableHWStatistics = false;
};

struct EngineEntry
{
    // Start-up, in call order. Managed folder = search and config folder.
    bool (*InitializeMono)(const char* managedFolder) = nullptr;
    bool (*PlayerInitEngineNoGraphics)(const char* dataFolder, const char* applicationFolder) = nullptr;
    void (*GetPlayerSettings)(ShellPlayerSettings& out) = nullptr;
    // Allowed orientations and the first orientation from the settings.
    void (*ApplyStartupOrientation)() = nullptr;
    bool (*CreateGfxDevice)() = nullptr;
    bool (*PlayerInitEngineGraphics)() = nullptr;
    void (*LoadStartupLevel)() = nullptr;
    // The device call that follows loading the first scene.
    void (*AfterFirstSceneLoaded)() = nullptr;

    // The frame and the life cycle.
    bool (*PlayerLoop)() = nullptr;
    int (*PlayerGetPause)() = nullptr;
    void (*PlayerSetPause)(int state) = nullptr;
    void (*PlayerSetFocus)(bool focused) = nullptr;
    void (*PlayerRequestQuit)() = nullptr;
    bool (*IsQuitRequested)() = nullptr;
    void (*ShutdownPlayer)() = nullptr;
    void (*RuntimeCleanup)() = nullptr;

    // Screenshots taken at present time; either may be empty.
    bool (*IsScreenshotPending)() = nullptr;
    void (*CaptureScreenshotNow)() = nullptr;
    // Reads the finished frame (width x height RGBA rows, bottom first)
    // through the graphics device; empty: the shell reads the framebuffer.
    bool (*ReadFrame)(int width, int height, unsigned char* rgba) = nullptr;
    // Drives the engine's game clock (the time manager, and through it
    // delayed calls and coroutines) from the shell's; null: the process clock.
    void (*SetGameClock)(double (*clock)()) = nullptr;
    // Shows every logged message to watch (from any thread) until called
    // again with null; for an event script's waits.
    void (*WatchLogLines)(void (*watch)(std::string_view message, void* user), void* user) = nullptr;
};

// The input manager as the touches drive it.
struct InputSink
{
    void (*SetKeyState)(int key, bool down) = nullptr;
    void (*SetMousePosition)(float x, float y) = nullptr;
    void (*SetMouseDelta)(float dx, float dy, float scroll) = nullptr;
    bool (*SimulateMouseWithTouches)() = nullptr; // empty: true
    void (*SetJoystickAxisValue)(int joystick, int axis, float value) = nullptr;
    void (*SetJoystickNames)(const char* const* names, int count) = nullptr;
};

// The GUI event queue.
struct GuiEventSink
{
    void (*QueueEvent)(const GuiMouseEvent& event) = nullptr;
};

// A static managed method by class and name, with an optional int argument.
// False when the method is missing.
struct ScriptCallSink
{
    bool (*InvokeStatic)(const char* className, const char* methodName, const int* intArgument) = nullptr;
    // A static method taking an int array.
    bool (*InvokeStaticWithIntArray)(const char* className, const char* methodName, const int* values,
                                     int count) = nullptr;
    // A message to the named game object's scripts, with a string argument.
    bool (*SendMessageToObject)(const char* objectName, const char* methodName, const char* message) = nullptr;
    // Completes the script's pending user-authorisation operation.
    void (*CompleteUserAuthorization)() = nullptr;
};

void SetEngineEntry(const EngineEntry& entry);
const EngineEntry& GetEngineEntry();
void SetInputSink(const InputSink& sink);
const InputSink& GetInputSink();
void SetGuiEventSink(const GuiEventSink& sink);
const GuiEventSink& GetGuiEventSink();
void SetScriptCallSink(const ScriptCallSink& sink);
const ScriptCallSink& GetScriptCallSink();

// Mouse button key codes.
enum
{
    kKeyMouse0 = 323
};
