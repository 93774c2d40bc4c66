// KavraEngine.Vector3, Quaternion, Matrix4x4, Bounds and Mathf: the math the
// managed value types leave to the engine. Static and stateless; no engine
// object is resolved, so nothing here raises.
#include <cmath>
#include <cstdint>

#include "Runtime/bindings/BindingRecords.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/math/Intersection.h"
#include "Runtime/foundation/math/PerlinNoise.h"
#include "Runtime/foundation/math/Rotation.h"
#include "Runtime/foundation/math/MathUtils.h"

namespace
{
// ---- Vector3

Vector3f Vector3_INTERNAL_CALL_Slerp(const Vector3f* from, const Vector3f* to, float t)
{
    // t is held to 0..1 first, so t = 1.5 gives the same result as t = 1.
    return Vector3Slerp(*from, *to, Clamp01(t));
}

// Works in place: the results go back through the two pointers, so both must point at writable
// vectors. The 2 and 3 in these names give each overload of OrthoNormalize its own function, which
// lets the table below name it without ambiguity.
void Vector3_INTERNAL_CALL_Internal_OrthoNormalize2(Vector3f* normal, Vector3f* tangent)
{
    OrthoNormalize(*normal, *tangent);
}

void Vector3_INTERNAL_CALL_Internal_OrthoNormalize3(Vector3f* normal, Vector3f* tangent, Vector3f* binormal)
{
    OrthoNormalize(*normal, *tangent, *binormal);
}

// Two separate limits: the turn in radians and the change of length. Both are handed on as given,
// with no clamping here.
Vector3f Vector3_INTERNAL_CALL_RotateTowards(const Vector3f* current, const Vector3f* target, float maxRadiansDelta,
                                             float maxMagnitudeDelta)
{
    return RotateTowards(*current, *target, maxRadiansDelta, maxMagnitudeDelta);
}

// Each entry ties a function, fixed at compile time as a template argument, to the managed
// method's full name. The string has to match the managed declaration exactly; the C++ name is
// free to change.
const InternalCallEntry kVector3Calls[] = {
    InternalCall<&Vector3_INTERNAL_CALL_Slerp>("KavraEngine.Vector3::INTERNAL_CALL_Slerp"),
    InternalCall<&Vector3_INTERNAL_CALL_Internal_OrthoNormalize2>(
        "KavraEngine.Vector3::INTERNAL_CALL_Internal_OrthoNormalize2"),
    InternalCall<&Vector3_INTERNAL_CALL_Internal_OrthoNormalize3>(
        "KavraEngine.Vector3::INTERNAL_CALL_Internal_OrthoNormalize3"),
    InternalCall<&Vector3_INTERNAL_CALL_RotateTowards>("KavraEngine.Vector3::INTERNAL_CALL_RotateTowards"),
};

// ---- Quaternion

// Unit length, or the identity for a quaternion shorter than 1e-5.
Quaternionf NormalizedOrIdentity(const Quaternionf& q)
{
    // The length is tested before the divides below, because a zero quaternion would otherwise
    // give 0 / 0, which is NaN, in each component.
    const float length = Magnitude(q);
    if (length < 1e-5f)
        return Quaternionf::identity();
    return Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length);
}

// halfAngle in radians; an axis of length 1e-6 or less gives the identity.
Quaternionf AxisHalfAngleToQuaternion(const Vector3f& axis, float halfAngle)
{
    const float length = Magnitude(axis);
    // Written as a negated > so that a NaN length takes the identity path too; length <= 1e-6f
    // would let it through to the divide.
    if (!(length > 1e-6f))
        return Quaternionf::identity();
    // Dividing the sine by the length normalises the axis in the same step. Axis (0, 2, 0) with
    // halfAngle 0.7854 gives s = 0.7071 / 2 = 0.3536, so y = 0.7071 and w = 0.7071: a unit
    // quaternion although the axis has length 2.
    const float s = std::sin(halfAngle) / length;
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(halfAngle));
}

Quaternionf Quaternion_INTERNAL_CALL_AngleAxis(float angle, const Vector3f* axis)
{
    // Degrees to radians, then halved for the helper: 90 / 360 * 2 * pi = 1.5708, and * 0.5 =
    // 0.7854. Regrouping the constants can change the rounding of the last bit.
    return AxisHalfAngleToQuaternion(*axis, angle / 360.0f * 2.0f * 3.1415927f * 0.5f);
}

Quaternionf Quaternion_INTERNAL_CALL_AxisAngle(const Vector3f* axis, float angle)
{
    // The angle is already in radians here, unlike in AngleAxis above, so it is only halved.
    return AxisHalfAngleToQuaternion(*axis, angle * 0.5f);
}

