/*
 * Collects init and cleanup hooks in one shared list and runs them around the program's life.
 * Registration appends under a mutex, and each run walks its own sorted copy. Two atomic flags let
 * start-up through once and keep cleanup from running before it or twice.
 */
#include "Runtime/foundation/InitCleanup.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "Runtime/foundation/CommandLine.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/foundation/Thread.h"

namespace
{
struct InitEntry
{
    int order;
    int sequence;
    InitCallback init;
    CleanupCallback cleanup;
};

// Function-local: registrations come from other units' static initialisers.
std::vector<InitEntry>& Entries()
{
    // Never deleted, so the list outlives static destruction and is still there for the exit
    // handler.
    static std::vector<InitEntry>* entries = new std::vector<InitEntry>();
    return *entries;
}

std::mutex& EntriesMutex()
{
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}

std::vector<InitEntry> SortedEntries()
{
    std::vector<InitEntry> entries;
    {
        // The lock covers only the copy, so a callback may register more hooks without deadlock;
        // those miss the run in progress.
        std::lock_guard<std::mutex> lock(EntriesMutex());
        entries = Entries();
    }
    // Stability keeps registration order among equals: orders 5, 0, 5 run as 0, first 5, second 5.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const InitEntry& a, const InitEntry& b) { return a.order < b.order; });
    return entries;
}

std::atomic<bool> g_RuntimeInitialized{false};
std::atomic<bool> g_RuntimeCleanedUp{false};

void RuntimeCleanupAtExit()
{
    RuntimeCleanup();
}
} // namespace

void RegisterInitAndCleanup(int order, InitCallback init, CleanupCallback cleanup)
{
    if (init == nullptr && cleanup == nullptr)
        return;
    std::lock_guard<std::mutex> lock(EntriesMutex());
    std::vector<InitEntry>& entries = Entries();
    entries.push_back(InitEntry{order, int(entries.size()), init, cleanup});
}

void RunInitCallbacks()
{
    for (const InitEntry& e : SortedEntries())
    {
        if (e.init != nullptr)
            e.init();
    }
}

void RunCleanupCallbacks()
{
    const std::vector<InitEntry> entries = SortedEntries();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    {
        if (it->cleanup != nullptr)
            it->cleanup();
    }
}

int GetRegisteredInitCount()
{
    std::lock_guard<std::mutex> lock(EntriesMutex());
    return int(Entries().size());
}

void RuntimeInitialize(int argc, const char* const* argv)
{
    // The flag is set before the inits run, so IsRuntimeInitialized already answers true inside
    // them, and it stays true after cleanup.
    if (g_RuntimeInitialized.exchange(true))
        return;
    g_RuntimeCleanedUp.store(false);
    SetMainThreadID(CurrentThreadID());
    InitMainThreadTempAllocator();
    if (argv != nullptr)
        ParseCommandLine(argc, argv);
    RunInitCallbacks();
    // Exit handlers run in reverse order, so the cleanups come before handlers and static
    // destructors registered during the inits.
    atexit(RuntimeCleanupAtExit);
}

void RuntimeCleanup()
{
    // After an explicit call, the one made at exit returns here.
    if (!g_RuntimeInitialized.load() || g_RuntimeCleanedUp.exchange(true))
        return;
    RunCleanupCallbacks();
}

bool IsRuntimeInitialized()
{
    return g_RuntimeInitialized.load();
}
