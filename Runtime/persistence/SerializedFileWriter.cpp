/*
 * Turns a list of objects into one serialized file and translates between instance IDs and the
 * file and path IDs stored in it. Path IDs are checked first, the reference table is pointed at
 * the new file, each object is serialized, and metadata and header are then laid out around the
 * data. Serializing an object calls back into the table, which appends external files as it meets
 * them, so the list is complete only after the last object. BeginFile has to come before
 * translation in both tables, because file ID 0 means the current file.
 */
#include "Runtime/persistence/SerializedFileWriter.h"

#include <algorithm>
#include <cstring>

#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/objects/Object.h"
#include "Runtime/persistence/BinaryObjectWriter.h"
#include "Runtime/persistence/MemoryCacher.h"
#include "Runtime/persistence/ObjectDataFile.h"
#include "Runtime/persistence/PersistenceLog.h"

// Writer-side references -------------------------------------------------

void WriterReferenceTable::Assign(SInt32 instanceID, std::string_view filePath, SInt32 localID)
{
    m_Locations[instanceID] = std::make_pair(filePath, localID);
}

bool WriterReferenceTable::Lookup(SInt32 instanceID, EngineString& filePath, SInt32& localID) const
{
    auto it = m_Locations.find(instanceID);
    // On a miss the outputs keep the caller's values, unlike InstanceIDToFileReference, which
    // zeroes them first.
    if (it == m_Locations.end())
        return false;
    filePath = it->second.first;
    localID = it->second.second;
    return true;
}

void WriterReferenceTable::BeginFile(std::string_view filePath)
{
    m_CurrentFile = filePath;
    // File IDs are positions in this list and hold for one file only, so each file starts with an
    // empty one.
    m_Externals.clear();
}

void WriterReferenceTable::InstanceIDToFileReference(SInt32 instanceID, SInt32& fileID, SInt32& pathID)
{
    fileID = 0;
    pathID = 0;
    auto it = m_Locations.find(instanceID);
    // An object that was never assigned a location is written as a null reference, without an
    // error.
    if (instanceID == 0 || it == m_Locations.end())
        return;
    pathID = it->second.second;
    if (it->second.first == m_CurrentFile)
        return;
    auto ext = std::find(m_Externals.begin(), m_Externals.end(), it->second.first);
    if (ext == m_Externals.end())
    {
        m_Externals.push_back(it->second.first);
        ext = m_Externals.end() - 1;
    }
    // File IDs are one-based because 0 stands for the current file: the first external gets 1, the
    // second 2.
    fileID = static_cast<SInt32>(ext - m_Externals.begin()) + 1;
}

SInt32 WriterReferenceTable::FileReferenceToInstanceID(SInt32 fileID, SInt32 pathID)
{
    if (pathID == 0)
        return 0;
    EngineString file;
    if (fileID == 0)
        file = m_CurrentFile;
    else if (fileID > 0 && static_cast<size_t>(fileID) <= m_Externals.size())
        file = m_Externals[static_cast<size_t>(fileID) - 1];
    else
        return 0;
    // The map is keyed by instance ID, so the reverse direction has to scan it. If two IDs share a
    // location, the lowest one is returned.
    for (const auto& entry : m_Locations)
        if (entry.second.first == file && entry.second.second == pathID)
            return entry.first;
    return 0;
}

// Reader-side references -------------------------------------------------

void ReaderReferenceTable::BeginFile(std::string_view filePath, const DynamicArray<EngineString>& externals)
{
    m_CurrentFile = filePath;
    m_Externals = externals;
}

SInt32 ReaderReferenceTable::GetInstanceID(std::string_view filePath, SInt32 localID)
{
    auto key = std::make_pair(filePath, localID);
    auto it = m_IDs.find(key);
    if (it != m_IDs.end())
        return it->second;
    // IDs run 2, 4, 6 and so on, which keeps 0 free for null. BeginFile does not restart them, so
    // an object met from two files keeps one ID.
    m_HighestID += 2;
    m_IDs.emplace(key, m_HighestID);
    m_Keys.emplace(m_HighestID, key);
    return m_HighestID;
}

