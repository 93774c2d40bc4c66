#include "Classes/ScriptModules.h"

#include "Runtime/foundation/LogReport.h"
#include "platform/linux/GamePlugins.h"
#include "platform/linux/PlatformObjects.h"

#include <dlfcn.h>
#include <iterator>

const std::vector<std::string>& GetScriptSymbolNames()
{
    static const std::vector<std::string> names = {
        "_SMSsend",
        "_unpause",
        "_checkRotation",
        "_back",
        "_Send",
        "_purchaseItem",
        "_getProvider",
        "_getAgent",
        "KavraNSObject_RetainObject",
        "KavraNSObject_ReleaseObject",
        "KavraNSError_Code",
        "KavraNSError_Description",
        "KavraNSError_Reason",
        "KavraNSNotification_Name",
    };
    return names;
}

namespace
{
// The shell's own helpers, referenced here so that the linker keeps them in
// the executable, where the dynamic list exports them.
void* const kShellHelpers[] = {
    (void*)&KavraNSObject_RetainObject, (void*)&KavraNSObject_ReleaseObject, (void*)&KavraNSError_Code,
    (void*)&KavraNSError_Description,   (void*)&KavraNSError_Reason,         (void*)&KavraNSNotification_Name,
};
} // namespace

std::vector<std::string> FindMissingScriptSymbols()
{
    std::vector<std::string> missing;
    const std::vector<std::string>& names = GetScriptSymbolNames();
    const size_t firstHelper = names.size() - std::size(kShellHelpers);
    // The game's plugin entries come first in the list; referring to them
    // here also keeps them linked.
    int pluginCount = 0;
    const void* const* plugins = GamePluginEntries(pluginCount);
    for (size_t i = 0; i < names.size(); ++i)
    {
        void* found = dlsym(RTLD_DEFAULT, names[i].c_str());
        // A helper or plugin entry must resolve to this platform's own
        // function, not a stray one.
        const bool wrong = (i >= firstHelper && found != kShellHelpers[i - firstHelper]) ||
                           (i < size_t(pluginCount) && found != plugins[i]);
        if (found == nullptr || wrong)
            missing.push_back(names[i]);
    }
    return missing;
}

bool RegisterScriptModules(bool requireAll)
{
    const std::vector<std::string> missing = FindMissingScriptSymbols();
    if (requireAll)
    {
        for (const std::string& name : missing)
            ConsolePrintf("The native script symbol %s is missing from the player.\n", name.c_str());
        return missing.empty();
    }
    if (!missing.empty() && IsLogVerbose())
        ConsolePrintf("%d of the %d native script symbols are not linked into this player yet.\n", int(missing.size()),
                      int(GetScriptSymbolNames().size()));
    return true;
}
