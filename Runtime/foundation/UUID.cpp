/*
 * Fills buffers with random bytes from the kernel and turns 16 of them into a version 4 UUID,
 * which can be printed as hex.
 */
#include "Runtime/foundation/UUID.h"

#include <sys/random.h>

#include <cerrno>
#include <chrono>
#include <random>

void GetRandomBytes(void* out, size_t count)
{
    UInt8* p = static_cast<UInt8*>(out);
    while (count > 0)
    {
        const ssize_t n = getrandom(p, count, 0);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            break;
        }
        // A call may deliver fewer bytes than asked, so the loop continues behind those already
        // written.
        p += n;
        count -= size_t(n);
    }
    if (count > 0)
    {
        // No kernel source: fall back to a seeded generator rather than zeros.
        std::mt19937_64 generator(UInt64(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                                  reinterpret_cast<uintptr_t>(out));
        for (size_t i = 0; i < count; ++i)
            p[i] = UInt8(generator());
    }
}

void CreateUUID(UInt8 out[16])
{
    GetRandomBytes(out, 16);
    // Fixes the high bits and keeps the random low ones: 0xAB becomes 0x4B here, and 0xFF becomes
    // 0xBF in byte 8.
    out[6] = UInt8((out[6] & 0x0F) | 0x40); // version 4
    out[8] = UInt8((out[8] & 0x3F) | 0x80); // RFC 4122 variant
}

EngineString UUIDToHexString(const UInt8 uuid[16])
{
    return BytesToHexString(uuid, 16);
}
