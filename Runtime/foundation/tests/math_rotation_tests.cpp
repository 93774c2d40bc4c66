/*
 * Checks conversions between quaternions, matrices and Euler angles, and the vector helpers that
 * turn, blend and orthonormalise. RotX, RotY and RotZ build reference matrices straight from sines
 * and cosines, so quaternion results are compared with something that does not use quaternions.
 * RotationNear reports both quaternions when a comparison fails. Where several answers are valid,
 * as for opposite vectors or gimbal lock, the tests check the properties that must hold and not
 * one particular answer.
 */
#include <gtest/gtest.h>

#include "Runtime/foundation/math/Rotation.h"
#include "Runtime/foundation/math/Vector4.h"

namespace
{
// Arguments are given in row order and vectors are columns, so a positive angle turns y towards z.
Matrix3x3f RotX(float a)
{
    float c = std::cos(a), s = std::sin(a);
    return Matrix3x3f(1, 0, 0, 0, c, -s, 0, s, c);
}
// The minus sign sits in the bottom row here, unlike in the other two: a positive angle turns z
// towards x, which keeps all three rotations of the same handedness.
Matrix3x3f RotY(float a)
{
    float c = std::cos(a), s = std::sin(a);
    return Matrix3x3f(c, 0, s, 0, 1, 0, -s, 0, c);
}
// A positive angle turns x towards y.
Matrix3x3f RotZ(float a)
{
    float c = std::cos(a), s = std::sin(a);
    return Matrix3x3f(c, -s, 0, s, c, 0, 0, 0, 1);
}

::testing::AssertionResult RotationNear(const Quaternionf& expected, const Quaternionf& actual, float eps = 1e-5f)
{
    if (CompareRotationApproximately(expected, actual, eps))
        return ::testing::AssertionSuccess();
    // Spells out all components, since a bare false from the comparison would not show how far
    // apart the rotations are.
    return ::testing::AssertionFailure() << "expected (" << expected.x << ", " << expected.y << ", " << expected.z
                                         << ", " << expected.w << ") got (" << actual.x << ", " << actual.y << ", "
                                         << actual.z << ", " << actual.w << ")";
}
} // namespace

TEST(MathRotation, QuaternionToMatrixMatchesAxisRotations)
{
    struct Case
    {
        Vector3f axis;
        float angle;
        Matrix3x3f expected;
    };
    // The last case turns by 120 degrees about the diagonal, which cycles the axes: x goes to y, y
    // to z and z to x. That gives a matrix of zeros and ones that can be checked by eye.
    const Case cases[] = {
        {Vector3f(1, 0, 0), 0.7f, RotX(0.7f)},
        {Vector3f(0, 1, 0), -1.2f, RotY(-1.2f)},
        {Vector3f(0, 0, 1), kHalfPI, RotZ(kHalfPI)},
        {Vector3f(0, 0, 1), kPI, RotZ(kPI)},
        {Normalize(Vector3f(1, 1, 1)), 2.0f * kPI / 3.0f, Matrix3x3f(0, 0, 1, 1, 0, 0, 0, 1, 0)},
    };
    for (const Case& c : cases)
    {
        Quaternionf q = AxisAngleToQuaternion(c.axis, c.angle);
        Matrix3x3f m;
        QuaternionToMatrix(q, m);
        EXPECT_TRUE(CompareApproximately(c.expected, m, 1e-5f)) << c.angle;

        Matrix4x4f m4;
        // Puts a translation in first, so that the position check below shows the conversion
        // resets it and does not merely leave it alone.
        m4.SetTranslate(9, 9, 9);
        QuaternionToMatrix4x4(q, m4);
        EXPECT_TRUE(CompareApproximately(c.expected, Matrix3x3f(m4), 1e-5f));
        EXPECT_EQ(Vector3f(0, 0, 0), m4.GetPosition());
        EXPECT_EQ(1.0f, m4.Get(3, 3));

        // Rotating a vector by the quaternion agrees with the matrix.
        Vector3f v(0.3f, -2, 5);
        EXPECT_TRUE(CompareApproximately(m.MultiplyVector3(v), RotateVectorByQuat(q, v), 1e-4f));
    }
}

