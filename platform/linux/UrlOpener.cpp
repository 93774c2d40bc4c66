/*
 * Checks a URL, remembers it, and hands it to the desktop's handler in a child process, or prints
 * it when there is no session. The mutex guards the remembered URL, which may be read from another
 * thread.
 */
#include "platform/linux/UrlOpener.h"

#include <cstdlib>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include "Runtime/foundation/LogReport.h"

extern char** environ;

namespace
{
std::mutex g_Mutex;
std::string g_LastURL;

bool IsSchemeCharacter(char c, bool first)
{
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (first)
        return letter;
    return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

bool HasDesktopSession()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}
} // namespace

bool IsValidURL(std::string_view text)
{
    // The colon needs text on both sides: "a:" fails because colon + 1 equals the size, 2.
    const size_t colon = text.find(':');
    if (colon == 0 || colon == std::string_view::npos || colon + 1 >= text.size())
        return false;
    for (size_t i = 0; i < colon; ++i)
        if (!IsSchemeCharacter(text[i], i == 0))
            return false;
    for (char c : text)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f)
            return false;
    return true;
}

bool IsOpenableURL(std::string_view text)
{
    if (!IsValidURL(text))
        return false;
    const size_t colon = text.find(':');
    std::string scheme(text.substr(0, colon));
    for (char& c : scheme)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return scheme == "http" || scheme == "https";
}

bool OpenURLWithPlatform(std::string_view url)
{
    if (!IsOpenableURL(url))
    {
        // Malformed text is refused silently; the message is for well-formed URLs with another
        // scheme, such as "mailto:x".
        if (IsValidURL(url))
            ConsolePrintf("%s\n", "OpenURL: only http and https addresses are opened on this platform.");
        return false;
    }
    const std::string text(url);
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        // Stored before the session check, so a printed URL is remembered too.
        g_LastURL = text;
    }
    if (!HasDesktopSession())
    {
        ConsolePrintf("Opening URL %s\n", text.c_str());
        return true;
    }
    // The URL is one argument of its own: no shell sees it, and it starts
    // with a letter, so it is never taken for an option.
    char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(text.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0)
    {
        ConsolePrintf("Opening URL %s: no desktop handler (xdg-open) was found\n", text.c_str());
        return true;
    }
    // xdg-open hands the URL on and ends; reap it without blocking the frame.
    std::thread([pid] {
        int status = 0;
        // Without this wait the ended child would remain a zombie while this process runs.
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

std::string GetLastOpenedURL()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    return g_LastURL;
}
