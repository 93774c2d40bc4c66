/*
 * Provides a colour in floats and one in bytes, with conversions between them, arithmetic on the
 * float form and serialization for both. Floats become bytes through NormalizedToByte, which
 * clamps, so values outside 0..1 do not survive the trip; bytes return by division by 255.
 * Indexing and block transfer both depend on the channels staying consecutive and in the order r,
 * g, b, a.
 */
#pragma once
#include "Runtime/foundation/Types.h"
#include "Runtime/foundation/math/MathUtils.h"

// Declared early because ColorRGBAf mentions it; the two conversions that need its full definition
// have their bodies at the end.
struct ColorRGBA32;

// Colour as four floats r, g, b, a.
struct ColorRGBAf
{
    float r, g, b, a;

    // All zero, alpha included, whereas the constructor below makes a colour opaque when alpha is
    // omitted.
    ColorRGBAf() : r(0.0f), g(0.0f), b(0.0f), a(0.0f) {}
    ColorRGBAf(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    inline explicit ColorRGBAf(const ColorRGBA32& c);

    // Binary form equals the memory layout, so arrays may move as one block.
    static constexpr bool kAllowTransferOptimization = true;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(r, "r");
        transfer.Transfer(g, "g");
        transfer.Transfer(b, "b");
        transfer.Transfer(a, "a");
    }

    float* GetPtr() { return &r; }
    const float* GetPtr() const { return &r; }
    // Steps from r to the following members; i must be 0 to 3 and is not checked.
    float& operator[](int i) { return (&r)[i]; }
    const float& operator[](int i) const { return (&r)[i]; }
    void Set(float r_, float g_, float b_, float a_)
    {
        r = r_;
        g = g_;
        b = b_;
        a = a_;
    }

    inline ColorRGBA32 ToColorRGBA32() const;

    ColorRGBAf& operator+=(const ColorRGBAf& c)
    {
        r += c.r;
        g += c.g;
        b += c.b;
        a += c.a;
        return *this;
    }
    ColorRGBAf& operator*=(float s)
    {
        r *= s;
        g *= s;
        b *= s;
        a *= s;
        return *this;
    }
    // Exact comparison, so a colour with a NaN channel differs even from itself;
    // CompareApproximately allows a tolerance.
    bool operator==(const ColorRGBAf& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBAf& c) const { return !(*this == c); }
};

typedef ColorRGBAf ColorRGBA;

inline ColorRGBAf operator+(const ColorRGBAf& x, const ColorRGBAf& y)
{
    return ColorRGBAf(x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a);
}
inline ColorRGBAf operator-(const ColorRGBAf& x, const ColorRGBAf& y)
{
    return ColorRGBAf(x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a);
}
// Multiplies alpha like the other channels and does not clamp the result.
inline ColorRGBAf operator*(const ColorRGBAf& x, const ColorRGBAf& y)
{
    return ColorRGBAf(x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a);
}
inline ColorRGBAf operator*(const ColorRGBAf& x, float s)
{
    return ColorRGBAf(x.r * s, x.g * s, x.b * s, x.a * s);
}
inline ColorRGBAf operator*(float s, const ColorRGBAf& x)
{
    return x * s;
}
inline ColorRGBAf Lerp(const ColorRGBAf& x, const ColorRGBAf& y, float t)
{
    // t is not limited: going from 0.2 to 0.4 with t = 2 gives 0.6.
    return x + (y - x) * t;
}

inline bool CompareApproximately(const ColorRGBAf& x, const ColorRGBAf& y, float epsilon = kEpsilon)
{
    return CompareApproximately(x.r, y.r, epsilon) && CompareApproximately(x.g, y.g, epsilon) &&
           CompareApproximately(x.b, y.b, epsilon) && CompareApproximately(x.a, y.a, epsilon);
}

// A float channel as a byte: clamped to 0..1, times 255, rounded.
inline UInt8 NormalizedToByte(float v)
{
    // Written as a negation so that NaN also gives 0 and never reaches the cast, where its
    // conversion would be undefined.
    if (!(v > 0.0f))
        return 0;
    if (v >= 1.0f)
        return 255;
    // Adding a half before truncation rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128. v is below
    // 1 here, so the result cannot pass 255.
    return (UInt8)(v * 255.0f + 0.5f);
}

// Colour as four bytes r, g, b, a in that order in memory. Serialized as one
// "unsigned int" whose lowest byte is r. Aligned as that word, since the
// type-tree builder addresses it as one.
struct alignas(4) ColorRGBA32
{
    UInt8 r, g, b, a;

    ColorRGBA32() : r(0), g(0), b(0), a(0) {}
    ColorRGBA32(UInt8 r_, UInt8 g_, UInt8 b_, UInt8 a_) : r(r_), g(g_), b(b_), a(a_) {}
    // Explicit, so a plain integer never turns into a colour silently.
    explicit ColorRGBA32(UInt32 packed) { SetUInt32(packed); }
    explicit ColorRGBA32(const ColorRGBAf& c)
        : r(NormalizedToByte(c.r)), g(NormalizedToByte(c.g)), b(NormalizedToByte(c.b)), a(NormalizedToByte(c.a))
    {
    }

    // The packed word's bytes are r, g, b, a in memory order (little-endian).
    static constexpr bool kAllowTransferOptimization = true;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferSetVersionIfSupported(transfer, 2);
        if (transfer.IsTypeTreeBuilder())
        {
            // The builder only records where the word lives; it never reads it.
            transfer.Transfer(*reinterpret_cast<UInt32*>(this), "rgba");
            return;
        }
        // One path serves both directions: a read replaces the local word and unpacks it, while a
        // write puts the same bytes back.
        UInt32 rgba = GetUInt32();
        transfer.Transfer(rgba, "rgba");
        SetUInt32(rgba);
    }

    // Shifts fix r as the lowest byte whatever the machine's byte order: 1, 2, 3, 4 pack to
    // 0x04030201. The casts come first so that a large alpha is not shifted into a signed int's
    // sign bit.
    UInt32 GetUInt32() const { return (UInt32)r | ((UInt32)g << 8) | ((UInt32)b << 16) | ((UInt32)a << 24); }
    void SetUInt32(UInt32 v)
    {
        r = (UInt8)v;
        g = (UInt8)(v >> 8);
        b = (UInt8)(v >> 16);
        a = (UInt8)(v >> 24);
    }
    void Set(UInt8 r_, UInt8 g_, UInt8 b_, UInt8 a_)
    {
        r = r_;
        g = g_;
        b = b_;
        a = a_;
    }
    UInt8& operator[](int i) { return (&r)[i]; }
    const UInt8& operator[](int i) const { return (&r)[i]; }

    bool operator==(const ColorRGBA32& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBA32& c) const { return !(*this == c); }
};

static_assert(sizeof(ColorRGBAf) == 16 && sizeof(ColorRGBA32) == 4, "serialized as their memory");

// A byte survives the trip through float: 51 becomes 0.2, and NormalizedToByte turns that back
// into 51.
inline ColorRGBAf::ColorRGBAf(const ColorRGBA32& c) : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f)
{
}

inline ColorRGBA32 ColorRGBAf::ToColorRGBA32() const
{
    return ColorRGBA32(*this);
}