bool ReaderReferenceTable::Lookup(SInt32 instanceID, EngineString& filePath, SInt32& localID) const
{
    auto it = m_Keys.find(instanceID);
    if (it == m_Keys.end())
        return false;
    filePath = it->second.first;
    localID = it->second.second;
    return true;
}

SInt32 ReaderReferenceTable::FileReferenceToInstanceID(SInt32 fileID, SInt32 pathID)
{
    if (pathID == 0)
        return 0;
    if (fileID == 0)
        return GetInstanceID(m_CurrentFile, pathID);
    if (fileID < 0 || static_cast<size_t>(fileID) > m_Externals.size())
        return 0;
    return GetInstanceID(m_Externals[static_cast<size_t>(fileID) - 1], pathID);
}

void ReaderReferenceTable::InstanceIDToFileReference(SInt32 instanceID, SInt32& fileID, SInt32& pathID)
{
    fileID = 0;
    pathID = 0;
    auto it = m_Keys.find(instanceID);
    if (it == m_Keys.end())
        return;
    if (it->second.first != m_CurrentFile)
    {
        auto ext = std::find(m_Externals.begin(), m_Externals.end(), it->second.first);
        // The externals are fixed while reading, so a file outside the list cannot be added as the
        // writer's table would do. The result stays (0, 0) because pathID is set only after this
        // check.
        if (ext == m_Externals.end())
            return;
        fileID = static_cast<SInt32>(ext - m_Externals.begin()) + 1;
    }
    pathID = it->second.second;
}

// Writing ------------------------------------------------------------------

namespace
{

void PutBigEndian32(UInt8* p, UInt32 v)
{
    p[0] = static_cast<UInt8>(v >> 24);
    p[1] = static_cast<UInt8>(v >> 16);
    p[2] = static_cast<UInt8>(v >> 8);
    p[3] = static_cast<UInt8>(v);
}

template<class T>
void Put(DynamicArray<UInt8>& out, T value)
{
    // The value is copied in host byte order and through memcpy, since strings of odd length leave
    // later values unaligned.
    const size_t at = out.size();
    out.resize(at + sizeof(T));
    std::memcpy(out.data() + at, &value, sizeof(T));
}

void PutString(DynamicArray<UInt8>& out, const EngineString& s)
{
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
}

size_t AlignUp(size_t v, size_t a)
{
    // Works only when a is a power of two. With a = 16, 33 becomes 48 and 32 stays 32.
    return (v + a - 1) & ~(a - 1);
}

} // namespace

void WriteObjectBytes(Object& object, UInt32 flags, FileReferenceResolver* resolver, DynamicArray<UInt8>& out)
{
    out.clear();
    MemoryCacheWriter cacher(out);
    BinaryObjectWriter writer(flags);
    writer.SetReferenceResolver(resolver);
    writer.GetCachedWriter().InitWrite(cacher);
    object.BinaryWriteTransfer(writer);
    writer.GetCachedWriter().CompleteWriting();
}

