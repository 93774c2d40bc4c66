/*
 * Turns the command line into a PlayerOptions and checks it in two stages. ParsePlayerOptions
 * reads the arguments, compares options that depend on each other, fills in defaults and loads the
 * event script; CheckPlayerOptionPaths then tests folders on disk and expects options that have
 * already been parsed. Both report failure by returning false with a message in error, mostly
 * through a comma expression that assigns the text and yields false.
 */
#include "Classes/PlayerOptions.h"

#include "Runtime/foundation/FileUtilities.h"
#include "platform/linux/SdlWindow.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace
{
// Accepts a whole decimal string from 0 to 1000000000 and leaves out unchanged on failure. "12"
// gives 12; "12x" fails because end stops at the x, and "-3" fails the sign test.
bool ToCount(const char* text, int& out)
{
    // strtol reports overflow through errno but does not clear it on success, so a stale value
    // would reject a good number.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // The empty string needs its own test: strtol would return 0 with end at the terminator, which
    // looks like a valid zero. The upper limit fits in a 32-bit int, so the cast below keeps the
    // value.
    if (*text == '\0' || errno != 0 || *end != '\0' || v < 0 || v > 1000000000L)
        return false;
    out = int(v);
    return true;
}

bool HasPNGExtension(const std::string& path)
{
    // The size test runs first so that stepping back four characters stays inside the string; it
    // also rejects a bare ".png". Case is ignored, so "a.PNG" passes.
    return path.size() > 4 && strcasecmp(path.c_str() + path.size() - 4, ".png") == 0 && path.back() != '/';
}
} // namespace

// The text is one string literal, so callers must not free it. Nothing ties it to the parser: a
// new option or changed default has to be edited in both places.
const char* GetPlayerHelp()
{
    return "usage: kavra-player [options]\n"
           "Runs a data folder made by kavra-build-data. The log goes to stdout, errors to stderr;\n"
           "no log file is written.\n"
           "\n"
           "  --data DIR                 The data folder. [BUNDLE/Data]\n"
           "  --bundle DIR               The application folder. [the program's folder; from a\n"
           "                             build tree without one, the build's own Data]\n"
           "  --app-home DIR             Where documents, preferences and caches are kept.\n"
           "                             [$XDG_DATA_HOME or ~/.local/share, then kavra-player/BUNDLE-NAME]\n"
           "  --platform-config FILE     The device profile (model, screen, system version).\n"
           "                             [$KAVRA_PLATFORM_CONFIG, else the built-in profile]\n"
           "  --headless                 No window: render off screen. [a window when a display exists]\n"
           "  -batchmode                 A batch run: no window, as --headless. [off]\n"
           "  -automated                 Marks the run as automated on the engine's command line. [off]\n"
           "  --frames N                 Run N frames (N >= 1), then end as the system would.\n"
           "                             [10 when started with no options and no display, else until\n"
           "                             stopped: window closed, SIGTERM or Ctrl-C, or a script quits]\n"
           "  --capture-frame N:FILE.png Save frame N as a PNG file; N within --frames, FILE's folder\n"
           "                             must exist. [none]\n"
           "  --virtual-clock            Frames back to back on a virtual clock that is also the game's:\n"
           "                             each frame moves time by one frame period (1/30 s at the\n"
           "                             default frame rate). [the real clock]\n"
           "  --event-script FILE        Replay touches, keys, life-cycle events and frame waits from\n"
           "                             FILE. [none]\n"
           "  --desktop-keys             Accepted for older scripts; a window always takes the desktop\n"
           "                             keyboard's typing for the on-screen keyboard. [on in a window]\n"
           "  --verbose                  Also log the GL extension list and the native script symbols\n"
           "                             not linked yet. [off]\n"
           "  -h, --help                 This help.\n";
}

