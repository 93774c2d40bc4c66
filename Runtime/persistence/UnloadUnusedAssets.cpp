/*
 * Runs a mark and sweep over the loaded objects. A run takes a snapshot of them, marks the roots,
 * builds a lookup from instance ID to snapshot index, then works through a stack of marked entries
 * until it is empty and destroys what stayed unmarked in one batch. References found by the
 * serialization walk come back through the ID functor, and those from managed code through a
 * static callback; both end in MarkInstanceID. The steps depend on their order, because the lookup
 * and the stack hold indices into the snapshot.
 */
#include "Runtime/persistence/UnloadUnusedAssets.h"

#include <sparsehash/dense_hash_map>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/TimeUtilities.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/Object.h"
#include "Runtime/persistence/PersistentManager.h"
#include "Runtime/persistence/ReferenceRemapper.h"

namespace
{
UnloadUnusedAssetsScriptingHooks g_ScriptingHooks;

// Layout of Entry::info: the class ID in the low 29 bits, the mark in bit 29 and persistence in
// bit 30.
constexpr UInt32 kClassIDMask = (1u << 29) - 1;
constexpr UInt32 kMarkedBit = 1u << 29;
constexpr UInt32 kPersistentBit = 1u << 30;
constexpr UInt32 kUnloadTransferFlags = kUnloadCollectorFlags;

// Classes whose references are not worth following: marked, never walked.
bool IsLeafClass(int classID)
{
    switch (classID)
    {
    case 27:
    case 28:
    case 43:
    case 78:
    case 84:
    case 89:
    case 94:
    case 115:
    case 117:
    case 142:
    case 147:
    case 149:
    case 150:
    case 158:
    case 171: return true;
    default: return false;
    }
}

// Takes ticks as nanoseconds: 2,500,000 ticks are 0.0025 s, or 2.5 ms.
float TicksToMilliseconds(UInt64 ticks)
{
    return static_cast<float>(static_cast<double>(ticks) * 1e-9) * 1000.0f;
}

// The pointer is borrowed. Class and persistence are copied into info, so testing them later does
// not touch the object.
struct Entry
{
    Object* object;
    UInt32 info;
    int ClassID() const { return static_cast<int>(info & kClassIDMask); }
};

class Collector;

// Uses the reference remapper as a visitor: an ID it is asked to map is reported to the collector
// and handed back unchanged.
class GenericSlowGarbageCollector : public GenerateIDFunctor
{
public:
    explicit GenericSlowGarbageCollector(Collector& collector) : m_Collector(collector) {}
    SInt32 GenerateInstanceID(SInt32 instanceID, UInt32 metaFlags) override;

private:
    Collector& m_Collector;
};

// State of a single collection. Entries and marks are not reset, so a new run needs a new
// Collector.
class Collector
{
public:
    explicit Collector(bool includeScripts)
        : m_Entries(kMemTempAlloc), m_IDTable(kMemTempAlloc), m_MarkStack(kMemTempAlloc),
          m_IncludeScripts(includeScripts), m_Functor(*this), m_Remapper(kUnloadTransferFlags, false)
    {
        // Instance IDs are always even (−2 is a real run-time ID), so the
        // table's reserved keys are odd.
        m_IDMap.set_empty_key(1);
        m_IDMap.set_deleted_key(3);
        m_Remapper.SetGenerateIDFunctor(&m_Functor);
    }

    int Run();
    void MarkInstanceID(int instanceID);
    static void MarkFromScripts(int instanceID, void* self)
    {
        static_cast<Collector*>(self)->MarkInstanceID(instanceID);
    }

private:
    void FindLiveObjects();
    void ChooseRoots();
    void CreateObjectMapping();
    void MarkEntry(int index);
    void ProcessObject(int index);