Quaternionf Quaternion_INTERNAL_CALL_FromToRotation(const Vector3f* from, const Vector3f* to)
{
    return FromToRotation(*from, *to);
}

// Three outcomes, tried in order: the full forward/up basis, a turn that ignores the up vector,
// and the identity with a log line when forward is too short to give a direction.
Quaternionf Quaternion_INTERNAL_CALL_LookRotation(const Vector3f* forward, const Vector3f* upwards)
{
    Quaternionf q = Quaternionf::identity();
    if (LookRotationToQuaternion(*forward, *upwards, q))
        return q;
    // Reached only when no rotation could be built from the two vectors. The length tells a
    // forward that still has a direction from one that is nearly zero.
    const float length = Magnitude(*forward);
    if (length > 1e-5f)
    {
        // Forward along the up vector: turn (0, 0, 1) onto forward.
        Matrix3x3f m;
        // The vector is scaled to unit length first; the test above keeps the divisor over 1e-5. A
        // forward of (0, 5, 0) goes in as (0, 1, 0).
        FromToRotationMatrix(Vector3f::zAxis, *forward / length, m);
        MatrixToQuaternion(m, q);
        return q;
    }
    // Logged, not raised: the script carries on and gets a usable rotation.
    LogString("Look rotation viewing vector is zero");
    return Quaternionf::identity();
}

Quaternionf Quaternion_INTERNAL_CALL_Slerp(const Quaternionf* from, const Quaternionf* to, float t)
{
    return QuaternionSlerp(*from, *to, Clamp01(t));
}

// t is passed on unclamped: 1.5 reaches QuaternionSlerp as 1.5, where Slerp above would pass 1.
Quaternionf Quaternion_INTERNAL_CALL_UnclampedSlerp(const Quaternionf* from, const Quaternionf* to, float t)
{
    return QuaternionSlerp(*from, *to, t);
}

// Hemisphere-corrected and normalised (no guard against zero length).
Quaternionf Quaternion_INTERNAL_CALL_Lerp(const Quaternionf* from, const Quaternionf* to, float t)
{
    return Lerp(*from, *to, Clamp01(t));
}

Quaternionf Quaternion_INTERNAL_CALL_Inverse(const Quaternionf* rotation)
{
    return Inverse(*rotation);
}

Vector3f Quaternion_INTERNAL_CALL_Internal_ToEulerRad(const Quaternionf* rotation)
{
    // Normalised first, so a quaternion scaled by a positive factor gives the same angles, up to
    // rounding, as its unit form. One that is nearly zero is converted as the identity.
    return QuaternionToEuler(NormalizedOrIdentity(*rotation));
}

Quaternionf Quaternion_INTERNAL_CALL_Internal_FromEulerRad(const Vector3f* euler)
{
    // No unit conversion and no range check here: the angles go on exactly as the caller gave
    // them.
    return EulerToQuaternion(*euler);
}

// The angle is 2 * acos(w), so it lies in 0..2 pi, and the axis is the vector part divided by the
// sine of half the angle. For (0, 0.7071, 0, 0.7071) the angle is 1.5708, s is 0.7071 and the axis
// comes out as (0, 1, 0).
void Quaternion_INTERNAL_CALL_Internal_ToAxisAngleRad(const Quaternionf* rotation, Vector3f* axis, float* angle)
{
    // A near-zero input becomes the identity here, which then ends as angle 0 about the x axis.
    const Quaternionf q = NormalizedOrIdentity(*rotation);
    // Normalising can leave w a rounding step beyond 1: acos would give NaN.
    const float w = Clamp(q.w, -1.0f, 1.0f);
    *angle = 2.0f * std::acos(w);
    // The sine of half the angle, from sin² + cos² = 1. It is not negative, since the half angle
    // lies in 0..pi; the clamp on w also keeps the root's argument from dropping below zero.
    const float s = std::sqrt(1.0f - w * w);
    // w = -1 is a full turn: no axis to divide out.
    if (std::fabs(*angle) < 1e-6f || s == 0.0f)
        *axis = Vector3f::xAxis;
    else
        *axis = Vector3f(q.x, q.y, q.z) / s;
}

