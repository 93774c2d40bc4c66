#include "Runtime/persistence/ObjectDataFile.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/objects/Object.h"
#include "Runtime/persistence/BinaryObjectReader.h"
#include "Runtime/persistence/PersistenceLog.h"

const char* const kSerializedFileEngineVersion = "9.1.7q4";

namespace
{

inline UInt32 ReadBigEndian32(const UInt8* p)
{
    return (UInt32(p[0]) << 24) | (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | UInt32(p[3]);
}

bool IsVersionStringAccepted(const EngineString& version)
{
    const size_t lineBreak = version.find('\n');
    if (lineBreak != EngineString::npos && version.compare(lineBreak + 1, EngineString::npos, "1") == 0)
        return true;
    return !version.empty() && version == kSerializedFileEngineVersion;
}

struct EntryLess
{
    bool operator()(const ObjectEntry& e, SInt32 id) const { return e.pathID < id; }
};

// What a run of object records is decoded against, and what it leaves.
struct RecordRun
{
    ObjectEntry* out;
    UInt32 dataOffset;
    UInt64 objectsEnd;
    SInt64 previousPathID;
    bool outOfOrder;
    // A path ID outside the range (reported by the caller); 0 for another fault.
    SInt64 badPathID;
};
typedef size_t (*RecordDecoder)(const UInt8* in, size_t count, RecordRun& run);

// One field of the metadata, in the file's byte order; `in` moves past it.
template<class T, bool Swap>
inline T LoadMetadataField(const UInt8*& in)
{
    T value;
    std::memcpy(&value, in, sizeof(T));
    in += sizeof(T);
    if constexpr (Swap)
    {
        UInt8 bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        std::reverse(bytes, bytes + sizeof(T));
        std::memcpy(&value, bytes, sizeof(T));
    }
    return value;
}

// One table entry. A large table is written once here and read back only as
// objects are read, long after it has left the caches: on x86 it is streamed
// to memory without first reading each line it fills.
inline void StoreEntry(ObjectEntry& entry, SInt32 pathID, UInt32 byteStart, UInt32 byteSize, SInt32 typeID,
                       SInt16 classID, UInt16 destroyed)
{
#if defined(__SSE2__)
    static_assert(sizeof(ObjectEntry) == 20 && offsetof(ObjectEntry, classID) == 16 &&
                  offsetof(ObjectEntry, isDestroyed) == 18);
    int* words = reinterpret_cast<int*>(&entry);
    _mm_stream_si32(words + 0, pathID);
    _mm_stream_si32(words + 1, static_cast<int>(byteStart));
    _mm_stream_si32(words + 2, static_cast<int>(byteSize));
    _mm_stream_si32(words + 3, typeID);
    _mm_stream_si32(words + 4, static_cast<int>(static_cast<UInt32>(static_cast<UInt16>(classID)) |
                                                (static_cast<UInt32>(destroyed) << 16)));
#else
    entry.pathID = pathID;
    entry.byteStart = byteStart;
    entry.byteSize = byteSize;
    entry.typeID = typeID;
    entry.classID = classID;
    entry.isDestroyed = destroyed;
#endif
}

// The checks every record passes, with their state in locals across a run
// of records (stores to the table cannot then alias it).
struct RecordChecks
{
    explicit RecordChecks(const RecordRun& run)
        : previousPathID(run.previousPathID), outOfOrder(run.outOfOrder), dataOffset(run.dataOffset),
          objectsEnd(static_cast<SInt64>(run.objectsEnd))
    {
    }
    // The record's absolute start; -1 for a bad record (a path ID out of
    // range is kept in the run for the caller's message).
    SInt64 Check(SInt64 pathID, SInt32 start, SInt32 byteSize, RecordRun& run)
    {
        // Instance IDs are worked out from path IDs in 32 bits: an ID outside
        // the range would wrap onto another object's.
        if (KAVRA_UNLIKELY(pathID < 0 || pathID > kMaxSerializedPathID))
        {
            run.badPathID = pathID;
            return -1;
        }
        outOfOrder |= pathID <= previousPathID;
        previousPathID = pathID;
        const SInt64 absoluteStart = static_cast<SInt64>(start) + dataOffset;
        if (KAVRA_UNLIKELY(absoluteStart < 0 || byteSize < 0 || absoluteStart + byteSize > objectsEnd))
            return -1;
        return absoluteStart;
    }
    void End(RecordRun& run) const
    {
        run.previousPathID = previousPathID;
        run.outOfOrder = outOfOrder;
    }

    SInt64 previousPathID;
    bool outOfOrder;
    const SInt64 dataOffset;
    const SInt64 objectsEnd;
};

// A type or class ID of 1012 is read as 1011.
template<class T>
inline T ReadClassID(T id)
{
    return id == 1012 ? T(1011) : id;
}

// Decodes `count` records whose bytes are all at `in`; the number decoded
// before the first bad one.
template<bool Swap, bool LongPathIDs>
size_t DecodeObjectRecords(const UInt8* in, size_t count, RecordRun& run)
{
    RecordChecks checks(run);
    ObjectEntry* const out = run.out;
    size_t i = 0;
    for (; i < count; ++i)
    {
        const SInt64 pathID =
            LongPathIDs ? LoadMetadataField<SInt64, Swap>(in) : SInt64(LoadMetadataField<SInt32, Swap>(in));
        const SInt32 start = LoadMetadataField<SInt32, Swap>(in);
        const SInt32 byteSize = LoadMetadataField<SInt32, Swap>(in);
        const SInt32 typeID = LoadMetadataField<SInt32, Swap>(in);
        const SInt16 classID = LoadMetadataField<SInt16, Swap>(in);
        const UInt16 destroyed = LoadMetadataField<UInt16, Swap>(in);
        const SInt64 absoluteStart = checks.Check(pathID, start, byteSize, run);
        if (absoluteStart < 0)
            break;
        StoreEntry(out[i], static_cast<SInt32>(pathID), static_cast<UInt32>(absoluteStart),
                   static_cast<UInt32>(byteSize), ReadClassID(typeID), ReadClassID(classID), destroyed);
    }
    checks.End(run);
#if defined(__SSE2__)
    _mm_sfence(); // the streamed entries are seen before the table is used
#endif
    return i;
}

// Checks `count` records read straight into the table (stored in this
// machine's byte order with 32-bit path IDs, the table's own layout) and
// makes them entries in place; the number done before the first bad one.
size_t FixObjectRecordsInPlace(ObjectEntry* entries, size_t count, RecordRun& run)
{
    static_assert(sizeof(ObjectEntry) == 20 && offsetof(ObjectEntry, byteStart) == 4 &&
                  offsetof(ObjectEntry, byteSize) == 8 && offsetof(ObjectEntry, typeID) == 12 &&
                  offsetof(ObjectEntry, classID) == 16 && offsetof(ObjectEntry, isDestroyed) == 18);
    RecordChecks checks(run);
    size_t i = 0;
    for (; i < count; ++i)
    {
        ObjectEntry& entry = entries[i];
        const SInt64 absoluteStart =
            checks.Check(entry.pathID, static_cast<SInt32>(entry.byteStart), static_cast<SInt32>(entry.byteSize), run);
        if (absoluteStart < 0)
            break;
        entry.byteStart = static_cast<UInt32>(absoluteStart);
        entry.typeID = ReadClassID(entry.typeID);
        entry.classID = ReadClassID(entry.classID);
    }
    checks.End(run);
    return i;
}

} // namespace

// Bounded reader of the metadata block: every field must lie inside it.
// Integers are unaligned; swapped files have them in the other byte order.
// The block is read from the cacher in pieces through one small window, so
// a large object table is parsed while its bytes are still in the cache.
class ObjectDataFile::MetadataCursor
{
public:
    MetadataCursor(CacheReaderBase& cacher, size_t position, size_t size, bool swap)
        : m_Cacher(cacher), m_Window(kMemSerialization), m_Next(position), m_Unread(size), m_Swap(swap)
    {
        m_Window.resize_uninitialized(std::min(kWindowSize, size));
        m_Pos = m_End = m_Window.data();
    }

