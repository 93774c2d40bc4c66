/*
 * Builds a complete web stream file in memory from named files. The payload comes first: a
 * directory of names, offsets and sizes, then the file bytes at aligned offsets. It is optionally
 * compressed with LZMA, then placed behind a padded header that records both sizes. Directory and
 * header sizes are computed ahead of writing, so those sums must change together with the code
 * that writes the fields.
 */
#include "Runtime/persistence/WebStreamWriter.h"

#include <cstring>

#include "Runtime/persistence/FileStream.h"

#include "Runtime/persistence/LzmaCodec.h"

namespace
{

void PutBigEndian(DynamicArray<UInt8>& out, UInt32 value)
{
    out.push_back(UInt8(value >> 24));
    out.push_back(UInt8(value >> 16));
    out.push_back(UInt8(value >> 8));
    out.push_back(UInt8(value));
}

void PutString(DynamicArray<UInt8>& out, const EngineString& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

// Must match what BuildWebStreamPayload writes: a 4-byte count, then per file the name, its zero
// byte and two 4-byte numbers. One file named "a" gives 4 + 1 + 1 + 8 = 14.
size_t DirectorySize(const DynamicArray<WebStreamSourceFile>& files)
{
    size_t size = 4;
    for (const WebStreamSourceFile& file : files)
        size += file.name.size() + 1 + 8;
    return size;
}

// Serialized files are read with 4-byte alignment counted from the start of
// the data they sit in: each file starts on a 16-byte boundary.
size_t AlignFileOffset(size_t offset)
{
    // Rounds up to a multiple of 16: 14 becomes 16, 16 stays, 17 becomes 32.
    return (offset + 15) & ~size_t(15);
}

} // namespace

DynamicArray<UInt8> BuildWebStreamPayload(const DynamicArray<WebStreamSourceFile>& files)
{
    DynamicArray<UInt8> out;
    PutBigEndian(out, static_cast<UInt32>(files.size()));
    // Offsets are worked out before any file is written. Files "a" and "b" make a 24-byte
    // directory, so "a" starts at 32; if it holds 5 bytes, "b" starts at 48.
    size_t offset = AlignFileOffset(DirectorySize(files));
    for (const WebStreamSourceFile& file : files)
    {
        PutString(out, file.name);
        PutBigEndian(out, static_cast<UInt32>(offset));
        PutBigEndian(out, static_cast<UInt32>(file.bytes.size()));
        offset = AlignFileOffset(offset + file.bytes.size());
    }
    for (const WebStreamSourceFile& file : files)
    {
        // Repeats the rounding used for the directory's offsets; if the two differed, the offsets
        // would point at the wrong bytes.
        out.resize(AlignFileOffset(out.size()), 0);
        out.insert(out.end(), file.bytes.begin(), file.bytes.end());
    }
    return out;
}

DynamicArray<UInt8> LzmaCompress(const DynamicArray<UInt8>& data, UInt32 dictionarySize, int level)
{
    DynamicArray<UInt8> out(kLzmaHeaderSize + data.size() + data.size() / 3 + 1024);
    // Holds the room available on the way in and the compressed length on the way out.
    size_t destLength = out.size() - kLzmaHeaderSize;
    if (LzmaEncodeBuffer(out.data() + kLzmaHeaderSize, &destLength, data.data(), data.size(), out.data(),
                         dictionarySize, level) != kLzmaResultOk)
        return {};
    const UInt64 size = data.size();
    // The size follows the 5 property bytes, lowest byte first: 300 is stored as 2C 01 and six
    // zeros.
    for (int i = 0; i < 8; ++i)
        out[5 + i] = UInt8(size >> (8 * i));
    out.resize(kLzmaHeaderSize + destLength);
    return out;
}

DynamicArray<UInt8> WriteKavraWebStream(const DynamicArray<WebStreamSourceFile>& files, bool compressed,
                                        std::string_view versionA)
{
    const DynamicArray<UInt8> decompressed = BuildWebStreamPayload(files);
    const DynamicArray<UInt8> payload = compressed ? LzmaCompress(decompressed) : decompressed;
    const EngineString versionB = "9.1.7q4";
    // Header size: fixed fields, the strings and one level, padded so that
    // the files of an uncompressed bundle file stay aligned on disk.
    const UInt32 headerSize =
        static_cast<UInt32>(AlignFileOffset(9 + 4 + versionA.size() + 1 + versionB.size() + 1 + 4 * 4 + 8 + 4 + 4));
    DynamicArray<UInt8> out;
    PutString(out, compressed ? "KavraWeb" : "KavraRaw");
    PutBigEndian(out, 3);
    PutString(out, versionA);
    PutString(out, versionB);
    PutBigEndian(out, 0);
    PutBigEndian(out, headerSize);
    PutBigEndian(out, 1);
    PutBigEndian(out, 1);
    PutBigEndian(out, static_cast<UInt32>(payload.size()));
    PutBigEndian(out, static_cast<UInt32>(decompressed.size()));
    PutBigEndian(out, static_cast<UInt32>(headerSize + payload.size()));
    PutBigEndian(out, static_cast<UInt32>(DirectorySize(files)));
    out.resize(headerSize, 0);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

UInt32 ComputeWebStreamCRC(const DynamicArray<WebStreamSourceFile>& files)
{
    // One register runs through all files, so directory and padding bytes don't count.
    UInt32 reg = CRC32Begin();
    for (const WebStreamSourceFile& file : files)
        reg = CRC32RegisterUpdate(reg, file.bytes.data(), file.bytes.size());
    return CRC32End(reg);
}
