#pragma once
// What scripts ask of the player and the platform through the managed
// Application and Display classes: the frame rate and running in the
// background (player settings), opening URLs, the user's language, network
// reachability and the displays' surfaces. The player loop and the shell
// install their sides at start-up; until then the defaults below hold.
#include <cstdint>
#include <string_view>

struct ApplicationServices
{
    // The player: the display link follows the target frame rate, and
    // running in the background resumes a paused player.
    void (*targetFrameRateChanged)(int rate) = nullptr;
    void (*resumePlayer)() = nullptr;

    // The platform. A text that is no valid URL opens nothing.
    void (*openURL)(std::string_view url) = nullptr;
    // The language code of the user's locale ("en"); empty when unknown.
    const char* (*systemLanguageCode)() = nullptr;
    // 0 not reachable, 1 through the carrier's network, 2 through a local one.
    int (*internetReachability)() = nullptr;
    // Displays by handle (0 is the main one); false for an unknown display.
    bool (*displaySurfaceSize)(int display, int& width, int& height) = nullptr;
    bool (*displayRenderBuffers)(int display, uintptr_t* colour, uintptr_t* depth) = nullptr;
    void (*setDisplayRenderingResolution)(int display, int width, int height) = nullptr;
};

// Replaces every entry: read the current set, change yours, set it back.
void SetApplicationServices(const ApplicationServices& services);
const ApplicationServices& GetApplicationServices();

// -1 (the platform's own rate) until set.
int GetTargetFrameRate();
void SetTargetFrameRate(int rate);
// The player settings' flag; false while they do not exist.
bool GetRunInBackground();
void SetRunInBackground(bool run);
void ResetTargetFrameRateForTests();

// The platform's language as the managed SystemLanguage value (Unknown, 42,
// for an unknown or missing code).
int SystemLanguageOfPlatform();
void OpenURLThroughPlatform(std::string_view url);
// 0 without a platform.
int InternetReachabilityOfPlatform();
