/*
 * Gives objects stored in data files their instance IDs and reads them, either on the calling
 * thread or on a loading thread that leaves them in a pending list until the main thread
 * integrates them. A path becomes a file index, the index and a local identifier form a key, and
 * InstanceIDTable turns keys into IDs and back; the reader of a file opens on first use. m_Mutex
 * guards files, tables and the active file stack, m_ThreadLoadingMutex the pending list. Where
 * both are held, m_Mutex is taken first, and both are locked again by a thread that already holds
 * them.
 */
#include "Runtime/persistence/PersistentManager.h"

#include <algorithm>
#include <climits>

#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/foundation/TimeUtilities.h"
#include "Runtime/objects/Object.h"
#include "Runtime/persistence/ObjectDataFile.h"
#include "Runtime/objects/PostLoadQueue.h"

namespace
{
// Fits the nodes of every map, set and list the manager keeps.
constexpr size_t kNodeBlockSize = 48;
constexpr size_t kNodeBubbleSize = 0x4000;
constexpr UInt32 kFileCacheBlockSize = 7168;
constexpr UInt32 kStreamOptions = 0x100;
constexpr SInt32 kMinimumFileInstanceID = 10000;
// File objects have even positive instance IDs up to this.
constexpr SInt64 kMaxFileInstanceID = 0x7FFFFFFE;

// Null until CreatePersistentManager and again after DeletePersistentManager, so the hooks below
// test it on each call.
PersistentManager* g_PersistentManager = nullptr;
} // namespace

// ---------------------------------------------------------------------------
// InstanceIDTable

InstanceIDTable::InstanceIDTable()
    : m_Pool("Remapper pool", kNodeBlockSize, kNodeBubbleSize, kMemPoolAlloc),
      m_KeyToInstanceID(std::less<StoredObjectKey>(),
                        PoolNodeAllocator<std::pair<const StoredObjectKey, SInt32>>(&m_Pool)),
      m_InstanceIDToKey(std::less<SInt32>(), PoolNodeAllocator<std::pair<const SInt32, StoredObjectKey>>(&m_Pool))
{
}

// Returns the ID a key already has or hands out the next even one. With the highest ID at 10000,
// the first new key gets 10002 and the second 10004; asking for the first again still gives 10002.
SInt32 InstanceIDTable::StoredObjectKeyToInstanceID(const StoredObjectKey& key)
{
    // File index -1 stands for no file, so the reference is null and uses up no ID.
    if (key.serializedFileIndex == -1)
        return 0;
    // The range covers exactly 0 to its highest local identifier; anything
    // else of that file is mapped like any other file's objects.
    if (m_ReservedFile != -1 && key.serializedFileIndex == m_ReservedFile && key.localIdentifier >= 0 &&
        key.localIdentifier <= m_ReservedHighestLocal)
        return static_cast<SInt32>(SInt64(m_ReservedFirst) + 2 * SInt64(key.localIdentifier));
    auto found = m_KeyToInstanceID.find(key);
    if (found != m_KeyToInstanceID.end())
        return found->second;
    // The next ID is two higher, so the test leaves room for it: at 0x7FFFFFFC one last ID,
    // 0x7FFFFFFE, can still be given, after that none.
    if (m_HighestInstanceID > kMaxFileInstanceID - 2)
    {
        ErrorString("No instance IDs are left for the objects of files; the reference reads as null.");
        return 0;
    }
    m_HighestInstanceID += 2;
    // Both maps change together here and in the two remove methods; an entry in only one of them
    // would make the two directions disagree.
    m_KeyToInstanceID.emplace(key, m_HighestInstanceID);
    m_InstanceIDToKey.emplace(m_HighestInstanceID, key);
    return m_HighestInstanceID;
}

bool InstanceIDTable::IsInReservedRange(SInt32 instanceID) const
{
    return m_ReservedFile != -1 && instanceID >= m_ReservedFirst && instanceID <= m_ReservedLast;
}

// IDs of the reserved range stand in neither map, so the range is tried first and the local
// identifier worked out from the distance to its start: with the range starting at 10002, ID 10008
// is local identifier 3.
bool InstanceIDTable::InstanceIDToStoredObjectKey(SInt32 instanceID, StoredObjectKey& key) const
{
    if (IsInReservedRange(instanceID))
    {
        key.serializedFileIndex = m_ReservedFile;
        key.localIdentifier = (instanceID - m_ReservedFirst) / 2;
        return true;
    }
    auto found = m_InstanceIDToKey.find(instanceID);
    if (found == m_InstanceIDToKey.end())
    {
        // A failed lookup resets the key, so no value from an earlier use of the variable remains
        // in it.
        key = StoredObjectKey();
        return false;
    }
    key = found->second;
    return true;
}

void InstanceIDTable::RemoveInstanceID(SInt32 instanceID)
{
    auto found = m_InstanceIDToKey.find(instanceID);
    if (found == m_InstanceIDToKey.end())
        return;
    // The key is read from the entry that the next line erases, so this order matters.
    m_KeyToInstanceID.erase(found->second);
    m_InstanceIDToKey.erase(found);
}

void InstanceIDTable::RemoveFile(SInt32 fileIndex, DynamicArray<SInt32>& removedIDs)
{
    // Relies on keys being sorted by file index and then by local identifier: INT_MIN finds the
    // first key of the file, and the file's keys follow without a gap.
    auto first = m_KeyToInstanceID.lower_bound(StoredObjectKey{fileIndex, INT_MIN});
    auto last = first;
    while (last != m_KeyToInstanceID.end() && last->first.serializedFileIndex == fileIndex)
    {
        removedIDs.push_back(last->second);
        m_InstanceIDToKey.erase(last->second);
        ++last;
    }
    // The forward map is erased in one go after the walk, which keeps the iterators valid while
    // the reverse map loses its entries one at a time.
    m_KeyToInstanceID.erase(first, last);
}

void InstanceIDTable::CollectLoadedInstanceIDs(SInt32 fileIndex, std::set<SInt32>& out) const
{
    // Held across the whole walk, since the lookup used below does not lock for itself.
    InstanceIDMapLock lock;
    for (auto it = m_KeyToInstanceID.lower_bound(StoredObjectKey{fileIndex, INT_MIN});
         it != m_KeyToInstanceID.end() && it->first.serializedFileIndex == fileIndex; ++it)
        if (FindObjectByInstanceIDUnlocked(it->second) != nullptr)
            out.insert(it->second);
}

