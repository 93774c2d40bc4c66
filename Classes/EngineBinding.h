#pragma once
// The real engine behind the shell's tables: start-up, the frame, the life
// cycle, screenshots, input and script calls. The stand-in engine
// (Classes/tests/StubEngine.h) stays for the shell's own tests.
#include "Classes/ShellHooks.h"

// Installs the shell as the player's platform, fills the input and script-call
// sinks, and returns the entry table.
EngineEntry MakePlayerEngineEntry();
