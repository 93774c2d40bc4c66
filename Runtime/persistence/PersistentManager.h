#pragma once
// The persistent manager: the one owner of the serialized files of the
// player, of the mapping between instance IDs and (file, local identifier),
// and of object loading, on demand and on the loading thread.
//
// Locks, always taken in this order: the persistent manager lock, then the
// thread-loading lock, then the object lock. The object lock is a leaf: no
// code here takes another lock while holding it. The stream path lock is
// taken alone or under the persistent manager lock.
#include <deque>
#include <list>
#include <map>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/foundation/Mutex.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/foundation/Types.h"
#include "Runtime/persistence/PoolNodeAllocator.h"

class Object;
class ObjectDataFile;
class PostLoadQueue;

struct StoredObjectKey
{
    SInt32 serializedFileIndex = -1; // -1: none
    SInt32 localIdentifier = 0;

    friend bool operator<(const StoredObjectKey& a, const StoredObjectKey& b)
    {
        if (a.serializedFileIndex != b.serializedFileIndex)
            return a.serializedFileIndex < b.serializedFileIndex;
        return a.localIdentifier < b.localIdentifier;
    }
    friend bool operator==(const StoredObjectKey& a, const StoredObjectKey& b)
    {
        return a.serializedFileIndex == b.serializedFileIndex && a.localIdentifier == b.localIdentifier;
    }
};

// Both directions between positive instance IDs and stored objects, plus the
// reserved range of a scene file read as a whole (no map entries).
class InstanceIDTable
{
public:
    InstanceIDTable();
    InstanceIDTable(const InstanceIDTable&) = delete;
    InstanceIDTable& operator=(const InstanceIDTable&) = delete;

    // Hands out the next even ID on first sight; 0 for file -1.
    SInt32 StoredObjectKeyToInstanceID(const StoredObjectKey& key);
    bool InstanceIDToStoredObjectKey(SInt32 instanceID, StoredObjectKey& key) const;
    void RemoveInstanceID(SInt32 instanceID);
    void RemoveFile(SInt32 fileIndex, DynamicArray<SInt32>& removedIDs);
    // IDs of the file whose objects are in memory.
    void CollectLoadedInstanceIDs(SInt32 fileIndex, std::set<SInt32>& out) const;

    // first = highest + 2, last = first + 2 * highestLocal; returns first,
    // or 0 (nothing reserved) when the range does not fit the positive IDs.
    SInt32 ReserveRange(SInt32 fileIndex, SInt32 highestLocal);
    void EndReservedRange();
    bool IsInReservedRange(SInt32 instanceID) const;
    SInt32 GetReservedFile() const { return m_ReservedFile; }

    SInt32 GetHighestInstanceID() const { return m_HighestInstanceID; }
    void RaiseHighestInstanceID(SInt32 minimum);
    size_t GetMappedCount() const { return m_InstanceIDToKey.size(); }

private:
    FixedBlockPool m_Pool;
    std::map<StoredObjectKey, SInt32, std::less<StoredObjectKey>,
             PoolNodeAllocator<std::pair<const StoredObjectKey, SInt32>>>
        m_KeyToInstanceID;
    std::map<SInt32, StoredObjectKey, std::less<SInt32>, PoolNodeAllocator<std::pair<const SInt32, StoredObjectKey>>>
        m_InstanceIDToKey;
    SInt32 m_HighestInstanceID = 0;
    SInt32 m_ReservedFirst = 0;
    SInt32 m_ReservedLast = 0;
    SInt32 m_ReservedHighestLocal = -1;
    SInt32 m_ReservedFile = -1;
};

// Progress of a loading batch; one step per listed object.
struct LoadProgress
{
    float* target = nullptr;
    float scale = 1.0f;
    float total = 0.0f;
    float done = 0.0f;

    void Step();
};

// An object read on the loading thread and not yet integrated.
struct PendingEntry
{
    SInt32 instanceID = 0;
    Object* object = nullptr;
    bool completed = false;
};

// Finish modes passed to FinishLoad by the manager.
enum
{
    kPersistentFinishLoadRead = 1,       // read on the calling thread
    kPersistentFinishLoadIntegrated = 3, // read on the loading thread, now integrated
};

