#pragma once
#include "Runtime/foundation/math/Vector3.h"
#include "Runtime/foundation/math/Vector4.h"
#include "Runtime/foundation/math/Quaternion.h"

class Matrix3x3f;

// Column-major 4x4 float matrix: element (row, col) at col * 4 + row; the
// translation sits in elements 12-14.
class Matrix4x4f
{
public:
    float m_Data[16];

    Matrix4x4f() { SetIdentity(); }
    explicit Matrix4x4f(const float data[16]);
    explicit Matrix4x4f(const Matrix3x3f& m) { FromMatrix3x3(m); }

    // Serialized row by row: "e00", "e01", "e02", "e03", "e10", ... "e33".
    static const char* GetTypeString() { return "Matrix4x4f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col)
                transfer.Transfer(Get(row, col), kNames[row * 4 + col]);
    }

    float& Get(int row, int col) { return m_Data[row + col * 4]; }
    const float& Get(int row, int col) const { return m_Data[row + col * 4]; }
    float& operator[](int i) { return m_Data[i]; }
    const float& operator[](int i) const { return m_Data[i]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Vector3f GetAxisX() const { return Vector3f(m_Data + 0); }
    Vector3f GetAxisY() const { return Vector3f(m_Data + 4); }
    Vector3f GetAxisZ() const { return Vector3f(m_Data + 8); }
    Vector3f GetPosition() const { return Vector3f(m_Data + 12); }
    Vector4f GetRow(int row) const { return Vector4f(Get(row, 0), Get(row, 1), Get(row, 2), Get(row, 3)); }
    Vector4f GetColumn(int col) const { return Vector4f(m_Data + col * 4); }
    void SetAxisX(const Vector3f& v)
    {
        m_Data[0] = v.x;
        m_Data[1] = v.y;
        m_Data[2] = v.z;
    }
    void SetAxisY(const Vector3f& v)
    {
        m_Data[4] = v.x;
        m_Data[5] = v.y;
        m_Data[6] = v.z;
    }
    void SetAxisZ(const Vector3f& v)
    {
        m_Data[8] = v.x;
        m_Data[9] = v.y;
        m_Data[10] = v.z;
    }
    void SetPosition(const Vector3f& v)
    {
        m_Data[12] = v.x;
        m_Data[13] = v.y;
        m_Data[14] = v.z;
    }
    void SetRow(int row, const Vector4f& v)
    {
        Get(row, 0) = v.x;
        Get(row, 1) = v.y;
        Get(row, 2) = v.z;
        Get(row, 3) = v.w;
    }
    void SetColumn(int col, const Vector4f& v)
    {
        m_Data[col * 4] = v.x;
        m_Data[col * 4 + 1] = v.y;
        m_Data[col * 4 + 2] = v.z;
        m_Data[col * 4 + 3] = v.w;
    }

    Matrix4x4f& SetIdentity();
    Matrix4x4f& SetZero();
    Matrix4x4f& SetScale(float x, float y, float z);
    Matrix4x4f& SetScale(const Vector3f& s) { return SetScale(s.x, s.y, s.z); }
    Matrix4x4f& SetTranslate(float x, float y, float z);
    Matrix4x4f& SetTranslate(const Vector3f& t) { return SetTranslate(t.x, t.y, t.z); }
    // Multiplies on the right by a scale: columns 0-2 times x, y, z.
    Matrix4x4f& Scale(float x, float y, float z);
    Matrix4x4f& Scale(const Vector3f& s) { return Scale(s.x, s.y, s.z); }
    Matrix4x4f& ScaleColumns(const Vector3f& s) { return Scale(s.x, s.y, s.z); }
    // Multiplies on the right by a translation.
    Matrix4x4f& Translate(const Vector3f& t);

    // Translation * rotation * scale.
    Matrix4x4f& SetTRS(const Vector3f& pos, const Quaternionf& rot, const Vector3f& scale);
    // Rotates, then translates.
    Matrix4x4f& SetTR(const Vector3f& pos, const Quaternionf& rot);
    // The inverse of SetTR(pos, rot).
    Matrix4x4f& SetTRInverse(const Vector3f& pos, const Quaternionf& rot);

    // OpenGL-style projection, depth -1..1; fovy in degrees.
    Matrix4x4f& SetPerspective(float fovy, float aspect, float zNear, float zFar);
    Matrix4x4f& SetPerspectiveCotan(float cotangent, float zNear, float zFar);
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    Matrix4x4f& SetFrustum(float left, float right, float bottom, float top, float zNear, float zFar);

    // Columns are the three axes and the position.
    Matrix4x4f& SetAxesAndPosition(const Vector3f& pos, const Vector3f& x, const Vector3f& y, const Vector3f& z);
    // Rotation whose rows are a, b, c.
    Matrix4x4f& SetBasisRows(const Vector3f& a, const Vector3f& b, const Vector3f& c);
    // Columns are x, y, z; no translation.
    Matrix4x4f& SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z)
    {
        return SetAxesAndPosition(Vector3f::zero, x, y, z);
    }
    // The 3x3 in the upper left, no translation, last row 0 0 0 1.
    Matrix4x4f& FromMatrix3x3(const Matrix3x3f& m);