// AngleAxis and AxisAngle differ in argument order and in angle unit (degrees against radians), so
// their entries are not interchangeable.
const InternalCallEntry kQuaternionCalls[] = {
    InternalCall<&Quaternion_INTERNAL_CALL_AngleAxis>("KavraEngine.Quaternion::INTERNAL_CALL_AngleAxis"),
    InternalCall<&Quaternion_INTERNAL_CALL_FromToRotation>("KavraEngine.Quaternion::INTERNAL_CALL_FromToRotation"),
    InternalCall<&Quaternion_INTERNAL_CALL_LookRotation>("KavraEngine.Quaternion::INTERNAL_CALL_LookRotation"),
    InternalCall<&Quaternion_INTERNAL_CALL_Slerp>("KavraEngine.Quaternion::INTERNAL_CALL_Slerp"),
    InternalCall<&Quaternion_INTERNAL_CALL_Lerp>("KavraEngine.Quaternion::INTERNAL_CALL_Lerp"),
    InternalCall<&Quaternion_INTERNAL_CALL_UnclampedSlerp>("KavraEngine.Quaternion::INTERNAL_CALL_UnclampedSlerp"),
    InternalCall<&Quaternion_INTERNAL_CALL_Inverse>("KavraEngine.Quaternion::INTERNAL_CALL_Inverse"),
    InternalCall<&Quaternion_INTERNAL_CALL_Internal_ToEulerRad>(
        "KavraEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad"),
    InternalCall<&Quaternion_INTERNAL_CALL_Internal_FromEulerRad>(
        "KavraEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad"),
    InternalCall<&Quaternion_INTERNAL_CALL_Internal_ToAxisAngleRad>(
        "KavraEngine.Quaternion::INTERNAL_CALL_Internal_ToAxisAngleRad"),
    InternalCall<&Quaternion_INTERNAL_CALL_AxisAngle>("KavraEngine.Quaternion::INTERNAL_CALL_AxisAngle"),
};

// ---- Matrix4x4

// The zero matrix for a singular one.
Matrix4x4f Matrix4x4_INTERNAL_CALL_Inverse(const Matrix4x4f* m)
{
    Matrix4x4f result;
    // The success flag is dropped here; Invert below returns it together with the matrix.
    InvertMatrix4x4Full(*m, result);
    return result;
}

Matrix4x4f Matrix4x4_INTERNAL_CALL_Transpose(const Matrix4x4f* m)
{
    Matrix4x4f result;
    TransposeMatrix4x4(m, &result);
    return result;
}

MonoBoolean Matrix4x4_INTERNAL_CALL_Invert(const Matrix4x4f* m, Matrix4x4f* result)
{
    return InvertMatrix4x4Full(*m, *result);
}

MonoBoolean Matrix4x4_get_isIdentity(const Matrix4x4f* self)
{
    // Compared with a tolerance of 1e-5, so a matrix that is off only by small rounding errors
    // still counts as the identity.
    return self->IsIdentity(1e-5f);
}

Matrix4x4f Matrix4x4_INTERNAL_CALL_TRS(const Vector3f* position, const Quaternionf* rotation, const Vector3f* scale)
{
    Matrix4x4f result;
    // The rotation goes in as given; it is not normalised here.
    result.SetTRS(*position, *rotation, *scale);
    return result;
}

Matrix4x4f Matrix4x4_Ortho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    Matrix4x4f result;
    result.SetOrtho(left, right, bottom, top, zNear, zFar);
    return result;
}

Matrix4x4f Matrix4x4_Perspective(float fov, float aspect, float zNear, float zFar)
{
    Matrix4x4f result;
    result.SetPerspective(fov, aspect, zNear, zFar);
    return result;
}

const InternalCallEntry kMatrix4x4Calls[] = {
    InternalCall<&Matrix4x4_INTERNAL_CALL_Inverse>("KavraEngine.Matrix4x4::INTERNAL_CALL_Inverse"),
    InternalCall<&Matrix4x4_INTERNAL_CALL_Transpose>("KavraEngine.Matrix4x4::INTERNAL_CALL_Transpose"),
    InternalCall<&Matrix4x4_INTERNAL_CALL_Invert>("KavraEngine.Matrix4x4::INTERNAL_CALL_Invert"),
    InternalCall<&Matrix4x4_get_isIdentity>("KavraEngine.Matrix4x4::get_isIdentity"),
    InternalCall<&Matrix4x4_INTERNAL_CALL_TRS>("KavraEngine.Matrix4x4::INTERNAL_CALL_TRS"),
    InternalCall<&Matrix4x4_Ortho>("KavraEngine.Matrix4x4::Ortho"),
    InternalCall<&Matrix4x4_Perspective>("KavraEngine.Matrix4x4::Perspective"),
};

// ---- Bounds

// Per axis outside when below centre - extent or above centre + extent; the
// faces are inside.
MonoBoolean Bounds_INTERNAL_CALL_Internal_Contains(const AABB* bounds, const Vector3f* point)
{
    // With centre 2 and extent 1 on an axis, 1 and 3 are inside and 3.5 is outside. A negative
    // extent puts the lower limit above the upper one, so no point passes.
    for (int i = 0; i < 3; ++i)
    {
        const float center = bounds->m_Center[i], extent = bounds->m_Extent[i], p = (*point)[i];
        if (p < center - extent || p > center + extent)
            return false;
    }
    return true;
}

