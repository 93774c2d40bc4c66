#pragma once
// Float to half-float conversion through two exponent-indexed tables.
#include "Runtime/foundation/Types.h"

struct HalfTables
{
    UInt16 base[256]; // half sign-less exponent (and denormal) bits
    UInt8 shift[256]; // right shift of the 23-bit mantissa
};

// Builds the tables on first use (thread-safe) and returns them.
const HalfTables& BuildHalfTables();

// Truncating conversion; out-of-range values become infinity, NaN stays NaN.
inline UInt16 FloatToHalf(float f)
{
    const HalfTables& t = BuildHalfTables();
    UInt32 bits;
    __builtin_memcpy(&bits, &f, sizeof(bits));
    UInt32 e = (bits >> 23) & 0xFF;
    UInt32 mantissa = bits & 0x007FFFFF;
    UInt16 half = (UInt16)(((bits >> 16) & 0x8000) | (t.base[e] + (mantissa >> t.shift[e])));
    // Keep NaN a NaN even when its payload sits in the low mantissa bits.
    if (e == 0xFF && mantissa != 0 && (half & 0x3FF) == 0)
        half |= 0x200;
    return half;
}

void FloatsToHalfs(size_t count, const float* in, UInt16* out);
float HalfToFloat(UInt16 h);
