#pragma once
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/foundation/Types.h"
#include "Runtime/persistence/BlockCachedReader.h"
#include "Runtime/persistence/BlockCachers.h"

class Object;
class BinaryObjectReader;
class FileReferenceResolver;

// The format version this player reads and the builder writes.
constexpr UInt32 kCurrentSerializeVersion = 9;
// Engine version string stored in every file.
extern const char* const kSerializedFileEngineVersion;
// The target platform files must be built for.
constexpr SInt32 kSerializedFileTargetPlatform = 9;
// Header: four big-endian words and the byte-order byte.
constexpr UInt32 kSerializedFileHeaderSize = 20;
// Path IDs run from 0 to this: twice the highest still fits the positive
// 32-bit instance IDs that the persistent manager derives from them.
constexpr SInt64 kMaxSerializedPathID = 0x3FFFFFFF;
// Blocks of files opened over memory.
constexpr size_t kMemoryCacheBlockSize = 102400;

struct ObjectEntry
{
    SInt32 pathID;
    UInt32 byteStart; // absolute: stored start + data offset
    UInt32 byteSize;
    SInt32 typeID;
    SInt16 classID;
    UInt16 isDestroyed;
};

struct ExternalFileRecord
{
    EngineString path;
    SInt32 type = 0;
    UInt32 guid[4] = {0, 0, 0, 0};
};

// One open serialized object file: its object table, its external file
// references, and reading single objects through the binary reader.
class ObjectDataFile
{
public:
    ObjectDataFile();
    ~ObjectDataFile();
    ObjectDataFile(const ObjectDataFile&) = delete;
    ObjectDataFile& operator=(const ObjectDataFile&) = delete;

    bool InitFromFile(std::string_view path, const ResourceImageSet& images, UInt32 cacheBlockSize,
                      UInt32 cacheBlockCount, UInt32 options, UInt32 baseOffset = 0);
    bool InitFromMemory(UInt8** blocks, UInt32 length, UInt32 baseOffset, UInt32 options);

    bool IsAvailable(SInt32 pathID) const;
    // Class ID of an ID in the table (-1 when missing).
    int GetClassID(SInt32 pathID) const;
    // Path IDs of entries not destroyed whose class can be created.
    void CollectObjectIDs(DynamicArray<SInt32>& out) const;
    SInt32 GetHighestPathID() const;
    bool MarkObjectDestroyed(SInt32 pathID);
    // Appends an external and returns its m_FileID (the new count).
    int AddExternal(const ExternalFileRecord& record);

    // Reads the object `pathID` into `object`, creating it (with the given
    // instance ID and creation mode) when null. Objects of byte-swapped files
    // are created but not read.
    void ReadObject(SInt32 pathID, SInt32 instanceID, int creationMode, bool persistent, bool* didConvert,
                    Object*& object);
    // Creates the (not yet read) object `pathID`; null, reported, when its
    // class cannot be made, and null when the entry is missing or destroyed.
    Object* CreateObjectToRead(SInt32 pathID, SInt32 instanceID, int creationMode) const;

    const DynamicArray<ObjectEntry>& GetObjects() const { return m_Objects; }
    const DynamicArray<ExternalFileRecord>& GetExternals() const { return m_Externals; }
    const ObjectEntry* FindEntry(SInt32 pathID) const
    {
        // Files are mostly read in table order: try the entry after the last hit.
        const size_t next = m_LastFound + 1;
        if (KAVRA_LIKELY(next < m_Objects.size() && m_Objects[next].pathID == pathID))
        {
            // The table is larger than the caches: ask for entries a few
            // lines ahead while this object is read.
            __builtin_prefetch(m_Objects.data() + std::min(next + 32, m_Objects.size() - 1));
            m_LastFound = next;
            return &m_Objects[next];
        }
        return SearchEntry(pathID);
    }
    CacheReaderBase* GetCacher() const { return m_Cacher.get(); }
    EngineString GetPathName() const;
    UInt32 GetBaseOffset() const { return m_BaseOffset; }
    SInt32 GetTargetPlatform() const { return m_TargetPlatform; }
    bool IsSwapped() const { return m_SwapEndianess; }
    UInt32 GetReadOptions() const { return m_Options; }
    const EngineString& GetEngineVersion() const { return m_EngineVersion; }
    const ResourceImageSet& GetResourceImages() const { return m_ResourceImages; }

    // References resolved through this table instead of the persistent
    // manager (tools and tests reading files without one).
    void SetReferenceResolver(FileReferenceResolver* resolver) { m_Resolver = resolver; }

    bool m_LoadedFromMemory = false;
    bool m_IsStream = false;

private:
    bool Open(LabelledPtr<CacheReaderBase, kMemFile> cacher, UInt32 options, UInt32 baseOffset);
    bool ReadHeader();
    const ObjectEntry* SearchEntry(SInt32 pathID) const;
    class MetadataCursor;
    bool ParseMetadata(MetadataCursor& in, UInt32 version, UInt32 dataOffset, UInt64 objectsEnd);
    // Reports a record whose path ID (when not 0) is out of range; false.
    bool ReportBadRecord(SInt64 badPathID) const;
    // Reads one object's fields; the bytes consumed.
    size_t TransferObject(const ObjectEntry& entry, Object& object, BinaryObjectReader& reader);
    size_t ReadNestedObject(const ObjectEntry& entry, Object& object, UInt32 flags);
    void ReportSizeMismatch(const ObjectEntry& entry, size_t consumed) const;

    UInt32 m_BaseOffset = 0;
    DynamicArray<ObjectEntry> m_Objects;
    bool m_SwapEndianess = false;
    UInt32 m_Options = 0;
    SInt32 m_TargetPlatform = -2;
    DynamicArray<ExternalFileRecord> m_Externals;
    LabelledPtr<CacheReaderBase, kMemFile> m_Cacher;
    ResourceImageSet m_ResourceImages;
    EngineString m_EngineVersion;
    FileReferenceResolver* m_Resolver = nullptr;
    mutable size_t m_LastFound = SIZE_MAX;
    // The cursor objects are read through, keeping its block locked from one
    // object to the next; declared after m_Cacher so it unlocks first. Busy
    // while an object is read (a nested read uses a cursor of its own).
    BlockCachedReader m_ObjectCursor;
    bool m_ObjectCursorBusy = false;
    // Objects of classes that cannot be made are reported once per file.
    mutable bool m_ReportedSkippedClasses = false;
};
