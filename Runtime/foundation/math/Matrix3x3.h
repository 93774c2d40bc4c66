#pragma once
#include "Runtime/foundation/math/Vector3.h"

class Matrix4x4f;

// Column-major 3x3 float matrix: element (row, col) at col * 3 + row.
class Matrix3x3f
{
public:
    float m_Data[9];

    Matrix3x3f() { SetIdentity(); }
    Matrix3x3f(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22);
    // The upper-left 3x3 of a 4x4.
    explicit Matrix3x3f(const Matrix4x4f& m);
    // The matrix whose rows are r0, r1 and r2.
    Matrix3x3f(const Vector3f& r0, const Vector3f& r1, const Vector3f& r2);

    float& Get(int row, int col) { return m_Data[row + col * 3]; }
    const float& Get(int row, int col) const { return m_Data[row + col * 3]; }
    float& operator[](int i) { return m_Data[i]; }
    const float& operator[](int i) const { return m_Data[i]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Vector3f GetColumn(int col) const { return Vector3f(m_Data + col * 3); }
    Vector3f GetRow(int row) const { return Vector3f(Get(row, 0), Get(row, 1), Get(row, 2)); }
    void SetColumn(int col, const Vector3f& v)
    {
        m_Data[col * 3] = v.x;
        m_Data[col * 3 + 1] = v.y;
        m_Data[col * 3 + 2] = v.z;
    }

    Matrix3x3f& SetIdentity();
    Matrix3x3f& SetZero();
    Matrix3x3f& SetScale(const Vector3f& s);
    // Columns are the given vectors.
    Matrix3x3f& SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    // Rotation of angle radians about a unit axis.
    Matrix3x3f& SetAxisAngle(const Vector3f& axis, float angle);

    // Multiplies on the right: this = this * m.
    Matrix3x3f& operator*=(const Matrix3x3f& m);
    Matrix3x3f& operator*=(float s);

    Matrix3x3f& Transpose();
    float GetDeterminant() const;
    // False (and the matrix zeroed) when singular.
    bool Invert();
    // Replaces the matrix by the transpose of its inverse; false (and zero) when singular.
    bool InvertTranspose();

    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
                        m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
                        m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z);
    }
    Vector3f MultiplyPoint3(const Vector3f& v) const { return MultiplyVector3(v); }
    Vector3f MultiplyVector3Transpose(const Vector3f& v) const
    {
        return Vector3f(Dot(GetColumn(0), v), Dot(GetColumn(1), v), Dot(GetColumn(2), v));
    }

    bool operator==(const Matrix3x3f& m) const;
    bool operator!=(const Matrix3x3f& m) const { return !(*this == m); }
};

Matrix3x3f operator*(const Matrix3x3f& a, const Matrix3x3f& b);
bool CompareApproximately(const Matrix3x3f& a, const Matrix3x3f& b, float epsilon = kEpsilon);
