/*
 * Builds, multiplies, transposes and inverts 3x3 float matrices kept as nine floats in column
 * order. Setters overwrite the whole matrix and return *this, so calls can be chained. Products
 * are formed in a separate matrix and then assigned, so an operand may also be the destination.
 * Inversion goes through InvertTranspose, and a failed one leaves zeros in place of the old
 * contents.
 */
#include "Runtime/foundation/math/Matrix3x3.h"
#include "Runtime/foundation/math/Matrix4x4.h"

#include <cstring>

// Arguments read row by row while storage runs by column, so m01 lands in m_Data[3] and m10 in
// m_Data[1].
Matrix3x3f::Matrix3x3f(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
                       float m22)
{
    Get(0, 0) = m00;
    Get(0, 1) = m01;
    Get(0, 2) = m02;
    Get(1, 0) = m10;
    Get(1, 1) = m11;
    Get(1, 2) = m12;
    Get(2, 0) = m20;
    Get(2, 1) = m21;
    Get(2, 2) = m22;
}

Matrix3x3f::Matrix3x3f(const Matrix4x4f& m)
{
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row)
            Get(row, col) = m.Get(row, col);
}

Matrix3x3f::Matrix3x3f(const Vector3f& r0, const Vector3f& r1, const Vector3f& r2)
{
    for (int col = 0; col < 3; ++col)
    {
        Get(0, col) = r0[col];
        Get(1, col) = r1[col];
        Get(2, col) = r2[col];
    }
}

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    SetZero();
    m_Data[0] = m_Data[4] = m_Data[8] = 1.0f;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetZero()
{
    std::memset(m_Data, 0, sizeof(m_Data));
    return *this;
}

Matrix3x3f& Matrix3x3f::SetScale(const Vector3f& s)
{
    SetZero();
    m_Data[0] = s.x;
    m_Data[4] = s.y;
    m_Data[8] = s.z;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    SetColumn(0, x);
    SetColumn(1, y);
    SetColumn(2, z);
    return *this;
}

// Rodrigues' formula; the axis is used as given, so a non-unit one yields a matrix that is no
// rotation. For axis (0, 0, 1) and a quarter turn, s = 1 and c = 0, so column 0 becomes (0, 1, 0):
// x turns towards y.
Matrix3x3f& Matrix3x3f::SetAxisAngle(const Vector3f& axis, float angle)
{
    float s = std::sin(angle), c = std::cos(angle), t = 1.0f - c;
    float x = axis.x, y = axis.y, z = axis.z;
    Get(0, 0) = t * x * x + c;
    Get(0, 1) = t * x * y - s * z;
    Get(0, 2) = t * x * z + s * y;
    Get(1, 0) = t * x * y + s * z;
    Get(1, 1) = t * y * y + c;
    Get(1, 2) = t * y * z - s * x;
    Get(2, 0) = t * x * z - s * y;
    Get(2, 1) = t * y * z + s * x;
    Get(2, 2) = t * z * z + c;
    return *this;
}

Matrix3x3f operator*(const Matrix3x3f& a, const Matrix3x3f& b)
{
    Matrix3x3f r;
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row)
            r.Get(row, col) =
                a.Get(row, 0) * b.Get(0, col) + a.Get(row, 1) * b.Get(1, col) + a.Get(row, 2) * b.Get(2, col);
    return r;
}

Matrix3x3f& Matrix3x3f::operator*=(const Matrix3x3f& m)
{
    *this = *this * m;
    return *this;
}

Matrix3x3f& Matrix3x3f::operator*=(float s)
{
    for (float& v : m_Data)
        v *= s;
    return *this;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    std::swap(Get(0, 1), Get(1, 0));
    std::swap(Get(0, 2), Get(2, 0));
    std::swap(Get(1, 2), Get(2, 1));
    return *this;
}

float Matrix3x3f::GetDeterminant() const
{
    return Get(0, 0) * (Get(1, 1) * Get(2, 2) - Get(1, 2) * Get(2, 1)) -
           Get(0, 1) * (Get(1, 0) * Get(2, 2) - Get(1, 2) * Get(2, 0)) +
           Get(0, 2) * (Get(1, 0) * Get(2, 1) - Get(1, 1) * Get(2, 0));
}

bool Matrix3x3f::InvertTranspose()
{
    // Cofactor matrix divided by the determinant is the inverse transposed.
    float det = GetDeterminant();
    // The limit is absolute, and the determinant grows with the cube of the scale: a uniform scale
    // of 1e-11 gives 1e-33 and is rejected. A NaN passes the first comparison, so the finite test
    // is what stops it.
    if (std::fabs(det) <= 1e-30f || !std::isfinite(det))
    {
        SetZero();
        return false;
    }
    float inv = 1.0f / det;
    // Each cofactor reads elements of the original, so the results wait in c until all nine are
    // done.
    Matrix3x3f c;
    c.Get(0, 0) = (Get(1, 1) * Get(2, 2) - Get(1, 2) * Get(2, 1)) * inv;
    c.Get(0, 1) = (Get(1, 2) * Get(2, 0) - Get(1, 0) * Get(2, 2)) * inv;
    c.Get(0, 2) = (Get(1, 0) * Get(2, 1) - Get(1, 1) * Get(2, 0)) * inv;
    c.Get(1, 0) = (Get(0, 2) * Get(2, 1) - Get(0, 1) * Get(2, 2)) * inv;
    c.Get(1, 1) = (Get(0, 0) * Get(2, 2) - Get(0, 2) * Get(2, 0)) * inv;
    c.Get(1, 2) = (Get(0, 1) * Get(2, 0) - Get(0, 0) * Get(2, 1)) * inv;
    c.Get(2, 0) = (Get(0, 1) * Get(1, 2) - Get(0, 2) * Get(1, 1)) * inv;
    c.Get(2, 1) = (Get(0, 2) * Get(1, 0) - Get(0, 0) * Get(1, 2)) * inv;
    c.Get(2, 2) = (Get(0, 0) * Get(1, 1) - Get(0, 1) * Get(1, 0)) * inv;
    *this = c;
    return true;
}

// Transposing the inverse transpose gives the plain inverse. On failure the matrix is already
// zero, so there is nothing left to undo.
bool Matrix3x3f::Invert()
{
    if (!InvertTranspose())
        return false;
    Transpose();
    return true;
}

// Exact comparison: 0 equals -0, and a matrix holding a NaN differs even from itself.
bool Matrix3x3f::operator==(const Matrix3x3f& m) const
{
    for (int i = 0; i < 9; ++i)
        if (m_Data[i] != m.m_Data[i])
            return false;
    return true;
}

// The tolerance is an absolute difference per element, not relative to its size; a NaN in either
// matrix gives false.
bool CompareApproximately(const Matrix3x3f& a, const Matrix3x3f& b, float epsilon)
{
    for (int i = 0; i < 9; ++i)
        if (!CompareApproximately(a.m_Data[i], b.m_Data[i], epsilon))
            return false;
    return true;
}
