#pragma once
// Scalar helpers and constants shared by the math types.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

const float kPI = 3.14159265358979323846f;
const float kTwoPI = 2.0f * kPI;
const float kHalfPI = 0.5f * kPI;
const float kDeg2Rad = kPI / 180.0f;
const float kRad2Deg = 180.0f / kPI;
const float kEpsilon = 1e-5f;
const float kInfinity = std::numeric_limits<float>::infinity();

// The flag transfers add to the node of a vector or quaternion right after beginning it.
const uint32_t kTransferMathStructureMetaFlag = 0x200000;

inline float Deg2Rad(float deg)
{
    return deg * kDeg2Rad;
}
inline float Rad2Deg(float rad)
{
    return rad * kRad2Deg;
}

template<class T>
inline T Clamp(T v, T lo, T hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}
inline float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}
inline float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}
inline float Sqr(float v)
{
    return v * v;
}
inline float Sign(float v)
{
    return v < 0.0f ? -1.0f : 1.0f;
}

inline bool CompareApproximately(float a, float b, float epsilon = kEpsilon)
{
    return std::fabs(a - b) <= epsilon;
}

inline bool IsFinite(float v)
{
    return std::isfinite(v);
}

// t wrapped into [0, length).
inline float Repeat(float t, float length)
{
    return t - std::floor(t / length) * length;
}

// t bounced back and forth over [0, length].
inline float PingPong(float t, float length)
{
    t = Repeat(t, length * 2.0f);
    return length - std::fabs(t - length);
}

inline int FloorfToInt(float f)
{
    return (int)std::floor(f);
}
inline int RoundfToInt(float f)
{
    return (int)std::floor(f + 0.5f);
}

// Powers of two on the value taken as unsigned 32 bits: 0 maps to 0 and
// values above 2^31 to 0; 0 counts as a power of two.
inline uint32_t NextPowerOfTwo(uint32_t v)
{
    v -= 1;
    v |= v >> 16;
    v |= v >> 8;
    v |= v >> 4;
    v |= v >> 2;
    v |= v >> 1;
    return v + 1;
}
// The nearer of the powers of two around v; a tie goes to the larger.
inline uint32_t ClosestPowerOfTwo(uint32_t v)
{
    uint32_t next = NextPowerOfTwo(v);
    uint32_t prev = next >> 1;
    return (v - prev) < (next - v) ? prev : next;
}
inline bool IsPowerOfTwo(uint32_t v)
{
    return (v & (v - 1)) == 0;
}

// sRGB transfer of one channel.
inline float GammaToLinearSpace(float c)
{
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    return std::pow(c, 2.4f);
}
inline float LinearToGammaSpace(float c)
{
    if (c <= 0.0f)
        return 0.0f;
    if (c <= 0.0031308f)
        return c * 12.92f;
    if (c <= 1.0f)
        return 1.055f * std::pow(c, 0.41666f) - 0.055f;
    return std::pow(c, 0.41666f);
}

// Float to integer conversions that truncate toward zero and saturate, as
// the ARM conversion instructions do: NaN gives 0 and values past the range
// give its nearest end. The plain C++ conversion is undefined there.
inline uint32_t SaturatingFloatToUInt32(float f)
{
    if (!(f > 0.0f))
        return 0u;
    if (f >= 4294967296.0f)
        return 0xFFFFFFFFu;
    return static_cast<uint32_t>(f);
}

inline int32_t SaturatingFloatToInt32(float f)
{
    if (f != f)
        return 0;
    if (f >= 2147483648.0f)
        return 0x7FFFFFFF;
    if (f < -2147483648.0f)
        return static_cast<int32_t>(0x80000000u);
    return static_cast<int32_t>(f);
}

// Lets a structure's Transfer set a type version on back ends that record one,
// and compile unchanged against those that don't.
template<class TransferFunction>
inline void TransferSetVersionIfSupported(TransferFunction& transfer, int version)
{
    if constexpr (requires { transfer.SetVersion(version); })
        transfer.SetVersion(version);
}