TEST(MathRotation, MatrixToQuaternionCoversEveryBranch)
{
    // The trace of a rotation is 1 + 2 cos(angle), so a half turn gives -1 and w is near 0.
    // Dividing by w would then be unusable, and the largest diagonal element has to pick the
    // component to start from. A half turn about x, for example, has the diagonal (1, -1, -1).
    const Quaternionf cases[] = {
        Quaternionf::identity(),
        AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.5f), // trace > 0
        AxisAngleToQuaternion(Vector3f(1, 0, 0), kPI),  // x diagonal largest
        AxisAngleToQuaternion(Vector3f(0, 1, 0), kPI),  // y largest
        AxisAngleToQuaternion(Vector3f(0, 0, 1), kPI),  // z largest
        AxisAngleToQuaternion(Normalize(Vector3f(1, -2, 0.5f)), 3.0f),
        AxisAngleToQuaternion(Normalize(Vector3f(-0.1f, 0.2f, 1)), 2.9f),
    };
    for (const Quaternionf& q : cases)
    {
        Matrix3x3f m;
        QuaternionToMatrix(q, m);
        Quaternionf back;
        MatrixToQuaternion(m, back);
        EXPECT_TRUE(RotationNear(q, back));
        // The result must be of unit length as it stands, because callers may rotate with it
        // directly.
        EXPECT_NEAR(1.0f, Magnitude(back), 1e-6f);
    }
}

TEST(MathRotation, EulerToQuaternionIsRyRxRz)
{
    const Vector3f cases[] = {
        Vector3f(0.3f, 0, 0),       Vector3f(0, 0.3f, 0),        Vector3f(0, 0, 0.3f),
        Vector3f(0.1f, 0.2f, 0.3f), Vector3f(-1.0f, 2.5f, 4.0f), Vector3f(kHalfPI, 0.4f, 0.0f),
    };
    for (const Vector3f& e : cases)
    {
        // With column vectors the rightmost factor acts first: z, then x, then y. Changing this
        // order would change the meaning of every stored angle triple.
        Matrix3x3f expected = RotY(e.y) * RotX(e.x) * RotZ(e.z);
        Matrix3x3f m;
        QuaternionToMatrix(EulerToQuaternion(e), m);
        EXPECT_TRUE(CompareApproximately(expected, m, 1e-5f)) << e.x << " " << e.y << " " << e.z;
    }
}

TEST(MathRotation, QuaternionToEulerRoundTrip)
{
    // Angles in [0, 2pi) away from gimbal lock come back as they went in.
    const Vector3f cases[] = {
        Vector3f(0, 0, 0),          Vector3f(0.5f, 1.0f, 1.5f),  Vector3f(6.0f, 0.1f, 3.0f),
        Vector3f(1.2f, 5.5f, 6.2f), Vector3f(5.0f, 3.3f, 0.01f), Vector3f(0.0f, kPI, 0.0f),
    };
    for (const Vector3f& e : cases)
    {
        // Each case keeps x within a quarter turn of zero: modulo 2 pi, 6.0 is about -0.28 and 5.0
        // about -1.28. The triple (pi - x, y + pi, z + pi) describes the same rotation, so an x
        // outside that range has an equal description inside it and could not be expected back
        // unchanged.
        Vector3f back = QuaternionToEuler(EulerToQuaternion(e));
        EXPECT_TRUE(CompareApproximately(e, back, 1e-4f))
            << e.x << " " << e.y << " " << e.z << " -> " << back.x << " " << back.y << " " << back.z;
    }

    // Negative angles come back in [0, 2pi).
    Vector3f wrapped = QuaternionToEuler(EulerToQuaternion(Vector3f(-0.5f, -1.0f, -0.25f)));
    // For example, x = -0.5 returns as about 5.78, the same angle one full turn later.
    EXPECT_TRUE(CompareApproximately(Vector3f(kTwoPI - 0.5f, kTwoPI - 1.0f, kTwoPI - 0.25f), wrapped, 1e-4f));

    // Gimbal lock: z is 0 and the rotation is kept.
    const Vector3f locked[] = {Vector3f(kHalfPI, 0.3f, 0.5f), Vector3f(-kHalfPI, 1.0f, 0.2f)};
    for (const Vector3f& e : locked)
    {
        // With x at a quarter turn, y and z act about the same line, so only their combination is
        // defined. For (pi/2, 0.3, 0.5) it is y - z = -0.2; for x = -pi/2 it is y + z = 1.2. The
        // original angles cannot be recovered, so rotations are compared, with a looser tolerance.
        Quaternionf q = EulerToQuaternion(e);
        Vector3f back = QuaternionToEuler(q);
        EXPECT_EQ(0.0f, back.z);
        EXPECT_TRUE(RotationNear(q, EulerToQuaternion(back), 1e-3f));
    }
}

