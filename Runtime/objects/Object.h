#pragma once
// The engine object base: instance IDs, the instance-ID map and its lock, the
// class registry, creation by class ID and the low-level destroy family.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "Runtime/foundation/Memory.h"
#include "Runtime/foundation/Types.h"
#include "Runtime/objects/Transfer.h"

class Object;
class Mutex;

// How CreateObjectByClassID registers what it makes.
enum ObjectCreationMode
{
    kCreateObjectDefault = 0,           // registered under the object lock
    kCreateObjectFromNonMainThread = 1, // not registered (loading thread)
    kCreateObjectDefaultNoLock = 2,     // registered; the caller holds the lock
};

// FinishLoad mode bits; the mode passes through unchanged to base classes.
enum FinishLoadMode
{
    kFinishLoadDefault = 0,      // created or reset
    kFinishLoadFromFile = 0x1,   // read on the calling thread
    kFinishLoadThreaded = 0x2,   // read on the loading thread, after ThreadAwake
    kFinishLoadCreated = 0x4,    // made from code, copied or instantiated
    kFinishLoadActivation = 0x8, // the game object became active
    kFinishLoadAnimated = 0x10,  // fields written by animation
};

// Hide flags (bits 15-18 of the flags word).
enum HideFlags
{
    kHideFlagsNone = 0,
    kHideInHierarchy = 1,
    kHideInInspector = 2,
    kDontSave = 4, // also the keep-alive mark of a level load
    kNotEditable = 8,
    kHideAndDontSave = kHideInHierarchy | kDontSave | kNotEditable, // 13
};

// Event codes of Object::InvokeEvent.
enum ObjectEventCode
{
    kObjectEventBecameVisible = 0,
    kObjectEventBecameInvisible = 1,
    kObjectEventWillDestroy = 2,
    kObjectEventAnimatorClearBinding = 3,
};
typedef void (*ObjectEventCallback)(void* userData, Object* sender, int eventCode);

// Class IDs this area knows by number.
enum
{
    kClassObject = 0,
    kClassGameObject = 1,
    kClassComponent = 2,
    kClassLevelGameManager = 3,
    kClassTransform = 4,
    kClassGlobalGameManager = 6,
    kClassBehaviour = 8,
    kClassGameManager = 9,
    kClassTagManager = 78,
    kClassMonoBehaviour = 114,
    kClassNamedObject = 130,
    kClassAssetBundle = 142,
    kClassRectTransform = 224,
    kLargestClassID = 4095, // 12 bits in the flags word
};

typedef Object* (*ObjectFactoryFn)(MemoryLabel label, ObjectCreationMode mode);

struct ClassRecord
{
    const ClassRecord* base = nullptr;
    ObjectFactoryFn factory = nullptr; // null: cannot be created (abstract)
    EngineString name;
    int classID = -1;
    int objectSize = 0;
    bool isAbstract = false;
};

// Declares the class-registry statics of an object class. In the class body:
//     DECLARE_OBJECT_CLASS(Transform, Kavra::Component, 4)
// Every object class has the constructor (MemoryLabel, ObjectCreationMode).
#define DECLARE_OBJECT_CLASS_IMPL(Class, BaseClass, ID, Name, Abstract) \
public:                                                                 \
    typedef BaseClass Super;                                            \
    static constexpr int kClassID = ID;                                 \
    static constexpr bool kIsAbstractClass = Abstract;                  \
    static int GetClassIDStatic()                                       \
    {                                                                   \
        return ID;                                                      \
    }                                                                   \
    static const char* GetClassStringStatic()                           \
    {                                                                   \
        return Name;                                                    \
    }                                                                   \
    int ClassIDOf() const override                                      \
    {                                                                   \
        return ID;                                                      \
    }

#define DECLARE_OBJECT_CLASS_NAMED(Class, BaseClass, ID, Name) \
    DECLARE_OBJECT_CLASS_IMPL(Class, BaseClass, ID, Name, false)