    template<class T>
    bool Read(T& value)
    {
        if (!Ensure(sizeof(T)))
        {
            m_Failed = true;
            value = T();
            return false;
        }
        value = ReadPrechecked<T>();
        return true;
    }

    // Makes `n` bytes (at most the window) readable at once; false when the
    // metadata ends before them.
    bool Ensure(size_t n)
    {
        if (KAVRA_LIKELY(static_cast<size_t>(m_End - m_Pos) >= n))
            return true;
        Refill();
        return static_cast<size_t>(m_End - m_Pos) >= n;
    }

    // Without the bounds check: for fields the caller made readable with Ensure.
    template<class T>
    T ReadPrechecked()
    {
        return m_Swap ? LoadMetadataField<T, true>(m_Pos) : LoadMetadataField<T, false>(m_Pos);
    }

    // Up to the first NUL or the end of the metadata.
    EngineString ReadString()
    {
        EngineString s;
        for (;;)
        {
            const size_t inWindow = static_cast<size_t>(m_End - m_Pos);
            const UInt8* nul = inWindow ? static_cast<const UInt8*>(std::memchr(m_Pos, 0, inWindow)) : nullptr;
            const UInt8* stop = nul ? nul : m_End;
            s.append(reinterpret_cast<const char*>(m_Pos), static_cast<size_t>(stop - m_Pos));
            if (nul)
            {
                m_Pos = nul + 1;
                return s;
            }
            m_Pos = m_End;
            if (m_Unread == 0)
                return s;
            Refill();
        }
    }

