/*
 * Walks a little-endian serialized file once to note where its object records and external paths
 * lie, then lets callers overwrite bytes at those offsets. A test copies a data folder into a
 * temporary one, reads a file from it, patches it and writes it back before running a program on
 * the copy. Patches change the bytes and leave the parsed records as they were; replacing an
 * external path moves later bytes and so parses everything again. The temporary folder goes away
 * with its owner.
 */
#include "tests/hostile-data/DataFolderCopy.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// The header stays big-endian even though the rest is little-endian, so it needs its own reader;
// bytes 00 00 00 09 give 9.
uint32_t BigEndian32(const std::vector<uint8_t>& b, size_t at)
{
    return (uint32_t(b.at(at)) << 24) | (uint32_t(b.at(at + 1)) << 16) | (uint32_t(b.at(at + 2)) << 8) | b.at(at + 3);
}
} // namespace

SerializedFileBytes::SerializedFileBytes(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes))
{
    // Header: metadata size, file size, version, data offset (big-endian),
    // then the byte order. Metadata: version string, platform, type tree
    // flag, wide path IDs flag, object count, the records, the externals.
    if (m_Bytes.size() < 20 || BigEndian32(m_Bytes, 8) < 9 || m_Bytes[16] != 0)
        throw std::runtime_error("not a little-endian version 9 serialized file");
    m_DataOffset = BigEndian32(m_Bytes, 12);
    size_t at = 20;
    // Skips the version string; at() throws std::out_of_range if the terminator is missing, which
    // bounds the scan.
    while (m_Bytes.at(at) != 0)
        ++at;
    at += 1 + 4;
    // Both flags must be zero because the loop below assumes 20-byte records with 4-byte path IDs
    // and no type trees in between.
    if (Get32(at) != 0 || Get32(at + 4) != 0)
        throw std::runtime_error("type trees or wide path IDs are not handled here");
    at += 8;
    m_ObjectCountOffset = at;
    const uint32_t count = Get32(at);
    at += 4;
    for (uint32_t i = 0; i < count; ++i, at += 20)
    {
        ObjectTableRecord r;
        r.offset = at;
        r.pathID = int32_t(Get32(at));
        r.start = Get32(at + 4);
        r.size = Get32(at + 8);
        r.typeID = int32_t(Get32(at + 12));
        // Assembled low byte first, so 0x81 0x00 gives 129, and the signed cast turns 0xFF 0xFF
        // into -1.
        r.classID = int16_t(m_Bytes.at(at + 16) | (m_Bytes.at(at + 17) << 8));
        r.destroyed = uint16_t(m_Bytes.at(at + 18) | (m_Bytes.at(at + 19) << 8));
        m_Records.push_back(r);
    }
    const uint32_t externals = Get32(at);
    at += 4;
    for (uint32_t i = 0; i < externals; ++i)
    {
        // An empty string, the 16-byte GUID and the type, then the path.
        while (m_Bytes.at(at) != 0)
            ++at;
        at += 1 + 16 + 4;
        m_ExternalPaths.push_back(at);
        while (m_Bytes.at(at) != 0)
            ++at;
        ++at;
    }
}

std::string SerializedFileBytes::ExternalPath(size_t index) const
{
    return std::string(reinterpret_cast<const char*>(&m_Bytes.at(m_ExternalPaths.at(index))));
}

// Only the metadata moves: object data stays at the same offset, so the records' start values
// remain right. A successful call rebuilds the record list, so pointers from FindClass or
// FindPathID must be looked up again.
bool SerializedFileBytes::SetExternalPath(size_t index, const std::string& path)
{
    const size_t at = m_ExternalPaths.at(index);
    const size_t oldLength = ExternalPath(index).size();
    const uint32_t metadataSize = BigEndian32(m_Bytes, 0);
    const size_t metadataEnd = 20 + size_t(metadataSize);
    const long grow = long(path.size()) - long(oldLength);
    // Filling the padding exactly is allowed. With metadata ending at 4000 and data at 4096, a
    // path may grow by 96 bytes but not 97.
    if (long(metadataEnd) + grow > long(m_DataOffset))
        return false;
    // Shift the rest of the metadata, keep the bytes after the padding.
    std::vector<uint8_t> tail(m_Bytes.begin() + long(at + oldLength), m_Bytes.begin() + long(metadataEnd));
    std::vector<uint8_t> rewritten(path.begin(), path.end());
    rewritten.insert(rewritten.end(), tail.begin(), tail.end());
    const size_t newEnd = at + rewritten.size();
    // Zeroed up to the object data first, so that a shorter path leaves no stale bytes behind the
    // new metadata end.
    std::fill(m_Bytes.begin() + long(at), m_Bytes.begin() + long(m_DataOffset), uint8_t(0));
    std::copy(rewritten.begin(), rewritten.end(), m_Bytes.begin() + long(at));
    const uint32_t newSize = uint32_t(newEnd - 20);
    for (int i = 0; i < 4; ++i)
        m_Bytes[size_t(i)] = uint8_t(newSize >> (24 - 8 * i));
    *this = SerializedFileBytes(std::move(m_Bytes));
    return true;
}

const ObjectTableRecord* SerializedFileBytes::FindClass(int classID, int nth) const
{
    // The counter drops only on a class match, thanks to the short circuit: nth 1 passes over the
    // first match and returns the second.
    for (const ObjectTableRecord& r : m_Records)
        if (r.classID == classID && nth-- == 0)
            return &r;
    return nullptr;
}

const ObjectTableRecord* SerializedFileBytes::FindPathID(int32_t pathID) const
{
    for (const ObjectTableRecord& r : m_Records)
        if (r.pathID == pathID)
            return &r;
    return nullptr;
}

void SerializedFileBytes::Put32(size_t offset, uint32_t value)
{
    // Checking the last byte with at() and stepping back covers all four bytes with one bounds
    // check. memcpy is used because offsets need not be aligned.
    std::memcpy(&m_Bytes.at(offset + 3) - 3, &value, 4);
}

void SerializedFileBytes::PutFloat(size_t offset, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    Put32(offset, bits);
}

uint32_t SerializedFileBytes::Get32(size_t offset) const
{
    uint32_t value;
    std::memcpy(&value, &m_Bytes.at(offset + 3) - 3, 4);
    return value;
}

void SerializedFileBytes::Put16(size_t offset, uint16_t value)
{
    std::memcpy(&m_Bytes.at(offset + 1) - 1, &value, 2);
}

DataFolderCopy::DataFolderCopy(const std::string& source, const std::string& label)
{
    std::string pattern = (fs::temp_directory_path() / ("kavra-" + label + "-XXXXXX")).string();
    // mkdtemp replaces the trailing X characters in place, so pattern holds the real folder name
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder");
    m_Root = pattern;
    m_Path = m_Root + "/Data";
    m_Home = m_Root + "/home";
    fs::copy(source, m_Path, fs::copy_options::recursive);
    fs::create_directories(m_Home);
}

DataFolderCopy::~DataFolderCopy()
{
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of a destructor. Removing
    // the root also takes whatever a test placed beside the data folder.
    fs::remove_all(m_Root, ignored);
}

SerializedFileBytes DataFolderCopy::Read(const std::string& file) const
{
    std::ifstream in(m_Path + "/" + file, std::ios::binary);
    // A file that cannot be opened gives an empty vector, which the parser rejects with an
    // exception.
    return SerializedFileBytes(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
}

void DataFolderCopy::Write(const std::string& file, SerializedFileBytes& bytes) const
{
    std::ofstream out(m_Path + "/" + file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.Bytes().data()), std::streamsize(bytes.Bytes().size()));
}
