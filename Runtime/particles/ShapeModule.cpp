#include "Runtime/particles/ShapeModule.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kTwoPi = 6.2831855f;

float ShapeAngleOf(float u)
{
    return (1.0f - u) * kTwoPi;
}

Vector3f UnitOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 1e-5f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

Vector2f UnitCircle(float theta)
{
    const float x = std::cos(theta), y = std::sin(theta);
    const float length = std::sqrt(x * x + y * y);
    return length > 1e-5f ? Vector2f(x / length, y / length) : Vector2f(0.0f, 0.0f);
}
} // namespace

ShapeModule::ShapeModule() : ParticleSystemModule(true)
{
}

void ShapeModule::CheckConsistency()
{
    type = std::clamp(type, 0, 9);
    radius = radius >= 0.01f ? radius : 0.01f;
    angle = angle > 0.0f ? std::min(angle, 90.0f) : 0.0f;
    length = length > 0.0f ? length : 0.0f;
    boxX = boxX > 0.0f ? boxX : 0.0f;
    boxY = boxY > 0.0f ? boxY : 0.0f;
    boxZ = boxZ > 0.0f ? boxZ : 0.0f;
    placementMode = std::clamp(placementMode, 0, 2);
}

void ShapeModule::ResetSeed(const ParticleSystemSettings& settings)
{
    random.SetSeed(settings.randomSeed != 0 ? settings.randomSeed : NextParticleSystemSeed());
}

Vector3f ShapeModule::RandomDirection()
{
    const float u1 = random.U();
    const float z = (1.0f - u1) - u1;
    const float theta = ShapeAngleOf(random.U());
    const float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return Vector3f(s * std::cos(theta), s * std::sin(theta), z);
}

Vector2f ShapeModule::RandomDiscPoint()
{
    const float theta = ShapeAngleOf(random.U());
    const float rho = std::sqrt(1.0f - random.U());
    return Vector2f(rho * std::cos(theta), rho * std::sin(theta));
}

void ShapeModule::Start(const ParticleSystemSettings&, const ParticleSystemRuntimeState& state,
                        ParticleArrays& particles, const Matrix4x4f& matrix, size_t first)
{
    const float R = radius, L = length;
    const float coneAngle = (angle / 360.0f) * 2.0f * 3.1415927f;
    const float sa = std::sin(coneAngle), ca = std::cos(coneAngle);
    for (size_t i = first; i < particles.GetCount(); ++i)
    {
        Vector3f p(0.0f, 0.0f, 0.0f), d(0.0f, 0.0f, 1.0f);
        bool generalRandom = randomDirection;
        switch (type)
        {
        case kSphere:
        case kSphereShell:
        case kHemisphere:
        case kHemisphereShell:
        {
            const float u1 = random.U();
            const float theta = ShapeAngleOf(random.U());
            const float z = (1.0f - u1) - u1;
            const float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
            const bool shell = type == kSphereShell || type == kHemisphereShell;
            const float r = shell ? 1.0f : std::pow(random.U(), 0.33333334f);
            p = Vector3f(r * s * std::cos(theta), r * s * std::sin(theta), r * z) * R;
            if (type == kHemisphere || type == kHemisphereShell)
                p.z = std::fabs(p.z);
            d = p;
            break;
        }
        case kCone:
        {
            const Vector2f q = RandomDiscPoint();
            p = Vector3f(R * q.x, R * q.y, 0.0f);
            const Vector2f dq = randomDirection ? RandomDiscPoint() : q;
            d = Vector3f(sa * dq.x, sa * dq.y, ca);
            generalRandom = false;
            break;
        }
        case kConeBaseShell:
        {
            const Vector2f c = UnitCircle(ShapeAngleOf(random.U()));
            p = Vector3f(R * c.x, R * c.y, 0.0f);
            const Vector2f dq = randomDirection ? RandomDiscPoint() : c;
            d = Vector3f(sa * dq.x, sa * dq.y, ca);
            generalRandom = false;
            break;
        }
        case kBox:
        {
            const Vector3f h = Vector3f(boxX, boxY, boxZ) * 0.5f;
            const float ux = random.U(), uy = random.U(), uz = random.U();
            p = Vector3f((1.0f - ux) * h.x - ux * h.x, (1.0f - uy) * h.y - uy * h.y, (1.0f - uz) * h.z - uz * h.z);
            d = Vector3f(0.0f, 0.0f, 1.0f);
            break;
        }
        case kConeVolume:
        {
            const Vector2f q = RandomDiscPoint();
            d = Vector3f(sa * q.x, sa * q.y, ca);
            const float t = L * random.U();
            p = Vector3f(R * q.x, R * q.y, 0.0f) + UnitOrZero(d) * t;
            break;
        }
        case kConeVolumeShell:
        {
            const Vector2f c = UnitCircle(ShapeAngleOf(random.U()));
            d = Vector3f(sa * c.x, sa * c.y, ca);
            const float t = L * random.U();
            p = Vector3f(R * c.x, R * c.y, 0.0f) + UnitOrZero(d) * t;
            break;
        }
        default:
            // A mesh shape without a usable mesh leaves the batch as the
            // initial module made it.
            return;
        }
        if (generalRandom)
            d = RandomDirection();
        d = UnitOrZero(d);
        p = Scale(p, state.emitterScale);
        const Vector3f offset = matrix.MultiplyVector3(p);
        particles.position[i] += offset;
        const float k = Magnitude(particles.velocity[i]);
        particles.velocity[i] = matrix.MultiplyVector3(d * k);
        if (particles.hasAxis)
        {
            Vector3f axis = Cross(Vector3f(0.0f, 0.0f, 1.0f), d);
            if (SqrMagnitude(axis) <= 0.01f)
                axis = Cross(Vector3f(0.0f, 0.0f, 1.0f), offset);
            if (SqrMagnitude(axis) <= 0.01f)
                axis = Vector3f(0.0f, 1.0f, 0.0f);
            particles.axis[i] = UnitOrZero(axis);
        }
    }
}