#define DECLARE_OBJECT_CLASS(Class, BaseClass, ID) DECLARE_OBJECT_CLASS_IMPL(Class, BaseClass, ID, #Class, false)
// Registered without a factory: CreateObjectByClassID gives null.
#define DECLARE_ABSTRACT_OBJECT_CLASS(Class, BaseClass, ID) \
    DECLARE_OBJECT_CLASS_IMPL(Class, BaseClass, ID, #Class, true)

class Object
{
public:
    typedef void Super;
    static constexpr int kClassID = kClassObject;
    static constexpr bool kIsAbstractClass = true;
    static int GetClassIDStatic() { return kClassObject; }
    static const char* GetClassStringStatic() { return "Object"; }
    static const char* GetTypeString() { return "Object"; }
    template<class TransferFunction>
    void Transfer(TransferFunction&)
    {
    }

    Object(MemoryLabel label, ObjectCreationMode mode);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Objects are destroyed through DestroyObjectNow & co., never deleted.
    virtual ~Object();
    // The will-destroy step (see WillDestroyObject): runs before the object
    // lock is taken, so it may run scripts, and they may load objects.
    virtual void WillDestroy() {}
    // Runs before the destructor while the object is still whole, under the
    // object lock: it must not run scripts or take other locks.
    virtual void CleanupBeforeDestroy() {}
    virtual void FinishLoad(int mode) { (void)mode; }
    // On the loading thread, right after a threaded read.
    virtual void ThreadAwake() {}
    virtual void CheckConsistency() {}
    virtual void ResetToDefaults() {}
    virtual void ResetForContext() {}
    virtual const char* GetName() const { return ""; }
    virtual void SetName(std::string_view name) { (void)name; }
    // True for objects whose references a dependency scan need not follow
    // (textures, meshes, scripts, bundles, the resource manager, preload data).
    virtual bool IsLeafInDependencyScan() const { return false; }
    virtual void SetHideFlags(int flags);
    virtual size_t RuntimeMemorySize() const;
    virtual int ClassIDOf() const { return kClassObject; }
    // True only for script components: copies compare type trees first.
    virtual bool HasInstanceSpecificLayout() const { return false; }
    virtual void BinaryWriteTransfer(BinaryObjectWriter& transfer);
    virtual void BinaryReadTransfer(BinaryObjectReader& transfer);
    virtual void ReferenceRemapTransfer(ReferenceRemapper& transfer);
    virtual void TypeTreeTransfer(TypeTreeBuilder& transfer);

    int GetInstanceID() const { return m_InstanceID; }
    // Only the persistent manager and the registry set IDs.
    void SetInstanceIDDirect(int id) { m_InstanceID = id; }

    int GetClassID() const { return static_cast<int>(m_Flags >> kClassIDShift); }
    MemoryLabel GetMemoryLabel() const { return static_cast<MemoryLabel>(m_Flags & kLabelMask); }
    int GetHideFlags() const { return static_cast<int>((m_Flags >> kHideFlagsShift) & 0xF); }
    bool IsPersistent() const { return (m_Flags & kPersistentBit) != 0; }
    void SetPersistent(bool persistent)
    {
        m_Flags = persistent ? (m_Flags | kPersistentBit) : (m_Flags & ~kPersistentBit);
    }
    bool IsAnimatedTransformMarked() const { return (m_Flags & kAnimatedMarkBit) != 0; }
    // Its will-destroy step has begun: the destruction is under way.
    bool IsDestroyBegun() const { return (m_Flags & kDestroyBegunBit) != 0; }
    void MarkDestroyBegun() { m_Flags |= kDestroyBegunBit; }
    void SetAnimatedTransformMark(bool on);
    bool IsDerivedFrom(int classID) const;
    template<class T>
    bool Is() const
    {
        return IsDerivedFrom(T::GetClassIDStatic());
    }
    const char* GetClassName() const;
    uint32_t GetFlagsWord() const { return m_Flags; }

    // Per-object event list.
    void AddEvent(ObjectEventCallback callback, void* userData);
    void RemoveEvent(ObjectEventCallback callback, void* userData);
    bool HasEvent(ObjectEventCallback callback, void* userData) const;
    void InvokeEvent(int eventCode);

    // The managed wrapper binding (see SetScriptingObjectHooks).
    uint32_t GetGCHandle() const { return m_GCHandle; }
    void* GetCachedScriptingObject() const { return m_CachedScriptingObject; }
    void SetCachedScriptingObject(void* wrapper);

    // Internal: written by the registry.
    void SetClassIDInFlags(int classID);

private:
    static constexpr uint32_t kLabelMask = 0x1FFF; // bits 0-12
    static constexpr uint32_t kDestroyBegunBit = 1u << 13;
    static constexpr uint32_t kAnimatedMarkBit = 1u << 14;
    static constexpr int kHideFlagsShift = 15; // bits 15-18
    static constexpr uint32_t kPersistentBit = 1u << 19;
    static constexpr int kClassIDShift = 20; // bits 20-31

    struct EventEntry
    {
        ObjectEventCallback callback;
        void* userData;
    };

    int m_InstanceID = 0;
    uint32_t m_Flags = 0;
    uint32_t m_GCHandle = 0;
    void* m_CachedScriptingObject = nullptr;
    std::vector<EventEntry>* m_Events = nullptr;
};

// ---------------------------------------------------------------------------
// Class registry.
void RegisterClassRecord(int classID, int baseClassID, const char* name, int objectSize, ObjectFactoryFn factory,
                         bool isAbstract);
const ClassRecord* FindClassRecord(int classID);
// True when the class is the base or derives from it.
bool ClassDerivesFrom(int classID, int baseClassID);
inline bool IsDerivedFrom(int classID, int baseClassID)
{
    return ClassDerivesFrom(classID, baseClassID);
}
// "" when unknown.
const char* ClassNameOf(int classID);
inline const char* GetClassName(const Object* object)
{
    return object ? object->GetClassName() : "";
}
// -1 when no class has that name.
int ClassIDFromName(std::string_view name);
int BaseClassIDOf(int classID);
// The class and every class derived from it, ascending by ID.
void CollectDerivedClasses(int classID, DynamicArray<int>& out, bool onlyNonAbstract);
// Builds the derivation matrix (after the register callbacks ran).
void InitAllClassRecords();
// Test support: forgets every record, callback and module.
void ResetClassRegistryForTests();

template<class T>
Object* ProduceObject(MemoryLabel label, ObjectCreationMode mode)
{
    return KAVRA_NEW(T, label)(label, mode);
}

// Registers T, its bases first (a second registration of an ID is ignored).
template<class T>
void RegisterObjectClass()
{
    if constexpr (!std::is_void_v<typename T::Super>)
    {
        if (FindClassRecord(T::Super::GetClassIDStatic()) == nullptr)
            RegisterObjectClass<typename T::Super>();
        ObjectFactoryFn factory = nullptr;
        if constexpr (!T::kIsAbstractClass && !std::is_abstract_v<T>)
            factory = &ProduceObject<T>;
        RegisterClassRecord(T::GetClassIDStatic(), T::Super::GetClassIDStatic(), T::GetClassStringStatic(), sizeof(T),
                            factory, factory == nullptr);
    }
    else
    {
        RegisterClassRecord(T::GetClassIDStatic(), -1, T::GetClassStringStatic(), sizeof(T), nullptr, true);
    }
}

// Class callbacks: register (required), init, post-init and cleanup (may be null).
typedef void (*ClassCallbackFn)();
void RegisterClassCallbacks(int classID, ClassCallbackFn registerClass, ClassCallbackFn init, ClassCallbackFn postInit,
                            ClassCallbackFn cleanup);
// Registers this area's classes' callbacks and runs the built-in modules'
// class steps. Then InitAllClassRecords runs every register callback.
void RegisterEngineClasses();
void RunClassInitializeCallbacks();
void RunClassPostInitializeCallbacks();
// Runs the cleanup callbacks, then frees the callback table.
void RunClassCleanupCallbacks();

struct ModuleRegistration
{
    void (*registerClasses)() = nullptr; // before any object exists
    void (*initialize)() = nullptr;      // the second step
};
// Before RegisterEngineClasses the class step waits for it; afterwards it runs at once.
void AddModuleRegistration(const ModuleRegistration& module);
// Runs the class steps of the modules added so far (once; RegisterEngineClasses calls it).
void RunModuleClassRegistrations();
inline void RegisterModuleClasses(const ModuleRegistration& module)
{
    AddModuleRegistration(module);
}
// Hook for the built-in module list (set by the player).
void SetBuiltinModuleRegistrationsHook(void (*hook)());
void AddBuiltinModuleRegistrations();
void RunModuleInitializations();

// ---------------------------------------------------------------------------
// Instance IDs and the instance-ID map (guarded by the global recursive lock).
Mutex& GetObjectLock();
void LockInstanceIDMap();
void UnlockInstanceIDMap();
struct InstanceIDMapLock
{
    InstanceIDMapLock() { LockInstanceIDMap(); }
    ~InstanceIDMapLock() { UnlockInstanceIDMap(); }
    InstanceIDMapLock(const InstanceIDMapLock&) = delete;
    InstanceIDMapLock& operator=(const InstanceIDMapLock&) = delete;
};

// The next run-time ID: the counter minus 2 (negative, even, decreasing).
int AllocateRuntimeInstanceID();
// Lowers the counter to -10000 when it is higher.
void SetMinimumRuntimeInstanceID();
// Test support: puts the counter back (IDs still in use are not checked).
void SetRuntimeInstanceIDCounterForTests(int counter);
Object* AssignNewInstanceID(Object* object);
// Puts the object into the map under its ID. An ID that another object
// holds is never taken over: that is logged and false is returned, and the
// caller disposes of the object with DestroyUnregisteredObject. The caller
// of the first form holds the lock.
bool RegisterObjectWithID(Object* object);
bool RegisterObjectWithIDLocked(Object* object);
// Destroys an object that never made it into the map (its ID may be
// another object's, which this leaves alone).
void DestroyUnregisteredObject(Object* object);
// Removes from the map, fires the destroy event, calls the destroy hooks, clears the ID.
void UnregisterObject(Object* object);
// Never loads.
Object* FindObjectByInstanceID(int instanceID);
Object* FindObjectByInstanceIDUnlocked(int instanceID);
inline Object* FindObjectByInstanceIDLocked(int instanceID)
{
    return FindObjectByInstanceID(instanceID);
}
size_t GetLoadedObjectCount();
typedef std::unordered_map<int, Object*> InstanceIDMap;
// The map itself, for callers that hold the lock (or accept a racy read).
const InstanceIDMap& GetInstanceIDMap();

// Called with the ID of every object that leaves the map.
typedef void (*ObjectDestroyedHook)(int instanceID);
void AddObjectDestroyedHook(ObjectDestroyedHook hook);
void RemoveObjectDestroyedHook(ObjectDestroyedHook hook);

// Every object in memory that derives from the class; returns the count.
size_t FindObjectIDsOfClass(int classID, DynamicArray<int>* out, bool sorted = false);
size_t FindObjectsOfClass(int classID, DynamicArray<Object*>* out);
template<class T>
size_t FindObjectsOfType(DynamicArray<T*>& out)
{
    DynamicArray<Object*> objects;
    FindObjectsOfClass(T::GetClassIDStatic(), &objects);
    out.clear();
    for (Object* o : objects)
        out.push_back(static_cast<T*>(o));
    return out.size();
}

// ---------------------------------------------------------------------------
// Creation.
// Null when the class is unknown or abstract.
Object* CreateObjectByClassID(int classID, int instanceID, MemoryLabel label, ObjectCreationMode mode);
inline Object* CreateObjectByClassID(int classID)
{
    return CreateObjectByClassID(classID, 0, kMemBaseObject, kCreateObjectDefault);
}
// ResetToDefaults, ResetForContext, FinishLoad(0).
void ResetNewObject(Object* object);

// An object made from code: constructed with label 39, given a run-time ID and
// its defaults. The caller finishes it with FinishLoad(kFinishLoadCreated) or
// ResetNewObject-style set-up.
template<class T>
T* NewObjectFromCode(MemoryLabel label = kMemBaseObject)
{
    T* object = KAVRA_NEW(T, label)(label, kCreateObjectDefault);
    AssignNewInstanceID(object);
    object->ResetToDefaults();
    return object;
}

// ---------------------------------------------------------------------------
// Destruction (low level; DestroyObjectImmediate is in GameObjectUtility.h).
// Destroying is two steps. The will-destroy step runs first, without the
// object lock: scripts' OnDestroy run there and may load, which takes the
// persistent manager's lock, and that lock comes before the object lock
// (docs/DEVELOPING.md, "Lock order"). Then, under the object lock, the
// object is unregistered, destructed and freed.
//
// Runs the will-destroy step once. False when the object's destruction began
// further up the stack: that caller finishes it, this one must not.
bool WillDestroyObject(Object& object);
// The second step: the caller holds the lock and ran WillDestroyObject.
// Null is ignored; the file mapping stays.
void DestroyObjectNow(Object* object);
// Both steps; a persistent object first loses its file mapping (mode 1).
void DestroySingleObject(Object* object);
void DestroyObjectByInstanceID(int instanceID);
// The will-destroy step of every object found, in array order; then, under
// the lock, the second step. The persistent manager is not told.
void DestroyObjectBatch(const int* instanceIDs, size_t count);

// ---------------------------------------------------------------------------
// Persistent manager hooks (filled by the persistence area at start-up).
struct PersistentManagerHooks
{
    // Reads an object of a file by instance ID; null when no file holds it.
    Object* (*readObject)(int instanceID) = nullptr;
    Object* (*readObjectThreaded)(int instanceID) = nullptr;
    // mode 0: forget the mapping; mode 1: the object is being destroyed.
    void (*makeObjectUnpersistent)(int instanceID, int mode) = nullptr;
    // Relative to the file being written; false when the object is in no file.
    bool (*instanceIDToLocalFileReference)(int instanceID, int& fileID, int& pathID) = nullptr;
    // For the file being read; 0 for path 0 or an unknown file.
    int (*localFileReferenceToInstanceID)(int fileID, int pathID) = nullptr;
};
void SetPersistentManagerHooks(const PersistentManagerHooks& hooks);
const PersistentManagerHooks& GetPersistentManagerHooks();

// Null for IDs <= 0 or objects in no file.
Object* LoadPersistentObject(int instanceID);
void MakeObjectUnpersistent(int instanceID, int mode);

struct FileReference
{
    int m_FileID = 0;
    int m_PathID = 0;
};
// (0, 0) for 0 or an object in no file.
FileReference InstanceIDToFileReference(int instanceID);
int FileReferenceToInstanceID(const FileReference& reference);
inline int FileReferenceToInstanceID(int fileID, int pathID)
{
    return FileReferenceToInstanceID(FileReference{fileID, pathID});
}

// The map, else the persistent manager; null when there is none.
Object* DereferenceInstanceID(int instanceID);
// Main thread: DereferenceInstanceID; elsewhere the map under the lock, else a threaded read.
Object* LookupObjectByInstanceIDThreaded(int instanceID);
inline Object* InstanceIDToObject(int instanceID)
{
    return DereferenceInstanceID(instanceID);
}
inline Object* ResolveReference(int instanceID)
{
    return DereferenceInstanceID(instanceID);
}

// ---------------------------------------------------------------------------
// Managed wrapper binding, filled by the scripting area. Objects keep only
// an opaque handle and pointer.
struct ScriptingObjectHooks
{
    uint32_t (*newHandle)(void* wrapper) = nullptr;
    void (*freeHandle)(uint32_t handle) = nullptr;
    // Clears the wrapper's native-object field.
    void (*clearNativePointer)(void* wrapper) = nullptr;
    // The instance ID a wrapper carries (0 for none).
    int (*instanceIDOfWrapper)(void* wrapper) = nullptr;
};
const ScriptingObjectHooks& GetScriptingObjectHooks();
// The instance ID behind a managed wrapper; 0 for null.
int InstanceIDFromManaged(void* wrapper);
void SetScriptingObjectHooks(const ScriptingObjectHooks& hooks);
// Missing on both sides: equal; one missing: unequal; else the IDs decide.
bool CompareBaseObjects(const Object* a, const Object* b);
// Main thread only: may load.
bool IsManagedObjectAlive(const Object* cachedObject, int instanceID);

// ---------------------------------------------------------------------------
// Cast helpers.
namespace Kavra
{
class GameObject;
class Component;
} // namespace Kavra
Kavra::GameObject* CastToGameObject(Object* object);
Kavra::Component* CastToComponent(Object* object);
Object* AsMonoBehaviour(Object* object);

bool IsPlayModeActive();
// True unless a tool that reads or writes data without running it says so.
void SetPlayModeActive(bool active);