TEST(MathRotation, FromToRotation)
{
    struct Case
    {
        Vector3f from, to;
    };
    // The inputs need not be unit vectors or equally long; only their directions matter. Opposite
    // vectors have no unique rotation axis, so the check asks only that the start direction lands
    // on the target.
    const Case cases[] = {
        {Vector3f(1, 0, 0), Vector3f(0, 1, 0)},     {Vector3f(0, 0, 2), Vector3f(0, 3, 3)},
        {Vector3f(1, 2, 3), Vector3f(-3, 0.5f, 1)}, {Vector3f(1, 0, 0), Vector3f(-1, 0, 0)}, // opposite
        {Vector3f(0, 0, 1), Vector3f(0, 0, -5)},                                             // opposite along z
        {Vector3f(0, 1, 0), Vector3f(0, 2, 0)},                                              // same direction
    };
    for (const Case& c : cases)
    {
        Quaternionf q = FromToRotation(c.from, c.to);
        EXPECT_NEAR(1.0f, Magnitude(q), 1e-5f);
        EXPECT_TRUE(CompareApproximately(Normalize(c.to), RotateVectorByQuat(q, Normalize(c.from)), 1e-4f))
            << c.from.x << " " << c.from.y << " " << c.from.z;
    }
    // A vector of zero or nearly zero length has no direction, and the identity is returned,
    // whether it is the first argument or the second.
    EXPECT_EQ(Quaternionf::identity(), FromToRotation(Vector3f(0, 0, 0), Vector3f(1, 0, 0)));
    EXPECT_EQ(Quaternionf::identity(), FromToRotation(Vector3f(1, 0, 0), Vector3f(0, 5e-6f, 0)));
}

TEST(MathRotation, LookRotation)
{
    Matrix3x3f m;
    ASSERT_TRUE(LookRotationMatrix(Vector3f(0, 0, 5), Vector3f(0, 1, 0), m));
    // Looking along +z with y up is the neutral pose, so the result is the identity. The length of
    // 5 must not scale it.
    EXPECT_TRUE(CompareApproximately(Matrix3x3f(), m));

    ASSERT_TRUE(LookRotationMatrix(Vector3f(1, 0, 0), Vector3f(0, 3, 0.5f), m));
    // Column 2 holds the forward direction and column 1 the up direction.
    EXPECT_TRUE(CompareApproximately(Vector3f(1, 0, 0), m.GetColumn(2)));
    EXPECT_NEAR(0.0f, Dot(m.GetColumn(1), m.GetColumn(2)), 1e-6f);
    EXPECT_GT(m.GetColumn(1).y, 0.9f);
    // A determinant of +1 rules out a mirrored frame, which could still pass the perpendicularity
    // check.
    EXPECT_NEAR(1.0f, m.GetDeterminant(), 1e-5f);

    // No frame can be built when forward is zero or tiny, or when it runs along or against up,
    // since their cross product then vanishes. Callers have to test the result.
    EXPECT_FALSE(LookRotationMatrix(Vector3f(0, 0, 0), Vector3f(0, 1, 0), m));
    EXPECT_FALSE(LookRotationMatrix(Vector3f(0, 9e-6f, 0), Vector3f(0, 1, 0), m));
    EXPECT_FALSE(LookRotationMatrix(Vector3f(0, 2, 0), Vector3f(0, 1, 0), m));
    EXPECT_FALSE(LookRotationMatrix(Vector3f(0, -2, 0), Vector3f(0, 1, 0), m));

    Vector3f fwd(1, 1, 0), up(0, 1, 0);
    // Starts as a non-unit value, so the rotation check passes only if the call writes the output.
    Quaternionf q(9, 9, 9, 9);
    ASSERT_TRUE(LookRotationToQuaternion(&fwd, &up, &q));
    EXPECT_TRUE(CompareApproximately(Normalize(fwd), RotateVectorByQuat(q, Vector3f(0, 0, 1)), 1e-5f));
    Vector3f parallel(0, 3, 0);
    EXPECT_FALSE(LookRotationToQuaternion(&parallel, &up, &q));
}