bool ParsePlayerOptions(int argc, const char* const* argv, PlayerOptions& out, std::string& error)
{
    // Results collect in a local copy, so out stays untouched when parsing fails.
    PlayerOptions o;
    bool headlessAsked = false;
    std::string scriptPath;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // Takes the next argument as the option's value and advances i, so the loop does not read
        // it again as an option. A following word that starts with a dash is taken as the value
        // too.
        auto value = [&](const char*& v) {
            if (i + 1 >= argc)
            {
                error = arg + " needs a value";
                return false;
            }
            v = argv[++i];
            return true;
        };
        const char* v = nullptr;
        if (arg == "-batchmode")
            o.batchmode = true;
        else if (arg == "-automated")
            o.automated = true;
        else if (arg == "--headless")
            headlessAsked = true;
        else if (arg == "--virtual-clock")
            o.shell.virtualClock = true;
        else if (arg == "--desktop-keys")
            o.desktopKeys = true;
        else if (arg == "--verbose")
            o.verbose = true;
        else if (arg == "--help" || arg == "-h")
            o.help = true;
        else if (arg == "--data" || arg == "--bundle" || arg == "--app-home" || arg == "--platform-config" ||
                 arg == "--event-script")
        {
            if (!value(v))
                return false;
            if (*v == '\0')
                return error = arg + " needs a non-empty value", false;
            // Either option sets bundleGiven, which is what makes CheckPlayerOptionPaths insist on
            // the data folder.
            if (arg == "--data")
                o.shell.data = v, o.bundleGiven = true;
            else if (arg == "--bundle")
                o.shell.bundle = v, o.bundleGiven = true;
            else if (arg == "--app-home")
                o.shell.appHome = v;
            else if (arg == "--platform-config")
                o.platformConfig = v;
            else
                scriptPath = v;
        }
        else if (arg == "--frames")
        {
            if (!value(v))
                return false;
            // ToCount lets 0 through, so the lower bound of 1 is tested here.
            if (!ToCount(v, o.shell.frames) || o.shell.frames < 1)
                return error = "--frames needs a count of 1 or more, not \"" + std::string(v) + "\"", false;
        }
        else if (arg == "--capture-frame")
        {
            if (!value(v))
                return false;
            // The first colon splits the value: "12:out/a.png" gives frame "12" and path
            // "out/a.png". Later colons stay in the path, and "12:" fails for lack of a file name.
            const char* colon = std::strchr(v, ':');
            const std::string frame = colon ? std::string(v, colon) : std::string();
            if (!colon || colon[1] == '\0' || !ToCount(frame.c_str(), o.shell.captureFrame) || o.shell.captureFrame < 1)
                return error = "--capture-frame needs N:FILE.png with N >= 1", false;
            o.shell.capturePath = colon + 1;
            if (!HasPNGExtension(o.shell.capturePath))
                return error = "--capture-frame writes PNG files: \"" + o.shell.capturePath + "\" must end in .png",
                       false;
        }
        else if (arg.size() > 1 && arg[0] == '-')
            return error = "unknown option " + arg, false;
        else
            return error = "unexpected argument \"" + arg + "\"", false;
    }
    // Compared after the loop because the two options may come in either order. With --frames 10,
    // capturing frame 10 passes and frame 12 fails.
    if (o.shell.captureFrame > 0 && o.shell.frames >= 1 && o.shell.captureFrame > o.shell.frames)
        return error = "--capture-frame " + std::to_string(o.shell.captureFrame) +
                       " lies past the last frame (--frames " + std::to_string(o.shell.frames) + ")",
               false;
    // bundleGiven stays false for this default, so the path check does not demand a Data folder
    // beside the program.
    if (o.shell.bundle.empty())
        o.shell.bundle = GetExecutableFolder().c_str();
    // A window only when asked for by not being a batch run and a display exists.
    o.shell.headless = o.batchmode || headlessAsked || !SdlWindow::IsDisplayAvailable();
    // Depends on headless being settled just above: a window turns desktop keys on, while an
    // explicit --desktop-keys is kept without one.
    if (!o.desktopKeys && !o.shell.headless)
        o.desktopKeys = true;
    // Loading waits until the options have passed their checks, so a bad option is reported before
    // the script file is opened. LoadFile receives error to fill in its own message.
    if (!scriptPath.empty() && !o.shell.script.LoadFile(scriptPath, error))
        return false;
    out = std::move(o);
    return true;
}

bool CheckPlayerOptionPaths(const PlayerOptions& options, std::string& error)
{
    if (options.bundleGiven)
    {
        // An explicit data folder wins over the bundle; with only --bundle app, the folder tested
        // is app/Data.
        const std::string data =
            options.shell.data.empty() ? JoinPath(options.shell.bundle, "Data").c_str() : options.shell.data;
        if (!DirectoryExists(data))
            return error = "the data folder \"" + data + "\" does not exist", false;
    }
    if (options.shell.captureFrame > 0)
    {
        std::string folder = GetPathDirectory(options.shell.capturePath).c_str();
        // A path without a directory part means the current folder, or the root when it starts
        // with a slash. Indexing the first character relies on the parser having refused an empty
        // path.
        if (folder.empty())
            folder = options.shell.capturePath[0] == '/' ? "/" : ".";
        if (!DirectoryExists(folder))
            return error = "the capture's folder \"" + folder + "\" does not exist", false;
    }
    return true;
}
