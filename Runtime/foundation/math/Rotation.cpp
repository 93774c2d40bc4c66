/*
 * Converts rotations between forms, with the 3x3 matrix as the common meeting point. Quaternions
 * reach Euler angles through a matrix, and the from-to and look rotations are built as matrices
 * first and then handed to MatrixToQuaternion. Euler angles go the other way, composed as
 * quaternions and expanded to a matrix from there. Matrices are addressed as (row, column) and act
 * on column vectors.
 */
#include "Runtime/foundation/math/Rotation.h"

// Expands the unit quaternion with doubled products; q is not normalised here, so another length
// gives a matrix that is no rotation. A quarter turn about z has z = w = 0.7071, so zz = wz = 1
// and the first two rows become (0, -1, 0) and (1, 0, 0).
void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& m)
{
    float x2 = q.x + q.x, y2 = q.y + q.y, z2 = q.z + q.z;
    float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;

    m.Get(0, 0) = 1.0f - (yy + zz);
    m.Get(0, 1) = xy - wz;
    m.Get(0, 2) = xz + wy;
    m.Get(1, 0) = xy + wz;
    m.Get(1, 1) = 1.0f - (xx + zz);
    m.Get(1, 2) = yz - wx;
    m.Get(2, 0) = xz - wy;
    m.Get(2, 1) = yz + wx;
    m.Get(2, 2) = 1.0f - (xx + yy);
}

void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& m)
{
    Matrix3x3f r;
    QuaternionToMatrix(q, r);
    m.FromMatrix3x3(r);
}

void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& q)
{
    float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    // For a rotation the trace is 4w^2 - 1, so a positive one means |w| > 0.5 and s = 4|w| is a
    // divisor above 2. Otherwise one of x, y, z is at least 0.5 in size, and the largest diagonal
    // element tells which to divide by. A half turn about x has diagonal (1, -1, -1): s is 4, x is
    // 1 and w is 0.
    if (trace > 0.0f)
    {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q.w = 0.25f * s;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) / s;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) / s;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) / s;
    }
    else if (m.Get(0, 0) > m.Get(1, 1) && m.Get(0, 0) > m.Get(2, 2))
    {
        float s = std::sqrt(1.0f + m.Get(0, 0) - m.Get(1, 1) - m.Get(2, 2)) * 2.0f;
        q.x = 0.25f * s;
        q.y = (m.Get(0, 1) + m.Get(1, 0)) / s;
        q.z = (m.Get(0, 2) + m.Get(2, 0)) / s;
        q.w = (m.Get(2, 1) - m.Get(1, 2)) / s;
    }
    else if (m.Get(1, 1) > m.Get(2, 2))
    {
        float s = std::sqrt(1.0f + m.Get(1, 1) - m.Get(0, 0) - m.Get(2, 2)) * 2.0f;
        q.y = 0.25f * s;
        q.x = (m.Get(0, 1) + m.Get(1, 0)) / s;
        q.z = (m.Get(1, 2) + m.Get(2, 1)) / s;
        q.w = (m.Get(0, 2) - m.Get(2, 0)) / s;
    }
    else
    {
        float s = std::sqrt(1.0f + m.Get(2, 2) - m.Get(0, 0) - m.Get(1, 1)) * 2.0f;
        q.z = 0.25f * s;
        q.x = (m.Get(0, 2) + m.Get(2, 0)) / s;
        q.y = (m.Get(1, 2) + m.Get(2, 1)) / s;
        q.w = (m.Get(1, 0) - m.Get(0, 1)) / s;
    }
    // Takes out the length error left by rounding or a slightly non-orthonormal matrix.
    q = NormalizeSafe(q);
}

void MatrixToQuaternion(const Matrix4x4f& m, Quaternionf& q)
{
    MatrixToQuaternion(Matrix3x3f(m), q);
}

Quaternionf EulerToQuaternion(const Vector3f& euler)
{
    float cx = std::cos(euler.x * 0.5f), sx = std::sin(euler.x * 0.5f);
    float cy = std::cos(euler.y * 0.5f), sy = std::sin(euler.y * 0.5f);
    float cz = std::cos(euler.z * 0.5f), sz = std::sin(euler.z * 0.5f);
    Quaternionf qx(sx, 0.0f, 0.0f, cx);
    Quaternionf qy(0.0f, sy, 0.0f, cy);
    Quaternionf qz(0.0f, 0.0f, sz, cz);
    // The rightmost factor acts first: z, then x, then y. MatrixToEuler relies on this same order.
    return qy * qx * qz;
}

void EulerToMatrix(const Vector3f& euler, Matrix3x3f& m)
{
    QuaternionToMatrix(EulerToQuaternion(euler), m);
}

// Adds or removes a single turn, which is enough for the asin and atan2 results passed in. The
// 1e-4 margin keeps noise around zero from jumping to nearly a full turn: -0.00005 stays as it is,
// while -kHalfPI becomes 3 * kHalfPI.
static float MakeAnglePositive(float a)
{
    const float kNegativeFlip = -0.0001f;
    const float kPositiveFlip = kTwoPI - 0.0001f;
    if (a < kNegativeFlip)
        a += kTwoPI;
    else if (a > kPositiveFlip)
        a -= kTwoPI;
    return a;
}

