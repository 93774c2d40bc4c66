/*
 * Keeps track of classes and live objects: which classes exist and how they derive, how each is
 * serialized, and which object owns which instance ID. Classes are registered first, then
 * InitAllClassRecords turns the base chains into a bit matrix for quick type tests. Objects are
 * made by their class's factory, given an ID and entered in the ID map. Destruction runs the other
 * way: WillDestroyObject, then DestroyObjectNow, which unregisters, tells listeners and frees the
 * memory. The ID map is guarded by one object lock, while files and scripting are reached through
 * hooks that may be unset.
 */
#include "Runtime/objects/Object.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <unordered_map>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Mutex.h"
#include "Runtime/foundation/Thread.h"

namespace
{

struct ClassRegistry
{
    // Sized once for all possible IDs and holding records by pointer, so the base pointers between
    // records stay valid as more classes are registered.
    std::vector<std::unique_ptr<ClassRecord>> records = std::vector<std::unique_ptr<ClassRecord>>(kLargestClassID + 1);
    std::unordered_map<std::string, int, TransparentStringHash, std::equal_to<>> idsByName;
    // Bit (id * count + base) is set when id derives from base.
    std::vector<uint64_t> matrix;
    int matrixCount = 0;
    // While false, ClassDerivesFrom walks the base chain instead, so type tests also work during
    // registration.
    bool matrixValid = false;
};

ClassRegistry& Registry()
{
    static ClassRegistry registry;
    return registry;
}

struct ClassCallbacks
{
    ClassCallbackFn registerClass = nullptr;
    ClassCallbackFn init = nullptr;
    ClassCallbackFn postInit = nullptr;
    ClassCallbackFn cleanup = nullptr;
};

// An ordered map, so the callbacks run in ascending class ID whatever order they were registered
// in.
std::map<int, ClassCallbacks>& CallbackTable()
{
    static std::map<int, ClassCallbacks> table;
    return table;
}

std::vector<ModuleRegistration>& Modules()
{
    static std::vector<ModuleRegistration> modules;
    return modules;
}

void (*g_BuiltinModulesHook)() = nullptr;
// Modules added before the engine's classes are registered wait for it.
bool g_ModuleClassStepsRun = false;

struct TransferTable
{
    // Never resized, because g_NearestTransfers keeps pointers to these elements.
    std::vector<ObjectTransferFunctions> functions = std::vector<ObjectTransferFunctions>(kLargestClassID + 1);
    std::vector<bool> registered = std::vector<bool>(kLargestClassID + 1, false);
};

TransferTable& Transfers()
{
    static TransferTable table;
    return table;
}

// Has to be re-entrant for one thread: DestroySingleObject holds it while UnregisterObject takes
// it again.
Mutex& ObjectLock()
{
    static Mutex lock;
    return lock;
}

// Never destroyed: objects that outlive main (statics, objects nobody
// destroyed) still unregister themselves, and stay reachable for the leak
// checker, which runs after the static destructors.
std::unordered_map<int, Object*>& IDMap()
{
    static auto* map = new std::unordered_map<int, Object*>(4096);
    return *map;
}

// The last run-time ID handed out. Run-time IDs are negative and count down, so they cannot meet
// the positive IDs that can be loaded from files.
std::atomic<int> g_LowestRuntimeInstanceID{0};

std::vector<ObjectDestroyedHook>& DestroyedHooks()
{
    static std::vector<ObjectDestroyedHook> hooks;
    return hooks;
}

PersistentManagerHooks g_PersistentHooks;
ScriptingObjectHooks g_ScriptingHooks;

bool ValidClassID(int classID)
{
    return classID >= 0 && classID <= kLargestClassID;
}

} // namespace

// ---------------------------------------------------------------------------
// Object

Object::Object(MemoryLabel label, ObjectCreationMode mode)
{
    (void)mode;
    // The memory label sits in the low bits of m_Flags, where DestroyObjectNow needs it to free
    // the object.
    m_Flags = static_cast<uint32_t>(label) & kLabelMask;
}

// Detaches the script wrapper first, so it no longer points at the native object once the memory
// is gone.
Object::~Object()
{
    SetCachedScriptingObject(nullptr);
    delete m_Events;
}