// Sets aside one ID for each local identifier from 0 to highestLocal without storing map entries.
// With the highest ID at 10000 and highestLocal 5, the range is 10002 to 10012 and the next
// ordinary ID is 10014. Returns 0 and changes nothing if the range does not fit.
SInt32 InstanceIDTable::ReserveRange(SInt32 fileIndex, SInt32 highestLocal)
{
    // Computed in 64 bits, so a range that is too long shows up as a large number in the test
    // below instead of wrapping round.
    const SInt64 first = SInt64(m_HighestInstanceID) + 2;
    const SInt64 last = first + 2 * SInt64(highestLocal);
    if (highestLocal < 0 || last > kMaxFileInstanceID)
        return 0;
    m_ReservedFirst = static_cast<SInt32>(first);
    m_ReservedLast = static_cast<SInt32>(last);
    m_ReservedHighestLocal = highestLocal;
    m_ReservedFile = fileIndex;
    m_HighestInstanceID = m_ReservedLast;
    return m_ReservedFirst;
}

// From here on the range's IDs no longer lead to a file. The highest instance ID stays where
// ReserveRange put it, so they are not handed out a second time.
void InstanceIDTable::EndReservedRange()
{
    m_ReservedFirst = 0;
    m_ReservedLast = 0;
    m_ReservedHighestLocal = -1;
    m_ReservedFile = -1;
}

// Only ever raises the mark; lowering it would hand out IDs already in use.
void InstanceIDTable::RaiseHighestInstanceID(SInt32 minimum)
{
    if (m_HighestInstanceID < minimum)
        m_HighestInstanceID = minimum;
}

void LoadProgress::Step()
{
    // Capped at the total, so extra steps cannot push the value past scale. With total 4 and scale
    // 0.5, the first step writes 0.125 and the fourth 0.5; a total of 0 writes 1 and avoids the
    // division.
    done = std::min(done + 1.0f, total);
    if (target != nullptr)
        *target = total == 0.0f ? 1.0f : done * scale / total;
}

// ---------------------------------------------------------------------------
// Files and paths

PersistentManager::PersistentManager(int cacheBlockCount, std::string_view dataFolder)
    : m_CacheBlockCount(cacheBlockCount), m_DataFolder(dataFolder),
      m_ListPool("Remapper pool", kNodeBlockSize, kNodeBubbleSize, kMemPoolAlloc),
      m_IndexPool("RemapperMap pool", kNodeBlockSize, kNodeBubbleSize, kMemPoolAlloc),
      m_Pending(PoolNodeAllocator<PendingEntry>(&m_ListPool)),
      m_PendingIndex(std::less<SInt32>(),
                     PoolNodeAllocator<std::pair<const SInt32, PendingList::iterator>>(&m_IndexPool))
{
}

PersistentManager::~PersistentManager()
{
    // Objects read on the loading thread and never integrated are no one
    // else's: nothing refers to them yet.
    {
        Mutex::AutoLock loading(m_ThreadLoadingMutex);
        InstanceIDMapLock lock;
        for (PendingEntry& entry : m_Pending)
            DestroyObjectNow(entry.object);
        m_PendingIndex.clear();
        m_Pending.clear();
    }
    for (size_t i = 0; i < m_Files.size(); ++i)
        DestroyReader(static_cast<SInt32>(i));
}

// The three arrays grow together, so one file index is valid in all of them. Growing can move
// their elements, so no reference into them may be kept across a call that can add a file.
void PersistentManager::AddFileEntry()
{
    m_Files.push_back(nullptr);
    m_GlobalToLocal.emplace_back();
    m_LocalToGlobal.emplace_back();
}

// Paths are compared in lower case, so "Level0" and "level0" share one index, while m_Paths keeps
// the spelling that came first. An unknown path is added only when create is 1; otherwise the
// answer is -1.
SInt32 PathNamePersistentManager::FileIndexFromPath(std::string_view path, int create)
{
    const EngineString lowered = ToLower(path);
    const EngineString key(lowered.data(), lowered.size());
    auto found = m_PathIndex.find(key);
    if (found != m_PathIndex.end())
        return found->second;
    if (create != 1)
        return -1;
    const SInt32 index = static_cast<SInt32>(m_Paths.size());
    m_PathIndex.emplace(key, index);
    m_Paths.push_back(path);
    AddFileEntry();
    return index;
}

// Returns an empty string for an index out of range, which GetSerializedFileByIndex takes as a
// file that cannot be opened.
EngineString PathNamePersistentManager::PathFromFileIndex(SInt32 index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_Paths.size())
        return EngineString();
    return m_Paths[static_cast<size_t>(index)];
}

// Closes the reader and empties its slot, but leaves the reference tables to the caller. The index
// has to be in range; an empty slot is fine.
void PersistentManager::DestroyReader(SInt32 index)
{
    ObjectDataFile*& file = m_Files[static_cast<size_t>(index)];
    if (file == nullptr)
        return;
    // The resource images belong to the reader that was opened with them.
    const ResourceImageSet images = file->GetResourceImages();
    // The image pointers were copied out above because the reader holds the set; it goes before
    // the images it was opened with.
    KAVRA_DELETE(file, kMemSerialization);
    file = nullptr;
    for (ResourceImage* image : images.images)
        if (image != nullptr)
            KAVRA_DELETE(image, kMemSerialization);
}

void PersistentManager::ClearFileReferenceTables(SInt32 index)
{
    m_GlobalToLocal[static_cast<size_t>(index)].clear();
    m_LocalToGlobal[static_cast<size_t>(index)].clear();
}

// Translates between the file numbers used inside one file and the manager's indices, in both
// directions. For file 3 with externals at indices 7 and 9, local 0 is 3, local 1 is 7 and local 2
// is 9.
void PersistentManager::BuildFileReferenceTables(SInt32 index)
{
    ClearFileReferenceTables(index);
    // Externals are copied first: FileIndexFromPath may grow the tables.
    const DynamicArray<ExternalFileRecord> externals = m_Files[static_cast<size_t>(index)]->GetExternals();
    for (size_t i = 0; i < externals.size(); ++i)
    {
        const SInt32 global = FileIndexFromPath(externals[i].path, 1);
        const SInt32 local = static_cast<SInt32>(i + 1);
        // If two externals name the same file, both local numbers lead to it, but the way back
        // gives the later one.
        m_GlobalToLocal[static_cast<size_t>(index)][global] = local;
        m_LocalToGlobal[static_cast<size_t>(index)][local] = global;
    }
    // Written after the externals, so a file that lists itself as an external still refers to
    // itself as 0.
    m_GlobalToLocal[static_cast<size_t>(index)][index] = 0;
    m_LocalToGlobal[static_cast<size_t>(index)][0] = index;
}

// Adds the path to the index if it is new, even when no such file can be opened.
ObjectDataFile* PersistentManager::GetSerializedFile(std::string_view path)
{
    return GetSerializedFileByIndex(FileIndexFromPath(path, 1));
}