    // Copies the next `n` bytes to `destination`: what the window holds, the
    // rest straight from the file. False, with nothing read, when the
    // metadata ends first.
    bool ReadInto(void* destination, size_t n)
    {
        if (n > Left())
        {
            m_Failed = true;
            return false;
        }
        UInt8* out = static_cast<UInt8*>(destination);
        const size_t buffered = std::min(n, Buffered());
        std::memcpy(out, m_Pos, buffered);
        m_Pos += buffered;
        if (n > buffered)
        {
            m_Cacher.ReadThroughBlocks(out + buffered, m_Next, n - buffered);
            m_Next += n - buffered;
            m_Unread -= n - buffered;
        }
        return true;
    }

    size_t Left() const { return static_cast<size_t>(m_End - m_Pos) + m_Unread; }
    // The bytes readable at once, for callers that decode in place.
    size_t Buffered() const { return static_cast<size_t>(m_End - m_Pos); }
    const UInt8* Peek() const { return m_Pos; }
    void Advance(size_t n) { m_Pos += n; }
    bool Failed() const { return m_Failed; }

private:
    // Large enough for every record and field; strings longer than it are
    // read piece by piece.
    static constexpr size_t kWindowSize = 64 * 1024;

    // Keeps the unread bytes and fills the rest of the window.
    void Refill()
    {
        const size_t kept = static_cast<size_t>(m_End - m_Pos);
        UInt8* window = m_Window.data();
        if (kept && m_Pos != window)
            std::memmove(window, m_Pos, kept);
        const size_t take = std::min(m_Unread, m_Window.size() - kept);
        if (take)
            m_Cacher.ReadThroughBlocks(window + kept, m_Next, take);
        m_Next += take;
        m_Unread -= take;
        m_Pos = window;
        m_End = window + kept + take;
    }