void Object::SetHideFlags(int flags)
{
    // Replaces just the four hide-flag bits; higher bits of the argument are dropped, so 0x13 is
    // stored as 0x3.
    m_Flags = (m_Flags & ~(0xFu << kHideFlagsShift)) | ((static_cast<uint32_t>(flags) & 0xF) << kHideFlagsShift);
}

size_t Object::RuntimeMemorySize() const
{
    const ClassRecord* record = FindClassRecord(GetClassID());
    // An unregistered class falls back to the size of the base part.
    return record ? static_cast<size_t>(record->objectSize) : sizeof(Object);
}

void Object::SetAnimatedTransformMark(bool on)
{
    if (on)
        m_Flags |= kAnimatedMarkBit;
    else
        m_Flags &= ~kAnimatedMarkBit;
}

void Object::SetClassIDInFlags(int classID)
{
    // The class ID fills the bits from kClassIDShift up; the mask keeps the flags below it.
    m_Flags = (m_Flags & ((1u << kClassIDShift) - 1)) | (static_cast<uint32_t>(classID) << kClassIDShift);
}

bool Object::IsDerivedFrom(int classID) const
{
    return ClassDerivesFrom(GetClassID(), classID);
}

const char* Object::GetClassName() const
{
    return ClassNameOf(GetClassID());
}

void Object::AddEvent(ObjectEventCallback callback, void* userData)
{
    // The same callback with the same user data is kept once, so a single RemoveEvent undoes
    // repeated adds.
    if (HasEvent(callback, userData))
        return;
    if (m_Events == nullptr)
        m_Events = new std::vector<EventEntry>();
    m_Events->push_back({callback, userData});
}

void Object::RemoveEvent(ObjectEventCallback callback, void* userData)
{
    if (m_Events == nullptr)
        return;
    auto& events = *m_Events;
    events.erase(std::remove_if(events.begin(), events.end(),
                                [&](const EventEntry& e) { return e.callback == callback && e.userData == userData; }),
                 events.end());
}

bool Object::HasEvent(ObjectEventCallback callback, void* userData) const
{
    if (m_Events == nullptr)
        return false;
    for (const EventEntry& e : *m_Events)
        if (e.callback == callback && e.userData == userData)
            return true;
    return false;
}

void Object::InvokeEvent(int eventCode)
{
    if (m_Events == nullptr)
        return;
    // Receivers may remove themselves; run over a copy.
    std::vector<EventEntry> events = *m_Events;
    // Checking again skips entries that an earlier callback removed, while entries added during
    // the run wait for the next event. The loop reads this object after each callback, so a
    // callback must not free it.
    for (const EventEntry& e : events)
        if (HasEvent(e.callback, e.userData))
            e.callback(e.userData, this, eventCode);
}

// Swaps the wrapper: the old one loses its native pointer and its handle before the new one gets a
// handle. Passing null just detaches, and passing the current wrapper changes nothing, so no
// second handle is made.
void Object::SetCachedScriptingObject(void* wrapper)
{
    if (wrapper == m_CachedScriptingObject)
        return;
    if (m_CachedScriptingObject != nullptr)
    {
        // The finalizer thread reads the native field; clear it under the lock.
        if (g_ScriptingHooks.clearNativePointer)
        {
            Mutex::AutoLock lock(ObjectLock());
            g_ScriptingHooks.clearNativePointer(m_CachedScriptingObject);
        }
        if (m_GCHandle != 0 && g_ScriptingHooks.freeHandle)
            g_ScriptingHooks.freeHandle(m_GCHandle);
        m_GCHandle = 0;
        m_CachedScriptingObject = nullptr;
    }
    if (wrapper != nullptr)
    {
        m_GCHandle = g_ScriptingHooks.newHandle ? g_ScriptingHooks.newHandle(wrapper) : 0;
        m_CachedScriptingObject = wrapper;
    }
}

// ---------------------------------------------------------------------------
// Transfer entry points: looked up by class ID (see Transfer.h).

static_assert(transfer_detail::kTransferClassCount == kLargestClassID + 1);
// Zero before any static constructor runs: registrations may come first.
const ObjectTransferFunctions* transfer_detail::g_NearestTransfers[transfer_detail::kTransferClassCount] = {};