// Returns the open reader or opens the file now; null means it could not be opened. The manager
// keeps ownership, and the pointer dies when the file is unloaded, so the other methods use it
// only while they hold m_Mutex.
ObjectDataFile* PersistentManager::GetSerializedFileByIndex(SInt32 index)
{
    Mutex::AutoLock lock(m_Mutex);
    if (index < 0 || static_cast<size_t>(index) >= m_Files.size())
        return nullptr;
    if (m_Files[static_cast<size_t>(index)] != nullptr)
        return m_Files[static_cast<size_t>(index)];

    const EngineString path = PathFromFileIndex(index);
    if (path.empty())
        return nullptr;
    // Names also come from the external lists of other files, not just from callers. A name
    // without a remap entry therefore has to stay inside the data folder, while a remapped one may
    // point anywhere.
    if (!HasPathRemap(path) && !IsDataFolderFileName(path))
    {
        // The insert succeeds only the first time, so a file that many references name is reported
        // once.
        if (m_RefusedFiles.insert(index).second)
            ErrorString("The file name '" + path +
                        "' leaves the data folder; it is not opened and references into it read as null.");
        return nullptr;
    }
    const EngineString real = RemapPath(path);
    if (!FileExists(real))
        return nullptr;
    const bool builtin = IsBuiltinResourcesPath(path);

    ObjectDataFile* file = KAVRA_NEW(ObjectDataFile, kMemSerialization)();
    // Stored before it is opened, because the failure path below closes the reader through its
    // slot.
    m_Files[static_cast<size_t>(index)] = file;
    ResourceImageSet images;
    static const char* const kImageExtensions[kResourceImageCount] = {"resG", "res", "resS"};
    // Looks next to the real file, after remapping, for each kind of resource image. One that does
    // not exist gets no ResourceImage, which is why DestroyReader skips null entries.
    for (int kind = 0; kind < kResourceImageCount; ++kind)
    {
        const EngineString imagePath = AppendExtension(real, kImageExtensions[kind]);
        if (FileExists(imagePath))
            images.images[kind] = KAVRA_NEW(ResourceImage, kMemSerialization)(
                EngineString(imagePath.data(), imagePath.size()), kind == kResourceImageStreamed);
    }
    if (!file->InitFromFile(real, images, kFileCacheBlockSize, static_cast<UInt32>(m_CacheBlockCount),
                            builtin ? UInt32(kBuiltinResourcesFile) : 0u, 0))
    {
        DestroyReader(index);
        return nullptr;
    }
    // Has to follow a successful open, since the externals come from the reader.
    BuildFileReferenceTables(index);
    return m_Files[static_cast<size_t>(index)];
}

bool PersistentManager::IsSerializedFileOpen(std::string_view path)
{
    Mutex::AutoLock lock(m_Mutex);
    // Asks with create 0, so a mere question does not add the path.
    const SInt32 index = FileIndexFromPath(path, 0);
    return index != -1 && m_Files[static_cast<size_t>(index)] != nullptr;
}

// Neither opens the file nor checks that the object exists; the key simply gets an ID, which a
// later read may find nothing behind.
SInt32 PersistentManager::GetInstanceIDFromPathAndFileID(std::string_view path, SInt32 localIdentifier)
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Remapper.StoredObjectKeyToInstanceID(StoredObjectKey{FileIndexFromPath(path, 1), localIdentifier});
}

int PersistentManager::GetClassIDFromPathAndFileID(std::string_view path, SInt32 localIdentifier)
{
    Mutex::AutoLock lock(m_Mutex);
    // An unknown path gives index -1, which the lookup turns into null and this method into -1. A
    // known file that is closed gets opened.
    ObjectDataFile* file = GetSerializedFileByIndex(FileIndexFromPath(path, 0));
    if (file == nullptr || !file->IsAvailable(localIdentifier))
        return -1;
    return file->GetClassID(localIdentifier);
}

// Turns a reference as stored in a file into an instance ID, relative to the file being read. If
// that file's external 1 is file 7, the pair (1, 42) becomes the key {7, 42}. File 7 itself is not
// opened.
SInt32 PersistentManager::LocalFileReferenceToInstanceID(SInt32 fileID, SInt32 pathID)
{
    Mutex::AutoLock lock(m_Mutex);
    const SInt32 current = ActiveFile();
    // Path ID 0 is the null reference, and without an active file the numbers have no meaning.
    if (pathID == 0 || current < 0)
        return 0;
    SInt32 file = current;
    // File ID 0 is the active file itself; other numbers go through its table, and one missing
    // there reads as null.
    if (fileID != 0)
    {
        const IndexTable& table = m_LocalToGlobal[static_cast<size_t>(current)];
        auto found = table.find(fileID);
        if (found == table.end())
            return 0;
        file = found->second;
    }
    return m_Remapper.StoredObjectKeyToInstanceID(StoredObjectKey{file, pathID});
}

// The reverse of LocalFileReferenceToInstanceID, again relative to the active file. The outputs
// are zeroed first, so each failure leaves a null reference in them.
bool PersistentManager::InstanceIDToLocalFileReference(SInt32 instanceID, SInt32& fileID, SInt32& pathID)
{
    fileID = 0;
    pathID = 0;
    Mutex::AutoLock lock(m_Mutex);
    StoredObjectKey key;
    if (instanceID == 0 || !m_Remapper.InstanceIDToStoredObjectKey(instanceID, key) || key.serializedFileIndex < 0)
        return false;
    const SInt32 current = ActiveFile();
    if (current < 0)
        return false;
    IndexTable& globalToLocal = m_GlobalToLocal[static_cast<size_t>(current)];
    auto found = globalToLocal.find(key.serializedFileIndex);
    if (found != globalToLocal.end())
    {
        fileID = found->second;
        pathID = key.localIdentifier;
        return true;
    }
    // Only while a file is written: the reference becomes a new external.
    ObjectDataFile* file = m_Files[static_cast<size_t>(current)];
    if (file == nullptr)
        return false;
    ExternalFileRecord record;
    record.path = PathFromFileIndex(key.serializedFileIndex);
    const SInt32 local = file->AddExternal(record);
    // Entered in both tables, so the next reference to the same file finds this number and adds no
    // second external.
    globalToLocal[key.serializedFileIndex] = local;
    m_LocalToGlobal[static_cast<size_t>(current)][local] = key.serializedFileIndex;
    fileID = local;
    pathID = key.localIdentifier;
    return true;
}

bool PersistentManager::InstanceIDToStoredObjectKey(SInt32 instanceID, StoredObjectKey& key)
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Remapper.InstanceIDToStoredObjectKey(instanceID, key);
}

