#pragma once
// Conversions between quaternions, rotation matrices and Euler angles.
#include "Runtime/foundation/math/Quaternion.h"
#include "Runtime/foundation/math/Matrix3x3.h"
#include "Runtime/foundation/math/Matrix4x4.h"

// Rotation matrix of a unit quaternion.
void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& m);
// The same into the upper 3x3 of a 4x4 with no translation.
void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& m);
inline void QuaternionToMatrix4x4(const Quaternionf& q, Matrix4x4f& m)
{
    QuaternionToMatrix(q, m);
}

// Unit quaternion of an orthonormal matrix: the trace method, falling back to
// the largest diagonal element.
void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& q);
void MatrixToQuaternion(const Matrix4x4f& m, Quaternionf& q);

// Euler angles in radians; the rotation is Ry(y) * Rx(x) * Rz(z).
Quaternionf EulerToQuaternion(const Vector3f& euler);
void EulerToMatrix(const Vector3f& euler, Matrix3x3f& m);
// Angles of a rotation matrix, each brought into [0, 2pi) give or take 1e-4.
// Near gimbal lock (|m12| >= 0.999) z is 0.
bool MatrixToEuler(const Matrix3x3f& m, Vector3f& euler);
Vector3f QuaternionToEuler(const Quaternionf& q);

// Rotation taking from to to; the identity when either is shorter than 1e-5.
Quaternionf FromToRotation(const Vector3f& from, const Vector3f& to);
// The same as a matrix, for unit vectors.
void FromToRotationMatrix(const Vector3f& from, const Vector3f& to, Matrix3x3f& m);

// Orthonormal rotation whose third column is forward and whose second is as
// close to up as possible. False for |forward| < 1e-5 or up parallel to forward.
bool LookRotationMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f& m);
bool LookRotationToQuaternion(const Vector3f* forward, const Vector3f* up, Quaternionf* out);
inline bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf& out)
{
    return LookRotationToQuaternion(&forward, &up, &out);
}

// Angle in radians and unit axis of a unit quaternion; axis (1,0,0) for no rotation.
void QuaternionToAxisAngle(const Quaternionf& q, Vector3f& axis, float& angle);
