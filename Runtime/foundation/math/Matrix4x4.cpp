/*
 * Builds 4x4 transforms and projections, combines and inverts them, and applies them to points.
 * The member functions for products, transposition and full inversion are thin fronts for the free
 * functions further down, which work on the sixteen column-major floats. Those functions finish
 * reading their input, or gather the result in locals, before they store, so a matrix can be
 * updated in place. Vectors are columns, so in a product the right-hand matrix acts first. The
 * inverters return false and write zeros when they reject a matrix.
 */
#include "Runtime/foundation/math/Matrix4x4.h"
#include "Runtime/foundation/math/Matrix3x3.h"
#include "Runtime/foundation/math/Rotation.h"
#include "Runtime/foundation/Types.h"

#include <cstring>
#include <utility>

// Set by the default constructor during static initialisation, so a static object in another
// source file may read it as zeros if it is constructed earlier.
const Matrix4x4f Matrix4x4f::identity;

// The array bound in the parameter is not enforced: data must point to at least sixteen floats in
// column order.
Matrix4x4f::Matrix4x4f(const float data[16])
{
    std::memcpy(m_Data, data, sizeof(m_Data));
}

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    SetZero();
    m_Data[0] = m_Data[5] = m_Data[10] = m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetZero()
{
    std::memset(m_Data, 0, sizeof(m_Data));
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(float x, float y, float z)
{
    SetIdentity();
    m_Data[0] = x;
    m_Data[5] = y;
    m_Data[10] = z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(float x, float y, float z)
{
    SetIdentity();
    m_Data[12] = x;
    m_Data[13] = y;
    m_Data[14] = z;
    return *this;
}

// Row 3 is scaled along with the others, which keeps this a true matrix product even for a
// projection. Column 3 is left alone, so an existing translation is not scaled.
Matrix4x4f& Matrix4x4f::Scale(float x, float y, float z)
{
    for (int i = 0; i < 4; ++i)
    {
        m_Data[i] *= x;
        m_Data[4 + i] *= y;
        m_Data[8 + i] *= z;
    }
    return *this;
}

// t is given in the matrix's own space, so its axes turn and scale it before it is added. With an
// x axis of (2, 0, 0), a t of (3, 0, 0) moves the position by 6.
Matrix4x4f& Matrix4x4f::Translate(const Vector3f& t)
{
    for (int i = 0; i < 4; ++i)
        m_Data[12 + i] += m_Data[i] * t.x + m_Data[4 + i] * t.y + m_Data[8 + i] * t.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& pos, const Quaternionf& rot, const Vector3f& scale)
{
    // The rotation goes in first because Scale multiplies the columns already there. SetPosition
    // then writes pos unscaled.
    QuaternionToMatrix(rot, *this);
    Scale(scale.x, scale.y, scale.z);
    SetPosition(pos);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& pos, const Quaternionf& rot)
{
    QuaternionToMatrix(rot, *this);
    SetPosition(pos);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& pos, const Quaternionf& rot)
{
    // The conjugate undoes the rotation only for a unit quaternion.
    QuaternionToMatrix(Conjugate(rot), *this);
    // Undoing p -> R * p + pos gives a translation of -pos turned by the inverse rotation, which
    // the matrix already holds at this point.
    SetPosition(MultiplyVector3(-pos));
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fovy, float aspect, float zNear, float zFar)
{
    // The cotangent of half the vertical angle scales y, and only x is divided by aspect. For fovy
    // 90 and aspect 2, the half angle is 45 degrees, so y is scaled by 1 and x by 0.5.
    float half = Deg2Rad(fovy) * 0.5f;
    SetPerspectiveCotan(std::cos(half) / std::sin(half), zNear, zFar);
    m_Data[0] /= aspect;
    return *this;
}

// Element 11 puts -z into w, so the view looks down negative z. With zNear 1 and zFar 3, elements
// 10 and 14 are -2 and -3: z = -1 gives -1 / 1 = -1, and z = -3 gives 3 / 3 = 1. The two planes
// must differ, or deltaZ is zero.
Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotangent, float zNear, float zFar)
{
    float deltaZ = zNear - zFar;
    SetZero();
    m_Data[0] = cotangent;
    m_Data[5] = cotangent;
    m_Data[10] = (zFar + zNear) / deltaZ;
    m_Data[11] = -1.0f;
    m_Data[14] = 2.0f * zNear * zFar / deltaZ;
    return *this;
}

// w stays 1, so size does not change with depth. Each axis is scaled and shifted onto -1..1: with
// left 0 and right 4, x is multiplied by 0.5 and moved by -1. Opposite planes must differ.
Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    SetZero();
    m_Data[0] = 2.0f / (right - left);
    m_Data[5] = 2.0f / (top - bottom);
    m_Data[10] = -2.0f / (zFar - zNear);
    m_Data[12] = -(right + left) / (right - left);
    m_Data[13] = -(top + bottom) / (top - bottom);
    m_Data[14] = -(zFar + zNear) / (zFar - zNear);
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetFrustum(float left, float right, float bottom, float top, float zNear, float zFar)
{
    SetZero();
    m_Data[0] = 2.0f * zNear / (right - left);
    m_Data[5] = 2.0f * zNear / (top - bottom);
    // These two terms shift an off-centre window in proportion to depth; they are zero when the
    // window is symmetric.
    m_Data[8] = (right + left) / (right - left);
    m_Data[9] = (top + bottom) / (top - bottom);
    m_Data[10] = -(zFar + zNear) / (zFar - zNear);
    m_Data[11] = -1.0f;
    m_Data[14] = -2.0f * zFar * zNear / (zFar - zNear);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetAxesAndPosition(const Vector3f& pos, const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    SetIdentity();
    SetAxisX(x);
    SetAxisY(y);
    SetAxisZ(z);
    SetPosition(pos);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetBasisRows(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    SetIdentity();
    for (int col = 0; col < 3; ++col)
    {
        Get(0, col) = a[col];
        Get(1, col) = b[col];
        Get(2, col) = c[col];
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::FromMatrix3x3(const Matrix3x3f& m)
{
    SetIdentity();
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row)
            Get(row, col) = m.Get(row, col);
    return *this;
}

bool Matrix4x4f::IsIdentity(float tolerance) const
{
    for (int i = 0; i < 16; ++i)
    {
        // Indices 0, 5, 10 and 15 are the diagonal.
        float expected = (i % 5 == 0) ? 1.0f : 0.0f;
        // Negating the comparison makes a NaN fail. The test is strict, so a tolerance of 0
        // rejects even an exact identity.
        if (!(std::fabs(m_Data[i] - expected) < tolerance))
            return false;
    }
    return true;
}

Matrix4x4f& Matrix4x4f::operator*=(const Matrix4x4f& m)
{
    MultiplyMatrices4x4(this, &m, this);
    return *this;
}

Matrix4x4f operator*(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f r;
    MultiplyMatrices4x4(&a, &b, &r);
    return r;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    TransposeMatrix4x4(this, this);
    return *this;
}

bool Matrix4x4f::Invert_Full()
{
    Matrix4x4f tmp = *this;
    return InvertMatrix4x4Full(tmp, *this);
}

double Matrix4x4f::GetDeterminant() const
{
    // Widening to double before multiplying limits the rounding lost when the products nearly
    // cancel.
    auto e = [this](int r, int c) { return (double)Get(r, c); };
    // Laplace expansion along the first two rows (2x2 minors).
    double s0 = e(0, 0) * e(1, 1) - e(1, 0) * e(0, 1);
    // Each s minor from rows 0 and 1 is later paired with the c minor of the two other columns in
    // rows 2 and 3. This one uses columns 0 and 2, so it goes with c4 from columns 1 and 3, with a
    // minus sign.
    double s1 = e(0, 0) * e(1, 2) - e(1, 0) * e(0, 2);
    double s2 = e(0, 0) * e(1, 3) - e(1, 0) * e(0, 3);
    double s3 = e(0, 1) * e(1, 2) - e(1, 1) * e(0, 2);
    double s4 = e(0, 1) * e(1, 3) - e(1, 1) * e(0, 3);
    double s5 = e(0, 2) * e(1, 3) - e(1, 2) * e(0, 3);
    double c5 = e(2, 2) * e(3, 3) - e(3, 2) * e(2, 3);
    double c4 = e(2, 1) * e(3, 3) - e(3, 1) * e(2, 3);
    double c3 = e(2, 1) * e(3, 2) - e(3, 1) * e(2, 2);
    double c2 = e(2, 0) * e(3, 3) - e(3, 0) * e(2, 3);
    double c1 = e(2, 0) * e(3, 2) - e(3, 0) * e(2, 2);
    double c0 = e(2, 0) * e(3, 1) - e(3, 0) * e(2, 1);
    return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
}

bool Matrix4x4f::PerspectiveMultiplyPoint3(const Vector3f& v, Vector3f& out) const
{
    Vector4f r = MultiplyVector4(Vector4f(v, 1.0f));
    // Only the size of w is tested. A negative w, as for a point behind a perspective camera, is
    // still divided and returns true.
    if (std::fabs(r.w) > 1.0e-7f)
    {
        out = r.xyz() / r.w;
        return true;
    }
    out = r.xyz();
    return false;
}

Vector3f Matrix4x4f::InverseMultiplyPoint3Affine(const Vector3f& v) const
{
    // The translation was applied last, so it is taken off first.
    return InverseMultiplyVector3Affine(v - GetPosition());
}

Vector3f Matrix4x4f::InverseMultiplyVector3Affine(const Vector3f& v) const
{
    // Axes are orthogonal: project on each and divide by its squared length.
    Vector3f x = GetAxisX(), y = GetAxisY(), z = GetAxisZ();
    // One length normalises the axis and the other undoes its scale: with x = (2, 0, 0) and v =
    // (6, 0, 0), the result is 12 / 4 = 3. Axes must have non-zero length.
    return Vector3f(Dot(x, v) / SqrMagnitude(x), Dot(y, v) / SqrMagnitude(y), Dot(z, v) / SqrMagnitude(z));
}

bool Matrix4x4f::operator==(const Matrix4x4f& m) const
{
    for (int i = 0; i < 16; ++i)
        if (m_Data[i] != m.m_Data[i])
            return false;
    return true;
}

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon)
{
    for (int i = 0; i < 16; ++i)
        if (!CompareApproximately(a.m_Data[i], b.m_Data[i], epsilon))
            return false;
    return true;
}

// ---- Kernels ----

// Four-float lanes through the compiler's vector extension: SSE on x86,
// NEON on ARM, scalar code elsewhere.
typedef float Float4 __attribute__((vector_size(16)));

// Copying through memcpy accepts any float pointer, whereas dereferencing a Float4 pointer would
// require 16-byte alignment.
static inline Float4 LoadFloat4(const float* p)
{
    Float4 v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

static inline void StoreFloat4(float* p, Float4 v)
{
    std::memcpy(p, &v, sizeof(v));
}

// r = a * b, column-major; r may alias a or b.
static inline void MultiplyColumnMajor4x4(const float* a, const float* b, float* r)
{
    // Column c of the product is a's columns weighted by the four numbers in b's column c. The
    // results stay in col until the second loop, because storing earlier would overwrite b's later
    // columns when r is b.
    const Float4 a0 = LoadFloat4(a), a1 = LoadFloat4(a + 4), a2 = LoadFloat4(a + 8), a3 = LoadFloat4(a + 12);
    Float4 col[4];
    for (int c = 0; c < 4; ++c)
        col[c] = a0 * b[c * 4] + a1 * b[c * 4 + 1] + a2 * b[c * 4 + 2] + a3 * b[c * 4 + 3];
    for (int c = 0; c < 4; ++c)
        StoreFloat4(r + c * 4, col[c]);
}

void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    MultiplyColumnMajor4x4(a->m_Data, b->m_Data, out->m_Data);
}

void MultiplyMatrices4x4_NEON(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    MultiplyMatrices4x4(a, b, out);
}

void TransposeMatrix4x4(const Matrix4x4f* src, Matrix4x4f* dst)
{
    // The local copy allows src and dst to be the same matrix; writing directly would lose
    // elements before they were read.
    float r[16];
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            r[row * 4 + col] = src->m_Data[col * 4 + row];
    std::memcpy(dst->m_Data, r, sizeof(r));
}

void TransposeMatrix4x4_NEON(const Matrix4x4f* src, Matrix4x4f* dst)
{
    TransposeMatrix4x4(src, dst);
}

void CopyMatrix4x4_NEON(const float* src, float* dst)
{
    // memmove, unlike memcpy, permits the source and destination to overlap.
    std::memmove(dst, src, 16 * sizeof(float));
}

void CopyMatrix4x4_NEON(const Matrix4x4f* src, Matrix4x4f* dst)
{
    CopyMatrix4x4_NEON(src->m_Data, dst->m_Data);
}

void MultiplyMatrices3x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    const float* x = a->m_Data;
    const float* y = b->m_Data;
    float r[16];
    for (int col = 0; col < 4; ++col)
    {
        // Row 3 of both inputs is never read but taken as 0 0 0 1, so a projection matrix would
        // lose its last row here. That assumption is also why a's translation is added to column 3
        // alone, after the loop.
        for (int row = 0; row < 3; ++row)
            r[col * 4 + row] = x[row] * y[col * 4] + x[4 + row] * y[col * 4 + 1] + x[8 + row] * y[col * 4 + 2];
        r[col * 4 + 3] = 0.0f;
    }
    r[12] += x[12];
    r[13] += x[13];
    r[14] += x[14];
    r[15] = 1.0f;
    std::memcpy(out->m_Data, r, sizeof(r));
}

void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out,
                                    size_t count)
{
    const float* m = base->m_Data;
    for (size_t i = 0; i < count; ++i)
    {
        float ab[16];
        // a[i] and b[i] are both consumed before out[i] is written, so out may also be b. The base
        // is read again on each pass and must not lie inside out.
        MultiplyColumnMajor4x4(a[i].m_Data, b[i].m_Data, ab);
        MultiplyColumnMajor4x4(m, ab, out[i].m_Data);
    }
}

void MatrixArrayMultiplyKernel(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out,
                               size_t count)
{
    MultiplyMatrixArrayWithBase4x4(base, a, b, out, count);
}

// ---- Inversion ----

bool InvertMatrix4x4Full(const float* in, float* out)
{
    // Row-reduce [M | I] in double; rows here are matrix rows, so element
    // (r, c) of the column-major input is in[c * 4 + r].
    double w[4][8];
    double largest = 0.0;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            w[r][c] = in[c * 4 + r];
            w[r][c + 4] = (r == c) ? 1.0 : 0.0;
            largest = std::fmax(largest, std::fabs(w[r][c]));
        }

    // The pivot limit is relative to the largest entry, so a matrix with 1e-6 all along its
    // diagonal still inverts. An affine matrix scaled by 1e-13 does not, because its corner 1 sets
    // the limit at 1e-12.
    const double tiny = largest * 1e-12;
    bool ok = largest > 0.0 && std::isfinite(largest);
    for (int col = 0; ok && col < 4; ++col)
    {
        // Taking the largest entry left in the column avoids dividing by a tiny or zero diagonal,
        // and lets matrices with zeros on the diagonal be inverted.
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(w[r][col]) > std::fabs(w[pivot][col]))
                pivot = r;
        // Written as a negation so that a NaN pivot also counts as singular.
        if (!(std::fabs(w[pivot][col]) > tiny))
        {
            ok = false;
            break;
        }
        if (pivot != col)
            for (int c = 0; c < 8; ++c)
                std::swap(w[pivot][c], w[col][c]);

        // Taken before the loop, which turns the pivot itself into 1.
        double inv = 1.0 / w[col][col];
        for (int c = 0; c < 8; ++c)
            w[col][c] *= inv;
        // Rows above and below the pivot are both cleared, so no back substitution is needed: the
        // left half ends as the identity and the right half as the inverse.
        for (int r = 0; r < 4; ++r)
        {
            if (r == col || w[r][col] == 0.0)
                continue;
            // Copied first because the loop clears w[r][col] on the way, and the later columns
            // still need the factor.
            double f = w[r][col];
            for (int c = 0; c < 8; ++c)
                w[r][c] -= f * w[col][c];
        }
    }

    if (!ok)
    {
        std::memset(out, 0, 16 * sizeof(float));
        return false;
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[c * 4 + r] = (float)w[r][c + 4];
    return true;
}