    CacheReaderBase& m_Cacher;
    DynamicArray<UInt8> m_Window;
    const UInt8* m_Pos = nullptr;
    const UInt8* m_End = nullptr;
    size_t m_Next;
    size_t m_Unread;
    bool m_Swap;
    bool m_Failed = false;
};

ObjectDataFile::ObjectDataFile()
{
    m_ObjectCursor.SetKeepBlock(true);
}

ObjectDataFile::~ObjectDataFile() = default;

EngineString ObjectDataFile::GetPathName() const
{
    return m_Cacher ? m_Cacher->GetPathName() : EngineString();
}

bool ObjectDataFile::InitFromFile(std::string_view path, const ResourceImageSet& images, UInt32 cacheBlockSize,
                                  UInt32 cacheBlockCount, UInt32 options, UInt32 baseOffset)
{
    m_ResourceImages = images;
    return Open(MakeLabelled<FileCacherRead, kMemFile>(path, cacheBlockSize, cacheBlockCount), options, baseOffset);
}

bool ObjectDataFile::InitFromMemory(UInt8** blocks, UInt32 length, UInt32 baseOffset, UInt32 options)
{
    m_LoadedFromMemory = true;
    return Open(
        MakeLabelled<MemoryCacherReadBlocks, kMemFile>(blocks, length, static_cast<UInt32>(kMemoryCacheBlockSize)),
        options, baseOffset);
}

bool ObjectDataFile::Open(LabelledPtr<CacheReaderBase, kMemFile> cacher, UInt32 options, UInt32 baseOffset)
{
    m_ObjectCursor.ReleaseBlock();
    m_Cacher = std::move(cacher);
    m_BaseOffset = baseOffset;
    m_Options = options | kSerializedFileReadFlag;
    m_SwapEndianess = (options & kSwapEndianess) != 0;
    return ReadHeader();
}

bool ObjectDataFile::ReadHeader()
{
    const UInt64 length = m_Cacher->GetFileSize();
    if (length < kSerializedFileHeaderSize || m_BaseOffset > length - kSerializedFileHeaderSize)
        return false;

    UInt8 header[kSerializedFileHeaderSize];
    m_Cacher->ReadThroughBlocks(header, m_BaseOffset, sizeof(header));
    const UInt32 metadataSize = ReadBigEndian32(header + 0);
    const UInt32 fileSize = ReadBigEndian32(header + 4);
    const UInt32 version = ReadBigEndian32(header + 8);
    UInt32 dataOffset = ReadBigEndian32(header + 12);

    if (metadataSize == 0xFFFFFFFFu || version == 1 || version > kCurrentSerializeVersion)
        return false;
    if (static_cast<UInt64>(m_BaseOffset) + fileSize > length)
        return false;

    UInt64 metadataStart;
    UInt64 metadataLength;
    UInt64 objectsEnd;
    UInt8 byteOrder;
    if (version >= 9)
    {
        if (dataOffset > fileSize)
            return false;
        if (static_cast<UInt64>(kSerializedFileHeaderSize) + metadataSize > fileSize)
            return false;
        metadataStart = kSerializedFileHeaderSize;
        metadataLength = metadataSize;
        objectsEnd = fileSize;
        byteOrder = header[16];
    }
    else
    {
        if (metadataSize == 0 || metadataSize > fileSize)
            return false;
        metadataStart = static_cast<UInt64>(fileSize) - metadataSize;
        m_Cacher->ReadThroughBlocks(&byteOrder, m_BaseOffset + metadataStart, 1);
        metadataStart += 1;
        metadataLength = metadataSize - 1;
        dataOffset = 0;
        objectsEnd = static_cast<UInt64>(fileSize) - metadataSize;
    }
    if (byteOrder > 1)
        return false;
    m_SwapEndianess = byteOrder != 0;

    MetadataCursor metadata(*m_Cacher, static_cast<size_t>(m_BaseOffset + metadataStart),
                            static_cast<size_t>(metadataLength), m_SwapEndianess);
    if (!ParseMetadata(metadata, version, dataOffset, objectsEnd))
    {
        ReportPersistenceError("Failed to read file '" + m_Cacher->GetPathName() + "' because it is corrupted.");
        m_Objects.clear();
        m_Externals.clear();
        return false;
    }
    return true;
}

bool ObjectDataFile::ParseMetadata(MetadataCursor& in, UInt32 version, UInt32 dataOffset, UInt64 objectsEnd)
{
    if (version >= 7)
        m_EngineVersion = in.ReadString();
    if (version >= 8)
    {
        if (!in.Read(m_TargetPlatform))
            return false;
        if (m_TargetPlatform != kSerializedFileTargetPlatform)
        {
            ReportPersistenceError(
                "The file can not be loaded because it was created for another build target that is not compatible "
                "with this platform.\n"
                "Please make sure to build asset bundles using the build target platform that it is used by.\n"
                "File's Build target is: " +
                std::to_string(m_TargetPlatform) + "\n");
            return false;
        }
    }

    SInt32 typeTreeIndicator = 0;
    if (!in.Read(typeTreeIndicator))
        return false;
    if (typeTreeIndicator != 0)
        ReportPersistenceError(
            "Serialized file contains typetrees but the target can't use them. Will ignore typetrees.");

    SInt32 longPathIDs = 0;
    if (version >= 7 && !in.Read(longPathIDs))
        return false;

    SInt32 objectCount = 0;
    if (!in.Read(objectCount) || objectCount < 0)
        return false;
    // No table is reserved for records the metadata cannot hold.
    const size_t recordSize = (longPathIDs ? 8 : 4) + 4 + 4 + 4 + 2 + 2;
    if (static_cast<size_t>(objectCount) > in.Left() / recordSize)
        return false;
    // Filled record by record; a failure clears the whole table (ReadHeader).
    m_Objects.clear();
    m_Objects.resize_uninitialized(static_cast<size_t>(objectCount));
    ObjectEntry* const entries = m_Objects.data();
    // The records' room was checked above: the whole records in the window
    // are decoded in place without per-field checks. The table is searched by
    // binary search: out-of-order IDs are corruption.
    SInt64 previousPathID = -1;
    bool outOfOrder = false;
    const RecordDecoder decode =
        m_SwapEndianess ? (longPathIDs ? &DecodeObjectRecords<true, true> : &DecodeObjectRecords<true, false>)
                        : (longPathIDs ? &DecodeObjectRecords<false, true> : &DecodeObjectRecords<false, false>);
    // Records in this machine's byte order with 32-bit path IDs have the
    // table's layout: runs of them are read straight into the table and made
    // entries in place while still in the cache.
    const bool readInPlace = !m_SwapEndianess && !longPathIDs && recordSize == sizeof(ObjectEntry);
    constexpr size_t kRecordsInPlace = 64 * 1024 / sizeof(ObjectEntry);
    for (size_t done = 0; readInPlace && done < static_cast<size_t>(objectCount);)
    {
        const size_t count = std::min(kRecordsInPlace, static_cast<size_t>(objectCount) - done);
        if (!in.ReadInto(entries + done, count * sizeof(ObjectEntry)))
            return false;
        RecordRun run{entries + done, dataOffset, objectsEnd, previousPathID, outOfOrder, 0};
        const size_t decoded = FixObjectRecordsInPlace(entries + done, count, run);
        previousPathID = run.previousPathID;
        outOfOrder = run.outOfOrder;
        if (decoded != count)
            return ReportBadRecord(run.badPathID);
        done += count;
    }
    for (size_t done = 0; !readInPlace && done < static_cast<size_t>(objectCount);)
    {
        if (!in.Ensure(recordSize))
            return false;
        // Every whole record in the window at once.
        const size_t count = std::min(in.Buffered() / recordSize, static_cast<size_t>(objectCount) - done);
        RecordRun run{entries + done, dataOffset, objectsEnd, previousPathID, outOfOrder, 0};
        const size_t decoded = decode(in.Peek(), count, run);
        previousPathID = run.previousPathID;
        outOfOrder = run.outOfOrder;
        if (decoded != count)
            return ReportBadRecord(run.badPathID);
        in.Advance(count * recordSize);
        done += count;
    }
    if (outOfOrder)
        return false;

    if (typeTreeIndicator == 0 && !m_Objects.empty() && (m_Options & kBuiltinResourcesFile) == 0 &&
        !IsVersionStringAccepted(m_EngineVersion))
    {
        ReportPersistenceError("Invalid serialized file version. File: \"" + m_Cacher->GetPathName() +
                               "\". Expected version: " + kSerializedFileEngineVersion +
                               ". Actual version: " + m_EngineVersion + ".");
        return false;
    }

    SInt32 externalCount = 0;
    if (!in.Read(externalCount) || externalCount < 0)
        return false;
    const size_t externalMinimalSize = version < 5 ? 1 : (version >= 6 ? 1 : 0) + 16 + 4 + 1;
    if (static_cast<size_t>(externalCount) > in.Left() / externalMinimalSize)
        return false;
    m_Externals.clear();
    m_Externals.resize(static_cast<size_t>(externalCount));
    for (ExternalFileRecord& record : m_Externals)
    {
        if (version >= 5)
        {
            if (version >= 6)
                in.ReadString();
            for (UInt32& word : record.guid)
                in.Read(word);
            in.Read(record.type);
            if (in.Failed())
                return false;
        }
        if (in.Left() == 0)
            return false;
        record.path = in.ReadString();
    }
    if (version >= 5)
        in.ReadString();
    return !in.Failed();
}

bool ObjectDataFile::ReportBadRecord(SInt64 badPathID) const
{
    if (badPathID != 0)
        ReportPersistenceError("The file '" + m_Cacher->GetPathName() + "' holds the path ID " +
                               std::to_string(badPathID) + ", outside the path IDs a file may use (0 to " +
                               std::to_string(kMaxSerializedPathID) + ").");
    return false;
}

const ObjectEntry* ObjectDataFile::SearchEntry(SInt32 pathID) const
{
    auto it = std::lower_bound(m_Objects.begin(), m_Objects.end(), pathID, EntryLess());
    if (it == m_Objects.end() || it->pathID != pathID)
        return nullptr;
    m_LastFound = static_cast<size_t>(it - m_Objects.begin());
    return &*it;
}

bool ObjectDataFile::IsAvailable(SInt32 pathID) const
{
    const ObjectEntry* entry = FindEntry(pathID);
    return entry && entry->isDestroyed == 0;
}

int ObjectDataFile::GetClassID(SInt32 pathID) const
{
    const ObjectEntry* entry = FindEntry(pathID);
    return entry ? entry->classID : -1;
}

void ObjectDataFile::CollectObjectIDs(DynamicArray<SInt32>& out) const
{
    size_t skipped = 0;
    int firstSkippedClass = 0;
    for (const ObjectEntry& entry : m_Objects)
    {
        if (entry.isDestroyed)
            continue;
        const ClassRecord* record = FindClassRecord(entry.classID);
        if (record && record->factory)
        {
            out.push_back(entry.pathID);
        }
        else if (skipped++ == 0)
        {
            firstSkippedClass = entry.classID;
        }
    }
    if (skipped != 0 && !m_ReportedSkippedClasses)
    {
        m_ReportedSkippedClasses = true;
        ReportPersistenceError("The file '" + GetPathName() + "' holds " + std::to_string(skipped) +
                               " object(s) of classes this player cannot create (the first of class ID " +
                               std::to_string(firstSkippedClass) + "); they are skipped.");
    }
}

SInt32 ObjectDataFile::GetHighestPathID() const
{
    return m_Objects.empty() ? 0 : m_Objects.back().pathID;
}

bool ObjectDataFile::MarkObjectDestroyed(SInt32 pathID)
{
    auto it = std::lower_bound(m_Objects.begin(), m_Objects.end(), pathID, EntryLess());
    if (it != m_Objects.end() && it->pathID == pathID)
    {
        it->isDestroyed = 1;
        return true;
    }
    ObjectEntry entry = {pathID, 0, 0, 0, 0, 1};
    m_Objects.insert(it, entry);
    return false;
}

int ObjectDataFile::AddExternal(const ExternalFileRecord& record)
{
    m_Externals.push_back(record);
    return static_cast<int>(m_Externals.size());
}

Object* ObjectDataFile::CreateObjectToRead(SInt32 pathID, SInt32 instanceID, int creationMode) const
{
    const ObjectEntry* entry = FindEntry(pathID);
    if (entry == nullptr || entry->isDestroyed || m_Cacher == nullptr)
        return nullptr;
    Object* object = CreateObjectByClassID(entry->classID, instanceID, kMemBaseObject,
                                           static_cast<ObjectCreationMode>(creationMode));
    if (object == nullptr)
        ReportPersistenceError("Could not produce class with ID " + std::to_string(entry->classID));
    return object;
}

// Inlined into both of ReadObject's paths: once per object.
[[gnu::always_inline]] inline size_t ObjectDataFile::TransferObject(const ObjectEntry& entry, Object& object,
                                                                    BinaryObjectReader& reader)
{
    reader.SetReferenceResolver(m_Resolver);
    BlockCachedReader& cache = reader.GetCachedReader();
    const size_t start = static_cast<size_t>(m_BaseOffset) + entry.byteStart;
    cache.InitRead(*m_Cacher, start, entry.byteSize);
    cache.SetResourceImages(m_ResourceImages);
    const ObjectTransferFunctions* functions = FindObjectTransferFunctions(object.GetClassID());
    if (KAVRA_LIKELY(functions != nullptr && functions->read != nullptr))
        functions->read(object, reader);
    else
        object.BinaryReadTransfer(reader); // reports the missing transfer
    return cache.End() - start;
}

// Out of line, with the reader that owns a cursor: the common path keeps a
// small frame.
[[gnu::noinline]] size_t ObjectDataFile::ReadNestedObject(const ObjectEntry& entry, Object& object, UInt32 flags)
{
    // A read nested in another object's transfer: a cursor of its own.
    BinaryObjectReader reader(flags);
    return TransferObject(entry, object, reader);
}

void ObjectDataFile::ReportSizeMismatch(const ObjectEntry& entry, size_t consumed) const
{
    if (entry.classID == kClassMonoBehaviour)
        ReportPersistenceError("A script behaviour has a different serialization layout when loading. (Read " +
                               std::to_string(consumed) + " bytes but expected " + std::to_string(entry.byteSize) +
                               " bytes)\nDid you #ifdef KAVRA_EDITOR a section of your serialized properties "
                               "in any of your scripts?");
    else
        ReportPersistenceError(EngineString("Mismatched serialization in the builtin class '") +
                               ClassNameOf(entry.classID) + "'. (Read " + std::to_string(consumed) +
                               " bytes but expected " + std::to_string(entry.byteSize) + " bytes)");
}

void ObjectDataFile::ReadObject(SInt32 pathID, SInt32 instanceID, int creationMode, bool persistent, bool* didConvert,
                                Object*& object)
{
    const ObjectEntry* entry = FindEntry(pathID);
    if (entry == nullptr || entry->isDestroyed || m_Cacher == nullptr)
        return;

    if (object == nullptr)
    {
        object = CreateObjectToRead(pathID, instanceID, creationMode);
        if (object == nullptr)
            return;
    }
    object->SetPersistent(persistent);

    if (!m_SwapEndianess)
    {
        UInt32 flags = m_Options | kReadWriteFromSerializedFile;
        if (creationMode == kCreateObjectFromNonMainThread)
            flags |= kThreadedSerialization;
        size_t consumed;
        if (KAVRA_LIKELY(!m_ObjectCursorBusy))
        {
            m_ObjectCursorBusy = true;
            BinaryObjectReader reader(flags, m_ObjectCursor);
            consumed = TransferObject(*entry, *object, reader);
            m_ObjectCursorBusy = false;
        }
        else
        {
            consumed = ReadNestedObject(*entry, *object, flags);
        }
        if (KAVRA_UNLIKELY(consumed != entry->byteSize))
            ReportSizeMismatch(*entry, consumed);
        if (didConvert)
            *didConvert = false;
    }

    if (m_Options & kBuiltinResourcesFile)
        object->SetHideFlags(0xF);
}