TEST(MathRotation, Slerp)
{
    Quaternionf a = Quaternionf::identity();
    Quaternionf b = AxisAngleToQuaternion(Vector3f(0, 0, 1), kHalfPI);
    EXPECT_TRUE(RotationNear(a, Slerp(a, b, 0)));
    EXPECT_TRUE(RotationNear(b, Slerp(a, b, 1)));
    // Half of the quarter turn is 45 degrees about the same axis.
    EXPECT_TRUE(RotationNear(AxisAngleToQuaternion(Vector3f(0, 0, 1), kHalfPI * 0.5f), Slerp(a, b, 0.5f)));
    EXPECT_TRUE(RotationNear(AxisAngleToQuaternion(Vector3f(0, 0, 1), kHalfPI * 0.25f), QuaternionSlerp(a, b, 0.25f)));

    // A negative dot takes the shorter arc through -b.
    Quaternionf result = Slerp(a, -b, 0.5f);
    // The dot of a and -b is about -0.71. Blending towards -b directly would go the long way
    // round; with the sign flipped, the halfway result is the 45 degree turn, with w about 0.92.
    EXPECT_GT(result.w, 0.0f);
    EXPECT_TRUE(RotationNear(AxisAngleToQuaternion(Vector3f(0, 0, 1), kHalfPI * 0.5f), result));

    // Nearly equal rotations use the normalised linear blend and stay unit.
    Quaternionf c = AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.2f);
    // The two are 0.2 radians apart, and their dot is cos(0.1), about 0.995. Halfway between unit
    // quaternions a normalised blend gives the same rotation as a true slerp, here 0.1 radians.
    Quaternionf near = Slerp(a, c, 0.5f);
    EXPECT_NEAR(1.0f, Magnitude(near), 1e-6f);
    EXPECT_TRUE(RotationNear(AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.1f), near, 1e-4f));
}

TEST(MathVectors, OrthoNormalize)
{
    struct Case
    {
        Vector3f a, b, expectedA;
    };
    // The first vector keeps its direction and the second gives way: b = (1, 0, 1) loses its z
    // part. A zero a falls back to the x axis. When b is zero or parallel to a, some perpendicular
    // has to be chosen, so the loop checks only that b is unit length and at right angles.
    const Case cases[] = {
        {Vector3f(0, 0, 3), Vector3f(1, 0, 1), Vector3f(0, 0, 1)},
        {Vector3f(0, 0, 0), Vector3f(0, 2, 0), Vector3f(1, 0, 0)},
        {Vector3f(5e-6f, 0, 0), Vector3f(1, 1, 0), Vector3f(1, 0, 0)},
        {Vector3f(1, 1, 0), Vector3f(2, 2, 0), Normalize(Vector3f(1, 1, 0))}, // b parallel to a
        {Vector3f(0, 0, 1), Vector3f(0, 0, 0), Vector3f(0, 0, 1)},
    };
    for (const Case& c : cases)
    {
        // Works on copies because OrthoNormalize changes both arguments in place.
        Vector3f a = c.a, b = c.b;
        OrthoNormalize(a, b);
        EXPECT_TRUE(CompareApproximately(c.expectedA, a));
        EXPECT_NEAR(1.0f, Magnitude(b), 1e-5f);
        EXPECT_NEAR(0.0f, Dot(a, b), 1e-5f);
    }
    Vector3f a(0, 0, 2), b(1, 0, 5), c(1, 1, 1);
    OrthoNormalize(a, b, c);
    // a becomes z, b loses its z part and becomes x, and c keeps only what is left of (1, 1, 1),
    // the y direction.
    EXPECT_TRUE(CompareApproximately(Vector3f(0, 1, 0), c));
}