void ShapeModule::ExpandBounds(Vector3f& boundsMin, Vector3f& boundsMax, const Vector3f& scale, float nearTravel,
                               float farTravel) const
{
    const float R = radius;
    const float sa = std::sin((angle / 360.0f) * 2.0f * 3.1415927f),
                ca = std::cos((angle / 360.0f) * 2.0f * 3.1415927f);
    Vector3f lo(0.0f, 0.0f, 0.0f), hi(0.0f, 0.0f, 0.0f), dlo(-1.0f, -1.0f, -1.0f), dhi(1.0f, 1.0f, 1.0f);
    switch (type)
    {
    case kSphere:
    case kSphereShell: lo = Vector3f(-R, -R, -R), hi = Vector3f(R, R, R); break;
    case kHemisphere:
    case kHemisphereShell:
        lo = Vector3f(-R, -R, 0.0f), hi = Vector3f(R, R, R);
        dlo = Vector3f(-1.0f, -1.0f, 0.0f);
        break;
    case kCone:
    case kConeBaseShell:
        lo = Vector3f(-R, -R, 0.0f), hi = Vector3f(R, R, 0.0f);
        dlo = Vector3f(-sa, -sa, 0.0f), dhi = Vector3f(sa, sa, 1.0f);
        break;
    case kBox:
        hi = Vector3f(boxX, boxY, boxZ) * 0.5f, lo = -hi;
        dlo = Vector3f(0.0f, 0.0f, 0.0f), dhi = Vector3f(0.0f, 0.0f, 1.0f);
        break;
    case kConeVolume:
    case kConeVolumeShell:
    {
        const float r = R + length * sa;
        lo = Vector3f(-r, -r, 0.0f), hi = Vector3f(r, r, length * ca);
        dlo = Vector3f(-sa, -sa, 0.0f), dhi = Vector3f(sa, sa, 1.0f);
        break;
    }
    default: break;
    }
    lo = Scale(lo, scale);
    hi = Scale(hi, scale);
    if (randomDirection && type != kCone && type != kConeBaseShell)
    {
        dlo = Vector3f(-1.0f, -1.0f, -1.0f), dhi = Vector3f(1.0f, 1.0f, 1.0f);
        nearTravel = std::fabs(nearTravel);
        farTravel = std::fabs(farTravel);
    }
    for (int a = 0; a < 3; ++a)
    {
        const float nearLo = std::min(nearTravel * dlo[a], nearTravel * dhi[a]);
        const float nearHi = std::max(nearTravel * dlo[a], nearTravel * dhi[a]);
        boundsMin[a] = std::min(nearLo, std::min(lo[a] + farTravel * dlo[a], lo[a]));
        boundsMax[a] = std::max(std::max(hi[a], hi[a] + farTravel * dhi[a]), nearHi);
    }
}