// Cuts the tie between an object and its file. Only a loaded object that is already not persistent
// returns early; an ID with no object in memory still loses its mapping. Mode 1 also marks the
// stored object as destroyed in its reader.
void PersistentManager::MakeObjectUnpersistent(SInt32 instanceID, int mode)
{
    {
        Object* object = FindObjectByInstanceID(instanceID);
        if (object != nullptr && !object->IsPersistent())
            return;
    }
    Mutex::AutoLock lock(m_Mutex);
    // Done before RemoveInstanceID, which takes away the key this step needs.
    if (mode == 1)
    {
        StoredObjectKey key;
        if (m_Remapper.InstanceIDToStoredObjectKey(instanceID, key) && key.serializedFileIndex != -1)
            if (ObjectDataFile* file = GetSerializedFileByIndex(key.serializedFileIndex))
                file->MarkObjectDestroyed(key.localIdentifier);
    }
    m_Remapper.RemoveInstanceID(instanceID);
    // Looked up again: the object may have gone while we waited for the lock.
    InstanceIDMapLock objectLock;
    if (Object* object = FindObjectByInstanceIDUnlocked(instanceID))
        object->SetPersistent(false);
}

// Objects already in memory stay there, but their IDs no longer lead to the file. The next lookup
// of one of these keys hands out a new ID.
bool PersistentManager::ForgetFileInstanceIDs(std::string_view path)
{
    Mutex::AutoLock lock(m_Mutex);
    const SInt32 index = FileIndexFromPath(path, 0);
    if (index == -1)
        return false;
    DynamicArray<SInt32> removed;
    m_Remapper.RemoveFile(index, removed);
    return true;
}

void PersistentManager::CollectLoadedInstanceIDsAtPath(std::string_view path, std::set<SInt32>& out)
{
    Mutex::AutoLock lock(m_Mutex);
    const SInt32 index = FileIndexFromPath(path, 0);
    if (index != -1)
        m_Remapper.CollectLoadedInstanceIDs(index, out);
}

bool PersistentManager::IsObjectAvailable(SInt32 instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    // An object that is pending or being loaded counts as available without a look at its file.
    if (IsPendingOrLoading(instanceID))
        return true;
    StoredObjectKey key;
    if (!m_Remapper.InstanceIDToStoredObjectKey(instanceID, key))
        return false;
    ObjectDataFile* file = GetSerializedFileByIndex(key.serializedFileIndex);
    if (file == nullptr || !file->IsAvailable(key.localIdentifier))
        return false;
    // A stored object whose class is unknown or abstract could not be created, so it counts as
    // missing.
    const ClassRecord* record = FindClassRecord(file->GetClassID(key.localIdentifier));
    return record != nullptr && !record->isAbstract;
}

// Raises the mark to 10000, so that the first file object after this gets 10002 at the lowest.
// Calling it when higher IDs are in use leaves the file IDs as they are.
void PersistentManager::SetMinimumInstanceIDs()
{
    {
        Mutex::AutoLock lock(m_Mutex);
        m_Remapper.RaiseHighestInstanceID(kMinimumFileInstanceID);
    }
    SetMinimumRuntimeInstanceID();
}

namespace
{
// m_PathRemap is kept sorted by this comparison, and its users test the entry found with the same
// case-insensitive compare. A change to one without the other would make the binary search miss
// entries.
struct RemapLess
{
    bool operator()(const std::pair<EngineString, EngineString>& entry, std::string_view path) const
    {
        return CompareIgnoreCase(entry.first, path) < 0;
    }
};
} // namespace

void PersistentManager::SetPathRemap(std::string_view path, std::string_view target)
{
    Mutex::AutoLock lock(m_Mutex);
    auto it = std::lower_bound(m_PathRemap.begin(), m_PathRemap.end(), path, RemapLess());
    const bool present = it != m_PathRemap.end() && CompareIgnoreCase(it->first, path) == 0;
    // An empty target means no remap: it removes the entry if there is one and adds nothing.
    if (target.empty())
    {
        if (present)
            m_PathRemap.erase(it);
        return;
    }
    if (present)
        it->second = target;
    else
        m_PathRemap.insert(it, std::make_pair(EngineString(path), EngineString(target)));
}

// Swaps in the remap target, if any, and then makes the name absolute. A relative name goes under
// the data folder; one that starts with a slash, or any name when no data folder is set, goes
// through MakeAbsolutePath.
EngineString PersistentManager::RemapPath(std::string_view path)
{
    Mutex::AutoLock lock(m_Mutex);
    auto it = std::lower_bound(m_PathRemap.begin(), m_PathRemap.end(), path, RemapLess());
    // A view into the map entry or the argument; it stays valid because the lock is held until the
    // result is built.
    const std::string_view name =
        it != m_PathRemap.end() && CompareIgnoreCase(it->first, path) == 0 ? std::string_view(it->second) : path;
    return !name.empty() && name[0] != '/' && !m_DataFolder.empty() ? JoinPath(m_DataFolder, name)
                                                                    : MakeAbsolutePath(name);
}

bool PersistentManager::HasPathRemap(std::string_view path)
{
    Mutex::AutoLock lock(m_Mutex);
    auto it = std::lower_bound(m_PathRemap.begin(), m_PathRemap.end(), path, RemapLess());
    return it != m_PathRemap.end() && CompareIgnoreCase(it->first, path) == 0;
}