    // m_IDMap, m_IDTable and m_MarkStack refer to entries by position, so nothing may move once it
    // has been marked or mapped.
    DynamicArray<Entry> m_Entries;
    google::dense_hash_map<int, int> m_IDMap;
    // Indexed by positive instance ID; -1 means that no unmarked entry had this ID when the table
    // was built.
    DynamicArray<int> m_IDTable;
    bool m_UseIDTable = false;
    // Marked entries whose references are still to be followed. Long reference chains grow this
    // array and not the call stack.
    DynamicArray<int> m_MarkStack;
    bool m_IncludeScripts;
    // Set only while Run is marking, and only if the scripting side returned a state.
    void* m_Liveness = nullptr;
    GenericSlowGarbageCollector m_Functor;
    ReferenceRemapper m_Remapper;
};

SInt32 GenericSlowGarbageCollector::GenerateInstanceID(SInt32 instanceID, UInt32)
{
    m_Collector.MarkInstanceID(instanceID);
    return instanceID;
}

void Collector::FindLiveObjects()
{
    const InstanceIDMap& map = GetInstanceIDMap();
    m_Entries.reserve(map.size());
    for (const auto& item : map)
    {
        Object* object = item.second;
        if (object == nullptr)
            continue;
        // The mask keeps a class ID from spilling into the flag bits.
        UInt32 info = static_cast<UInt32>(object->GetClassID()) & kClassIDMask;
        if (object->IsPersistent())
            info |= kPersistentBit;
        m_Entries.push_back(Entry{object, info});
    }
}

// Callers pass entries that are not marked yet. An entry is therefore pushed once at most, which
// is what ends the walk on reference cycles.
void Collector::MarkEntry(int index)
{
    Entry& entry = m_Entries[static_cast<size_t>(index)];
    entry.info |= kMarkedBit;
    if (!IsLeafClass(entry.ClassID()))
        m_MarkStack.push_back(index);
}

void Collector::ChooseRoots()
{
    size_t n = m_Entries.size();
    for (size_t j = 0; j < n;)
    {
        Entry& entry = m_Entries[j];
        const bool persistent = (entry.info & kPersistentBit) != 0;
        const int classID = entry.ClassID();
        if (!persistent && (classID == kClassGameObject || classID == kClassTransform))
        {
            // Scene objects are never candidates and never walked.
            entry = m_Entries[n - 1];
            // The last entry has taken this place and j stays put, so that entry is examined next.
            // With n = 5 and j = 2, entry 4 moves to 2 and n becomes 4. Indices already on the
            // mark stack lie below j and are not disturbed.
            --n;
            continue;
        }
        bool root = false;
        bool hideFlagTest = true;
        if (!persistent && classID == kClassMonoBehaviour)
        {
            // A behaviour outside any file is a root while its game object still exists. Without
            // one, it survives by its hide flags or by a reference from something alive.
            root = static_cast<Kavra::Component*>(entry.object)->GetGameObjectInstanceID() != 0 &&
                   FindObjectByInstanceID(static_cast<Kavra::Component*>(entry.object)->GetGameObjectInstanceID()) !=
                       nullptr;
            hideFlagTest = !root;
        }
        else if (!persistent && ClassDerivesFrom(classID, kClassComponent))
        {
            root = true;
            hideFlagTest = false;
        }
        else if (classID == kClassAssetBundle)
        {
            root = true;
            hideFlagTest = false;
        }
        // Reached by persistent objects other than asset bundles, by non-persistent objects that
        // are not components, and by behaviours without a game object.
        if (hideFlagTest)
            root = (entry.object->GetHideFlags() & kDontSave) != 0;
        if (root)
            MarkEntry(static_cast<int>(j));
        ++j;
    }
    // Cuts off the tail whose entries were dropped or moved forward.
    m_Entries.resize_uninitialized(n);
}

// Maps unmarked entries only, so it has to follow ChooseRoots. Looking up a root then finds
// nothing, which MarkInstanceID treats like an object that needs no more work.
void Collector::CreateObjectMapping()
{
    int largest = 0;
    size_t mapped = 0;
    for (const Entry& entry : m_Entries)
        if ((entry.info & kMarkedBit) == 0)
        {
            largest = std::max(largest, entry.object->GetInstanceID());
            ++mapped;
        }
    // The table costs one int per possible ID: a largest ID of 5000 makes 5001 slots. Negative IDs
    // do not count here, as they go to the map in either case.
    m_UseIDTable = largest < kUnloadDirectTableLimit;
    // Sized once: growing the map step by step costs more than the lookups.
    m_IDMap.resize(mapped);
    if (m_UseIDTable)
    {
        m_IDTable.resize_uninitialized(static_cast<size_t>(largest) + 1);
        std::fill(m_IDTable.begin(), m_IDTable.end(), -1);
    }
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        const Entry& entry = m_Entries[i];
        if ((entry.info & kMarkedBit) != 0)
            continue;
        const int id = entry.object->GetInstanceID();
        if (id > 0 && m_UseIDTable)
            m_IDTable[static_cast<size_t>(id)] = static_cast<int>(i);
        else
            m_IDMap[id] = static_cast<int>(i);
    }
}

