/*
 * Holds the player's level list and turns it into data file names, display names and indices. The
 * file names are not loaded but rebuilt from the level list when loading finishes, so lookups by
 * index depend on that step having run. The rest gives access to the build and graphics settings
 * through the manager table and registers both classes.
 */
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/player/BuildSettings.h"

#include <cstdio>

#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/foundation/StringUtils.h"

IMPLEMENT_OBJECT_SERIALIZE(BuildSettings)
IMPLEMENT_OBJECT_SERIALIZE(GraphicsSettings)

namespace
{
// Only A to Z are folded, so accented letters must match byte for byte.
bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}
} // namespace

BuildSettings::BuildSettings(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_VersionNumber(VersionStringToNumber("1.6.0"))
{
}

void BuildSettings::FinishLoad(int mode)
{
    Super::FinishLoad(mode);
    // The copy gives the file list the same length as the level list, and each entry is then
    // overwritten. Index 0 becomes "mainData" and the others are numbered one lower, so index 1 is
    // "level0" and index 2 is "level1".
    m_LevelFiles = levels;
    if (levels.empty())
    {
        // One unnamed level 0.
        m_LevelFiles.push_back("mainData");
        levels.push_back(std::string());
    }
    else
    {
        m_LevelFiles[0] = "mainData";
        for (size_t i = 1; i < levels.size(); ++i)
        {
            char name[32];
            std::snprintf(name, sizeof(name), "level%d", int(i - 1));
            m_LevelFiles[i] = name;
        }
    }
    // Replaces the number the constructor derived from "1.6.0" with the one for the loaded version
    // text.
    m_VersionNumber = VersionStringToNumber(m_Version);
}

std::string BuildSettings::GetLevelFileName(int index) const
{
    return index >= 0 && index < int(m_LevelFiles.size()) ? m_LevelFiles[size_t(index)] : std::string();
}

std::string BuildSettings::GetLevelName(int index) const
{
    if (index < 0 || index >= int(levels.size()))
        return std::string();
    // The folder is cut off before the extension, so a dot in a folder name does no harm. Only the
    // last dot counts: "Scenes/a.b.x" gives "a.b".
    std::string name = levels[size_t(index)];
    const size_t slash = name.find_last_of('/');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name = name.substr(0, dot);
    return name;
}

int BuildSettings::GetLevelIndexByName(const std::string& name) const
{
    // Compares names without folder or extension, so when two levels share a name the lower index
    // wins.
    for (int i = 0; i < int(levels.size()); ++i)
        if (EqualIgnoringAsciiCase(GetLevelName(i), name))
            return i;
    return -1;
}

UInt32 BuildSettings::GetRuntimeClassHash(int classID) const
{
    auto it = runtimeClassHashes.find(classID);
    return it == runtimeClassHashes.end() ? 0 : it->second;
}

// The result is dereferenced unchecked, so the manager must exist. Code that may run earlier uses
// the variant below.
BuildSettings& GetBuildSettings()
{
    return *static_cast<BuildSettings*>(GetManagerByIndex(kBuildSettings));
}

BuildSettings* GetBuildSettingsOrNull()
{
    return static_cast<BuildSettings*>(GetManagerByIndexOrNull(kBuildSettings));
}

GraphicsSettings* GetGraphicsSettingsOrNull()
{
    return static_cast<GraphicsSettings*>(GetManagerByIndexOrNull(kGraphicsSettings));
}

void RegisterBuildAndGraphicsSettingsClasses()
{
    // The flag makes repeated calls harmless, so each class is registered once.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterClassCallbacks(
        BuildSettings::kClassID, [] { RegisterObjectClass<BuildSettings>(); }, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(
        GraphicsSettings::kClassID, [] { RegisterObjectClass<GraphicsSettings>(); }, nullptr, nullptr, nullptr);
}
