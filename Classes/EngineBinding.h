#pragma once
// The real engine behind the shell's tables: start-up, the frame, the life
// cycle, screenshots, input and script calls. The stand-in engine
// (StubEngine.h) stays for the shell's own tests.
#include "Classes/ShellHooks.h"

// Fills the input, GUI-event and script-call sinks and the player's platform
// hooks, and returns the entry table.
EngineEntry MakePlayerEngineEntry();
