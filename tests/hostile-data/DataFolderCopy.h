#pragma once
// Copies of a built data folder whose serialized files a test damages on
// purpose: the object table is parsed so that records can be found by class
// and their fields or object bytes changed in place.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One 20-byte record of a serialized file's object table (4-byte path IDs).
struct ObjectTableRecord
{
    size_t offset; // of the record within the file
    int32_t pathID;
    uint32_t start; // relative to the data offset
    uint32_t size;
    int32_t typeID;
    int16_t classID;
    uint16_t destroyed;
};

// Byte offsets of a record's fields, from the record's own offset.
enum ObjectTableField
{
    kRecordPathID = 0,
    kRecordStart = 4,
    kRecordSize = 8,
    kRecordTypeID = 12,
    kRecordClassID = 16,
};

// A serialized file as bytes, with its header and object table parsed.
class SerializedFileBytes
{
public:
    explicit SerializedFileBytes(std::vector<uint8_t> bytes);
    std::string ExternalPath(size_t index) const;

    std::vector<uint8_t>& Bytes() { return m_Bytes; }
    uint32_t DataOffset() const { return m_DataOffset; }
    // Offset of the 32-bit object count within the file.
    size_t ObjectCountOffset() const { return m_ObjectCountOffset; }
    const std::vector<ObjectTableRecord>& Records() const { return m_Records; }
    // Offsets of each external reference's path string.
    const std::vector<size_t>& ExternalPathOffsets() const { return m_ExternalPaths; }
    const ObjectTableRecord* FindClass(int classID, int nth = 0) const;
    const ObjectTableRecord* FindPathID(int32_t pathID) const;
    // Offset within the file of the object's first byte.
    size_t ObjectData(const ObjectTableRecord& record) const { return m_DataOffset + record.start; }

    // Replaces an external reference's path; the metadata may grow into the
    // padding before the object data (false when it would not fit).
    bool SetExternalPath(size_t index, const std::string& path);

    void Put32(size_t offset, uint32_t value);
    void PutFloat(size_t offset, float value);
    uint32_t Get32(size_t offset) const;
    void Put16(size_t offset, uint16_t value);

private:
    std::vector<uint8_t> m_Bytes;
    uint32_t m_DataOffset = 0;
    size_t m_ObjectCountOffset = 0;
    std::vector<ObjectTableRecord> m_Records;
    std::vector<size_t> m_ExternalPaths;
};

// A fresh copy of `source` (a data folder) in a folder of its own.
class DataFolderCopy
{
public:
    DataFolderCopy(const std::string& source, const std::string& label);
    ~DataFolderCopy();
    DataFolderCopy(const DataFolderCopy&) = delete;
    DataFolderCopy& operator=(const DataFolderCopy&) = delete;

    const std::string& Path() const { return m_Path; }
    // A fresh, empty home folder for the player, beside the copy.
    const std::string& Home() const { return m_Home; }
    SerializedFileBytes Read(const std::string& file) const;
    void Write(const std::string& file, SerializedFileBytes& bytes) const;

private:
    std::string m_Root;
    std::string m_Path;
    std::string m_Home;
};
