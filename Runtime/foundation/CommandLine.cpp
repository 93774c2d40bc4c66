/*
 * Stores the program's arguments in one process-wide list and answers queries about it.
 * ParseCommandLine replaces the list and FreeCommandLine empties it; before the first and after
 * the second, options count as absent. Access goes through one mutex, and strings are returned by
 * value, so a result stays valid when the list changes.
 */
#include "Runtime/foundation/CommandLine.h"

#include <mutex>
#include <vector>

namespace
{
std::mutex& CommandLineMutex()
{
    // Allocated once and never deleted, so queries still work while static objects are being
    // destroyed at exit.
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}

std::vector<EngineString>& Arguments()
{
    static std::vector<EngineString>* arguments = new std::vector<EngineString>();
    return *arguments;
}

// Index of "-name", or -1.
int FindOption(const std::vector<EngineString>& arguments, std::string_view name)
{
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const EngineString& a = arguments[i];
        // The length test comes first, so a[0] and substr(1) are always in range. The match is
        // exact and takes one dash.
        if (a.size() == name.size() + 1 && a[0] == '-' && a.view().substr(1) == name)
            return int(i);
    }
    return -1;
}
} // namespace

void ParseCommandLine(int argc, const char* const* argv)
{
    std::lock_guard<std::mutex> lock(CommandLineMutex());
    std::vector<EngineString>& arguments = Arguments();
    arguments.clear();
    // argv[0] is the program.
    for (int i = 1; i < argc; ++i)
    {
        if (argv[i] != nullptr)
            arguments.emplace_back(argv[i]);
    }
}

void FreeCommandLine()
{
    std::lock_guard<std::mutex> lock(CommandLineMutex());
    // Swapping with a temporary releases the storage too, which clear() need not do.
    std::vector<EngineString>().swap(Arguments());
}

bool HasCommandLineOption(std::string_view name)
{
    std::lock_guard<std::mutex> lock(CommandLineMutex());
    return FindOption(Arguments(), name) >= 0;
}

EngineString GetCommandLineValue(std::string_view name)
{
    std::lock_guard<std::mutex> lock(CommandLineMutex());
    const std::vector<EngineString>& arguments = Arguments();
    const int index = FindOption(arguments, name);
    if (index < 0 || size_t(index + 1) >= arguments.size())
        return EngineString();
    // The next argument is returned as it stands, even if it is another option.
    return arguments[size_t(index + 1)];
}

int GetCommandLineArgumentCount()
{
    std::lock_guard<std::mutex> lock(CommandLineMutex());
    return int(Arguments().size());
}

EngineString GetCommandLineArgument(int index)
{
    std::lock_guard<std::mutex> lock(CommandLineMutex());
    const std::vector<EngineString>& arguments = Arguments();
    if (index < 0 || size_t(index) >= arguments.size())
        return EngineString();
    return arguments[size_t(index)];
}

bool IsBatchmode()
{
    return HasCommandLineOption("batchmode");
}

bool IsAutomated()
{
    return HasCommandLineOption("automated");
}