TEST(MathVectors, RotateTowardsAndSlerp)
{
    // Turned by at most the angle, length moved by at most the magnitude step.
    Vector3f r = RotateTowards(Vector3f(1, 0, 0), Vector3f(0, 3, 0), kHalfPI * 0.5f, 1.0f);
    // The vectors are 90 degrees apart but the turn is limited to 45, and the length may grow only
    // from 1 to 2. That gives 2 * (0.707, 0.707).
    EXPECT_TRUE(CompareApproximately(Vector3f(std::sqrt(2.0f), std::sqrt(2.0f), 0), r, 1e-5f));
    // Limits larger than the remaining angle and length stop at the target and do not overshoot.
    EXPECT_TRUE(CompareApproximately(Vector3f(0, 3, 0),
                                     RotateTowards(Vector3f(1, 0, 0), Vector3f(0, 3, 0), 10.0f, 10.0f), 1e-5f));
    // A zero vector moves in a straight line.
    EXPECT_TRUE(
        CompareApproximately(Vector3f(0.5f, 0, 0), RotateTowards(Vector3f(0, 0, 0), Vector3f(2, 0, 0), 1.0f, 0.5f)));
    // Parallel vectors only change length.
    EXPECT_TRUE(
        CompareApproximately(Vector3f(1.5f, 0, 0), RotateTowards(Vector3f(1, 0, 0), Vector3f(4, 0, 0), 1.0f, 0.5f)));
    // Opposite vectors turn about a perpendicular.
    Vector3f opposite = RotateTowards(Vector3f(1, 0, 0), Vector3f(-1, 0, 0), kHalfPI, 0.0f);
    // Which perpendicular is used is left open, so only x and the length are checked. The
    // magnitude step of 0 keeps the length at 1.
    EXPECT_NEAR(0.0f, opposite.x, 1e-5f);
    EXPECT_NEAR(1.0f, Magnitude(opposite), 1e-5f);

    // Direction and length are blended separately: halfway in direction is 45 degrees, and halfway
    // between lengths 2 and 4 is 3. A straight blend would give (1, 2, 0).
    Vector3f s = Vector3Slerp(Vector3f(2, 0, 0), Vector3f(0, 4, 0), 0.5f);
    EXPECT_TRUE(CompareApproximately(Vector3f(3 * std::sqrt(0.5f), 3 * std::sqrt(0.5f), 0), s, 1e-5f));
    EXPECT_TRUE(
        CompareApproximately(Vector3f(0, 4, 0), Vector3Slerp(Vector3f(2, 0, 0), Vector3f(0, 4, 0), 1.0f), 1e-5f));
    Vector3f half = Vector3Slerp(Vector3f(1, 0, 0), Vector3f(-1, 0, 0), 0.5f);
    EXPECT_NEAR(0.0f, half.x, 1e-5f);
    EXPECT_NEAR(1.0f, Magnitude(half), 1e-5f);
}

TEST(MathVectors, NormalizePlane)
{
    Vector4f plane(0, 3, 4, 10);
    float inv = 0;
    NormalizePlane(plane, inv);
    // The scale comes from the normal alone: (0, 3, 4) has length 5, so the factor is 0.2. The
    // distance is scaled by it too, from 10 to 2, which keeps the plane in the same place.
    EXPECT_FLOAT_EQ(0.2f, inv);
    EXPECT_TRUE(CompareApproximately(Vector4f(0, 0.6f, 0.8f, 2), plane));
    Vector3f v(0, 0, 8);
    NormalizePlane(v, inv);
    EXPECT_FLOAT_EQ(0.125f, inv);
    EXPECT_EQ(Vector3f(0, 0, 1), v);
}
