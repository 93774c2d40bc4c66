#pragma once
// The game benchmarks' player: started once per program on a game data
// folder, headless on a virtual clock with the game's plugin entries, then
// run `warmUpFrames` frames. Null when it does not start.
#include <string>

#include "Classes/EngineBinding.h"
#include "Classes/KavraAppController.h"
#include "Classes/ScriptModules.h"
#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/foundation/InitCleanup.h"
#include "bench/RunBenchmarks.h"

inline KavraAppController* StartGameBenchPlayer(const char* data, int warmUpFrames)
{
    static KavraAppController* controller = [&] {
        RuntimeInitialize();
        // The game's plugin entries, found by name as in the player.
        RegisterScriptModules(false);
        ShellConfig config;
        config.headless = true;
        config.virtualClock = true;
        config.data = data;
        config.bundle = GetPathDirectory(data).c_str();
        config.appHome = std::string(data) + "-home";
        EngineEntry engine = MakePlayerEngineEntry();
        SetEngineEntry(engine);
        auto* made = new KavraAppController(std::move(config), engine);
        if (!made->DidFinishLaunching() || !made->StartKavra())
            return static_cast<KavraAppController*>(nullptr);
        for (int i = 0; i < warmUpFrames; ++i)
            made->RunPlayerLoop();
        return made;
    }();
    return controller;
}

// The program's benchmarks, then the player ends as the system would end it
// (the game closes its connection, the engine shuts down) before the process
// exits.
inline int RunGameBenchmarks(int argc, char** argv, const char* data, int warmUpFrames)
{
    if (!RunBenchmarks(argc, argv))
        return 1;
    if (KavraAppController* controller = StartGameBenchPlayer(data, warmUpFrames))
        controller->Terminate();
    return 0;
}