namespace
{
// Climbs from the class towards its root and returns the first registered functions, or null when
// no class on the way has them.
const ObjectTransferFunctions* WalkToNearestTransfers(const TransferTable& table, const ClassRegistry& registry,
                                                      int classID)
{
    for (int id = classID; ValidClassID(id);)
    {
        if (table.registered[id])
            return &table.functions[id];
        const ClassRecord* record = registry.records[id].get();
        if (record == nullptr || record->base == nullptr)
            break;
        id = record->base->classID;
    }
    return nullptr;
}

// Works the answer out again for the class `changed` and every class below it
// (a registration changes no other).
void ResolveNearestTransfers(int changed)
{
    const TransferTable& table = Transfers();
    const ClassRegistry& registry = Registry();
    transfer_detail::g_NearestTransfers[changed] = WalkToNearestTransfers(table, registry, changed);
    for (int id = 0; id <= kLargestClassID; ++id)
    {
        const ClassRecord* record = registry.records[id].get();
        if (record == nullptr || id == changed)
            continue;
        // Looks for the changed class among the bases. A class that has its own functions gets the
        // same answer as before, since the walk starts at the class itself.
        for (const ClassRecord* base = record->base; base != nullptr; base = base->base)
        {
            if (base->classID == changed)
            {
                transfer_detail::g_NearestTransfers[id] = WalkToNearestTransfers(table, registry, id);
                break;
            }
        }
    }
}
} // namespace

// A later registration for the same class replaces the earlier one. Derived classes without
// functions of their own pick these up at once.
void RegisterObjectTransferFunctions(int classID, const ObjectTransferFunctions& functions)
{
    if (!ValidClassID(classID))
        return;
    Transfers().functions[classID] = functions;
    Transfers().registered[classID] = true;
    ResolveNearestTransfers(classID);
}

namespace
{
// Null makes the four transfer calls below do nothing. The error is logged for every class but
// Object itself, for which having no functions is accepted.
const ObjectTransferFunctions* TransferFunctionsFor(const Object& object)
{
    const ObjectTransferFunctions* f = FindObjectTransferFunctions(object.GetClassID());
    if (f == nullptr && object.GetClassID() != kClassObject)
    {
        std::string message = std::string("No transfer is registered for class ") + object.GetClassName() + ".";
        ErrorStringWithID(message, object.GetInstanceID());
    }
    return f;
}
} // namespace

const char* ObjectClassNameForTransfer(const Object& object)
{
    return object.GetClassName();
}

void Object::BinaryWriteTransfer(BinaryObjectWriter& transfer)
{
    if (const ObjectTransferFunctions* f = TransferFunctionsFor(*this); f && f->write)
        f->write(*this, transfer);
}

void Object::BinaryReadTransfer(BinaryObjectReader& transfer)
{
    if (const ObjectTransferFunctions* f = TransferFunctionsFor(*this); f && f->read)
        f->read(*this, transfer);
}

void Object::ReferenceRemapTransfer(ReferenceRemapper& transfer)
{
    if (const ObjectTransferFunctions* f = TransferFunctionsFor(*this); f && f->remap)
        f->remap(*this, transfer);
}

void Object::TypeTreeTransfer(TypeTreeBuilder& transfer)
{
    if (const ObjectTransferFunctions* f = TransferFunctionsFor(*this); f && f->typeTree)
        f->typeTree(*this, transfer);
}

// ---------------------------------------------------------------------------
// Class registry

