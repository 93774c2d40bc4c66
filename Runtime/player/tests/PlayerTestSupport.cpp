/*
 * Implements the helpers shared by the manager tests: class registration, destruction, the
 * in-memory round trip and a preference store. The round trip builds a file from one object, lets
 * the test alter the bytes, then reads it into a new object that stays outside the registry.
 */
#include "Runtime/player/tests/PlayerTestSupport.h"

#include <map>

#include "Runtime/persistence/ObjectDataFile.h"
#include "Runtime/persistence/SerializedFileWriter.h"
#include "Runtime/player/InputManager.h"
#include "Runtime/player/LightmapSettings.h"
#include "Runtime/player/ManagerServices.h"
#include "Runtime/player/PlayerSettings.h"
#include "Runtime/player/QualitySettings.h"
#include "Runtime/player/TimeManager.h"

void RegisterPlayerTestClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterObjectClass<TimeManager>();
    RegisterObjectClass<InputManager>();
    RegisterObjectClass<QualitySettings>();
    RegisterObjectClass<PlayerSettings>();
    RegisterObjectClass<LightmapSettings>();
    RegisterObjectClass<LightProbeGroup>();
    // Runs after all the classes above are registered, so that their records are covered.
    InitAllClassRecords();
    InitializeKeyNameTables();
}

void DestroyTestObject(Object* object)
{
    if (object == nullptr)
        return;
    InstanceIDMapLock lock;
    DestroyObjectNow(object);
}

// Returns null if the file can't be built or opened, and then leaves consumedExactly as it was.
Object* WriteAndReadBack(Object& source, bool* consumedExactly, const std::function<void(DynamicArray<UInt8>&)>& mutate)
{
    WriterReferenceTable refs;
    refs.Assign(source.GetInstanceID(), "mem", 1);
    DynamicArray<UInt8> bytes;
    if (!BuildSerializedFile({{1, &source}}, refs, "mem", bytes))
        return nullptr;
    if (mutate)
        mutate(bytes);
    // The buffer is at least one cache block long, with zeros after the file's bytes. The true
    // length is passed separately, so the padding isn't taken for data.
    std::vector<UInt8> block(std::max<size_t>(bytes.size(), kMemoryCacheBlockSize));
    std::copy(bytes.begin(), bytes.end(), block.begin());
    UInt8* blocks[1] = {block.data()};
    ObjectDataFile file;
    if (!file.InitFromMemory(blocks, static_cast<UInt32>(bytes.size()), 0, 0))
        return nullptr;
    ReaderReferenceTable readRefs;
    readRefs.BeginFile("mem", {});
    file.SetReferenceResolver(&readRefs);
    // Captures from here on, so only lines logged by the read count. Any line at all makes the
    // read inexact.
    LogCapture log;
    Object* object = nullptr;
    file.ReadObject(1, 2, kCreateObjectFromNonMainThread, true, nullptr, object);
    if (consumedExactly)
        *consumedExactly = log.Count() == 0;
    return object;
}

void DestroyUnregistered(Object* object)
{
    if (object == nullptr)
        return;
    // The label must be fetched before the destructor runs, because the object can't be asked
    // afterwards.
    const MemoryLabel label = object->GetMemoryLabel();
    object->~Object();
    FreeWithLabel(object, label);
}

namespace
{
std::map<std::string, int>& Prefs()
{
    static std::map<std::string, int> prefs;
    return prefs;
}
} // namespace

void InstallTestPreferences()
{
    // Changes a copy of the current services, so the other entries survive. Call it after
    // installing a new set, which would otherwise drop the preferences.
    PlayerManagerServices services = GetPlayerManagerServices();
    services.prefsGetInt = [](const std::string& key, int missing) { return TestPreferenceInt(key, missing); };
    services.prefsSetInt = [](const std::string& key, int value) { Prefs()[key] = value; };
    SetPlayerManagerServices(services);
}

void ClearTestPreferences()
{
    Prefs().clear();
}

int TestPreferenceInt(const std::string& key, int missing)
{
    // Uses find because operator[] would insert a zero and make a missing key look stored.
    auto it = Prefs().find(key);
    return it == Prefs().end() ? missing : it->second;
}
