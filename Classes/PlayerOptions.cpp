#include "Classes/PlayerOptions.h"

#include "Runtime/foundation/FileUtilities.h"
#include "platform/linux/SdlWindow.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace
{
bool ToCount(const char* text, int& out)
{
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (*text == '\0' || errno != 0 || *end != '\0' || v < 0 || v > 1000000000L)
        return false;
    out = int(v);
    return true;
}
} // namespace

const char* GetPlayerUsage()
{
    return "usage: kavra-player [-batchmode] [-automated] [--headless] [--data DIR] [--bundle DIR]\n"
           "                    [--app-home DIR] [--platform-config FILE] [--frames N]\n"
           "                    [--capture-frame N:FILE.png] [--virtual-clock] [--event-script FILE]\n"
           "                    [--desktop-keys]\n";
}

bool ParsePlayerOptions(int argc, const char* const* argv, PlayerOptions& out, std::string& error)
{
    PlayerOptions o;
    bool headlessAsked = false;
    std::string scriptPath;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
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
        else if (arg == "--help" || arg == "-h")
            o.help = true;
        else if (arg == "--data" || arg == "--bundle" || arg == "--app-home" || arg == "--platform-config" ||
                 arg == "--event-script")
        {
            if (!value(v))
                return false;
            if (*v == '\0')
                return error = arg + " needs a non-empty value", false;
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
            if (!ToCount(v, o.shell.frames))
                return error = "--frames needs a count, not \"" + std::string(v) + "\"", false;
        }
        else if (arg == "--capture-frame")
        {
            if (!value(v))
                return false;
            const char* colon = std::strchr(v, ':');
            const std::string frame = colon ? std::string(v, colon) : std::string();
            if (!colon || colon[1] == '\0' || !ToCount(frame.c_str(), o.shell.captureFrame) || o.shell.captureFrame < 1)
                return error = "--capture-frame needs N:FILE.png with N >= 1", false;
            o.shell.capturePath = colon + 1;
        }
        else if (arg.rfind("--", 0) == 0)
            return error = "unknown option " + arg, false;
        else if (arg.rfind("-", 0) == 0)
        {
            // The engine's own options, with a value when one follows.
            if (i + 1 < argc && argv[i + 1][0] != '-')
                ++i;
        }
        else
            return error = "unexpected argument \"" + arg + "\"", false;
    }
    if (o.shell.bundle.empty())
        o.shell.bundle = GetExecutableFolder().c_str();
    // A window only when asked for by not being a batch run and a display exists.
    o.shell.headless = o.batchmode || headlessAsked || !SdlWindow::IsDisplayAvailable();
    if (!o.desktopKeys && !o.shell.headless)
        o.desktopKeys = true;
    if (!scriptPath.empty() && !o.shell.script.LoadFile(scriptPath, error))
        return false;
    out = std::move(o);
    return true;
}