void RegisterClassRecord(int classID, int baseClassID, const char* name, int objectSize, ObjectFactoryFn factory,
                         bool isAbstract)
{
    ClassRegistry& registry = Registry();
    // The first registration of an ID wins; later ones are ignored without a message.
    if (!ValidClassID(classID) || registry.records[classID])
        return;
    auto record = std::make_unique<ClassRecord>();
    record->classID = classID;
    record->name = name ? name : "";
    record->objectSize = objectSize;
    // A class without a factory counts as abstract, and an abstract class loses any factory given,
    // so CreateObjectByClassID returns null for both.
    record->isAbstract = isAbstract || factory == nullptr;
    record->factory = isAbstract ? nullptr : factory;
    if (ValidClassID(baseClassID) && baseClassID != classID)
    {
        // The base is looked up just once, here. If it is not registered yet, the error is logged
        // and the class stays without a base even when that base arrives later.
        record->base = registry.records[baseClassID].get();
        if (record->base == nullptr)
        {
            std::string message =
                "Class " + record->name + " is registered before its base class " + std::to_string(baseClassID) + ".";
            ErrorString(message);
        }
    }
    registry.idsByName[record->name] = classID;
    registry.records[classID] = std::move(record);
    // A class of its own may now stand between a class and its transfer's.
    ResolveNearestTransfers(classID);
    // The matrix exists already and knows nothing of this class, so it is rebuilt. The record is
    // stored by now, so the rebuild includes it.
    if (registry.matrixValid)
        InitAllClassRecords();
}

const ClassRecord* FindClassRecord(int classID)
{
    if (!ValidClassID(classID))
        return nullptr;
    return Registry().records[classID].get();
}

bool ClassDerivesFrom(int classID, int baseClassID)
{
    // Answers true for equal IDs even when the class is not registered.
    if (classID == baseClassID)
        return true;
    ClassRegistry& registry = Registry();
    if (registry.matrixValid && classID >= 0 && baseClassID >= 0 && classID < registry.matrixCount &&
        baseClassID < registry.matrixCount)
    {
        // One bit per pair, 64 to a word: with 100 classes, class 5 and base 2 give bit 502, which
        // is bit 54 of word 7.
        const size_t bit = static_cast<size_t>(classID) * registry.matrixCount + baseClassID;
        return (registry.matrix[bit >> 6] >> (bit & 63)) & 1;
    }
    for (const ClassRecord* r = FindClassRecord(classID); r != nullptr; r = r->base)
        if (r->classID == baseClassID)
            return true;
    return false;
}

const char* ClassNameOf(int classID)
{
    const ClassRecord* record = FindClassRecord(classID);
    return record ? record->name.c_str() : "";
}

int ClassIDFromName(std::string_view name)
{
    auto& names = Registry().idsByName;
    auto it = names.find(name);
    return it == names.end() ? -1 : it->second;
}

int BaseClassIDOf(int classID)
{
    const ClassRecord* record = FindClassRecord(classID);
    return record && record->base ? record->base->classID : -1;
}

// Appends to out in ascending ID order without clearing it, and includes the class itself when it
// passes the filter.
void CollectDerivedClasses(int classID, DynamicArray<int>& out, bool onlyNonAbstract)
{
    ClassRegistry& registry = Registry();
    for (int id = 0; id <= kLargestClassID; ++id)
    {
        const ClassRecord* r = registry.records[id].get();
        if (r == nullptr || (onlyNonAbstract && r->isAbstract))
            continue;
        if (ClassDerivesFrom(id, classID))
            out.push_back(id);
    }
}

// Registers the classes still waiting in the callback table, then rebuilds the derivation matrix
// from the base chains. It can run again at any time; classes that already have a record are
// skipped.
void InitAllClassRecords()
{
    ClassRegistry& registry = Registry();
    // Run the register callbacks of classes not registered yet.
    for (auto& [id, callbacks] : CallbackTable())
        if (callbacks.registerClass && !registry.records[id])
            callbacks.registerClass();

    int count = 0;
    for (int id = 0; id <= kLargestClassID; ++id)
        if (registry.records[id])
            count = id + 1;
    registry.matrixValid = false;
    registry.matrixCount = count;
    // Rounded up to whole words: 100 classes need 10000 bits, so 157 words.
    registry.matrix.assign((static_cast<size_t>(count) * count + 63) / 64, 0);
    for (int id = 0; id < count; ++id)
    {
        // Starts at the class itself, so the bit for a class against itself is set too.
        for (const ClassRecord* r = registry.records[id].get(); r != nullptr; r = r->base)
        {
            const size_t bit = static_cast<size_t>(id) * count + r->classID;
            registry.matrix[bit >> 6] |= uint64_t(1) << (bit & 63);
        }
    }
    registry.matrixValid = true;
}

