#pragma once
// A stand-in engine for the shell: it checks for "mainData", clears the
// colour each frame, presents, and records every call, so the shell's start-up
// order and life cycle can run and be tested before the player exists.
#include "Classes/ShellHooks.h"

#include <string>
#include <vector>

struct StubEngineState
{
    std::vector<std::string> calls;
    int pauseState = 0;
    bool quitRequested = false;
    bool cancelQuitInFrame = false; // a handler cancels a quit in its frame
    bool failMono = false;
    bool failGfxDevice = false;
    bool failGraphics = false;
    int framesRun = 0;
    ShellPlayerSettings settings;
};

StubEngineState& GetStubEngine();
void ResetStubEngine();
// The entry table that routes every call to the stand-in.
EngineEntry MakeStubEngineEntry();
