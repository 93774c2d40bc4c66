/*
 * Checks 4x4 and 3x3 float matrix code against results worked out by hand. Expected values are
 * written row by row through Rows and compared element by element with ExpectMatrixNear, so a test
 * reads like the maths on paper while storage stays column-major. Narrower routines, such as the
 * affine inverse, the 3x4 product and the array kernels, are also held against the general ones on
 * the same input. Tests build their own matrices and share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Runtime/foundation/math/Matrix3x3.h"
#include "Runtime/foundation/math/Matrix4x4.h"
#include "Runtime/foundation/math/Rotation.h"

namespace
{
// Builds a column-major matrix from rows as written on paper.
Matrix4x4f Rows(std::initializer_list<float> rowMajor)
{
    // Relies on the list holding 16 values: a shorter one leaves the tail at the constructor's
    // values, and a longer one would index past row 3.
    Matrix4x4f m;
    int i = 0;
    for (float v : rowMajor)
    {
        // The value at i = 6 goes to row 1, column 2. Going through Get keeps the storage order
        // out of the test data.
        m.Get(i / 4, i % 4) = v;
        ++i;
    }
    return m;
}

// Uses EXPECT rather than ASSERT, so one run reports every differing element with its row and
// column.
void ExpectMatrixNear(const Matrix4x4f& expected, const Matrix4x4f& actual, float eps, const std::string& what)
{
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            EXPECT_NEAR(expected.Get(row, col), actual.Get(row, col), eps)
                << what << " at (" << row << ", " << col << ")";
}

Quaternionf AxisAngleDeg(const Vector3f& axis, float degrees)
{
    // The axis is normalised here, so callers can pass plain directions such as (1, 2, 3).
    return AxisAngleToQuaternion(Normalize(axis), Deg2Rad(degrees));
}
} // namespace

TEST(MathMatrix4x4, BuildersMatchClosedForms)
{
    const float cot60 = 1.0f / std::tan(Deg2Rad(30.0f)); // fovy 60: cot of half the angle
    struct Case
    {
        const char* name;
        std::function<void(Matrix4x4f&)> build;
        Matrix4x4f expected;
    };
    // Each expected matrix follows from the arguments. For SetTRS, column 0 is the x axis scaled
    // by 2 and turned onto y, giving (0, 2, 0). SetTRInverse holds the transposed rotation and the
    // position -(1, 3, -2). SetPerspective with near 1 and far 101 gives -(101 + 1) / 100 and -2 *
    // 101 * 1 / 100. SetOrtho over x from -1 to 3 gives a scale of 2 / 4 and an offset of -(3 - 1)
    // / 4.
    const std::vector<Case> cases = {
        {"SetScale", [](Matrix4x4f& m) { m.SetScale(2, 3, 4); },
         Rows({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1})},
        {"SetTranslate", [](Matrix4x4f& m) { m.SetTranslate(Vector3f(5, 6, 7)); },
         Rows({1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1})},
        {"Scale multiplies columns", [](Matrix4x4f& m) { m = Rows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 1}); m.Scale(2, 3, 4); },
         Rows({2, 6, 12, 4, 10, 18, 28, 8, 18, 30, 44, 12, 0, 0, 0, 1})},
        {"ScaleColumns", [](Matrix4x4f& m) { m.SetTranslate(1, 2, 3); m.ScaleColumns(Vector3f(2, 3, 4)); },
         Rows({2, 0, 0, 1, 0, 3, 0, 2, 0, 0, 4, 3, 0, 0, 0, 1})},
        {"SetTRS 90 about z", [](Matrix4x4f& m) { m.SetTRS(Vector3f(1, 2, 3), AxisAngleDeg(Vector3f(0, 0, 1), 90), Vector3f(2, 3, 4)); },
         Rows({0, -3, 0, 1, 2, 0, 0, 2, 0, 0, 4, 3, 0, 0, 0, 1})},
        {"SetTR 90 about x", [](Matrix4x4f& m) { m.SetTR(Vector3f(1, 2, 3), AxisAngleDeg(Vector3f(1, 0, 0), 90)); },
         Rows({1, 0, 0, 1, 0, 0, -1, 2, 0, 1, 0, 3, 0, 0, 0, 1})},
        {"SetTRInverse 90 about x", [](Matrix4x4f& m) { m.SetTRInverse(Vector3f(1, 2, 3), AxisAngleDeg(Vector3f(1, 0, 0), 90)); },
         Rows({1, 0, 0, -1, 0, 0, 1, -3, 0, -1, 0, 2, 0, 0, 0, 1})},
        {"SetPerspective", [](Matrix4x4f& m) { m.SetPerspective(60, 2, 1, 101); },
         Rows({cot60 / 2, 0, 0, 0, 0, cot60, 0, 0, 0, 0, -102.0f / 100, -2.0f * 101 / 100, 0, 0, -1, 0})},
        {"SetPerspectiveCotan", [](Matrix4x4f& m) { m.SetPerspectiveCotan(3, 2, 10); },
         Rows({3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 12.0f / -8, 40.0f / -8, 0, 0, -1, 0})},
        {"SetOrtho", [](Matrix4x4f& m) { m.SetOrtho(-1, 3, -2, 6, 1, 5); },
         Rows({0.5f, 0, 0, -0.5f, 0, 0.25f, 0, -0.5f, 0, 0, -0.5f, -1.5f, 0, 0, 0, 1})},
        {"SetAxesAndPosition", [](Matrix4x4f& m) { m.SetAxesAndPosition(Vector3f(7, 8, 9), Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(-1, -2, -3)); },
         Rows({1, 4, -1, 7, 2, 5, -2, 8, 3, 6, -3, 9, 0, 0, 0, 1})},
        {"SetBasisRows", [](Matrix4x4f& m) { m.SetBasisRows(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9)); },
         Rows({1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1})},
        {"FromMatrix3x3", [](Matrix4x4f& m) { m.SetTranslate(5, 5, 5); m.FromMatrix3x3(Matrix3x3f(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9))); },
         Rows({1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1})},
    };
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        // Some builders first put other content into the matrix. FromMatrix3x3, for one, starts
        // from a translation of 5, which shows that the position is cleared and not kept.
        c.build(m);
        ExpectMatrixNear(c.expected, m, 1e-5f, c.name);
    }
}

TEST(MathMatrix4x4, TranslationSitsInElements12To14)
{
    Matrix4x4f m;
    m.SetTranslate(1, 2, 3);
    // Element index is column * 4 + row, so the position in column 3 starts at 12.
    EXPECT_EQ(1.0f, m[12]);
    EXPECT_EQ(2.0f, m[13]);
    EXPECT_EQ(3.0f, m[14]);
    EXPECT_EQ(Vector3f(11, 22, 33), m.MultiplyPoint3(Vector3f(10, 20, 30)));
    // MultiplyVector3 treats its input as a direction, so the translation must not show up in the
    // result.
    EXPECT_EQ(Vector3f(10, 20, 30), m.MultiplyVector3(Vector3f(10, 20, 30)));
}

TEST(MathMatrix4x4, ProductsApplyTheRightOperandFirst)
{
    Matrix4x4f t, s, r;
    t.SetTranslate(1, 2, 3);
    s.SetScale(2, 2, 2);
    // The point (1, 1, 1) is scaled to (2, 2, 2) and then moved to (3, 4, 5). The opposite order
    // would give (4, 6, 8), so the check tells the two apart.
    MultiplyMatrices4x4_NEON(&t, &s, &r);
    // Scale first, then translate.
    EXPECT_EQ(Vector3f(3, 4, 5), r.MultiplyPoint3(Vector3f(1, 1, 1)));

    Matrix4x4f a = t;
    a *= s;
    // Exact equality holds both operators to the very same floats as the kernel, not just to close
    // ones.
    EXPECT_EQ(r, a);
    EXPECT_EQ(r, t * s);

    // The output may alias either input.
    Matrix4x4f aliasA = t, aliasB = s;
    // The inputs are copies because these calls overwrite them. A kernel that stored part of the
    // result before it had read what it still needs would fail here.
    MultiplyMatrices4x4_NEON(&aliasA, &s, &aliasA);
    MultiplyMatrices4x4_NEON(&t, &aliasB, &aliasB);
    EXPECT_EQ(r, aliasA);
    EXPECT_EQ(r, aliasB);
}

TEST(MathMatrix4x4, AffineAndArrayKernelsAgreeWithTheFullProduct)
{
    Matrix4x4f base, a[3], b[3], expected[3], out[3];
    base.SetTRS(Vector3f(1, -2, 3), AxisAngleDeg(Vector3f(1, 1, 0), 30), Vector3f(1, 2, 3));
    // Position, axis and angle change with i (10, 20 and 30 degrees), so a kernel that reused one
    // element or stepped wrongly through the arrays would be noticed.
    for (int i = 0; i < 3; ++i)
    {
        a[i].SetTRS(Vector3f((float)i, 1, 2), AxisAngleDeg(Vector3f(0, 1, (float)i), 10.0f * (float)(i + 1)),
                    Vector3f(1, 1, 2));
        b[i].SetTRS(Vector3f(-1, (float)i, 0), AxisAngleDeg(Vector3f(1, 0, 0), 45), Vector3f(0.5f, 1, 1));
        // Must be computed before the in-place run below, which replaces the contents of a. The
        // order is base, then a[i], then b[i], so b[i] acts first on a point.
        expected[i] = base * a[i] * b[i];
    }
    MultiplyMatrixArrayWithBase4x4(&base, a, b, out, 3);
    for (int i = 0; i < 3; ++i)
        ExpectMatrixNear(expected[i], out[i], 1e-5f, "array kernel");

    // out aliasing a.
    MatrixArrayMultiplyKernel(&base, a, b, a, 3);
    for (int i = 0; i < 3; ++i)
        ExpectMatrixNear(expected[i], a[i], 1e-5f, "array kernel in place");

    Matrix4x4f affine;
    // Both inputs come from SetTRS and have the bottom row (0, 0, 0, 1), which a 3x4 product
    // relies on. The comparison still covers all 16 elements, so the output's bottom row has to be
    // right too.
    MultiplyMatrices3x4(&base, &b[1], &affine);
    ExpectMatrixNear(base * b[1], affine, 1e-5f, "3x4 product");

    Matrix4x4f tr, copy;
    // Transposing and copying only move values, so the results are compared without a tolerance.
    TransposeMatrix4x4_NEON(&base, &tr);
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            EXPECT_EQ(base.Get(row, col), tr.Get(col, row));
    CopyMatrix4x4_NEON(&base, &copy);
    EXPECT_EQ(base, copy);
}

TEST(MathMatrix4x4, FullInversion)
{
    Matrix4x4f trs, persp, ortho, shear;
    trs.SetTRS(Vector3f(1, 2, 3), AxisAngleDeg(Vector3f(1, 2, 3), 70), Vector3f(2, -3, 0.5f));
    persp.SetPerspective(60, 1.5f, 0.3f, 1000);
    ortho.SetOrtho(-4, 4, -3, 3, 0.1f, 100);
    // The bottom row (4, 5, 6, 1) makes this matrix non-affine, as the perspective one is, so an
    // inverse that assumed (0, 0, 0, 1) there would fail.
    shear = Rows({1, 2, 0, 0, 0, 1, 3, 0, 0, 0, 1, 0, 4, 5, 6, 1});
    // Row swaps are needed when the first pivot is zero.
    Matrix4x4f permuted = Rows({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0});
    for (const Matrix4x4f& m : {trs, persp, ortho, shear, permuted})
    {
        Matrix4x4f inv;
        // ASSERT stops the test here, because the product check means nothing without an inverse.
        ASSERT_TRUE(InvertMatrix4x4Full(m, inv));
        ExpectMatrixNear(Matrix4x4f::identity, m * inv, 1e-4f, "m * inverse");
    }

    Matrix4x4f zero;
    zero.SetZero();
    const Matrix4x4f singular[] = {
        zero, Rows({1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 0, 0, 0, 1, 1}), // dependent rows
        Rows({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}),       // a zero scale
        Rows({1, 2, 3, 0, 4, 5, 6, 0, 5, 7, 9, 0, 0, 0, 0, 1}),       // row 2 = row 0 + row 1
    };
    for (const Matrix4x4f& m : singular)
    {
        Matrix4x4f inv;
        // Starting from a non-zero matrix shows that the failing call itself writes the zeros.
        // Callers that ignore the return value therefore get a zero matrix, not stale contents.
        inv.SetIdentity();
        EXPECT_FALSE(InvertMatrix4x4Full(m, inv));
        EXPECT_EQ(zero, inv);
    }

    // Inverts a copy, so that trs is still there to multiply against.
    Matrix4x4f self = trs;
    EXPECT_TRUE(self.Invert_Full());
    ExpectMatrixNear(Matrix4x4f::identity, trs * self, 1e-4f, "Invert_Full in place");
}

TEST(MathMatrix4x4, AffineInversionAndItsDeterminantThreshold)
{
    Matrix4x4f trs, inv, full;
    trs.SetTRS(Vector3f(4, -5, 6), AxisAngleDeg(Vector3f(0, 1, 1), 33), Vector3f(1, 2, 3));
    ASSERT_TRUE(InvertMatrix4x4Affine(trs, inv));
    ASSERT_TRUE(InvertMatrix4x4Full(trs, full));
    ExpectMatrixNear(full, inv, 1e-5f, "affine vs full");
    // The bottom row is checked exactly: an affine inverse must stay affine, with no rounding
    // noise in these elements.
    EXPECT_EQ(0.0f, inv.Get(3, 0));
    EXPECT_EQ(1.0f, inv.Get(3, 3));

    // det = s^3: 1e-4 gives det^2 = 1e-24 (kept), 1e-5 gives 1e-30 (refused).
    struct Case
    {
        float scale;
        bool ok;
    };
    // The 1e-5 scale has a finite inverse on paper, yet it is refused like the zero scale. The
    // threshold is therefore on the size of the determinant, not on exact singularity.
    const Case cases[] = {{1e-4f, true}, {1e-5f, false}, {0.0f, false}};
    Matrix4x4f zero;
    zero.SetZero();
    for (const Case& c : cases)
    {
        Matrix4x4f m, out;
        m.SetScale(c.scale, c.scale, c.scale);
        m.SetPosition(Vector3f(1, 2, 3));
        EXPECT_EQ(c.ok, InvertMatrix4x4Affine(m, out)) << c.scale;
        // The allowed error is relative: for a scale of 1e-4 the expected element is 10000 and the
        // tolerance is 0.1. A fixed 1e-5 would be finer than a float can resolve at that size.
        if (!c.ok)
            EXPECT_EQ(zero, out);
        else
            EXPECT_NEAR(1.0f / c.scale, out.Get(0, 0), 1.0f / c.scale * 1e-5f);
    }
}

TEST(MathMatrix4x4, DeterminantInDouble)
{
    Matrix4x4f scale, rot, mirrored, trs;
    scale.SetScale(2, 3, 4);
    rot.SetTR(Vector3f(9, 9, 9), AxisAngleDeg(Vector3f(1, 2, 3), 50));
    mirrored.SetScale(-1, 1, 1);
    trs.SetTRS(Vector3f(1, 2, 3), AxisAngleDeg(Vector3f(0, 0, 1), 20), Vector3f(2, 2, -2));
    // The determinant is the product of the scales, whatever the rotation and position: 2 * 3 * 4
    // = 24, and 2 * 2 * -2 = -8 for trs. Rotated inputs get a tolerance because their sines and
    // cosines are rounded.
    EXPECT_DOUBLE_EQ(24.0, scale.GetDeterminant());
    EXPECT_NEAR(1.0, rot.GetDeterminant(), 1e-6);
    EXPECT_DOUBLE_EQ(-1.0, mirrored.GetDeterminant());
    EXPECT_NEAR(-8.0, trs.GetDeterminant(), 1e-5);
    // Row 1 is twice row 0, so the determinant is 0. The next matrix is the identity with two rows
    // swapped, which only flips the sign.
    EXPECT_DOUBLE_EQ(0.0, Rows({1, 2, 3, 4, 2, 4, 6, 8, 1, 0, 0, 0, 0, 0, 0, 1}).GetDeterminant());
    EXPECT_DOUBLE_EQ(-1.0, Rows({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}).GetDeterminant());
}

TEST(MathMatrix4x4, ComputeTransformTypeTable)
{
    struct Case
    {
        Vector3f scale;
        float rotateDegrees;
        int expected;
        float uniformScale;
    };
    // The result is a set of flags. An even number of negative axes is a plain rotation, so (-1,
    // -1, 1) has no flag, while (-2, -2, -2) is both uniform and odd-negative, with a uniform
    // scale of 2. Non-uniform cases report 1 as the uniform scale. A zero scale counts as
    // non-uniform.
    const Case cases[] = {
        {Vector3f(1, 1, 1), 0, kNoScaleTransform, 1},
        {Vector3f(1, 1, 1), 40, kNoScaleTransform, 1},
        {Vector3f(1.000005f, 1, 0.999995f), 0, kNoScaleTransform, 1},
        {Vector3f(2, 2, 2), 0, kUniformScaleTransform, 2},
        {Vector3f(3, 3, 3), 75, kUniformScaleTransform, 3},
        {Vector3f(0.5f, 0.5f, 0.5f), 10, kUniformScaleTransform, 0.5f},
        {Vector3f(1, 2, 1), 0, kNonUniformScaleTransform, 1},
        {Vector3f(2, 2, 2.1f), 30, kNonUniformScaleTransform, 1},
        {Vector3f(-1, 1, 1), 0, kOddNegativeScaleTransform, 1},
        {Vector3f(-1, -1, 1), 0, kNoScaleTransform, 1},
        {Vector3f(-2, -2, -2), 20, kUniformScaleTransform | kOddNegativeScaleTransform, 2},
        {Vector3f(1, -3, 1), 0, kNonUniformScaleTransform | kOddNegativeScaleTransform, 1},
        {Vector3f(0, 0, 0), 0, kNonUniformScaleTransform, 1},
    };
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        m.SetTRS(Vector3f(5, 6, 7), AxisAngleDeg(Vector3f(1, 1, 1), c.rotateDegrees), c.scale);
        // The start value of -1 matches no expected result, so a call that left the output
        // unwritten would fail.
        float uniform = -1.0f;
        EXPECT_EQ(c.expected, (int)ComputeTransformType(m, uniform, 1e-5f))
            << c.scale.x << " " << c.scale.y << " " << c.scale.z;
        EXPECT_NEAR(c.uniformScale, uniform, 1e-5f);
    }
}

TEST(MathMatrix4x4, IsIdentityUsesAStrictTolerance)
{
    Matrix4x4f m;
    EXPECT_TRUE(m.IsIdentity(1e-5f));
    m[13] = 0.9e-5f;
    EXPECT_TRUE(m.IsIdentity(1e-5f));
    m[13] = 2e-5f;
    EXPECT_FALSE(m.IsIdentity(1e-5f));
    m.SetIdentity();
    // The last element counts as well: it is off by 0.01, which fails at 1e-5 but passes at 0.1.
    m[15] = 0.99f;
    EXPECT_FALSE(m.IsIdentity(1e-5f));
    EXPECT_TRUE(m.IsIdentity(0.1f));
}

TEST(MathMatrix3x3, ConstructionProductAndInverseTranspose)
{
    // The fourth column (10, 11, 12) must be dropped by the 3x3 conversion. The 10 in row 2 makes
    // the 3x3 determinant -3; with a 9 there the rows would be dependent and could not be
    // inverted.
    Matrix4x4f m4 = Rows({1, 2, 3, 10, 4, 5, 6, 11, 7, 8, 10, 12, 0, 0, 0, 1});
    Matrix3x3f m(m4);
    Matrix3x3f rows(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 10));
    EXPECT_EQ(rows, m);
    EXPECT_EQ(4.0f, m[1]); // column-major: element 1 is row 1, column 0

    Matrix3x3f it = m;
    ASSERT_TRUE(it.InvertTranspose());
    // (M^-1)^T * M^T = I  <=>  transpose(it) * m = I
    Matrix3x3f inv = it;
    // Transposing the inverse transpose leaves the plain inverse, whose product with m must be the
    // identity that a default Matrix3x3f holds.
    inv.Transpose();
    Matrix3x3f product = inv;
    product *= m;
    EXPECT_TRUE(CompareApproximately(Matrix3x3f(), product, 1e-5f));

    // Row 1 is twice row 0. The failed call works in place, so the original values are lost and
    // replaced by zeros.
    Matrix3x3f singular(Vector3f(1, 2, 3), Vector3f(2, 4, 6), Vector3f(0, 0, 1));
    EXPECT_FALSE(singular.InvertTranspose());
    Matrix3x3f zero;
    zero.SetZero();
    EXPECT_EQ(zero, singular);
}

TEST(MathMatrix4x4, TransformPointsStridedPackedAndInPlace)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(1, 2, 3), AxisAngleDeg(Vector3f(0, 0, 1), 90), Vector3f(2, 2, 2));

    struct Vertex
    {
        Vector3f pos;
        float pad;
    };
    Vertex src[3] = {{Vector3f(1, 0, 0), 7}, {Vector3f(0, 1, 0), 8}, {Vector3f(0, 0, 1), 9}};
    // Strides are in bytes and step over pad. Source and destination are the same array, so each
    // point must be read in full before it is written. For (1, 0, 0): scaled to (2, 0, 0), turned
    // to (0, 2, 0), moved to (1, 4, 3).
    TransformPoints3x4(m, &src[0].pos, sizeof(Vertex), &src[0].pos, sizeof(Vertex), 3);
    EXPECT_TRUE(CompareApproximately(Vector3f(1, 4, 3), src[0].pos));
    EXPECT_TRUE(CompareApproximately(Vector3f(-1, 2, 3), src[1].pos));
    EXPECT_TRUE(CompareApproximately(Vector3f(1, 2, 5), src[2].pos));
    EXPECT_EQ(8.0f, src[1].pad);

    Vector3f packed[2] = {Vector3f(1, 0, 0), Vector3f(0, 0, 1)};
    // The 3x3 form leaves out the translation, so (1, 0, 0) ends at (0, 2, 0).
    TransformPoints3x3(m, packed, packed, 2);
    EXPECT_TRUE(CompareApproximately(Vector3f(0, 2, 0), packed[0]));
    EXPECT_TRUE(CompareApproximately(Vector3f(0, 0, 2), packed[1]));
    // Continues from the previous result: (0, 2, 0) is scaled to (0, 4, 0), turned to (-4, 0, 0)
    // and moved to (-3, 2, 3).
    TransformPoints3x4(m, packed, packed, 1);
    EXPECT_TRUE(CompareApproximately(Vector3f(-3, 2, 3), packed[0]));
}