// 0 inside or on the box.
float Bounds_INTERNAL_CALL_Internal_SqrDistance(const AABB* bounds, const Vector3f* point)
{
    float sum = 0.0f;
    // Adds the squared overshoot of each axis that lies outside. For a box at the origin with
    // extents 1 and the point (3, 0, -2), x adds (3 - 1)² = 4, y adds nothing and z adds (-2 + 1)²
    // = 1, giving 5.
    for (int i = 0; i < 3; ++i)
    {
        const float d = (*point)[i] - bounds->m_Center[i], extent = bounds->m_Extent[i];
        if (d < -extent)
            sum += (d + extent) * (d + extent);
        else if (d > extent)
            sum += (d - extent) * (d - extent);
    }
    // Still squared: callers who want a length must take the root themselves.
    return sum;
}

// The distance is the entry parameter, negative from inside; left alone on a miss.
MonoBoolean Bounds_INTERNAL_CALL_Internal_IntersectRay(const Ray* ray, const AABB* bounds, float* distance)
{
    // The test writes to a local, so the caller's distance stays untouched on a miss whatever the
    // test leaves in entry.
    float entry = 0.0f;
    if (!IntersectRayAABB(*ray, *bounds, entry))
        return false;
    *distance = entry;
    return true;
}

const InternalCallEntry kBoundsCalls[] = {
    InternalCall<&Bounds_INTERNAL_CALL_Internal_Contains>("KavraEngine.Bounds::INTERNAL_CALL_Internal_Contains"),
    InternalCall<&Bounds_INTERNAL_CALL_Internal_SqrDistance>("KavraEngine.Bounds::INTERNAL_CALL_Internal_SqrDistance"),
    InternalCall<&Bounds_INTERNAL_CALL_Internal_IntersectRay>(
        "KavraEngine.Bounds::INTERNAL_CALL_Internal_IntersectRay"),
};

// ---- Mathf

int Mathf_ClosestPowerOfTwo(int value)
{
    // The helpers work on unsigned values, so a negative argument arrives as its wrapped bit
    // pattern: -1 goes in as 4294967295.
    return int(ClosestPowerOfTwo(UInt32(value)));
}

MonoBoolean Mathf_IsPowerOfTwo(int value)
{
    return IsPowerOfTwo(UInt32(value));
}

int Mathf_NextPowerOfTwo(int value)
{
    return int(NextPowerOfTwo(UInt32(value)));
}

float Mathf_GammaToLinearSpace(float value)
{
    return GammaToLinearSpace(value);
}

float Mathf_LinearToGammaSpace(float value)
{
    return LinearToGammaSpace(value);
}

float Mathf_PerlinNoise(float x, float y)
{
    // Shifts and scales the noise so that -0.69 maps to 0 and 0.793 to 1; a noise value of 0 gives
    // about 0.465. Nothing is clamped, so noise beyond those two values lands outside 0..1.
    return (PerlinNoise2D(x, y) + 0.69f) / 1.483f;
}

const InternalCallEntry kMathfCalls[] = {
    InternalCall<&Mathf_ClosestPowerOfTwo>("KavraEngine.Mathf::ClosestPowerOfTwo"),
    InternalCall<&Mathf_GammaToLinearSpace>("KavraEngine.Mathf::GammaToLinearSpace"),
    InternalCall<&Mathf_LinearToGammaSpace>("KavraEngine.Mathf::LinearToGammaSpace"),
    InternalCall<&Mathf_IsPowerOfTwo>("KavraEngine.Mathf::IsPowerOfTwo"),
    InternalCall<&Mathf_NextPowerOfTwo>("KavraEngine.Mathf::NextPowerOfTwo"),
    InternalCall<&Mathf_PerlinNoise>("KavraEngine.Mathf::PerlinNoise"),
};
} // namespace

// A new binding needs an entry in its class's array, and a new array needs a line here; the
// functions above are referred to only through these tables.
KAVRA_INTERNAL_CALL_TABLE(Vector3, kVector3Calls);
KAVRA_INTERNAL_CALL_TABLE(Quaternion, kQuaternionCalls);
KAVRA_INTERNAL_CALL_TABLE(Matrix4x4, kMatrix4x4Calls);
KAVRA_INTERNAL_CALL_TABLE(Bounds, kBoundsCalls);
KAVRA_INTERNAL_CALL_TABLE(Mathf, kMathfCalls);