bool InvertMatrix4x4Full(const Matrix4x4f& in, Matrix4x4f& out)
{
    return InvertMatrix4x4Full(in.m_Data, out.m_Data);
}

bool InvertMatrix4x4Affine(const Matrix4x4f& in, Matrix4x4f& out)
{
    const float* m = in.m_Data;
    // Cofactors of the upper 3x3 (column-major indices).
    float c00 = m[5] * m[10] - m[9] * m[6];
    float c01 = m[9] * m[2] - m[1] * m[10];
    float c02 = m[1] * m[6] - m[5] * m[2];
    float det = m[0] * c00 + m[4] * c01 + m[8] * c02;
    // The limit on the determinant is about 3.2e-13. A uniform scale of 1e-4 gives 1e-12 and
    // passes; 5e-5 gives 1.25e-13 and is rejected. The negated form rejects a NaN as well.
    if (!(det * det >= 1e-25f))
    {
        out.SetZero();
        return false;
    }
    float inv = 1.0f / det;
    float r[16];
    r[0] = c00 * inv;
    r[1] = c01 * inv;
    r[2] = c02 * inv;
    r[3] = 0.0f;
    r[4] = (m[8] * m[6] - m[4] * m[10]) * inv;
    r[5] = (m[0] * m[10] - m[8] * m[2]) * inv;
    r[6] = (m[4] * m[2] - m[0] * m[6]) * inv;
    r[7] = 0.0f;
    r[8] = (m[4] * m[9] - m[8] * m[5]) * inv;
    r[9] = (m[8] * m[1] - m[0] * m[9]) * inv;
    r[10] = (m[0] * m[5] - m[4] * m[1]) * inv;
    r[11] = 0.0f;
    // The inverse translation is the old one passed through the inverted 3x3 and negated, so it
    // needs r[0] to r[10] finished. For scale 2 and x translation 6, r[0] is 0.5 and r[12] is -3.
    r[12] = -(r[0] * m[12] + r[4] * m[13] + r[8] * m[14]);
    r[13] = -(r[1] * m[12] + r[5] * m[13] + r[9] * m[14]);
    r[14] = -(r[2] * m[12] + r[6] * m[13] + r[10] * m[14]);
    r[15] = 1.0f;
    std::memcpy(out.m_Data, r, sizeof(r));
    return true;
}

