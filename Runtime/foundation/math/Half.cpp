/*
 * Converts between 32-bit floats and 16-bit halfs. MakeHalfTables works out a base and a mantissa
 * shift for each float exponent, and BuildHalfTables keeps one copy for the inline FloatToHalf,
 * which the array conversion calls per element. HalfToFloat needs no tables and rebuilds the
 * float's bits directly.
 */
#include "Runtime/foundation/math/Half.h"

#include <cstring>

static HalfTables MakeHalfTables()
{
    HalfTables t;
    for (int i = 0; i < 256; ++i)
    {
        int e = i - 127;
        if (e < -24)
        {
            // Too small even for a denormal: zero.
            t.base[i] = 0x0000;
            // A shift of 24 pushes out the whole 23-bit mantissa, so base alone decides the
            // result.
            t.shift[i] = 24;
        }
        else if (e < -14)
        {
            // Denormal half: the implicit bit lands inside the mantissa.
            t.base[i] = (UInt16)(0x0400 >> (-e - 14));
            // For e = -15 the base is 0x0400 >> 1 = 0x0200 and the shift is 14, leaving nine
            // mantissa bits below that bit.
            t.shift[i] = (UInt8)(-e - 1);
        }
        else if (e <= 15)
        {
            t.base[i] = (UInt16)((e + 15) << 10);
            t.shift[i] = 13;
        }
        else if (e < 128)
        {
            // Overflow: infinity.
            t.base[i] = 0x7C00;
            t.shift[i] = 24;
        }
        else
        {
            // Infinity and NaN keep their mantissa's top bits.
            t.base[i] = 0x7C00;
            t.shift[i] = 13;
        }
    }
    return t;
}

const HalfTables& BuildHalfTables()
{
    static const HalfTables tables = MakeHalfTables();
    return tables;
}

void FloatsToHalfs(size_t count, const float* in, UInt16* out)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = FloatToHalf(in[i]);
}

float HalfToFloat(UInt16 h)
{
    UInt32 sign = (UInt32)(h & 0x8000) << 16;
    UInt32 e = (h >> 10) & 0x1F;
    UInt32 m = h & 0x3FF;
    UInt32 bits;
    if (e == 0)
    {
        if (m == 0)
            bits = sign;
        else
        {
            // Denormal: renormalise.
            int shift = 0;
            while (!(m & 0x400))
            {
                m <<= 1;
                ++shift;
            }
            m &= 0x3FF;
            // For h = 1, ten shifts bring the bit to 0x400, and the exponent field becomes 113 -
            // 10 = 103, which is 2^-24.
            bits = sign | ((UInt32)(127 - 15 + 1 - shift) << 23) | (m << 13);
        }
    }
    else if (e == 31)
        bits = sign | 0x7F800000 | (m << 13);
    else
        bits = sign | ((e - 15 + 127) << 23) | (m << 13);
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}