bool MatrixToEuler(const Matrix3x3f& m, Vector3f& v)
{
    // m = Ry * Rx * Rz, so m12 = -sin(x).
    float m12 = m.Get(1, 2);
    // Away from the poles cos(x) is positive and scales both arguments of each atan2, so it
    // cancels. Near them both arguments shrink towards zero and the angles would be mostly noise.
    if (m12 < 0.999f && m12 > -0.999f)
    {
        v.x = std::asin(-m12);
        v.y = std::atan2(m.Get(0, 2), m.Get(2, 2));
        v.z = std::atan2(m.Get(1, 0), m.Get(1, 1));
    }
    else
    {
        // Gimbal lock: x is taken as a quarter turn either way and only
        // y -/+ z is defined; put it all in y.
        v.z = 0.0f;
        if (m12 <= -0.999f)
        {
            v.x = kHalfPI;
            v.y = std::atan2(m.Get(0, 1), m.Get(0, 0));
        }
        else
        {
            // The same direction as -kHalfPI, already in the positive range.
            v.x = 3.0f * kHalfPI;
            v.y = std::atan2(-m.Get(0, 1), m.Get(0, 0));
        }
    }
    v.x = MakeAnglePositive(v.x);
    v.y = MakeAnglePositive(v.y);
    v.z = MakeAnglePositive(v.z);
    return true;
}

Vector3f QuaternionToEuler(const Quaternionf& q)
{
    Matrix3x3f m;
    QuaternionToMatrix(q, m);
    Vector3f euler;
    MatrixToEuler(m, euler);
    return euler;
}

void FromToRotationMatrix(const Vector3f& from, const Vector3f& to, Matrix3x3f& m)
{
    const float kNearlyParallel = 1.0f - 1e-6f;
    Vector3f v = Cross(from, to);
    float e = Dot(from, to);
    // The general formula divides by 1 + e, which vanishes for opposite vectors, so that case
    // needs its own branch. Both inputs must be unit length for e to be the cosine of the angle.
    if (e > kNearlyParallel)
    {
        m.SetIdentity();
    }
    else if (e < -kNearlyParallel)
    {
        // Half turn about any axis perpendicular to from: 2aa^T - I.
        Vector3f a = OrthoNormalVector(from);
        // With a = (0, 1, 0) this yields the diagonal (-1, 1, -1), which reverses x and z.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                m.Get(row, col) = 2.0f * a[row] * a[col] - (row == col ? 1.0f : 0.0f);
    }
    else
    {
        // I + [v]x + [v]x^2 / (1 + e)
        float h = 1.0f / (1.0f + e);
        // Turning (1,0,0) to (0,1,0) gives v = (0,0,1), e = 0 and h = 1, so the first column
        // becomes (0, 1, 0).
        m.Get(0, 0) = e + h * v.x * v.x;
        m.Get(0, 1) = h * v.x * v.y - v.z;
        m.Get(0, 2) = h * v.x * v.z + v.y;
        m.Get(1, 0) = h * v.x * v.y + v.z;
        m.Get(1, 1) = e + h * v.y * v.y;
        m.Get(1, 2) = h * v.y * v.z - v.x;
        m.Get(2, 0) = h * v.x * v.z - v.y;
        m.Get(2, 1) = h * v.y * v.z + v.x;
        m.Get(2, 2) = e + h * v.z * v.z;
    }
}

Quaternionf FromToRotation(const Vector3f& from, const Vector3f& to)
{
    float fromLength = Magnitude(from), toLength = Magnitude(to);
    if (fromLength < kEpsilon || toLength < kEpsilon)
        return Quaternionf::identity();
    Matrix3x3f m;
    FromToRotationMatrix(from / fromLength, to / toLength, m);
    Quaternionf q;
    MatrixToQuaternion(m, q);
    return q;
}

bool LookRotationMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f& m)
{
    float forwardLength = Magnitude(forward);
    // Written as a negated >= so that a NaN length is rejected too. m is left untouched on each
    // failure path.
    if (!(forwardLength >= kEpsilon))
        return false;
    Vector3f z = forward / forwardLength;
    float upLength = Magnitude(up);
    if (!(upLength >= kEpsilon))
        return false;
    // The length of x is the sine of the angle between up and forward, hence near zero when they
    // are parallel. Forward z with up y gives x = (1,0,0) and the identity matrix.
    Vector3f x = Cross(up / upLength, z);
    float xLength = Magnitude(x);
    if (!(xLength >= kEpsilon))
        return false;
    x /= xLength;
    // Already unit length, as z and x are unit and perpendicular.
    Vector3f y = Cross(z, x);
    m.SetBasis(x, y, z);
    return true;
}

bool LookRotationToQuaternion(const Vector3f* forward, const Vector3f* up, Quaternionf* out)
{
    Matrix3x3f m;
    if (!LookRotationMatrix(*forward, *up, m))
        return false;
    MatrixToQuaternion(m, *out);
    return true;
}

void QuaternionToAxisAngle(const Quaternionf& q, Vector3f& axis, float& angle)
{
    Quaternionf n = NormalizeSafe(q);
    // Rounding can push w just past 1, where acos would return NaN. The angle spans 0 to a full
    // turn: w = -0.5 gives 240 degrees, not the shorter 120 the other way.
    angle = 2.0f * std::acos(Clamp(n.w, -1.0f, 1.0f));
    float s = std::sqrt(std::fmax(0.0f, 1.0f - n.w * n.w));
    // s is the sine of half the angle and also vanishes near a full turn, where the vector part is
    // too short to give an axis.
    if (std::fabs(angle) < 1e-6f || s < 1e-6f)
        axis = Vector3f::xAxis;
    else
        axis = Vector3f(n.x, n.y, n.z) / s;
}
