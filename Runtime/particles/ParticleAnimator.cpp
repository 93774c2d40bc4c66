/*
 * Ages a legacy emitter's particles by a time step: it removes the dead, then recolours, moves,
 * resizes and spins the rest. UpdateParticles drives AnimateParticles and shares a
 * LegacyParticleInfo with it, whose bounds are rebuilt on the way. Once the array is empty, it may
 * destroy the game object instead.
 */
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/particles/ParticleAnimator.h"

#include <algorithm>
#include <cmath>

#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"

IMPLEMENT_OBJECT_SERIALIZE(ParticleAnimator)

ParticleAnimator::ParticleAnimator(MemoryLabel label, ObjectCreationMode mode) : Kavra::Component(label, mode)
{
}

void ParticleAnimator::RegisterClass()
{
    RegisterObjectClass<ParticleAnimator>();
}

void ParticleAnimator::GetColorAnimation(ColorRGBAf out[kColorKeys]) const
{
    for (int i = 0; i < kColorKeys; ++i)
    {
        const ColorRGBA32& c = m_ColorAnimation[i];
        out[i] = ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
    }
}

void ParticleAnimator::SetColorAnimation(const ColorRGBAf colors[kColorKeys])
{
    for (int i = 0; i < kColorKeys; ++i)
        m_ColorAnimation[i] = LegacyParticleColor(colors[i]);
}

// State 0 turns the feature off. State 2 means particles have been seen alive, so an empty array
// is enough; state 1 also requires that emission happened and has ended.
bool ParticleAnimator::ShouldAutodestruct(const LegacyParticleInfo& info) const
{
    if (m_AutodestructState == 0 || !IsPlayModeActive())
        return false;
    if (m_AutodestructState == 2)
        return true;
    return info.emittedEver && !info.emitting;
}

void ParticleAnimator::UpdateParticles(LegacyParticleArray& particles, LegacyParticleInfo& info, float dt)
{
    if (particles.empty())
    {
        if (ShouldAutodestruct(info))
            if (Kavra::GameObject* go = GetGameObjectPtr())
                DestroyObjectDelayed(go, -100.0f);
        return;
    }
    if (m_AutodestructState == 1)
        m_AutodestructState = 2;
    // Returning before the bounds are reset keeps the last ones valid for the frozen particles.
    if (m_StopSimulation)
        return;
    info.SetBoundsEmpty();
    AnimateParticles(particles, info, dt);
    // Each step multiplies size by (1 + grow)^dt, so a whole life gives the power energyBound:
    // size 1, growth 0.5 and energy 2 give 2.25. Shrinking particles are largest at birth.
    info.animatedSizeBound = m_SizeGrow >= 0.0f ? info.emittedSizeBound * std::pow(1.0f + m_SizeGrow, info.energyBound)
                                                : info.emittedSizeBound;
}

void ParticleAnimator::AnimateParticles(LegacyParticleArray& particles, LegacyParticleInfo& info, float dt)
{
    Vector3f axis;
    Transform* transform = GetGameObjectPtr() ? GetGameObjectPtr()->GetTransformPtr() : nullptr;
    // Both axes are brought into the space the particles are simulated in before they are added.
    if (info.worldSpace)
        axis = m_WorldRotationAxis +
               (transform ? transform->TransformDirection(m_LocalRotationAxis) : m_LocalRotationAxis);
    else
        axis = m_LocalRotationAxis +
               (transform ? transform->InverseTransformDirection(m_WorldRotationAxis) : m_WorldRotationAxis);
    // Raising to the power dt makes damping independent of step length: 0.5 over two half-second
    // steps is 0.7071 twice, again 0.5.
    const float dampFactor = std::pow(m_Damping, dt);
    const float growFactor = std::pow(m_SizeGrow + 1.0f, dt);
    const Vector3f force = m_Force * dt;
    const Vector3f rndForce = m_RndForce * dt;
    const Vector3f turn = axis * dt;
    // The keys from death to birth: t counts down with the remaining life.
    const ColorRGBA32 keys[kColorKeys] = {m_ColorAnimation[4], m_ColorAnimation[3], m_ColorAnimation[2],
                                          m_ColorAnimation[1], m_ColorAnimation[0]};
    LegacyParticleRandom& random = GetParticleAnimatorRandom();
    for (size_t i = 0; i < particles.size();)
    {
        LegacyParticle& p = particles[i];
        p.energy -= dt;
        if (p.energy <= 0.0f)
        {
            // The last particle fills the gap and i stays put, so the moved one is processed next.
            // Particle order is not preserved.
            p = particles.back();
            particles.pop_back();
            continue;
        }
        if (m_DoesAnimateColor)
        {
            float t = p.startEnergy > 0.0f ? 4.0f * p.energy / p.startEnergy : 0.0f;
            // Stays below 4 so that k + 1 is at most 4, the last key. Energy 1.5 of 2 gives t = 3,
            // so k = 3 and w = 0: the second animation colour.
            t = std::clamp(t, 0.0f, 4.0f - 1e-5f);
            const int k = int(t);
            const int w = int(unsigned((t - float(k)) * 255.0f + 0.5f));
            const ColorRGBA32 c0 = keys[k], c1 = keys[k + 1];
            auto mix = [w](UInt8 a, UInt8 b) { return UInt8(int(a) + ((int(b) - int(a)) * w >> 8)); };
            p.color = ColorRGBA32(mix(c0.r, c1.r), mix(c0.g, c1.g), mix(c0.b, c1.b), mix(c0.a, c1.a));
        }
        // Separate declarations fix the order of the draws, which constructor arguments would not.
        const float rx = random.NextFloat(), ry = random.NextFloat(), rz = random.NextFloat();
        const Vector3f v =
            p.velocity * dampFactor + force +
            Vector3f(rndForce.x * (1.0f - 2.0f * rx), rndForce.y * (1.0f - 2.0f * ry), rndForce.z * (1.0f - 2.0f * rz));
        // Adding the cross product approximates a small rotation about the axis, and the position
        // then advances with the new velocity.
        p.velocity = v + Cross(turn, v);
        p.position += p.velocity * dt;
        p.size *= growFactor;
        info.GrowBounds(p.position);
        p.rotation += p.angularVelocity * dt;
        ++i;
    }
}
