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
    bool verbose = false;
    bool help = false;
    bool bundleGiven = false; // --bundle or --data named where the data is
};

// Parses argv strictly: an unknown option ("-x" or "--x"), a missing or bad
// value, a capture that is not a PNG file or lies past the last frame fail
// with a message.
bool ParsePlayerOptions(int argc, const char* const* argv, PlayerOptions& out, std::string& error);
// What the parser cannot see: the data folder named by --data or --bundle
// and the capture's folder must exist.
bool CheckPlayerOptionPaths(const PlayerOptions& options, std::string& error);
// Every option with a line of description and its default.
const char* GetPlayerHelp();
