/*
 * Four packed floats with component-wise arithmetic, dot product, length and interpolation. The
 * compound operators change the vector in place, while the free operators build a new one. Lengths
 * and approximate comparison all go through Dot. The memory order x, y, z, w is shared by
 * Transfer, GetPtr, the index operators and the block move, so a new or reordered member would
 * break them together.
 */
#pragma once
#include "Runtime/foundation/math/Vector3.h"

struct Vector4f
{
    float x, y, z, w;

    Vector4f() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    Vector4f(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    Vector4f(const Vector3f& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}
    // Reads v[0] to v[3], so v must point to at least four floats.
    explicit Vector4f(const float* v) : x(v[0]), y(v[1]), z(v[2]), w(v[3]) {}

    // Binary form equals the memory layout, so arrays may move as one block.
    static constexpr bool kAllowTransferOptimization = true;
    static const char* GetTypeString() { return "Vector4f"; }
    // The fields are passed in memory order; any other order would make the field-by-field form
    // differ from the block form.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kTransferMathStructureMetaFlag);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }

    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    // Steps from x through the members in declaration order, so i must lie in 0 to 3 (3 is w).
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    void Set(float x_, float y_, float z_, float w_)
    {
        x = x_;
        y = y_;
        z = z_;
        w = w_;
    }
    Vector3f xyz() const { return Vector3f(x, y, z); }

    Vector4f& operator+=(const Vector4f& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        w += v.w;
        return *this;
    }
    Vector4f& operator-=(const Vector4f& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        w -= v.w;
        return *this;
    }
    Vector4f& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        w *= s;
        return *this;
    }
    Vector4f operator-() const { return Vector4f(-x, -y, -z, -w); }

    // Exact comparison: a NaN component makes a vector unequal even to itself, and 0.0 equals
    // -0.0.
    bool operator==(const Vector4f& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    bool operator!=(const Vector4f& v) const { return !(*this == v); }
};

static_assert(sizeof(Vector4f) == 16, "serialized as its memory");

inline Vector4f operator+(const Vector4f& a, const Vector4f& b)
{
    return Vector4f(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
inline Vector4f operator-(const Vector4f& a, const Vector4f& b)
{
    return Vector4f(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
inline Vector4f operator*(const Vector4f& a, float s)
{
    return Vector4f(a.x * s, a.y * s, a.z * s, a.w * s);
}
inline Vector4f operator*(float s, const Vector4f& a)
{
    return a * s;
}
inline Vector4f operator/(const Vector4f& a, float s)
{
    return Vector4f(a.x / s, a.y / s, a.z / s, a.w / s);
}

inline float Dot(const Vector4f& a, const Vector4f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
inline float SqrMagnitude(const Vector4f& v)
{
    return Dot(v, v);
}
inline float Magnitude(const Vector4f& v)
{
    return std::sqrt(SqrMagnitude(v));
}
// t is not clamped: from 0 to 10, t = 1.5 gives 15.
inline Vector4f Lerp(const Vector4f& a, const Vector4f& b, float t)
{
    return a + (b - a) * t;
}

inline bool CompareApproximately(const Vector4f& a, const Vector4f& b, float epsilon = kEpsilon)
{
    return SqrMagnitude(a - b) <= epsilon * epsilon;
}

// Divides a plane (normal in xyz, distance in w) by the length of its normal;
// invLength receives 1 / that length.
void NormalizePlane(Vector4f& plane, float& invLength);