class PersistentManager
{
public:
    // Relative path names ("mainData", "level0", "sharedassets0.assets") name
    // files of the data folder; with no data folder (tools, tests) they name
    // files of the working directory.
    PersistentManager(int cacheBlockCount, std::string_view dataFolder);
    virtual ~PersistentManager();
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    // Paths and file indices; the caller holds the lock.
    virtual SInt32 FileIndexFromPath(std::string_view path, int create) = 0;
    virtual EngineString PathFromFileIndex(SInt32 index) const = 0;

    void Lock() { m_Mutex.Lock(); }
    void Unlock() { m_Mutex.Unlock(); }
    Mutex& GetMutex() { return m_Mutex; }

    // ---- files and instance IDs (the caller holds the lock for these two)
    ObjectDataFile* GetSerializedFile(std::string_view path);
    ObjectDataFile* GetSerializedFileByIndex(SInt32 index);

    bool IsSerializedFileOpen(std::string_view path);
    SInt32 GetInstanceIDFromPathAndFileID(std::string_view path, SInt32 localIdentifier);
    int GetClassIDFromPathAndFileID(std::string_view path, SInt32 localIdentifier);
    // Relative to the file on top of the active file stack.
    SInt32 LocalFileReferenceToInstanceID(SInt32 fileID, SInt32 pathID);
    // False with (0, 0) for 0 or an object in no file.
    bool InstanceIDToLocalFileReference(SInt32 instanceID, SInt32& fileID, SInt32& pathID);
    bool InstanceIDToStoredObjectKey(SInt32 instanceID, StoredObjectKey& key);
    // mode 1: the object is being destroyed and may not be read again.
    void MakeObjectUnpersistent(SInt32 instanceID, int mode);
    bool ForgetFileInstanceIDs(std::string_view path);
    void CollectLoadedInstanceIDsAtPath(std::string_view path, std::set<SInt32>& out);
    bool IsObjectAvailable(SInt32 instanceID);
    void SetMinimumInstanceIDs();

    const EngineString& GetDataFolder() const { return m_DataFolder; }
    void SetPathRemap(std::string_view path, std::string_view target);
    // The file a path name stands for: its remap target, or the name itself,
    // made absolute against the data folder.
    EngineString RemapPath(std::string_view path);
    static bool IsBuiltinResourcesPath(std::string_view path);
    // A name inside the data folder: relative, without ".." components. Only
    // such names (and remapped ones) are opened from disk, so an external
    // reference in a file cannot reach files elsewhere.
    static bool IsDataFolderFileName(std::string_view path);

    bool LoadMemoryStream(std::string_view path, UInt8** blocks, UInt32 size, UInt32 offset);
    bool LoadExternalStream(std::string_view path, std::string_view realPath);
    bool LoadExternalStreamAtOffset(std::string_view path, std::string_view realPath, UInt32 options, UInt32 offset);
    void UnloadStream(std::string_view path);
    bool IsStreamLoaded(std::string_view path);
    void UnloadUnusedSerializedFiles();

    // ---- reading
    Object* ReadObject(SInt32 instanceID);
    bool ReloadFromDisk(Object* object);

    // ---- the loading thread
    Object* ReadObjectThreaded(SInt32 instanceID);
    void ReadObjectsThreaded(const SInt32* instanceIDs, int count, LoadProgress* progress);
    // count -1 reads every object of the file (localIdentifiers is filled);
    // otherwise the first count identifiers. instanceIDs receives their IDs.
    // Returns true when it failed (no such file).
    bool ReadWholeFileThreaded(std::string_view path, DynamicArray<SInt32>& localIdentifiers,
                               DynamicArray<SInt32>& instanceIDs, int count, bool reserveIDs, LoadProgress* progress);
    void FilterLoadedInstanceIDs(SInt32* instanceIDs, int count);
    Object* FindPendingObject(SInt32 instanceID);
    bool IsPendingOrLoading(SInt32 instanceID);
    bool HasPendingObjects();
    size_t GetPendingObjectCount();
    void AllowIntegrationAndWait();
    void SetIntegrationAllowed(bool allowed);
    bool IsIntegrationAllowed();

    // ---- the main thread
    void IntegratePendingObjects(float budgetSeconds);
    void IntegrateAllPendingObjects();
    void MovePendingObjectsToQueue(PostLoadQueue& queue);
    void FinishPostLoadQueue(PostLoadQueue& queue);

