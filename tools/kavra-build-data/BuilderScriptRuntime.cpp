/*
 * Starts Mono for the data builder and has a MonoManager load the assemblies it names. All names
 * and files are checked first and every reason for refusal is collected, so Mono is not touched
 * while the folder is incomplete. A flag records whether Mono was started here, and stopping
 * cleans up just in that case.
 */
#include "tools/kavra-build-data/BuilderScriptRuntime.h"

#include <cstdio>
#include <filesystem>
#include <string_view>

#include "Runtime/bindings/Bindings.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/foundation/LogReport.h"

namespace fs = std::filesystem;

namespace
{

bool s_Started = false;

// The runtime's start-up lines would mix with a dump on stdout.
void DropConsoleLine(int level, std::string_view text)
{
    // Drops lines of the console output level and sends the others to stderr, which keeps stdout
    // free for the dump.
    if (level != kConsoleOutputLevel)
        std::fwrite(text.data(), 1, text.size(), stderr);
}

class QuietConsole
{
public:
    QuietConsole() { SetLogOutputHook(&DropConsoleLine); }
    // Clears the hook rather than restoring an earlier one, so two of these must not be nested.
    ~QuietConsole() { SetLogOutputHook(nullptr); }
};

// Where this build's own assemblies are, when it has them.
std::string ManagedFolderHint()
{
#ifdef KAVRA_BUILD_TREE_MANAGED
    std::error_code ec;
    if (fs::is_directory(KAVRA_BUILD_TREE_MANAGED, ec))
        return std::string(" (this build's engine and demo assemblies are in ") + KAVRA_BUILD_TREE_MANAGED + ")";
#endif
    return "";
}

} // namespace

bool StartBuilderScriptRuntime(const std::string& dataFolder, MonoManager& manager, std::vector<std::string>& errors)
{
    std::error_code ec;
    const fs::path folder = fs::absolute(dataFolder, ec);
    const fs::path managed = folder / "Managed";
    const std::vector<std::string>& names = manager.GetAssemblyNames();
    bool ok = true;
    if (names.empty() || names[0].empty())
    {
        errors.push_back("The MonoManager names no engine assembly.");
        ok = false;
    }
    std::string missing;
    for (const std::string& name : names)
    {
        if (name.empty())
            continue;
        // The name is joined to the Managed folder, and one like "../x.dll" would lead out of it.
        if (name.find('/') != std::string::npos || name.find("..") != std::string::npos)
        {
            errors.push_back("\"" + name + "\" is not an assembly file name.");
            ok = false;
        }
        else if (!fs::is_regular_file(managed / name, ec))
            missing += (missing.empty() ? "" : ", ") + name;
    }
    if (!missing.empty())
    {
        errors.push_back("The script assemblies the MonoManager names are not all in " + managed.string() +
                         " (missing: " + missing +
                         "). Build them into that folder first, or pass --managed FOLDER to copy them from FOLDER" +
                         ManagedFolderHint() + ".");
        ok = false;
    }
    if (!ok)
        return false;

    QuietConsole quiet;
    if (!IsMonoInitialized())
    {
        if (!InitializeMono({managed.string()}, managed.string()))
        {
            errors.push_back("The scripting runtime could not start.");
            return false;
        }
        // Script constructors may call into the engine API.
        RegisterAllInternalCalls();
        // Stays false when Mono was already running: that runtime belongs to someone else and
        // StopBuilderScriptRuntime leaves it alone.
        s_Started = true;
    }
    // The manager loads "Managed/<name>" from the data folder, as the player
    // does.
    SetDataFolder(folder.string());
    // Holds the messages of the load, so that a failure can list them as its reasons.
    LogCapture log(true);
    const int result = manager.ReloadAssemblies();
    if (result != 0)
    {
        errors.push_back("The assemblies in " + managed.string() + " could not be loaded:");
        for (const LogCapture::Entry& e : log.Entries())
            errors.push_back("  " + e.message);
        return false;
    }
    return true;
}

void StopBuilderScriptRuntime()
{
    if (!s_Started)
        return;
    QuietConsole quiet;
    CleanupMono();
    s_Started = false;
}