bool BuildSerializedFile(const DynamicArray<SerializedObjectToWrite>& objects, WriterReferenceTable& references,
                         std::string_view fileName, DynamicArray<UInt8>& out)
{
    for (size_t i = 0; i < objects.size(); ++i)
    {
        // The strict comparison rejects duplicates as well: 1, 3, 3 fails at the third entry.
        // Checking before BeginFile leaves the reference table untouched on failure.
        if (objects[i].pathID <= 0 || (i > 0 && objects[i - 1].pathID >= objects[i].pathID))
        {
            ReportPersistenceError("Serialized file '" + EngineString(fileName) +
                                   "' needs positive path IDs in ascending order.");
            return false;
        }
    }
    references.BeginFile(fileName);

    // Object data first: writing it collects the external references.
    DynamicArray<UInt8> data;
    DynamicArray<std::pair<UInt32, UInt32>> placement; // (start relative to data, size)
    DynamicArray<UInt8> bytes(kMemSerialization);
    for (const SerializedObjectToWrite& entry : objects)
    {
        WriteObjectBytes(*entry.object, kReadWriteFromSerializedFile, &references, bytes);
        // The gap before each object is filled with zeros. If the first object takes 20 bytes, the
        // second starts at 32 and bytes 20 to 31 are padding.
        const size_t start = AlignUp(data.size(), 16);
        data.resize(start, 0);
        data.insert(data.end(), bytes.begin(), bytes.end());
        placement.emplace_back(static_cast<UInt32>(start), static_cast<UInt32>(bytes.size()));
    }

    DynamicArray<UInt8> metadata;
    PutString(metadata, kSerializedFileEngineVersion);
    Put<SInt32>(metadata, kSerializedFileTargetPlatform);
    Put<SInt32>(metadata, 0); // no type trees
    Put<SInt32>(metadata, 0); // 32-bit path IDs
    Put<SInt32>(metadata, static_cast<SInt32>(objects.size()));
    for (size_t i = 0; i < objects.size(); ++i)
    {
        const SInt32 classID = objects[i].object->GetClassID();
        // An entry takes 20 bytes: four 32-bit values and two 16-bit ones. The start is relative
        // to the data section, so it does not depend on the length of the metadata still being
        // built.
        Put<SInt32>(metadata, objects[i].pathID);
        Put<SInt32>(metadata, static_cast<SInt32>(placement[i].first));
        Put<SInt32>(metadata, static_cast<SInt32>(placement[i].second));
        Put<SInt32>(metadata, classID);
        Put<SInt16>(metadata, static_cast<SInt16>(classID));
        Put<UInt16>(metadata, 0);
    }
    const DynamicArray<EngineString>& externals = references.GetExternals();
    Put<SInt32>(metadata, static_cast<SInt32>(externals.size()));
    // The order must stay that of the list, because file ID n in the object data, already written,
    // refers to the n-th entry here.
    for (const EngineString& external : externals)
    {
        PutString(metadata, "");
        for (int w = 0; w < 4; ++w)
            Put<UInt32>(metadata, 0);
        Put<SInt32>(metadata, 0);
        PutString(metadata, external);
    }
    PutString(metadata, "");

    // The section start and the starts within it are all multiples of 16, so objects are
    // 16-aligned in the whole file too.
    const size_t dataOffset = AlignUp(kSerializedFileHeaderSize + metadata.size(), 16);
    const size_t fileSize = dataOffset + data.size();
    // Starts and sizes were narrowed to 32 bits above. None exceeds the file size, so passing this
    // check also shows that none was cut.
    if (fileSize > 0x7FFFFFFFu)
    {
        ReportPersistenceError("Serialized file '" + EngineString(fileName) + "' would exceed 2 GB.");
        return false;
    }
    out.assign(fileSize, 0);
    // The header words are big-endian, unlike the metadata and object data. Zero filling above
    // covers the header bytes not set here and the gap before the data.
    PutBigEndian32(out.data() + 0, static_cast<UInt32>(metadata.size()));
    PutBigEndian32(out.data() + 4, static_cast<UInt32>(fileSize));
    PutBigEndian32(out.data() + 8, kCurrentSerializeVersion);
    PutBigEndian32(out.data() + 12, static_cast<UInt32>(dataOffset));
    out[16] = 0; // little-endian data
    std::memcpy(out.data() + kSerializedFileHeaderSize, metadata.data(), metadata.size());
    if (!data.empty())
        std::memcpy(out.data() + dataOffset, data.data(), data.size());
    return true;
}

bool WriteSerializedFile(std::string_view diskPath, std::string_view fileName,
                         const DynamicArray<SerializedObjectToWrite>& objects, WriterReferenceTable& references)
{
    // The whole file is built in memory first, so a failed build does not touch the file on disk.
    DynamicArray<UInt8> bytes;
    if (!BuildSerializedFile(objects, references, fileName, bytes))
        return false;
    if (!WriteBytesToFile(bytes.data(), bytes.size(), diskPath))
    {
        ReportPersistenceError("Could not write serialized file '" + EngineString(diskPath) + "'.");
        return false;
    }
    return true;
}
