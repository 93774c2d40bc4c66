#pragma once
// Non-cryptographic hashes: MurmurHash2A / MurmurHash64A and CRC-32.
#include <array>
#include <cstddef>

#include "Runtime/foundation/Types.h"

// The published 32-bit MurmurHash2A.
UInt32 MurmurHash2A(const void* bytes, size_t length, UInt32 seed);
constexpr UInt32 kMurmurHash2ASeed = 0x9747B28Cu;
// The published 64-bit MurmurHash64A.
UInt64 MurmurHash64A(const void* bytes, size_t length, UInt64 seed);
constexpr UInt64 kMurmurHash64ASeed = (UInt64(0xDEADBEEFu) << 32) | 0x186726FEu;

namespace HashDetail
{
constexpr std::array<UInt32, 256> MakeCRC32Table()
{
    std::array<UInt32, 256> table{};
    for (UInt32 i = 0; i < 256; ++i)
    {
        UInt32 c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        table[i] = c;
    }
    return table;
}
} // namespace HashDetail

// Reflected CRC-32 (polynomial 0xEDB88320), built at compile time so it is
// ready before any static initialiser hashes.
inline constexpr std::array<UInt32, 256> CRC32Table = HashDetail::MakeCRC32Table();

// Standard CRC-32 (as zlib's crc32): start with 0, feed chunks in order.
inline UInt32 CRC32Update(UInt32 crc, const void* bytes, size_t length)
{
    const UInt8* p = static_cast<const UInt8*>(bytes);
    crc = ~crc;
    for (size_t i = 0; i < length; ++i)
        crc = CRC32Table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}
inline UInt32 ComputeCRC32(const void* bytes, size_t length)
{
    return CRC32Update(0, bytes, length);
}
