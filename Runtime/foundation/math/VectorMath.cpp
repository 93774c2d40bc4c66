// Out-of-line vector and quaternion helpers.
#include "Runtime/foundation/math/Matrix3x3.h"
#include "Runtime/foundation/math/Quaternion.h"
#include "Runtime/foundation/math/Vector3.h"
#include "Runtime/foundation/math/Vector4.h"

// n must have unit length. If |n.z| is at most 0.7071, x and y hold at least half of the squared
// length, so whichever root is divided by stays well away from zero. (0, 0, 1) takes the first
// branch and gives (0, -1, 0).
Vector3f OrthoNormalVector(const Vector3f& n)
{
    const float kHalfSqrt2 = 0.70710678f;
    if (std::fabs(n.z) > kHalfSqrt2)
    {
        // Perpendicular in the y-z plane.
        float k = 1.0f / std::sqrt(n.y * n.y + n.z * n.z);
        return Vector3f(0.0f, -n.z * k, n.y * k);
    }
    float k = 1.0f / std::sqrt(n.x * n.x + n.y * n.y);
    return Vector3f(-n.y * k, n.x * k, 0.0f);
}

// a keeps its direction and b gives way: b loses its part along a, then is scaled to length 1. A
// near-zero a becomes the x axis, and a b parallel to a is replaced by some perpendicular.
void OrthoNormalize(Vector3f& a, Vector3f& b)
{
    float lengthA = Magnitude(a);
    if (lengthA > kEpsilon)
        a /= lengthA;
    else
        a = Vector3f::xAxis;

    // The projection is right only because a already has unit length here.
    b -= a * Dot(a, b);
    float lengthB = Magnitude(b);
    if (lengthB > kEpsilon)
        b /= lengthB;
    else
        b = OrthoNormalVector(a);
}

// c gives way to both others. If nothing of it is left, the cross product of two perpendicular
// unit vectors supplies a unit replacement.
void OrthoNormalize(Vector3f& a, Vector3f& b, Vector3f& c)
{
    OrthoNormalize(a, b);
    float dotA = Dot(a, c), dotB = Dot(b, c);
    c -= a * dotA + b * dotB;
    float lengthC = Magnitude(c);
    if (lengthC > kEpsilon)
        c /= lengthC;
    else
        c = Cross(a, b);
}

// Turns the direction of a towards b and interpolates the length separately. Near-zero inputs have
// no direction, so they are blended in a straight line.
Vector3f Vector3Slerp(const Vector3f& a, const Vector3f& b, float t)
{
    float lengthA = Magnitude(a), lengthB = Magnitude(b);
    if (lengthA < kEpsilon || lengthB < kEpsilon)
        return Lerp(a, b, t);

    float length = Lerp(lengthA, lengthB, t);
    Vector3f dirA = a / lengthA;
    float c = Dot(dirA, b / lengthB);
    if (c > 1.0f - kEpsilon)
        return Lerp(a, b, t);

    Matrix3x3f m;
    // Opposite vectors have a vanishing cross product, so any perpendicular serves as the axis of
    // the half turn.
    if (c < -1.0f + kEpsilon)
        m.SetAxisAngle(OrthoNormalVector(dirA), kPI * t);
    else
        m.SetAxisAngle(Normalize(Cross(a, b)), std::acos(c) * t);
    return m.MultiplyVector3(dirA) * length;
}

static float MoveTowards(float current, float target, float maxDelta)
{
    // Landing on the target within the last step prevents overshoot: 10 towards 4 by 3 gives 7,
    // then 4.
    if (std::fabs(target - current) <= maxDelta)
        return target;
    return current + Sign(target - current) * maxDelta;
}

Vector3f MoveTowards(const Vector3f& current, const Vector3f& target, float maxDelta)
{
    Vector3f delta = target - current;
    float sqrDistance = SqrMagnitude(delta);
    if (sqrDistance <= maxDelta * maxDelta)
        return target;
    float distance = std::sqrt(sqrDistance);
    // Keeps the division below away from a near-zero distance when maxDelta is smaller still.
    if (distance <= kEpsilon)
        return current;
    return current + delta / distance * maxDelta;
}

Vector3f RotateTowards(const Vector3f& current, const Vector3f& target, float maxRadians, float maxMagnitude)
{
    float lengthA = Magnitude(current), lengthB = Magnitude(target);
    if (lengthA > kEpsilon && lengthB > kEpsilon)
    {
        Vector3f dirA = current / lengthA;
        float c = Dot(dirA, target / lengthB);
        // Nearly parallel directions give no usable axis and fall through to the straight move.
        if (c <= 1.0f - kEpsilon)
        {
            Matrix3x3f m;
            if (c < -1.0f + kEpsilon)
                m.SetAxisAngle(OrthoNormalVector(dirA), maxRadians);
            else
                m.SetAxisAngle(Normalize(Cross(current, target)), std::fmin(std::acos(c), maxRadians));
            return m.MultiplyVector3(dirA) * MoveTowards(lengthA, lengthB, maxMagnitude);
        }
    }
    return MoveTowards(current, target, maxMagnitude);
}

void NormalizePlane(Vector3f& v, float& invLength)
{
    invLength = 1.0f / Magnitude(v);
    v *= invLength;
}

void NormalizePlane(Vector4f& plane, float& invLength)
{
    // Only xyz sets the length, but w is scaled too, so the plane stays the same: (0, 0, 2, 6)
    // becomes (0, 0, 1, 3). The normal must not be zero.
    invLength = 1.0f / Magnitude(plane.xyz());
    plane *= invLength;
}

Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    float c = Dot(a, b);
    Quaternionf to = b;
    // b and -b are the same rotation; flipping the sign takes the shorter arc.
    if (c < 0.0f)
    {
        c = -c;
        to = -b;
    }
    // Closer than this, sin(angle) nears zero, so a normalised straight blend is used instead.
    if (c < 0.95f)
    {
        float angle = std::acos(c);
        float invSin = 1.0f / std::sin(angle);
        return a * (std::sin((1.0f - t) * angle) * invSin) + to * (std::sin(t * angle) * invSin);
    }
    return Normalize(a + (to - a) * t);
}

Quaternionf Lerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    Quaternionf to = Dot(a, b) < 0.0f ? -b : b;
    return Normalize(a + (to - a) * t);
}
