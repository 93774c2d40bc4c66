/*
 * Feeds a block of bytes through the player's start-up loading within the current process, then
 * tears everything down so the next input starts afresh. Engine registration happens once and is
 * shared by all calls, while the persistent manager and manager slots are set up per call. The
 * level is loaded only after both manager steps report no error. The fuzz entry wraps the same
 * load with its logging silenced.
 */
#include "tests/hostile-data/PlayerDataLoad.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/Object.h"
#include "Runtime/persistence/fuzz/FuzzEntries.h"
#include "Runtime/persistence/LevelLoading.h"
#include "Runtime/persistence/PersistentManager.h"
#include "Runtime/persistence/PreloadLevelOperation.h"
#include "Runtime/player/loop/PlayerStartup.h"

namespace
{
const char* const kMainData = "mainData";

void InitOnce()
{
    // A function-local static runs its initializer once, however many inputs one process loads.
    static const bool done = [] {
        // Every class the player registers, messages and the managers'
        // services.
        InitializeEngine();
        return true;
    }();
    (void)done;
}
} // namespace

bool LoadAndUnloadMainData(const uint8_t* data, size_t size, int* gameObjects)
{
    InitOnce();
    if (size > 0x7FFFFFFF)
        return false;
    // Lives until the function returns, so the pointers handed to the stream outlast the
    // persistent manager.
    FuzzMemoryBlocks blocks(data, size);

    CreatePersistentManager();
    InitManagerSlots();
    bool loaded = false;
    if (GetPersistentManager().LoadMemoryStream(kMainData, blocks.Pointers(), static_cast<UInt32>(size), 0))
    {
        std::string error = PreloadGlobalGameManagers(kMainData);
        if (error.empty())
            PlayerLoadGlobalManagers(error, kMainData);
        if (error.empty())
        {
            // The player's start-up level load, on this thread.
            ResetLoadedLevel(0);
            PreloadLevelOperation* operation = new PreloadLevelOperation(kMainData, "", 0, kLoadMainData, true);
            operation->Perform();
            operation->IntegrateMainThread();
            operation->Release();
            loaded = true;
        }
    }
    if (gameObjects)
    {
        // Objects read from files have positive instance IDs.
        DynamicArray<int> ids;
        // Counted before the cleanup, while the objects are still alive, and also when the load
        // was refused.
        FindObjectIDsOfClass(kClassGameObject, &ids);
        *gameObjects = int(std::count_if(ids.begin(), ids.end(), [](int id) { return id > 0; }));
    }
    // Objects go first, while the persistent manager still exists.
    CleanupAllObjects();
    DeletePersistentManager();
    return loaded;
}

int FuzzPlayerDataOneInput(const uint8_t* data, size_t size)
{
    // Console lines (shader fall-backs and the like) are dropped as well.
    LogCapture quiet;
    SetLogOutputHook([](int, std::string_view) {});
    LoadAndUnloadMainData(data, size);
    // The hook is global, so it is taken off again before returning.
    SetLogOutputHook(nullptr);
    return 0;
}
