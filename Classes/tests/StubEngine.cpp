/*
 * Stands in for the engine behind the shell, so that tests can see which entry points the
 * controller calls and in what order. MakeStubEngineEntry hands out plain functions that share one
 * state object: most append their name to its call list, and some obey failure switches that a
 * test sets there. Frames are really drawn and presented, so captures have content.
 * ResetStubEngine puts the state back to its defaults and has to run before the switches are set.
 */
#include "Classes/tests/StubEngine.h"

#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/foundation/InitCleanup.h"
#include "Runtime/foundation/LogReport.h"
#include "platform/linux/RenderingContext.h"

#include <GLES2/gl2.h>

namespace
{
StubEngineState g_Stub;

void Record(std::string call)
{
    g_Stub.calls.push_back(std::move(call));
}

const char* Bool(bool b)
{
    return b ? "true" : "false";
}

bool StubInitializeMono(const char*)
{
    Record("InitializeMono");
    return !g_Stub.failMono;
}

bool StubPlayerInitEngineNoGraphics(const char* dataFolder, const char*)
{
    // Recorded before the check, so a failed start still shows that the step was tried.
    Record("PlayerInitEngineNoGraphics");
    if (!FileExists(JoinPath(dataFolder, "mainData")))
    {
        ConsoleErrorPrintf("No mainData file was found, quitting player!\n");
        return false;
    }
    return true;
}

void StubGetPlayerSettings(ShellPlayerSettings& out)
{
    out = g_Stub.settings;
}

void StubApplyStartupOrientation()
{
    Record("ApplyStartupOrientation");
}

bool StubCreateGfxDevice()
{
    Record("CreateGfxDevice");
    if (g_Stub.failGfxDevice)
        return false;
    PrepareRenderingContext(); // as the GLES device factories do; the result is ignored
    return true;
}

bool StubPlayerInitEngineGraphics()
{
    Record("PlayerInitEngineGraphics");
    if (g_Stub.failGraphics)
        return false;
    // ResetStubEngine does not touch this flag: the version line is printed once per process, at
    // the first graphics start that succeeds.
    static bool printed = false;
    if (!printed)
    {
        ConsolePrintf("Initialize engine version: %s\n", "9.1.7q4 (c3a0f51e7d92)");
        printed = true;
    }
    return true;
}

void StubLoadStartupLevel()
{
    Record("LoadStartupLevel");
}

void StubAfterFirstSceneLoaded()
{
    Record("AfterFirstSceneLoaded");
}

bool StubPlayerLoop()
{
    ++g_Stub.framesRun;
    Record("PlayerLoop");
    // A colour that changes per frame, so captures show which frame it was.
    const float shade = float(g_Stub.framesRun % 8) / 8.0f;
    glClearColor(0.1f, shade, 0.4f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The cancel switch stays on, so every later request that is followed by a frame is cancelled
    // too.
    if (g_Stub.cancelQuitInFrame && g_Stub.quitRequested)
    {
        Record("CancelQuit");
        g_Stub.quitRequested = false;
    }
    PresentRenderingSurface();
    return true;
}

int StubPlayerGetPause()
{
    return g_Stub.pauseState;
}

void StubPlayerSetPause(int state)
{
    // Setting the current state again records nothing, so the call list shows changes only. State
    // 2 is the one reported as paused.
    if (state == g_Stub.pauseState)
        return;
    g_Stub.pauseState = state;
    Record(std::string("PlayerSetPause(") + std::to_string(state) + ")");
    Record(std::string("OnApplicationPause(") + Bool(state == 2) + ")");
}

void StubPlayerSetFocus(bool focused)
{
    Record(std::string("OnApplicationFocus(") + Bool(focused) + ")");
}

void StubPlayerRequestQuit()
{
    g_Stub.quitRequested = true;
    Record("OnApplicationQuit");
}

bool StubIsQuitRequested()
{
    return g_Stub.quitRequested;
}

void StubShutdownPlayer()
{
    // Written directly and not through StubPlayerSetPause, so that a shutdown adds no pause calls
    // to the list.
    g_Stub.pauseState = 2;
    StubPlayerRequestQuit();
    Record("ShutdownPlayer");
}

void StubRuntimeCleanup()
{
    Record("RuntimeCleanup");
    // Tests can run a controller without having initialised the runtime, in which case there is
    // nothing to clean up.
    if (IsRuntimeInitialized())
        RuntimeCleanup();
}
} // namespace

StubEngineState& GetStubEngine()
{
    return g_Stub;
}

void ResetStubEngine()
{
    g_Stub = StubEngineState();
}

EngineEntry MakeStubEngineEntry()
{
    EngineEntry e;
    e.InitializeMono = StubInitializeMono;
    e.PlayerInitEngineNoGraphics = StubPlayerInitEngineNoGraphics;
    e.GetPlayerSettings = StubGetPlayerSettings;
    e.ApplyStartupOrientation = StubApplyStartupOrientation;
    e.CreateGfxDevice = StubCreateGfxDevice;
    e.PlayerInitEngineGraphics = StubPlayerInitEngineGraphics;
    e.LoadStartupLevel = StubLoadStartupLevel;
    e.AfterFirstSceneLoaded = StubAfterFirstSceneLoaded;
    e.PlayerLoop = StubPlayerLoop;
    e.PlayerGetPause = StubPlayerGetPause;
    e.PlayerSetPause = StubPlayerSetPause;
    e.PlayerSetFocus = StubPlayerSetFocus;
    e.PlayerRequestQuit = StubPlayerRequestQuit;
    e.IsQuitRequested = StubIsQuitRequested;
    e.ShutdownPlayer = StubShutdownPlayer;
    e.RuntimeCleanup = StubRuntimeCleanup;
    return e;
}
