/*
 * Resolves movie requests and keeps the latest one for GetLastMovieRequest, and holds the activity
 * indicator as a flag. One mutex guards both. Playback and vibration have no effect here, so
 * IsMoviePlaying never blocks a new request.
 */
#include "platform/linux/HandheldServices.h"

#include <mutex>

#include "Runtime/foundation/LogReport.h"

namespace
{
std::mutex g_Mutex;
bool g_HasRequest = false;
MovieRequest g_LastRequest;
bool g_IndicatorShown = false;
} // namespace

void PlayFullScreenMovie(const std::string& path, const unsigned char background[4], int controlMode, int scalingMode,
                         const std::string& bundleFolder)
{
    if (path.empty() || IsMoviePlaying())
        return;
    MovieRequest request;
    request.isURL = path.find("://") != std::string::npos;
    if (request.isURL)
        request.target = path;
    else
    {
        // A leading '/' still means inside the bundle: with folder "/app", "a.mp4" becomes
        // "/app/Data/Raw/a.mp4" and "/b/a.mp4" becomes "/app/b/a.mp4".
        const std::string inBundle = path[0] == '/' ? path : "/Data/Raw/" + path;
        request.target = bundleFolder + inBundle;
    }
    for (int i = 0; i < 4; ++i)
        request.background[i] = float(background[i]) / 255.0f;
    static const int kControlStyles[4] = {2, 1, 0, 0};
    request.controlStyle = controlMode >= 0 && controlMode < 4 ? kControlStyles[controlMode] : kControlStyles[0];
    request.scalingMode = scalingMode >= 0 && scalingMode < 4 ? scalingMode : 1;
    // Modes 2 and 3 share control style 0; this flag is what tells them apart.
    request.cancelOnTouch = controlMode == 2;
    {
        // The request is built before locking, so readers see either the old one or the complete
        // new one.
        std::lock_guard<std::mutex> lock(g_Mutex);
        g_LastRequest = request;
        g_HasRequest = true;
    }
    ConsolePrintf("Playing movie %s (no movie player on this platform)\n", request.target.c_str());
}

bool IsMoviePlaying()
{
    return false;
}

bool GetLastMovieRequest(MovieRequest& out)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    // Leaves out untouched when there is no request.
    if (!g_HasRequest)
        return false;
    out = g_LastRequest;
    return true;
}

bool DeviceSupportsVibration()
{
    return false;
}

void PlayVibration()
{
}

void ShowActivityIndicator(int style)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    // The style is only checked, not stored, and a second call while shown changes nothing.
    if (g_IndicatorShown || style < 0)
        return;
    g_IndicatorShown = true;
}

void HideActivityIndicator()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_IndicatorShown = false;
}

bool IsActivityIndicatorShown()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    return g_IndicatorShown;
}

void ResetHandheldServices()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_HasRequest = false;
    g_LastRequest = MovieRequest();
    g_IndicatorShown = false;
}
