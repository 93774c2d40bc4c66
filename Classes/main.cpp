// Process entry of the player: foundation start-up, the command line, the
// script symbols, signals, and then the application controller's run loop.
#include "Classes/KavraAppController.h"
#include "Classes/PlayerOptions.h"
#include "Classes/ScriptModules.h"
#include "Classes/EngineBinding.h"
#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/foundation/InitCleanup.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/TimeUtilities.h"
#include "platform/linux/DeviceProfile.h"
#include "platform/linux/SignalPipe.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>

#ifndef KAVRA_REQUIRE_SCRIPT_SYMBOLS
#define KAVRA_REQUIRE_SCRIPT_SYMBOLS 0
#endif

namespace
{
constexpr int kDefaultHeadlessFrames = 10;
// How long the player may take to stop after SIGTERM or SIGINT.
constexpr double kSignalStopDeadlineSeconds = 5.0;

void OnTerminate()
{
    std::fputs("kavra-player: an uncaught exception ended the player\n", stderr);
    std::_Exit(1);
}

bool LoadDeviceProfile(const std::string& configPath)
{
    std::string error;
    std::string path = configPath;
    if (path.empty())
    {
        const char* env = std::getenv("KAVRA_PLATFORM_CONFIG");
        path = env ? env : "";
    }
    DeviceProfile& profile = GetDeviceProfile();
    if ((!path.empty() && !profile.LoadFile(path, error)) || !profile.ApplyEnvironment(error))
    {
        std::fprintf(stderr, "kavra-player: %s\n", error.c_str());
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    // Zero of the player's clock is process start.
    GetTimeSinceStartup();
    std::set_terminate(OnTerminate);

    PlayerOptions options;
    std::string error;
    if (!ParsePlayerOptions(argc, argv, options, error))
    {
        std::fprintf(stderr, "kavra-player: %s\nRun \"kavra-player --help\" for the options.\n", error.c_str());
        return 2;
    }
    if (options.help)
    {
        std::fputs(GetPlayerHelp(), stdout);
        return 0;
    }
    if (!CheckPlayerOptionPaths(options, error))
    {
        std::fprintf(stderr, "kavra-player: %s\n", error.c_str());
        return 2;
    }
    SetLogVerbose(options.verbose);
    // Started with nothing to go on and nowhere to show it (the run command
    // on a machine without a display): a short batch run, then a clean exit.
    if (argc == 1 && options.shell.headless && options.shell.frames < 0)
        options.shell.frames = kDefaultHeadlessFrames;
    if (!LoadDeviceProfile(options.platformConfig))
        return 2;
#ifdef KAVRA_BUILD_TREE_BUNDLE
    // Run from the build tree without a bundle beside it: the build's own
    // default data folder.
    if (!options.bundleGiven && !FileExists(JoinPath(options.shell.bundle, "Data/mainData")) &&
        FileExists(KAVRA_BUILD_TREE_BUNDLE "/Data/mainData"))
        options.shell.bundle = KAVRA_BUILD_TREE_BUNDLE;
#endif

    RuntimeInitialize(argc, argv);
    if (!RegisterScriptModules(KAVRA_REQUIRE_SCRIPT_SYMBOLS != 0))
        return 1;
    std::signal(SIGPIPE, SIG_IGN);
    InstallSignalPipe();
    // The frame loop takes SIGTERM between frames; a frame or a shutdown
    // that runs long is ended by the deadline instead.
    SetSignalDeadline(kSignalStopDeadlineSeconds);

    EngineEntry engine = MakePlayerEngineEntry();
    SetEngineEntry(engine);
    KavraAppController controller(std::move(options.shell), engine);
    const int status = controller.Run();
    std::fflush(stdout);
    return status;
}
