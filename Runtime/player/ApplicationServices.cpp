/*
 * Keeps one table of callbacks for the player and the platform, plus the target frame rate, and
 * answers requests through them. Callers install the table as a whole, and a callback left null
 * makes its request do nothing or return a fallback value. Running in the background is not stored
 * here but read from and written to the player settings. All of this is plain global state without
 * locking.
 */
#include "Runtime/player/ApplicationServices.h"

#include <cstring>

#include "Runtime/player/PlayerSettings.h"

namespace
{
ApplicationServices g_Services;
int g_TargetFrameRate = -1;

// ISO 639-1 codes in the order of the managed SystemLanguage values.
const char* const kLanguageCodes[] = {
    "af", "ar", "eu", "be", "bg", "ca", "zh", "cs", "da", "nl", "en", "et", "fo", "fi",
    "fr", "de", "el", "he", "hu", "is", "id", "it", "ja", "ko", "lv", "lt", "no", "pl",
    "pt", "ro", "ru", "sh", "sk", "sl", "es", "sv", "th", "tr", "uk", "vi",
};
constexpr int kSystemLanguageUnknown = 42;
} // namespace

void SetApplicationServices(const ApplicationServices& services)
{
    g_Services = services;
}

const ApplicationServices& GetApplicationServices()
{
    return g_Services;
}

int GetTargetFrameRate()
{
    return g_TargetFrameRate;
}

void SetTargetFrameRate(int rate)
{
    // The rate is stored first, so a callback that asks for it sees the new value. It is called
    // even when the rate has not changed.
    g_TargetFrameRate = rate;
    if (g_Services.targetFrameRateChanged)
        g_Services.targetFrameRateChanged(rate);
}

void ResetTargetFrameRateForTests()
{
    g_TargetFrameRate = -1;
}

bool GetRunInBackground()
{
    return PlayerSettingsExists() && GetPlayerSettings().runInBackground;
}

void SetRunInBackground(bool run)
{
    // An unchanged value returns early, so the player is resumed only on a change from off to on.
    if (!PlayerSettingsExists() || GetPlayerSettings().runInBackground == run)
        return;
    GetPlayerSettings().runInBackground = run;
    if (run && g_Services.resumePlayer)
        g_Services.resumePlayer();
}

int SystemLanguageOfPlatform()
{
    const char* code = g_Services.systemLanguageCode ? g_Services.systemLanguageCode() : nullptr;
    if (code == nullptr)
        return kSystemLanguageUnknown;
    // Serbian and Croatian share one value; Norwegian Bokmål and Nynorsk too.
    if (std::strcmp(code, "sr") == 0 || std::strcmp(code, "hr") == 0)
        code = "sh";
    if (std::strcmp(code, "nb") == 0 || std::strcmp(code, "nn") == 0)
        code = "no";
    // The position in the table is the result, so its order must not change: "en" gives 10, and
    // "hr", turned into "sh" above, gives 31. Only whole codes match, so "en-US" or an empty text
    // gives 42.
    for (int i = 0; i < int(sizeof(kLanguageCodes) / sizeof(kLanguageCodes[0])); ++i)
        if (std::strcmp(code, kLanguageCodes[i]) == 0)
            return i;
    return kSystemLanguageUnknown;
}

void OpenURLThroughPlatform(std::string_view url)
{
    if (g_Services.openURL)
        g_Services.openURL(url);
}

int InternetReachabilityOfPlatform()
{
    return g_Services.internetReachability ? g_Services.internetReachability() : 0;
}
