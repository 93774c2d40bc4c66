#pragma once
// The kavra-player command line.
#include "Classes/KavraAppController.h"

#include <string>

struct PlayerOptions
{
    ShellConfig shell;
    std::string platformConfig;
    bool batchmode = false;
    bool automated = false;
    bool desktopKeys = false;
    bool help = false;
    bool bundleGiven = false; // --bundle or --data named where the data is
};

// Parses argv strictly: an unknown "--" option or a bad value fails with a
// message. Single-dash options ("-batchmode", "-automated", and the engine's
// own such as "-fmoddebuglevel N") are left for the engine's command line.
bool ParsePlayerOptions(int argc, const char* const* argv, PlayerOptions& out, std::string& error);
const char* GetPlayerUsage();