void Collector::MarkInstanceID(int instanceID)
{
    // Zero is the null reference.
    if (instanceID == 0)
        return;
    int index = -1;
    if (instanceID > 0 && m_UseIDTable)
    {
        // An ID beyond the table belongs to no mapped entry, for instance to a root or to a scene
        // object left out of the snapshot.
        if (static_cast<size_t>(instanceID) < m_IDTable.size())
            index = m_IDTable[static_cast<size_t>(instanceID)];
    }
    else
    {
        // Uses find because operator[] would insert unknown IDs with index 0, a valid entry.
        auto found = m_IDMap.find(instanceID);
        if (found != m_IDMap.end())
            index = found->second;
    }
    if (index < 0 || (m_Entries[static_cast<size_t>(index)].info & kMarkedBit) != 0)
        return;
    MarkEntry(index);
}

void Collector::ProcessObject(int index)
{
    Object& object = *m_Entries[static_cast<size_t>(index)].object;
    // The generic walk visits the game object, the script and the script's
    // serialized references of a behaviour as well.
    object.ReferenceRemapTransfer(m_Remapper);
    // Managed code can hold references that the serialized walk does not visit; the hook reports
    // them through MarkFromScripts.
    if (m_IncludeScripts && m_Liveness != nullptr && object.GetClassID() == kClassMonoBehaviour &&
        g_ScriptingHooks.livenessFromBehaviour)
        g_ScriptingHooks.livenessFromBehaviour(object, m_Liveness);
}

int Collector::Run()
{
    const UInt64 start = GetTicks();
    // Serves twice: to notice objects loaded during marking, and to work out how many were
    // destroyed.
    const size_t countAtStart = GetLoadedObjectCount();

    FindLiveObjects();
    ChooseRoots();
    const UInt64 afterRoots = GetTicks();

    CreateObjectMapping();
    const UInt64 afterMapping = GetTicks();

    // Managers are marked by ID, which needs the finished mapping.
    for (int slot = 0; slot < kManagerCount; ++slot)
        if (Object* manager = GetManagerByIndexOrNull(slot))
            MarkInstanceID(manager->GetInstanceID());
    if (m_IncludeScripts && g_ScriptingHooks.livenessBegin)
    {
        m_Liveness =
            g_ScriptingHooks.livenessBegin(static_cast<int>(m_Entries.size() * 2), &Collector::MarkFromScripts, this);
        // Runs before the stack is drained, so that objects held by statics have their own
        // references followed too.
        if (m_Liveness != nullptr && g_ScriptingHooks.livenessFromStatics)
            g_ScriptingHooks.livenessFromStatics(m_Liveness);
    }
    while (!m_MarkStack.empty())
    {
        const int index = m_MarkStack.back();
        // Popped before processing, because ProcessObject may push new entries.
        m_MarkStack.pop_back();
        ProcessObject(index);
    }
    // The liveness state has to last until the stack is empty, since ProcessObject passes it to
    // the behaviour hook.
    if (m_Liveness != nullptr && g_ScriptingHooks.livenessFinish)
        g_ScriptingHooks.livenessFinish(m_Liveness);
    m_Liveness = nullptr;
    const UInt64 afterMark = GetTicks();

    // An object loaded meanwhile is missing from the snapshot, so the marks say nothing about it.
    if (GetLoadedObjectCount() != countAtStart)
        ErrorString(
            "UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes.");

    // The IDs are gathered first; after the batch, the object pointers in m_Entries may dangle.
    DynamicArray<int> unused(kMemDynamicArray);
    for (const Entry& entry : m_Entries)
        if ((entry.info & kMarkedBit) == 0)
            unused.push_back(entry.object->GetInstanceID());
    // The batch runs the behaviours' script callbacks first, outside the lock.
    DestroyObjectBatch(unused.data(), unused.size());
    const UInt64 afterDelete = GetTicks();
    const size_t countNow = GetLoadedObjectCount();

    if (PersistentManager* manager = GetPersistentManagerPtr())
        manager->UnloadUnusedSerializedFiles();
    const UInt64 end = GetTicks();

    // Taken from the object counts and not from the batch size: 1200 before and 950 after gives
    // 250, whatever was passed in.
    const int destroyed = static_cast<int>(countAtStart) - static_cast<int>(countNow);
    ConsolePrintf("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n", destroyed,
                  static_cast<int>(GetLoadedObjectCount()));
    ConsolePrintf(
        "Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: %f ms)\n\n",
        TicksToMilliseconds(end - start), TicksToMilliseconds(afterRoots - start),
        TicksToMilliseconds(afterMapping - afterRoots), TicksToMilliseconds(afterMark - afterMapping),
        TicksToMilliseconds(afterDelete - afterMark));
    return destroyed;
}
} // namespace

void SetUnloadUnusedAssetsScriptingHooks(const UnloadUnusedAssetsScriptingHooks& hooks)
{
    g_ScriptingHooks = hooks;
}

int CollectUnusedAssets(bool includeScripts)
{
    Collector collector(includeScripts);
    return collector.Run();
}
