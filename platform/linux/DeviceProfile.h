#pragma once
// The emulated device: facts the shell reports as the phone's own. Read from a
// key=value file ("platform.cfg", --platform-config or $KAVRA_PLATFORM_CONFIG)
// and KAVRA_<KEY> environment overrides (e.g. KAVRA_SCREEN_WIDTH).
#include <string>

struct DeviceProfile
{
    std::string model = "x86_64";
    std::string systemName = "Linux";
    std::string systemVersion = "8.2"; // every version gate compares with this
    std::string deviceName = "Kavra Linux";
    std::string language; // from LANG when empty
    int screenWidth = 1136;
    int screenHeight = 640;
    float dpi = 160.0f;
    bool tablet = false;
    int deviceOrientation = 3; // landscape left
    // The hardware generation code scripts read; -1: from the model.
    int generation = -1;
    // The camera (1) and microphone (2) permissions the user has given
    // already; a script asking for another is shown the authorization dialog.
    int userAuthorization = 3;

    // Applies one "key = value" setting; false (with a message) for an unknown
    // key or a bad value.
    bool Set(const std::string& key, const std::string& value, std::string& error);
    // Reads a file of settings ('#' starts a comment). False with a message
    // naming the file and line on the first bad line.
    bool LoadFile(const std::string& path, std::string& error);
    // Applies KAVRA_<KEY> variables for every known key.
    bool ApplyEnvironment(std::string& error);
};

// The profile of the running player.
DeviceProfile& GetDeviceProfile();

// The generation of the profile: its own setting, else from the model.
int DeviceGenerationOfProfile(const DeviceProfile& profile);
// Generation code of a hardware model string ("iPhone2,1" -> 3, "iPhone3,*" ->
// 8, "iPod1,1" -> 4, "iPod2,1" -> 5); 0 for any other model.
int DeviceGenerationFromModel(const std::string& model);

// Identity as the engine asks for it (kept after the first call).
const char* GetDeviceName();
const char* GetSystemName();
const char* GetDeviceModel();
// "<system name> <system version>".
std::string GetOperatingSystemName();
std::string GetProcessorType();
// The language code of the user's locale ("en" for LANG=en_GB.UTF-8), "en"
// when unknown.
std::string GetSystemLanguage();