void ResetClassRegistryForTests()
{
    ClassRegistry& registry = Registry();
    for (auto& r : registry.records)
        r.reset();
    registry.idsByName.clear();
    registry.matrix.clear();
    registry.matrixCount = 0;
    registry.matrixValid = false;
    CallbackTable().clear();
    Modules().clear();
    g_ModuleClassStepsRun = false;
}

// A second registration for an ID is refused with an error and the first stays. The ID must lie in
// the valid range, because InitAllClassRecords uses it as an index.
void RegisterClassCallbacks(int classID, ClassCallbackFn registerClass, ClassCallbackFn init, ClassCallbackFn postInit,
                            ClassCallbackFn cleanup)
{
    auto& table = CallbackTable();
    if (table.count(classID) != 0)
    {
        char message[128];
        std::snprintf(message, sizeof(message), "ClassID: %d is already registered. ClassID's have to be unique",
                      classID);
        ErrorString(message);
        return;
    }
    table[classID] = ClassCallbacks{registerClass, init, postInit, cleanup};
}

void RunClassInitializeCallbacks()
{
    for (auto& [id, callbacks] : CallbackTable())
        if (callbacks.init)
            callbacks.init();
}

void RunClassPostInitializeCallbacks()
{
    for (auto& [id, callbacks] : CallbackTable())
        if (callbacks.postInit)
            callbacks.postInit();
}

void RunClassCleanupCallbacks()
{
    for (auto& [id, callbacks] : CallbackTable())
        if (callbacks.cleanup)
            callbacks.cleanup();
    // Emptied so that a second clean-up runs nothing twice and the IDs can be registered afresh.
    CallbackTable().clear();
}

void AddModuleRegistration(const ModuleRegistration& module)
{
    Modules().push_back(module);
    // Once the class step has run for the others, a late module gets its own here, as nobody will
    // go through the list for it again.
    if (g_ModuleClassStepsRun && module.registerClasses)
        module.registerClasses();
}

void RunModuleClassRegistrations()
{
    if (g_ModuleClassStepsRun)
        return;
    // Set before the loop: a module added by one of these steps is run by AddModuleRegistration,
    // and as it is missing from the copy below it runs once.
    g_ModuleClassStepsRun = true;
    // A class step may add further modules; those run at once.
    const std::vector<ModuleRegistration> modules = Modules();
    for (const ModuleRegistration& module : modules)
        if (module.registerClasses)
            module.registerClasses();
}

void SetBuiltinModuleRegistrationsHook(void (*hook)())
{
    g_BuiltinModulesHook = hook;
}

void AddBuiltinModuleRegistrations()
{
    if (g_BuiltinModulesHook)
        g_BuiltinModulesHook();
}

void RunModuleInitializations()
{
    // Walks the live list, so an initialize step must not add modules; growing the list could move
    // it.
    for (const ModuleRegistration& module : Modules())
        if (module.initialize)
            module.initialize();
}

// ---------------------------------------------------------------------------
// Instance IDs

Mutex& GetObjectLock()
{
    return ObjectLock();
}

void LockInstanceIDMap()
{
    ObjectLock().Lock();
}

void UnlockInstanceIDMap()
{
    ObjectLock().Unlock();
}

int AllocateRuntimeInstanceID()
{
    // fetch_sub returns the value before the change, so a counter at 0 yields -2, then -4. Being
    // atomic, it needs no object lock.
    return g_LowestRuntimeInstanceID.fetch_sub(2) - 2;
}

void SetMinimumRuntimeInstanceID()
{
    int current = g_LowestRuntimeInstanceID.load();
    // Lowers the counter to -10000 unless it is there or below already. A failed exchange reloads
    // current, so a thread that allocated meanwhile is taken into account and the counter never
    // moves back up. The next ID after this is -10002.
    while (current > -10000 && !g_LowestRuntimeInstanceID.compare_exchange_weak(current, -10000))
    {
    }
}

void SetRuntimeInstanceIDCounterForTests(int counter)
{
    g_LowestRuntimeInstanceID.store(counter);
}

