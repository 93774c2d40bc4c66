/*
 * Hashes a byte range with a seed to 32 or 64 bits. Both functions mix whole words first, then the
 * few bytes left over, then scramble the result with shifts and multiplies. Words are loaded in
 * the machine's byte order, so results agree only between machines of the same endianness.
 */
#include "Runtime/foundation/Hash.h"

#include <cstring>

namespace
{
inline UInt32 Load32(const UInt8* p)
{
    UInt32 v;
    // The input may start at any address, and memcpy avoids a misaligned load.
    memcpy(&v, p, 4);
    return v;
}

inline UInt64 Load64(const UInt8* p)
{
    UInt64 v;
    memcpy(&v, p, 8);
    return v;
}
} // namespace

UInt32 MurmurHash2A(const void* bytes, size_t length, UInt32 seed)
{
    const UInt32 m = 0x5bd1e995;
    const int r = 24;
    const UInt8* data = static_cast<const UInt8*>(bytes);
    UInt32 l = UInt32(length);
    UInt32 h = seed;

#define KAVRA_MMIX(h, k) \
    {                    \
        k *= m;          \
        k ^= k >> r;     \
        k *= m;          \
        h *= m;          \
        h ^= k;          \
    }

    size_t len = length;
    while (len >= 4)
    {
        UInt32 k = Load32(data);
        KAVRA_MMIX(h, k);
        data += 4;
        len -= 4;
    }

    UInt32 t = 0;
    // 0 to 3 bytes remain. Tail bytes 01 02 03 give t = 0x030201.
    switch (len)
    {
    case 3: t ^= UInt32(data[2]) << 16; [[fallthrough]];
    case 2: t ^= UInt32(data[1]) << 8; [[fallthrough]];
    case 1: t ^= data[0];
    }

    // Runs even without a tail: t is then 0, but h is still multiplied by m.
    KAVRA_MMIX(h, t);
    KAVRA_MMIX(h, l);
#undef KAVRA_MMIX

    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}

UInt64 MurmurHash64A(const void* bytes, size_t length, UInt64 seed)
{
    const UInt64 m = 0xc6a4a7935bd1e995ull;
    const int r = 47;
    UInt64 h = seed ^ (UInt64(length) * m);

    const UInt8* data = static_cast<const UInt8*>(bytes);
    // For 20 bytes, end is data + 16 and the switch takes the last 4.
    const UInt8* end = data + (length / 8) * 8;
    while (data != end)
    {
        UInt64 k = Load64(data);
        data += 8;
        k *= m;
        k ^= k >> r;
        k *= m;
        h ^= k;
        h *= m;
    }

    switch (length & 7)
    {
    case 7: h ^= UInt64(data[6]) << 48; [[fallthrough]];
    case 6: h ^= UInt64(data[5]) << 40; [[fallthrough]];
    case 5: h ^= UInt64(data[4]) << 32; [[fallthrough]];
    case 4: h ^= UInt64(data[3]) << 24; [[fallthrough]];
    case 3: h ^= UInt64(data[2]) << 16; [[fallthrough]];
    case 2: h ^= UInt64(data[1]) << 8; [[fallthrough]];
    // The multiply belongs to the tail, so lengths divisible by 8 skip it.
    case 1: h ^= UInt64(data[0]); h *= m;
    }

    h ^= h >> r;
    h *= m;
    h ^= h >> r;
    return h;
}
