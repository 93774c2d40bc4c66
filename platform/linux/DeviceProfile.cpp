/*
 * Holds the settings of the emulated device and answers identity questions from them. Settings
 * from a file and from KAVRA_ variables both go through DeviceProfile::Set, which checks a value
 * before storing it, so whichever source is applied later wins. The device name, system name and
 * model are copied at their first request, so the settings must be loaded before anything asks for
 * those.
 */
#include "platform/linux/DeviceProfile.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sys/utsname.h>

namespace
{
std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    // The cast matters: isspace is undefined for negative values, which plain char gives for bytes
    // above 127 where it is signed.
    while (b < e && std::isspace((unsigned char)s[b]))
        ++b;
    while (e > b && std::isspace((unsigned char)s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

bool ParseInt(const std::string& text, int low, int high, int& out)
{
    if (text.empty())
        return false;
    // strtol sets errno on overflow but never clears it, so an old error would otherwise reject a
    // good number. The end check refuses trailing text such as "12x", and out keeps its former
    // value on failure.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < low || v > high)
        return false;
    out = int(v);
    return true;
}

bool ParseBool(const std::string& text, bool& out)
{
    if (text == "1" || text == "true" || text == "yes")
        out = true;
    else if (text == "0" || text == "false" || text == "no")
        out = false;
    else
        return false;
    return true;
}

// Used only by ApplyEnvironment. A key handled in DeviceProfile::Set but absent here works from a
// file and is ignored in the environment.
const char* const kKeys[] = {"model",    "system_name",        "system_version", "device_name",
                             "language", "screen_width",       "screen_height",  "dpi",
                             "tablet",   "device_orientation", "generation",     "user_authorization"};
} // namespace

bool DeviceProfile::Set(const std::string& key, const std::string& value, std::string& error)
{
    bool ok = true;
    if (key == "model")
        model = value;
    else if (key == "system_name")
        systemName = value;
    else if (key == "system_version")
        systemVersion = value;
    else if (key == "device_name")
        deviceName = value;
    else if (key == "language")
        language = value;
    else if (key == "screen_width")
        ok = ParseInt(value, 1, 16384, screenWidth);
    else if (key == "screen_height")
        ok = ParseInt(value, 1, 16384, screenHeight);
    else if (key == "dpi")
    {
        char* end = nullptr;
        const float v = std::strtof(value.c_str(), &end);
        // The bounds also reject what strtof accepts as "nan" and "inf": a NaN fails v > 0 and
        // infinity fails v < 10000.
        ok = !value.empty() && *end == '\0' && v > 0 && v < 10000;
        if (ok)
            dpi = v;
    }
    else if (key == "tablet")
        ok = ParseBool(value, tablet);
    else if (key == "device_orientation")
        ok = ParseInt(value, 1, 4, deviceOrientation);
    else if (key == "generation")
        ok = ParseInt(value, -1, 100000, generation);
    else if (key == "user_authorization")
        ok = ParseInt(value, 0, 3, userAuthorization);
    else
    {
        error = "unknown platform setting \"" + key + "\"";
        return false;
    }
    if (!ok)
        error = "bad value for platform setting \"" + key + "\"";
    return ok;
}

bool DeviceProfile::LoadFile(const std::string& path, std::string& error)
{
    std::ifstream in(path);
    if (!in)
    {
        error = "the platform configuration " + path + " could not be opened";
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line))
    {
        ++number;
        // Cut before the line is split, so a value cannot contain '#'. The line "dpi = 160 #
        // phone" becomes key "dpi" and value "160".
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        line = Trim(line);
        if (line.empty())
            continue;
        // Splits at the first '=', so a value may itself contain that character.
        const size_t eq = line.find('=');
        std::string message;
        if (eq == std::string::npos)
            message = "expected key = value";
        else if (Set(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)), message))
            continue;
        // Reached only by a bad line. The lines before it have already been applied and stay so.
        error = path + ":" + std::to_string(number) + ": " + message;
        return false;
    }
    return true;
}

bool DeviceProfile::ApplyEnvironment(std::string& error)
{
    for (const char* key : kKeys)
    {
        // Builds the variable name from the key: "screen_width" gives KAVRA_SCREEN_WIDTH.
        std::string name = "KAVRA_";
        for (const char* c = key; *c; ++c)
            name.push_back(char(std::toupper((unsigned char)*c)));
        const char* value = std::getenv(name.c_str());
        // A variable that is set but empty still counts: it empties a text setting and is a bad
        // value for a numeric or boolean one.
        if (value != nullptr && !Set(key, value, error))
        {
            error = name + ": " + error;
            return false;
        }
    }
    return true;
}

DeviceProfile& GetDeviceProfile()
{
    static DeviceProfile profile;
    return profile;
}

int DeviceGenerationOfProfile(const DeviceProfile& profile)
{
    // Zero is a valid explicit setting, so only a negative value falls back to the model.
    return profile.generation >= 0 ? profile.generation : DeviceGenerationFromModel(profile.model);
}

int DeviceGenerationFromModel(const std::string& model)
{
    struct Entry
    {
        const char* prefix;
        bool exact;
        int generation;
    };
    static const Entry kTable[] = {
        {"iPhone2,1", true, 3},
        {"iPhone3,", false, 8},
        {"iPod1,1", true, 4},
        {"iPod2,1", true, 5},
    };
    for (const Entry& e : kTable)
    {
        // An exact entry must match the whole string, so "iPhone2,10" gives 0; a prefix entry
        // covers a family, so "iPhone3,1" and "iPhone3,3" both give 8.
        if (e.exact ? model == e.prefix : model.rfind(e.prefix, 0) == 0)
            return e.generation;
    }
    return 0;
}

const char* GetDeviceName()
{
    // A static copy keeps the returned pointer valid even if the profile changes later; the price
    // is that such a change is not seen here.
    static const std::string name = GetDeviceProfile().deviceName;
    return name.c_str();
}

const char* GetSystemName()
{
    static const std::string name = GetDeviceProfile().systemName;
    return name.c_str();
}

const char* GetDeviceModel()
{
    static const std::string model = GetDeviceProfile().model;
    return model.c_str();
}

std::string GetOperatingSystemName()
{
    return GetDeviceProfile().systemName + " " + GetDeviceProfile().systemVersion;
}

std::string GetProcessorType()
{
    struct utsname u;
    if (uname(&u) != 0 || u.machine[0] == '\0')
        return "UNKNOWN";
    return u.machine;
}

std::string GetSystemLanguage()
{
    std::string lang = GetDeviceProfile().language;
    if (lang.empty())
    {
        const char* env = std::getenv("LANG");
        lang = env ? env : "";
    }
    // Drops territory, encoding and modifier, from the profile's setting as well as from LANG:
    // "en_GB.UTF-8" becomes "en". "C.UTF-8" becomes "C", which the check below turns into "en".
    const size_t cut = lang.find_first_of("_.@");
    if (cut != std::string::npos)
        lang.erase(cut);
    if (lang.empty() || lang == "C" || lang == "POSIX")
        return "en";
    return lang;
}