Object* AssignNewInstanceID(Object* object)
{
    Mutex::AutoLock lock(ObjectLock());
    object->SetInstanceIDDirect(AllocateRuntimeInstanceID());
    object->SetClassIDInFlags(object->ClassIDOf());
    (void)RegisterObjectWithID(object); // fresh run-time IDs are never in use
    return object;
}

// The caller holds the object lock. Registering the same object twice succeeds; if another object
// has the ID, that one keeps it and the result is false.
bool RegisterObjectWithID(Object* object)
{
    const auto [slot, added] = IDMap().emplace(object->GetInstanceID(), object);
    if (added || slot->second == object)
        return true;
    ErrorString("Instance ID " + std::to_string(object->GetInstanceID()) + " already belongs to a " +
                slot->second->GetClassName() + "; the " + object->GetClassName() + " given the same ID is dropped.");
    return false;
}

bool RegisterObjectWithIDLocked(Object* object)
{
    Mutex::AutoLock lock(ObjectLock());
    return RegisterObjectWithID(object);
}

void DestroyUnregisteredObject(Object* object)
{
    if (object == nullptr)
        return;
    // Without its ID, nothing that the destruction reports reaches the
    // object that holds it.
    object->SetPersistent(false);
    object->SetInstanceIDDirect(0);
    Mutex::AutoLock lock(ObjectLock());
    DestroyObjectNow(object);
}

// Takes the object out of the map before telling anyone, so listeners can no longer find it by ID.
// The object itself is still whole and keeps its ID until they have run.
void UnregisterObject(Object* object)
{
    const int id = object->GetInstanceID();
    {
        Mutex::AutoLock lock(ObjectLock());
        auto& map = IDMap();
        auto it = map.find(id);
        // Compares the pointer too, so an object that failed to register does not remove the real
        // holder of the ID.
        if (it != map.end() && it->second == object)
            map.erase(it);
    }
    object->InvokeEvent(kObjectEventWillDestroy);
    // Runs over a copy, so a hook may add or remove hooks; one removed during the run is still
    // called this time.
    for (ObjectDestroyedHook hook : std::vector<ObjectDestroyedHook>(DestroyedHooks()))
        hook(id);
    object->SetInstanceIDDirect(0);
}

Object* FindObjectByInstanceID(int instanceID)
{
    Mutex::AutoLock lock(ObjectLock());
    return FindObjectByInstanceIDUnlocked(instanceID);
}

// The caller holds the object lock, and should keep it while using the result if other threads can
// destroy objects.
Object* FindObjectByInstanceIDUnlocked(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    auto& map = IDMap();
    auto it = map.find(instanceID);
    return it == map.end() ? nullptr : it->second;
}

// Hands out the live map without locking; hold the object lock for as long as you read it.
const InstanceIDMap& GetInstanceIDMap()
{
    return IDMap();
}

size_t GetLoadedObjectCount()
{
    Mutex::AutoLock lock(ObjectLock());
    return IDMap().size();
}

void AddObjectDestroyedHook(ObjectDestroyedHook hook)
{
    auto& hooks = DestroyedHooks();
    if (std::find(hooks.begin(), hooks.end(), hook) == hooks.end())
        hooks.push_back(hook);
}

void RemoveObjectDestroyedHook(ObjectDestroyedHook hook)
{
    auto& hooks = DestroyedHooks();
    hooks.erase(std::remove(hooks.begin(), hooks.end(), hook), hooks.end());
}

size_t FindObjectIDsOfClass(int classID, DynamicArray<int>* out, bool sorted)
{
    size_t count = 0;
    // Existing content of out is kept, and sorting starts after it: with 3 entries on entry, the
    // sort begins at index 3. A null out just counts.
    const size_t first = out ? out->size() : 0;
    {
        Mutex::AutoLock lock(ObjectLock());
        for (auto& [id, object] : IDMap())
        {
            if (!ClassDerivesFrom(object->GetClassID(), classID))
                continue;
            ++count;
            if (out)
                out->push_back(id);
        }
    }
    if (out && sorted)
        std::sort(out->begin() + first, out->end());
    return count;
}