    size_t GetFileCount() const { return m_Files.size(); }
    SInt32 GetHighestInstanceID() const { return m_Remapper.GetHighestInstanceID(); }

protected:
    void AddFileEntry();

private:
    typedef std::map<SInt32, SInt32> IndexTable;
    typedef std::list<PendingEntry, PoolNodeAllocator<PendingEntry>> PendingList;
    typedef std::map<SInt32, PendingList::iterator, std::less<SInt32>,
                     PoolNodeAllocator<std::pair<const SInt32, PendingList::iterator>>>
        PendingIndex;

    bool HasPathRemap(std::string_view path);
    void BuildFileReferenceTables(SInt32 index);
    void ClearFileReferenceTables(SInt32 index);
    void DestroyReader(SInt32 index);
    bool LoadExternalStreamImpl(std::string_view path, std::string_view realPath, UInt32 options, UInt32 offset,
                                bool replaceOpen);
    void InsertStreamPath(std::string_view path);

    SInt32 ActiveFile() const { return m_ActiveFileStack.empty() ? -1 : m_ActiveFileStack.back(); }
    PendingEntry& AddPendingEntry(SInt32 instanceID);
    // Reads one object of an open file into a new pending entry.
    void ReadIntoPendingEntry(ObjectDataFile& file, SInt32 localIdentifier, SInt32 instanceID, bool persistent,
                              LoadProgress* progress);
    void EmptyLoadingNowSet();
    // The caller holds the persistent manager lock.
    Object* TakeCompletedPendingObject(SInt32 instanceID, bool& wasPending);
    // Called with the thread-loading lock held; releases it. False when
    // there was no object or its ID was taken (it is then destroyed).
    bool ActivatePendingObject(PendingEntry entry);

    int m_CacheBlockCount;
    EngineString m_DataFolder;
    std::vector<ObjectDataFile*> m_Files;
    std::vector<IndexTable> m_GlobalToLocal;
    std::vector<IndexTable> m_LocalToGlobal;
    InstanceIDTable m_Remapper;
    std::vector<std::pair<EngineString, EngineString>> m_PathRemap; // sorted, case folded
    std::deque<SInt32> m_ActiveFileStack;
    std::set<EngineString> m_StreamPaths;

    Mutex m_Mutex;
    Mutex m_ThreadLoadingMutex;
    Mutex m_StreamPathMutex;

    // Thread-loading state, under m_ThreadLoadingMutex.
    bool m_IntegrationAllowed = false;
    FixedBlockPool m_ListPool;
    FixedBlockPool m_IndexPool;
    PendingList m_Pending;
    PendingIndex m_PendingIndex;
    std::set<SInt32> m_LoadingNow;
    // Files whose names were refused, reported once each.
    std::set<SInt32, std::less<SInt32>, StlAllocator<SInt32, kMemSerialization>> m_RefusedFiles;
};

class PathNamePersistentManager : public PersistentManager
{
public:
    PathNamePersistentManager(int cacheBlockCount, std::string_view dataFolder)
        : PersistentManager(cacheBlockCount, dataFolder)
    {
    }

    SInt32 FileIndexFromPath(std::string_view path, int create) override;
    EngineString PathFromFileIndex(SInt32 index) const override;

private:
    std::map<EngineString, SInt32, std::less<>> m_PathIndex; // lowercased path -> index
    std::vector<EngineString> m_Paths;                       // as first registered
};

// Creates the singleton (cache block count 2) over the data folder (made
// absolute; empty: the working directory) and installs the object model's
// hooks; DeletePersistentManager removes both.
void CreatePersistentManager(std::string_view dataFolder = std::string_view());
void DeletePersistentManager();
PersistentManager& GetPersistentManager();
PersistentManager* GetPersistentManagerPtr();

struct PersistentManagerAutoLock
{
    explicit PersistentManagerAutoLock(PersistentManager& manager) : m_Manager(manager) { m_Manager.Lock(); }
    ~PersistentManagerAutoLock() { m_Manager.Unlock(); }
    PersistentManagerAutoLock(const PersistentManagerAutoLock&) = delete;
    PersistentManagerAutoLock& operator=(const PersistentManagerAutoLock&) = delete;

private:
    PersistentManager& m_Manager;
};
