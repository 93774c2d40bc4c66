#pragma once
// The xorshift-128 generator of the particle code and the per-particle
// random value every module derives from a particle's seed.
#include <bit>

#include "Runtime/foundation/Types.h"

struct XorShiftRandom
{
    UInt32 x = 0, y = 1, z = 0x6C078966u, w = 0x714ACB3Fu;

    XorShiftRandom() = default;
    explicit XorShiftRandom(UInt32 seed) { SetSeed(seed); }

    void SetSeed(UInt32 seed)
    {
        x = seed;
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }
    UInt32 Draw()
    {
        const UInt32 t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
    // The low 23 bits of a draw scaled into [0, 1].
    static float ToUnit(UInt32 bits) { return float(bits & 0x7FFFFFu) * std::bit_cast<float>(0x34000001u); }
    float U() { return ToUnit(Draw()); }
};

// The first value of a generator seeded with seed, in [0, 1].
inline float ParticleRandom01(UInt32 seed)
{
    XorShiftRandom random(seed);
    return XorShiftRandom::ToUnit(random.Draw());
}

// Offsets added to a particle's seed by the users of ParticleRandom01.
constexpr UInt32 kStartSpeedRandomOffset = 0x96AA4DE3u;