// The pointers come in no particular order, and the lock is released on return, so they stay good
// only while nobody destroys the objects.
size_t FindObjectsOfClass(int classID, DynamicArray<Object*>* out)
{
    size_t count = 0;
    Mutex::AutoLock lock(ObjectLock());
    for (auto& [id, object] : IDMap())
    {
        if (!ClassDerivesFrom(object->GetClassID(), classID))
            continue;
        ++count;
        if (out)
            out->push_back(object);
    }
    return count;
}

// ---------------------------------------------------------------------------
// Creation and destruction

Object* CreateObjectByClassID(int classID, int instanceID, MemoryLabel label, ObjectCreationMode mode)
{
    const ClassRecord* record = FindClassRecord(classID);
    if (record == nullptr || record->factory == nullptr)
        return nullptr;
    Object* object = record->factory(label, mode);
    if (object == nullptr)
        return nullptr;
    object->SetClassIDInFlags(classID);
    object->SetInstanceIDDirect(instanceID != 0 ? instanceID : AllocateRuntimeInstanceID());
    bool registered = true;
    switch (mode)
    {
    case kCreateObjectDefault: registered = RegisterObjectWithIDLocked(object); break;
    // For callers that already hold the object lock.
    case kCreateObjectDefaultNoLock: registered = RegisterObjectWithID(object); break;
    // The object stays out of the ID map, so lookups cannot find it until the caller registers it.
    case kCreateObjectFromNonMainThread: break;
    }
    if (!registered)
    {
        DestroyUnregisteredObject(object);
        return nullptr;
    }
    return object;
}

void ResetNewObject(Object* object)
{
    object->ResetToDefaults();
    object->ResetForContext();
    object->FinishLoad(kFinishLoadDefault);
}

// Starts a destruction once. The mark is set before WillDestroy is called, so a nested attempt
// from inside it gets false and leaves the object to the outer call.
bool WillDestroyObject(Object& object)
{
    if (object.IsDestroyBegun())
        return false;
    object.MarkDestroyBegun();
    object.WillDestroy();
    return true;
}

void DestroyObjectNow(Object* object)
{
    if (object == nullptr)
        return;
    object->CleanupBeforeDestroy();
    UnregisterObject(object);
    // Read now, because the destructor ends the object's life and the label is needed to free the
    // memory.
    const MemoryLabel label = object->GetMemoryLabel();
    // The allocation starts at the most derived object, which need not be
    // where the Object part sits.
    void* memory = dynamic_cast<void*>(object);
    // The destructor is called directly, since the memory goes back to the allocator of its label
    // and not through delete.
    object->~Object();
    FreeWithLabel(memory, label);
}

void DestroySingleObject(Object* object)
{
    if (object == nullptr || !WillDestroyObject(*object))
        return;
    if (object->IsPersistent())
        MakeObjectUnpersistent(object->GetInstanceID(), 1);
    Mutex::AutoLock lock(ObjectLock());
    DestroyObjectNow(object);
}

void DestroyObjectByInstanceID(int instanceID)
{
    // An object that is not loaded does not stop here; its ID is still passed to the persistent
    // manager.
    if (Object* object = FindObjectByInstanceID(instanceID); object != nullptr && !WillDestroyObject(*object))
        return;
    MakeObjectUnpersistent(instanceID, 0);
    Mutex::AutoLock lock(ObjectLock());
    // Looked up again, as WillDestroy and the hook have run since the first look and may have
    // changed what is loaded.
    if (Object* object = FindObjectByInstanceIDUnlocked(instanceID))
        DestroyObjectNow(object);
}

// Works in two rounds: WillDestroy runs for the whole batch before the first object is freed, so
// objects can still reach each other there. An ID listed twice is taken once, because the second
// WillDestroyObject returns false.
void DestroyObjectBatch(const int* instanceIDs, size_t count)
{
    // Objects whose destruction began further up the stack are left to it.
    DynamicArray<int> begun(kMemTempAlloc);
    begun.reserve(count);
    for (size_t i = 0; i < count; ++i)
        if (Object* object = FindObjectByInstanceID(instanceIDs[i]); object != nullptr && WillDestroyObject(*object))
            begun.push_back(instanceIDs[i]);
    Mutex::AutoLock lock(ObjectLock());
    for (int id : begun)
        if (Object* object = FindObjectByInstanceIDUnlocked(id))
            DestroyObjectNow(object);
}

