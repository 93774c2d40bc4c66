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
    return Vector3Slerp(*from, *to, Clamp01(t));
}

void Vector3_INTERNAL_CALL_Internal_OrthoNormalize2(Vector3f* normal, Vector3f* tangent)
{
    OrthoNormalize(*normal, *tangent);
}

void Vector3_INTERNAL_CALL_Internal_OrthoNormalize3(Vector3f* normal, Vector3f* tangent, Vector3f* binormal)
{
    OrthoNormalize(*normal, *tangent, *binormal);
}

Vector3f Vector3_INTERNAL_CALL_RotateTowards(const Vector3f* current, const Vector3f* target, float maxRadiansDelta,
                                             float maxMagnitudeDelta)
{
    return RotateTowards(*current, *target, maxRadiansDelta, maxMagnitudeDelta);
}

const InternalCallEntry kVector3Calls[] = {
    InternalCall<&Vector3_INTERNAL_CALL_Slerp>("KavraEngine.Vector3::INTERNAL_CALL_Slerp"),
    InternalCall<&Vector3_INTERNAL_CALL_Internal_OrthoNormalize2>(
        "KavraEngine.Vector3::INTERNAL_CALL_Internal_OrthoNormalize2"),
    InternalCall<&Vector3_INTERNAL_CALL_Internal_OrthoNormalize3>(
        "KavraEngine.Vector3::INTERNAL_CALL_Internal_OrthoNormalize3"),
    InternalCall<&Vector3_INTERNAL_CALL_RotateTowards>("KavraEngine.Vector3::INTERNAL_CALL_RotateTowards"),
};

// ---- Mathf

int Mathf_ClosestPowerOfTwo(int value)
{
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

KAVRA_INTERNAL_CALL_TABLE(Vector3, kVector3Calls);
KAVRA_INTERNAL_CALL_TABLE(Mathf, kMathfCalls);