TransformType ComputeTransformType(const Matrix4x4f& m, float& uniformScale, float epsilon)
{
    Vector3f x = m.GetAxisX(), y = m.GetAxisY(), z = m.GetAxisZ();
    float lx = Magnitude(x), ly = Magnitude(y), lz = Magnitude(z);
    float minAxis = std::fmin(lx, std::fmin(ly, lz));
    float maxAxis = std::fmax(lx, std::fmax(ly, lz));

    int type = kNoScaleTransform;
    uniformScale = 1.0f;
    if (minAxis < 1.0f - epsilon || maxAxis > 1.0f + epsilon)
    {
        // The first test guards the division, so a collapsed axis counts as non-uniform. Lengths
        // 2, 2, 2 give a uniform scale of 2, while 1, 1, 2 are non-uniform.
        if (minAxis > 0.0f && maxAxis / minAxis < 1.0f + epsilon)
        {
            type = kUniformScaleTransform;
            uniformScale = minAxis;
        }
        else
            type = kNonUniformScaleTransform;
    }
    // Lengths lose the sign, so mirroring is read from the triple product of the axes. One flipped
    // axis makes it negative; two flips cancel and leave the bit clear. A pure mirror gives
    // kOddNegativeScaleTransform alone, with uniformScale 1.
    if (Dot(Cross(x, y), z) < 0.0f)
        type |= kOddNegativeScaleTransform;
    return (TransformType)type;
}

void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* src, size_t srcStride, Vector3f* dst, size_t dstStride,
                        size_t count)
{
    // Strides are in bytes, hence the byte pointers. Points are copied in and out through a local,
    // so they need no float alignment. When working in place the two strides should match, as a
    // larger dstStride would overwrite points not yet read.
    const UInt8* s = reinterpret_cast<const UInt8*>(src);
    UInt8* d = reinterpret_cast<UInt8*>(dst);
    for (size_t i = 0; i < count; ++i, s += srcStride, d += dstStride)
    {
        Vector3f p;
        std::memcpy(&p, s, sizeof(p));
        p = m.MultiplyPoint3(p);
        std::memcpy(d, &p, sizeof(p));
    }
}

void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = m.MultiplyPoint3(in[i]);
}

// Leaving out the translation suits directions and offsets. Surface normals under a non-uniform
// scale need the inverse transpose instead.
void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = m.MultiplyVector3(in[i]);
}