// ---------------------------------------------------------------------------
// Persistent manager hooks and references

void SetPersistentManagerHooks(const PersistentManagerHooks& hooks)
{
    g_PersistentHooks = hooks;
}

const PersistentManagerHooks& GetPersistentManagerHooks()
{
    return g_PersistentHooks;
}

Object* LoadPersistentObject(int instanceID)
{
    // Run-time IDs are negative and 0 means no object, so neither can come from a file.
    if (instanceID <= 0 || g_PersistentHooks.readObject == nullptr)
        return nullptr;
    return g_PersistentHooks.readObject(instanceID);
}

void MakeObjectUnpersistent(int instanceID, int mode)
{
    if (g_PersistentHooks.makeObjectUnpersistent)
        g_PersistentHooks.makeObjectUnpersistent(instanceID, mode);
}

FileReference InstanceIDToFileReference(int instanceID)
{
    FileReference reference;
    if (instanceID == 0 || g_PersistentHooks.instanceIDToLocalFileReference == nullptr)
        return reference;
    // Returns a new empty reference on failure, in case the hook has written one of the fields
    // already.
    if (!g_PersistentHooks.instanceIDToLocalFileReference(instanceID, reference.m_FileID, reference.m_PathID))
        return FileReference{};
    return reference;
}

int FileReferenceToInstanceID(const FileReference& reference)
{
    // A path ID of 0 stands for a null reference, whatever the file ID says.
    if (reference.m_PathID == 0 || g_PersistentHooks.localFileReferenceToInstanceID == nullptr)
        return 0;
    return g_PersistentHooks.localFileReferenceToInstanceID(reference.m_FileID, reference.m_PathID);
}

// Returns the loaded object, or tries to load it, so this call can read from disk through the
// hook. FindObjectByInstanceID never loads.
Object* DereferenceInstanceID(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (Object* object = FindObjectByInstanceID(instanceID))
        return object;
    return LoadPersistentObject(instanceID);
}

// The main thread takes the normal loading path. Other threads use the loaded object or, for
// positive IDs, the threaded read hook, and get null when that hook is not set.
Object* LookupObjectByInstanceIDThreaded(int instanceID)
{
    if (IsMainThread())
        return DereferenceInstanceID(instanceID);
    if (instanceID == 0)
        return nullptr;
    if (Object* object = FindObjectByInstanceID(instanceID))
        return object;
    if (instanceID > 0 && g_PersistentHooks.readObjectThreaded)
        return g_PersistentHooks.readObjectThreaded(instanceID);
    return nullptr;
}

// ---------------------------------------------------------------------------
// Scripting

void SetScriptingObjectHooks(const ScriptingObjectHooks& hooks)
{
    g_ScriptingHooks = hooks;
}

const ScriptingObjectHooks& GetScriptingObjectHooks()
{
    return g_ScriptingHooks;
}

int InstanceIDFromManaged(void* wrapper)
{
    if (wrapper == nullptr || g_ScriptingHooks.instanceIDOfWrapper == nullptr)
        return 0;
    return g_ScriptingHooks.instanceIDOfWrapper(wrapper);
}

bool CompareBaseObjects(const Object* a, const Object* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    // Compares IDs rather than addresses, so the objects have to be registered for the answer to
    // mean anything.
    return a->GetInstanceID() == b->GetInstanceID();
}

// A cached pointer is taken as proof without a lookup. Otherwise the ID is resolved, which may
// load the object, and a result whose class is exactly MonoBehaviour still counts as not alive.
bool IsManagedObjectAlive(const Object* cachedObject, int instanceID)
{
    if (cachedObject != nullptr)
        return true;
    Object* object = DereferenceInstanceID(instanceID);
    return object != nullptr && object->GetClassID() != kClassMonoBehaviour;
}

namespace
{
// Starts as true, so play mode counts as active until SetPlayModeActive says otherwise.
bool g_PlayModeActive = true;
}

bool IsPlayModeActive()
{
    return g_PlayModeActive;
}

void SetPlayModeActive(bool active)
{
    g_PlayModeActive = active;
}
