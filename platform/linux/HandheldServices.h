#pragma once
// Full-screen movies, vibration and the loading activity indicator. This
// machine plays no movies and cannot vibrate: a movie request is resolved,
// recorded and printed, and ends at once; the indicator is a flag.
#include <string>

struct MovieRequest
{
    std::string target; // the resolved file path, or the URL
    bool isURL = false;
    float background[4] = {0, 0, 0, 1};
    int controlStyle = 0; // the player's control style from the control mode
    int scalingMode = 1;
    bool cancelOnTouch = false;
};

// A path containing "://" is a URL; any other path not starting with '/'
// lies in "Data/Raw/"; file paths are taken inside the application folder.
// Control modes 0-3 give control styles 2, 1, 0, 0 (others count as 0);
// scaling modes outside 0-3 become 1 (aspect fit). Nothing for an empty
// path. The background is 8-bit RGBA.
void PlayFullScreenMovie(const std::string& path, const unsigned char background[4], int controlMode, int scalingMode,
                         const std::string& bundleFolder);
bool IsMoviePlaying();
// The last request, for tests; false before any.
bool GetLastMovieRequest(MovieRequest& out);

bool DeviceSupportsVibration();
void PlayVibration();

// Nothing when one is shown or the style is negative.
void ShowActivityIndicator(int style);
void HideActivityIndicator();
bool IsActivityIndicatorShown();

void ResetHandheldServices();
