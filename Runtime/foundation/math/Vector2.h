/*
 * Two-component float vector used as a plain value, with the free functions returning new vectors
 * and the compound operators changing their left side. Length, normalisation and approximate
 * comparison all build on Dot through SqrMagnitude. The type must stay two adjacent floats,
 * because indexing, raw pointers and block serialization read it as memory.
 */
#pragma once
#include "Runtime/foundation/math/MathUtils.h"

struct Vector2f
{
    float x, y;

    Vector2f() : x(0.0f), y(0.0f) {}
    Vector2f(float x_, float y_) : x(x_), y(y_) {}

    // Binary form equals the memory layout, so arrays may move as one block.
    static constexpr bool kAllowTransferOptimization = true;
    static const char* GetTypeString() { return "Vector2f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kTransferMathStructureMetaFlag);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }

    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    // Steps from x through memory, so i must be 0 or 1; it is not checked.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    void Set(float x_, float y_)
    {
        x = x_;
        y = y_;
    }

    Vector2f& operator+=(const Vector2f& v)
    {
        x += v.x;
        y += v.y;
        return *this;
    }
    Vector2f& operator-=(const Vector2f& v)
    {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    Vector2f& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    Vector2f& operator/=(float s)
    {
        x /= s;
        y /= s;
        return *this;
    }
    Vector2f operator-() const { return Vector2f(-x, -y); }

    // Exact comparison: a NaN component makes a vector unequal even to itself. Use
    // CompareApproximately for computed values.
    bool operator==(const Vector2f& v) const { return x == v.x && y == v.y; }
    bool operator!=(const Vector2f& v) const { return !(*this == v); }

    static const Vector2f zero;
    static const Vector2f one;
};

// Rules out padding or an added field, either of which would break block moves.
static_assert(sizeof(Vector2f) == 8, "serialized as its memory");

inline const Vector2f Vector2f::zero(0.0f, 0.0f);
inline const Vector2f Vector2f::one(1.0f, 1.0f);

inline Vector2f operator+(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x + b.x, a.y + b.y);
}
inline Vector2f operator-(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x - b.x, a.y - b.y);
}
inline Vector2f operator*(const Vector2f& a, float s)
{
    return Vector2f(a.x * s, a.y * s);
}
inline Vector2f operator*(float s, const Vector2f& a)
{
    return Vector2f(a.x * s, a.y * s);
}
inline Vector2f operator/(const Vector2f& a, float s)
{
    return Vector2f(a.x / s, a.y / s);
}

inline float Dot(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.x + a.y * b.y;
}
inline float SqrMagnitude(const Vector2f& v)
{
    return Dot(v, v);
}
inline float Magnitude(const Vector2f& v)
{
    return std::sqrt(SqrMagnitude(v));
}
inline Vector2f Scale(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x * b.x, a.y * b.y);
}
// t is not clamped, so values outside 0..1 extrapolate. From (0, 0) to (10, 20), t = 0.25 gives
// (2.5, 5) and t = 2 gives (20, 40).
inline Vector2f Lerp(const Vector2f& a, const Vector2f& b, float t)
{
    return a + (b - a) * t;
}
// Taken per component, so the result may equal neither input. Where one operand is NaN, fmin picks
// the other.
inline Vector2f Min(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(std::fmin(a.x, b.x), std::fmin(a.y, b.y));
}
inline Vector2f Max(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(std::fmax(a.x, b.x), std::fmax(a.y, b.y));
}
inline Vector2f Abs(const Vector2f& v)
{
    return Vector2f(std::fabs(v.x), std::fabs(v.y));
}

// v must not have zero length: 0 / 0 would fill the result with NaN. NormalizeSafe covers that
// case.
inline Vector2f Normalize(const Vector2f& v)
{
    return v / Magnitude(v);
}
// The fallback is returned as given, without being normalised. A NaN length fails the comparison
// and also yields it.
inline Vector2f NormalizeSafe(const Vector2f& v, const Vector2f& fallback = Vector2f::zero)
{
    float mag = Magnitude(v);
    return mag > kEpsilon ? v / mag : fallback;
}

// Compares straight-line distance, with the limit included, and squares epsilon to avoid a root. A
// difference of (3, 4) counts as 5, so it passes with epsilon 5 but not with 4.
inline bool CompareApproximately(const Vector2f& a, const Vector2f& b, float epsilon = kEpsilon)
{
    return SqrMagnitude(a - b) <= epsilon * epsilon;
}