// Accepts only relative names without a ".." component: "a/../b" is refused, "a..b" is fine. A
// zero byte is refused as well, because system file calls would end the name there and open
// something other than what was checked.
bool PersistentManager::IsDataFolderFileName(std::string_view path)
{
    if (path.empty() || path.front() == '/' || path.find('\0') != std::string_view::npos)
        return false;
    // Backslashes count as separators too: some tools write them.
    for (size_t start = 0; start <= path.size();)
    {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = path.size();
        if (path.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

bool PersistentManager::IsBuiltinResourcesPath(std::string_view path)
{
    return EqualsIgnoreCase(path, "library/kavra default resources") ||
           EqualsIgnoreCase(path, "library/kavra_web_old") || EqualsIgnoreCase(path, "library/kavra editor resources");
}

// Stream paths have a lock of their own, so IsStreamLoaded need not wait for a long read that
// holds m_Mutex.
void PersistentManager::InsertStreamPath(std::string_view path)
{
    Mutex::AutoLock lock(m_StreamPathMutex);
    m_StreamPaths.insert(path);
}

bool PersistentManager::LoadMemoryStream(std::string_view path, UInt8** blocks, UInt32 size, UInt32 offset)
{
    Mutex::AutoLock lock(m_Mutex);
    const SInt32 index = FileIndexFromPath(path, 1);
    if (index == -1)
        return false;
    // Callers check that no reader is open; one that is would leak.
    DestroyReader(index);
    ObjectDataFile* file = KAVRA_NEW(ObjectDataFile, kMemSerialization)();
    m_Files[static_cast<size_t>(index)] = file;
    const UInt32 options = IsBuiltinResourcesPath(path) ? (kBuiltinResourcesFile | kStreamOptions) : kStreamOptions;
    if (!file->InitFromMemory(blocks, size, offset, options))
    {
        DestroyReader(index);
        return false;
    }
    BuildFileReferenceTables(index);
    InsertStreamPath(path);
    return true;
}

// Opens realPath as the reader for path. With replaceOpen false, an open reader is left alone and
// the call fails; with true, the message is logged and the new reader takes over.
bool PersistentManager::LoadExternalStreamImpl(std::string_view path, std::string_view realPath, UInt32 options,
                                               UInt32 offset, bool replaceOpen)
{
    Mutex::AutoLock lock(m_Mutex);
    const SInt32 index = FileIndexFromPath(path, 1);
    if (index == -1)
        return false;
    if (m_Files[static_cast<size_t>(index)] != nullptr)
    {
        if (!replaceOpen)
            return false;
        ErrorString("Tryng to load a stream which is already loaded.");
    }
    // Checked before anything is closed, so a missing file leaves an open reader working.
    if (!FileExists(realPath))
        return false;
    ObjectDataFile* file = KAVRA_NEW(ObjectDataFile, kMemSerialization)();
    // The new reader stays out of the slot until it has opened. If that fails, the path ends up
    // fully unloaded: the old reader, the reference tables and the stream path all go.
    if (!file->InitFromFile(realPath, ResourceImageSet(), kFileCacheBlockSize, static_cast<UInt32>(m_CacheBlockCount),
                            options, offset))
    {
        KAVRA_DELETE(file, kMemSerialization);
        DestroyReader(index);
        ClearFileReferenceTables(index);
        Mutex::AutoLock streamLock(m_StreamPathMutex);
        m_StreamPaths.erase(path);
        return false;
    }
    // The new reader takes the old one's place; the old one is closed.
    DestroyReader(index);
    m_Files[static_cast<size_t>(index)] = file;
    // Keeps UnloadUnusedSerializedFiles from closing it, since opening the path again by name need
    // not lead to realPath.
    file->m_IsStream = true;
    BuildFileReferenceTables(index);
    InsertStreamPath(path);
    return true;
}

bool PersistentManager::LoadExternalStream(std::string_view path, std::string_view realPath)
{
    return LoadExternalStreamImpl(path, realPath, kStreamOptions, 0, true);
}

bool PersistentManager::LoadExternalStreamAtOffset(std::string_view path, std::string_view realPath, UInt32 options,
                                                   UInt32 offset)
{
    return LoadExternalStreamImpl(path, realPath, options, offset, false);
}

// Closes whatever reader is open at the path, stream or not. The path keeps its index and its
// objects keep their IDs; only the reader, the reference tables and the stream path go.
void PersistentManager::UnloadStream(std::string_view path)
{
    Mutex::AutoLock lock(m_Mutex);
    const SInt32 index = FileIndexFromPath(path, 0);
    if (index == -1 || m_Files[static_cast<size_t>(index)] == nullptr)
        return;
    DestroyReader(index);
    ClearFileReferenceTables(index);
    Mutex::AutoLock streamLock(m_StreamPathMutex);
    m_StreamPaths.erase(path);
}

bool PersistentManager::IsStreamLoaded(std::string_view path)
{
    Mutex::AutoLock lock(m_StreamPathMutex);
    return m_StreamPaths.count(path) != 0;
}

// Closes each reader that is neither in memory nor a stream. Indices and instance IDs stay, so the
// next GetSerializedFileByIndex opens the file again, but reader pointers obtained earlier are
// dead.
void PersistentManager::UnloadUnusedSerializedFiles()
{
    Mutex::AutoLock lock(m_Mutex);
    int unloaded = 0;
    int kept = 0;
    for (size_t i = 0; i < m_Files.size(); ++i)
    {
        ObjectDataFile* file = m_Files[i];
        if (file == nullptr)
            continue;
        if (file->m_LoadedFromMemory || file->m_IsStream)
        {
            ++kept;
            continue;
        }
        DestroyReader(static_cast<SInt32>(i));
        ClearFileReferenceTables(static_cast<SInt32>(i));
        ++unloaded;
    }
    ConsolePrintf(
        "Unloading %d Unused Serialized files (Serialized files now loaded: %d / Dirty serialized files: %d)\n",
        unloaded, kept, 0);
}

// ---------------------------------------------------------------------------
// Reading on the calling thread

Object* PersistentManager::ReadObject(SInt32 instanceID)
{
    // Tries the pending list first, then the objects in memory, then the file. The lock is held
    // throughout, so this waits while a threaded batch is reading.
    Mutex::AutoLock lock(m_Mutex);
    bool wasPending = false;
    if (Object* object = TakeCompletedPendingObject(instanceID, wasPending))
        return object;
    // Still being read on the loading thread: reading it here as well would
    // make a second object with the same ID. Integration publishes it.
    if (wasPending)
        return nullptr;
    // Another thread may have read it while this one waited for the lock.
    if (Object* object = FindObjectByInstanceID(instanceID))
        return object;

    StoredObjectKey key;
    if (!m_Remapper.InstanceIDToStoredObjectKey(instanceID, key) || key.serializedFileIndex == -1)
        return nullptr;
    ObjectDataFile* file = GetSerializedFileByIndex(key.serializedFileIndex);
    if (file == nullptr)
        return nullptr;

    // References met while the object is read are resolved against this file. A stack is needed
    // because reading one object can lead to reading another from a different file; each push
    // needs its pop.
    m_ActiveFileStack.push_back(key.serializedFileIndex);
    Object* object = nullptr;
    file->ReadObject(key.localIdentifier, instanceID, kCreateObjectDefault, true, nullptr, object);
    m_ActiveFileStack.pop_back();
    if (object != nullptr)
        object->FinishLoad(kPersistentFinishLoadRead);
    return object;
}

bool PersistentManager::ReloadFromDisk(Object* object)
{
    if (object == nullptr)
        return false;
    Mutex::AutoLock lock(m_Mutex);
    StoredObjectKey key;
    // The object has to have a file mapping still; MakeObjectUnpersistent and
    // ForgetFileInstanceIDs take it away.
    if (!m_Remapper.InstanceIDToStoredObjectKey(object->GetInstanceID(), key))
    {
        ErrorString("Trying to reload asset from disk that is not stored on disk");
        return false;
    }
    ObjectDataFile* file = key.serializedFileIndex == -1 ? nullptr : GetSerializedFileByIndex(key.serializedFileIndex);
    if (file == nullptr)
    {
        ErrorString("Trying to reload asset but can't find object on disk");
        return false;
    }
    m_ActiveFileStack.push_back(key.serializedFileIndex);
    // The existing object is passed in, where ReadObject passes null, so the object keeps its
    // address and its ID.
    file->ReadObject(key.localIdentifier, object->GetInstanceID(), kCreateObjectDefault, true, nullptr, object);
    m_ActiveFileStack.pop_back();
    object->FinishLoad(kPersistentFinishLoadRead);
    return true;
}

// ---------------------------------------------------------------------------
// The pending list

PendingEntry& PersistentManager::AddPendingEntry(SInt32 instanceID)
{
    // Returns the entry already there for a known ID, so an ID never has two entries.
    Mutex::AutoLock loading(m_ThreadLoadingMutex);
    auto found = m_PendingIndex.find(instanceID);
    if (found != m_PendingIndex.end())
        return *found->second;
    // The index stores list iterators, which stay valid while other entries come and go.
    m_Pending.push_back(PendingEntry{instanceID, nullptr, false});
    auto node = std::prev(m_Pending.end());
    m_PendingIndex.emplace(instanceID, node);
    return *node;
}

// Null means either that the ID is not pending or that its object is not created yet. An object
// returned may still be incomplete.
Object* PersistentManager::FindPendingObject(SInt32 instanceID)
{
    Mutex::AutoLock loading(m_ThreadLoadingMutex);
    auto found = m_PendingIndex.find(instanceID);
    return found == m_PendingIndex.end() ? nullptr : found->second->object;
}

void PersistentManager::EmptyLoadingNowSet()
{
    // Called when a batch ends, not after each object: an object pulled in by a reference may be
    // integrated before the batch reaches its own ID, and the entry here then keeps it from being
    // read twice.
    Mutex::AutoLock loading(m_ThreadLoadingMutex);
    m_LoadingNow.clear();
}

bool PersistentManager::IsPendingOrLoading(SInt32 instanceID)
{
    Mutex::AutoLock loading(m_ThreadLoadingMutex);
    return m_PendingIndex.count(instanceID) != 0 || m_LoadingNow.count(instanceID) != 0;
}

bool PersistentManager::HasPendingObjects()
{
    Mutex::AutoLock loading(m_ThreadLoadingMutex);
    return !m_Pending.empty();
}

size_t PersistentManager::GetPendingObjectCount()
{
    Mutex::AutoLock loading(m_ThreadLoadingMutex);
    return m_Pending.size();
}

void PersistentManager::SetIntegrationAllowed(bool allowed)
{
    // Integration tests this flag under the same lock before each object. Once false is set,
    // IntegratePendingObjects takes no further one, though an object already taken may still be
    // finishing its load.
    Mutex::AutoLock loading(m_ThreadLoadingMutex);
    m_IntegrationAllowed = allowed;
}

bool PersistentManager::IsIntegrationAllowed()
{
    Mutex::AutoLock loading(m_ThreadLoadingMutex);
    return m_IntegrationAllowed;
}

Object* PersistentManager::TakeCompletedPendingObject(SInt32 instanceID, bool& wasPending)
{
    // Locked by hand, because ActivatePendingObject releases the lock partway through.
    m_ThreadLoadingMutex.Lock();
    auto found = m_PendingIndex.find(instanceID);
    // Tells the caller apart two kinds of null: not pending, so it may read the object itself, or
    // pending but not to be had.
    wasPending = found != m_PendingIndex.end();
    if (!wasPending)
    {
        m_ThreadLoadingMutex.Unlock();
        return nullptr;
    }
    if (!found->second->completed)
    {
        ErrorString("Internal thread activation error. Activating object that has not been fully thread loaded.");
        m_ThreadLoadingMutex.Unlock();
        return nullptr;
    }
    // Copied, since the entry is erased before it is activated.
    const PendingEntry entry = *found->second;
    m_Pending.erase(found->second);
    m_PendingIndex.erase(found);
    return ActivatePendingObject(entry) ? entry.object : nullptr;
}

// Must be called with m_ThreadLoadingMutex held and the entry already out of the list; it returns
// with the lock released on every path. False means there is no object: none was created, or it
// could not be registered and was destroyed.
bool PersistentManager::ActivatePendingObject(PendingEntry entry)
{
    if (entry.object == nullptr)
    {
        m_ThreadLoadingMutex.Unlock();
        return false;
    }
    // Registered before the thread-loading lock goes, so the object is
    // always either pending or in the map.
    const bool registered = RegisterObjectWithIDLocked(entry.object);
    m_ThreadLoadingMutex.Unlock();
    if (!registered)
    {
        DestroyUnregisteredObject(entry.object);
        return false;
    }
    // Runs without the thread-loading lock, so the loading thread can go on adding entries
    // meanwhile.
    entry.object->FinishLoad(kPersistentFinishLoadIntegrated);
    return true;
}

// ---------------------------------------------------------------------------
// Reading on the loading thread

void PersistentManager::ReadIntoPendingEntry(ObjectDataFile& file, SInt32 localIdentifier, SInt32 instanceID,
                                             bool persistent, LoadProgress* progress)
{
    // Added before the object is read, so objects loaded through its references line up behind it:
    // if A refers to B, the list holds A, then B, and integration keeps that order.
    AddPendingEntry(instanceID);
    // Published before its data is read, so a reference back to it from its
    // own fields (or from an object it loads in turn) finds it; the entry
    // stays incomplete, so the main thread does not take it yet. The entry's
    // fields are written only under the thread-loading lock, which the main
    // thread reads them under.
    Object* object = file.CreateObjectToRead(localIdentifier, instanceID, kCreateObjectFromNonMainThread);
    if (object != nullptr)
    {
        {
            Mutex::AutoLock loading(m_ThreadLoadingMutex);
            auto found = m_PendingIndex.find(instanceID);
            if (found != m_PendingIndex.end())
                found->second->object = object;
        }
        file.ReadObject(localIdentifier, instanceID, kCreateObjectFromNonMainThread, persistent, nullptr, object);
    }
    if (progress != nullptr)
        progress->Step();
    // Runs on the loading thread before the entry is marked completed, so the main thread cannot
    // take the object while this is at work.
    if (object != nullptr)
        object->ThreadAwake();
    Mutex::AutoLock loading(m_ThreadLoadingMutex);
    // Searched for again, because the list may have been emptied by MovePendingObjectsToQueue
    // since the lock was last held.
    auto found = m_PendingIndex.find(instanceID);
    if (found != m_PendingIndex.end())
    {
        // If no object could be created, the entry is still completed with null; otherwise it
        // would block the entries behind it for good.
        found->second->object = object;
        found->second->completed = true;
    }
}

// Reads one object on behalf of a reference met during loading. A pending object is returned even
// while incomplete, which ends cycles: when A refers to B and B back to A, B gets the A that is
// still being read.
Object* PersistentManager::ReadObjectThreaded(SInt32 instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    {
        Mutex::AutoLock loading(m_ThreadLoadingMutex);
        auto found = m_PendingIndex.find(instanceID);
        if (found != m_PendingIndex.end())
            return found->second->object;
    }
    // Integrated since the caller looked: not pending, already published.
    if (Object* object = FindObjectByInstanceID(instanceID))
        return object;

    StoredObjectKey key;
    if (!m_Remapper.InstanceIDToStoredObjectKey(instanceID, key) || key.serializedFileIndex == -1)
        return nullptr;
    ObjectDataFile* file = GetSerializedFileByIndex(key.serializedFileIndex);
    if (file == nullptr)
        return nullptr;

    m_ActiveFileStack.push_back(key.serializedFileIndex);
    {
        Mutex::AutoLock loading(m_ThreadLoadingMutex);
        m_LoadingNow.insert(instanceID);
    }
    // Objects with IDs from the reserved range are read as not persistent, as
    // ReadWholeFileThreaded does for the rest of that file.
    const bool persistent = !m_Remapper.IsInReservedRange(instanceID);
    ReadIntoPendingEntry(*file, key.localIdentifier, instanceID, persistent, nullptr);
    m_ActiveFileStack.pop_back();
    return FindPendingObject(instanceID);
}

// Zeroes, in place, the IDs that are pending or already in memory. The pending list has to come
// first: an object integrated between the two passes is then found by the second, while the other
// order could miss it in both.
void PersistentManager::FilterLoadedInstanceIDs(SInt32* instanceIDs, int count)
{
    {
        Mutex::AutoLock loading(m_ThreadLoadingMutex);
        for (int i = 0; i < count; ++i)
            if (m_PendingIndex.count(instanceIDs[i]) != 0)
                instanceIDs[i] = 0;
    }
    InstanceIDMapLock lock;
    for (int i = 0; i < count; ++i)
        if (instanceIDs[i] != 0 && FindObjectByInstanceIDUnlocked(instanceIDs[i]) != nullptr)
            instanceIDs[i] = 0;
}

void PersistentManager::ReadObjectsThreaded(const SInt32* instanceIDs, int count, LoadProgress* progress)
{
    if (count <= 0)
        return;
    Mutex::AutoLock lock(m_Mutex);
    // Filtered in a copy, so the caller's list keeps its IDs.
    std::vector<SInt32> ids(instanceIDs, instanceIDs + count);
    FilterLoadedInstanceIDs(ids.data(), count);
    // Filtering once up front is not enough, since reading one object can pull in others further
    // down the list; each ID is tested again at its turn. Every ID counts one progress step, read
    // or not.
    for (SInt32 id : ids)
    {
        StoredObjectKey key;
        ObjectDataFile* file = nullptr;
        // An ID listed twice finds itself pending the second time.
        if (id != 0 && !IsPendingOrLoading(id) && m_Remapper.InstanceIDToStoredObjectKey(id, key) &&
            key.serializedFileIndex != -1)
            file = GetSerializedFileByIndex(key.serializedFileIndex);
        if (file == nullptr)
        {
            if (progress != nullptr)
                progress->Step();
            continue;
        }
        m_ActiveFileStack.push_back(key.serializedFileIndex);
        ReadIntoPendingEntry(*file, key.localIdentifier, id, true, progress);
        m_ActiveFileStack.pop_back();
    }
    EmptyLoadingNowSet();
}

// Returns true on failure and false on success. A count of -1 reads the whole file and fills
// localIdentifiers; otherwise the first count entries of the caller's list are read. With
// reserveIDs the objects get a temporary block of IDs and are read as not persistent.
bool PersistentManager::ReadWholeFileThreaded(std::string_view path, DynamicArray<SInt32>& localIdentifiers,
                                              DynamicArray<SInt32>& instanceIDs, int count, bool reserveIDs,
                                              LoadProgress* progress)
{
    Mutex::AutoLock lock(m_Mutex);
    const SInt32 index = FileIndexFromPath(path, 1);
    if (index == -1)
        return true;
    ObjectDataFile* file = GetSerializedFileByIndex(index);
    if (file == nullptr)
        return true;

    if (count == -1)
    {
        localIdentifiers.clear();
        file->CollectObjectIDs(localIdentifiers);
        count = static_cast<int>(localIdentifiers.size());
        // Only here is the number of objects news to the caller, so only here does the total grow.
        if (progress != nullptr)
            progress->total += static_cast<float>(count);
    }
    // Keeps the loops inside the list: a count of 5 with 3 identifiers becomes 3, and a negative
    // one becomes 0.
    count = std::clamp(count, 0, static_cast<int>(localIdentifiers.size()));
    instanceIDs.assign(static_cast<size_t>(count), 0);

    if (reserveIDs)
    {
        // The range is sized by the highest identifier, not by the number of objects. Identifiers
        // 1 and 8 after ID 10000 reserve 10002 to 10018 and get 10004 and 10018.
        SInt32 highest = 0;
        for (int i = 0; i < count; ++i)
            highest = std::max(highest, localIdentifiers[static_cast<size_t>(i)]);
        const SInt32 first = m_Remapper.ReserveRange(index, highest);
        if (first == 0)
        {
            ErrorString("The objects of '" + std::string(path) +
                        "' need more instance IDs than are left; the file is not read.");
            return true;
        }
        for (int i = 0; i < count; ++i)
            instanceIDs[static_cast<size_t>(i)] = m_Remapper.StoredObjectKeyToInstanceID(
                StoredObjectKey{index, localIdentifiers[static_cast<size_t>(i)]});
    }
    else
    {
        for (int i = 0; i < count; ++i)
            instanceIDs[static_cast<size_t>(i)] = m_Remapper.StoredObjectKeyToInstanceID(
                StoredObjectKey{index, localIdentifiers[static_cast<size_t>(i)]});
        // The caller sees the result: entries of instanceIDs for objects already pending or loaded
        // come back as 0. Newly reserved IDs need no such pass.
        FilterLoadedInstanceIDs(instanceIDs.data(), count);
    }

    m_ActiveFileStack.push_back(index);
    for (int i = 0; i < count; ++i)
    {
        const SInt32 id = instanceIDs[static_cast<size_t>(i)];
        if (id == 0 || IsPendingOrLoading(id))
        {
            if (progress != nullptr)
                progress->Step();
            continue;
        }
        ReadIntoPendingEntry(*file, localIdentifiers[static_cast<size_t>(i)], id, !reserveIDs, progress);
    }
    m_ActiveFileStack.pop_back();
    EmptyLoadingNowSet();
    // Has to wait until the reads are done, since references within the file resolve through the
    // range while it is active.
    if (reserveIDs)
        m_Remapper.EndReservedRange();
    return false;
}

// Blocks until another thread has integrated everything, looking ten times a second. On the
// integrating thread itself it would wait for work that thread is not doing.
void PersistentManager::AllowIntegrationAndWait()
{
    SetIntegrationAllowed(true);
    while (HasPendingObjects())
        SleepSeconds(0.1);
    SetIntegrationAllowed(false);
}

// ---------------------------------------------------------------------------
// Integration on the main thread

void PersistentManager::IntegratePendingObjects(float budgetSeconds)
{
    // Never waits for the loading thread: a busy lock skips the frame.
    if (!m_ThreadLoadingMutex.TryLock())
        return;
    // The lock is held here and must be given back on each way out; inside the loop
    // ActivatePendingObject gives it back instead.
    if (!m_IntegrationAllowed || m_Pending.empty())
    {
        m_ThreadLoadingMutex.Unlock();
        return;
    }
    const double start = GetTimeSinceStartup();
    for (;;)
    {
        PendingEntry& head = m_Pending.front();
        // Entries are taken strictly from the front. An incomplete one stops the call even if
        // later ones are completed, and the next call tries again.
        if (!head.completed)
        {
            ErrorString("Stalling Integration because ThreadAwake for object is not completed");
            m_ThreadLoadingMutex.Unlock();
            return;
        }
        // Copied before the node is removed, because activation outlives both the node and the
        // lock.
        const PendingEntry entry = head;
        m_PendingIndex.erase(entry.instanceID);
        m_Pending.pop_front();
        ActivatePendingObject(entry); // releases the lock

        if (!m_ThreadLoadingMutex.TryLock())
            return;
        // The time is checked after each object, so a call that starts integrating handles at
        // least one. With a budget of 0.01 and objects taking 0.004 seconds each, it stops after
        // the third, at 0.012.
        if (!m_IntegrationAllowed || m_Pending.empty() || GetTimeSinceStartup() - start > budgetSeconds)
        {
            m_ThreadLoadingMutex.Unlock();
            return;
        }
    }
}

// Empties the list into the queue without looking at the completed flag, so the loading has to be
// finished before this is called. Entries without an object are dropped.
void PersistentManager::MovePendingObjectsToQueue(PostLoadQueue& queue)
{
    Mutex::AutoLock loading(m_ThreadLoadingMutex);
    queue.Reserve(m_Pending.size());
    for (PendingEntry& entry : m_Pending)
        if (entry.object != nullptr)
            queue.Add(*entry.object);
    m_PendingIndex.clear();
    m_Pending.clear();
}

void PersistentManager::IntegrateAllPendingObjects()
{
    PostLoadQueue queue(kMemTempAlloc);
    {
        // Registered before the lock goes: never neither pending nor in the map.
        Mutex::AutoLock loading(m_ThreadLoadingMutex);
        MovePendingObjectsToQueue(queue);
        queue.RegisterAll();
    }
    // Runs after all objects are registered and the lock is released, so one object's FinishLoad
    // can already find the others by ID.
    queue.FinishLoadAll(kPersistentFinishLoadIntegrated);
}

// Only finishes the load; unlike IntegrateAllPendingObjects, it leaves registering the queued
// objects to the caller.
void PersistentManager::FinishPostLoadQueue(PostLoadQueue& queue)
{
    queue.FinishLoadAll(kPersistentFinishLoadIntegrated);
}

// ---------------------------------------------------------------------------
// The singleton and the object model's hooks

namespace
{
// The hooks are plain functions that forward to the manager and answer with a null result when
// there is none.
Object* HookReadObject(int instanceID)
{
    return g_PersistentManager ? g_PersistentManager->ReadObject(instanceID) : nullptr;
}
Object* HookReadObjectThreaded(int instanceID)
{
    return g_PersistentManager ? g_PersistentManager->ReadObjectThreaded(instanceID) : nullptr;
}
void HookMakeObjectUnpersistent(int instanceID, int mode)
{
    if (g_PersistentManager)
        g_PersistentManager->MakeObjectUnpersistent(instanceID, mode);
}
bool HookInstanceIDToLocalFileReference(int instanceID, int& fileID, int& pathID)
{
    if (g_PersistentManager == nullptr)
    {
        // Zeroed as the manager's own method does on failure, so callers see a null reference
        // either way.
        fileID = pathID = 0;
        return false;
    }
    return g_PersistentManager->InstanceIDToLocalFileReference(instanceID, fileID, pathID);
}
int HookLocalFileReferenceToInstanceID(int fileID, int pathID)
{
    return g_PersistentManager ? g_PersistentManager->LocalFileReferenceToInstanceID(fileID, pathID) : 0;
}
} // namespace

// Does nothing if a manager exists; a different dataFolder is then ignored.
void CreatePersistentManager(std::string_view dataFolder)
{
    if (g_PersistentManager != nullptr)
        return;
    // Made absolute once, so a later change of the working directory does not move the data
    // folder. An empty folder stays empty, which RemapPath takes as having none.
    const EngineString folder = dataFolder.empty() ? EngineString() : MakeAbsolutePath(dataFolder);
    g_PersistentManager =
        KAVRA_NEW(PathNamePersistentManager, kMemSerialization)(2, EngineString(folder.data(), folder.size()));
    PersistentManagerHooks hooks;
    hooks.readObject = &HookReadObject;
    hooks.readObjectThreaded = &HookReadObjectThreaded;
    hooks.makeObjectUnpersistent = &HookMakeObjectUnpersistent;
    hooks.instanceIDToLocalFileReference = &HookInstanceIDToLocalFileReference;
    hooks.localFileReferenceToInstanceID = &HookLocalFileReferenceToInstanceID;
    // Installed last, when there is a manager for the hooks to reach.
    SetPersistentManagerHooks(hooks);
}

void DeletePersistentManager()
{
    // The hooks are cleared first, so the object model does not call into the manager while it is
    // being destroyed.
    SetPersistentManagerHooks(PersistentManagerHooks());
    KAVRA_DELETE(g_PersistentManager, kMemSerialization);
    g_PersistentManager = nullptr;
}

// Valid only between CreatePersistentManager and DeletePersistentManager; code that may run
// outside that span should use GetPersistentManagerPtr and test for null.
PersistentManager& GetPersistentManager()
{
    return *g_PersistentManager;
}

PersistentManager* GetPersistentManagerPtr()
{
    return g_PersistentManager;
}