    bool IsIdentity(float tolerance = kEpsilon) const;

    // Multiplies on the right: this = this * m.
    Matrix4x4f& operator*=(const Matrix4x4f& m);

    Matrix4x4f& Transpose();
    // False (and the matrix zeroed) when singular.
    bool Invert_Full();
    double GetDeterminant() const;

    Vector3f MultiplyPoint3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z + m_Data[12],
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z + m_Data[13],
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z + m_Data[14]);
    }
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z,
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z);
    }
    Vector4f MultiplyVector4(const Vector4f& v) const
    {
        return Vector4f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z + m_Data[12] * v.w,
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z + m_Data[13] * v.w,
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z + m_Data[14] * v.w,
                        m_Data[3] * v.x + m_Data[7] * v.y + m_Data[11] * v.z + m_Data[15] * v.w);
    }
    // Full projective transform; false when w is 0 (out gets the undivided point).
    bool PerspectiveMultiplyPoint3(const Vector3f& v, Vector3f& out) const;
    // Assumes an affine matrix with orthogonal axes.
    Vector3f InverseMultiplyPoint3Affine(const Vector3f& v) const;
    Vector3f InverseMultiplyVector3Affine(const Vector3f& v) const;

    bool operator==(const Matrix4x4f& m) const;
    bool operator!=(const Matrix4x4f& m) const { return !(*this == m); }

    static const Matrix4x4f identity;
};

Matrix4x4f operator*(const Matrix4x4f& a, const Matrix4x4f& b);
bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon = kEpsilon);

// Products keep their vector-unit names; the bodies are portable and the
// compiler vectorises them. a * b: b applies first. out may alias a or b.
void MultiplyMatrices4x4_NEON(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out);
void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out);
inline void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    MultiplyMatrices4x4(&a, &b, &out);
}
void TransposeMatrix4x4_NEON(const Matrix4x4f* src, Matrix4x4f* dst);
void TransposeMatrix4x4(const Matrix4x4f* src, Matrix4x4f* dst);
void CopyMatrix4x4_NEON(const float* src, float* dst);
void CopyMatrix4x4_NEON(const Matrix4x4f* src, Matrix4x4f* dst);
// Affine product (upper 3x4 of each); the result's last row is 0 0 0 1.
void MultiplyMatrices3x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out);
// out[i] = base * a[i] * b[i]; out may alias a.
void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out,
                                    size_t count);
void MatrixArrayMultiplyKernel(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out,
                               size_t count);

// Gauss-Jordan with partial pivoting. A singular matrix gives a zero out and false.
bool InvertMatrix4x4Full(const float* in, float* out);
bool InvertMatrix4x4Full(const Matrix4x4f& in, Matrix4x4f& out);
// Inverse of an affine matrix from the 3x3 cofactors. When the squared
// determinant is below 1e-25, out is zero and the result false.
bool InvertMatrix4x4Affine(const Matrix4x4f& in, Matrix4x4f& out);

enum TransformType
{
    kNoScaleTransform = 0,
    kUniformScaleTransform = 1,
    kNonUniformScaleTransform = 2,
    kOddNegativeScaleTransform = 4
};

// Scale kind in bits 0-1 and a mirroring (odd negative) scale in bit 2;
// uniformScale receives the scale for kUniformScaleTransform, else 1.
TransformType ComputeTransformType(const Matrix4x4f& m, float& uniformScale, float epsilon = kEpsilon);

// Affine transform of strided points; src and dst may be the same array.
void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* src, size_t srcStride, Vector3f* dst, size_t dstStride,
                        size_t count);
void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count);
// Rotation and scale only; in and out may be the same array.
void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count);
