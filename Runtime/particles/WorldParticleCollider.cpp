/*
 * Traces each particle's last step as a ray against the physics world, and reflects, weakens or
 * removes those that hit. Collision messages are gathered during the walk and sent once it is
 * over.
 */
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/particles/WorldParticleCollider.h"

#include <cmath>

#include "Runtime/particles/CollisionModule.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/player/ModuleInterfaces.h"

IMPLEMENT_OBJECT_SERIALIZE(WorldParticleCollider)

namespace
{
struct PendingCollisionMessage
{
    int colliderInstanceID;
};
} // namespace

WorldParticleCollider::WorldParticleCollider(MemoryLabel label, ObjectCreationMode mode) : Kavra::Component(label, mode)
{
}

void WorldParticleCollider::RegisterClass()
{
    RegisterObjectClass<WorldParticleCollider>();
}

void WorldParticleCollider::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_BounceFactor = 0.5f;
    m_CollisionEnergyLoss = 0.0f;
    m_CollidesWith.m_Bits = 0xFFFFFFFFu;
    m_SendCollisionMessage = false;
    m_MinKillVelocity = 0.0f;
}

void WorldParticleCollider::UpdateParticles(LegacyParticleArray& particles, LegacyParticleInfo& info, float dt)
{
    const IRaycast* raycast = GetIRaycast();
    Kavra::GameObject* go = GetGameObjectPtr();
    if (!raycast || !go)
        return;
    // Squared to match SqrMagnitude below; with the default 0 no particle dies for being slow.
    const float minKill2 = m_MinKillVelocity * m_MinKillVelocity;
    const bool local = !info.worldSpace;
    Matrix4x4f M, inverse;
    if (local)
    {
        // The matrix leaves out scale, so ray lengths, sizes and speeds keep their values in world
        // space.
        M = go->GetTransform().GetLocalToWorldMatrixNoScale();
        InvertMatrix4x4Affine(M, inverse);
    }
    // Messages go out after the walk: their handlers may change or clear
    // this emitter's particles, or destroy it.
    DynamicArray<PendingCollisionMessage> messages(kMemParticles);
    // The index moves on only for a kept particle, because a removal puts the last one into this
    // slot and it still has to be tested.
    for (size_t i = 0; i < particles.size();)
    {
        LegacyParticle& p = particles[i];
        Vector3f d = p.velocity * dt;
        // The particle has already moved, so the ray starts where it was a step ago.
        Vector3f origin = p.position - d;
        if (local)
        {
            origin = M.MultiplyPoint3(origin);
            d = M.MultiplyVector3(d);
        }
        const float length = Magnitude(d);
        // Skips particles at rest, whose direction would divide by zero, and NaN lengths.
        if (!(length >= 1e-5f))
        {
            ++i;
            continue;
        }
        RaycastHit hit;
        if (!raycast->Raycast(origin, d / length, length + p.size * 0.5f, int(m_CollidesWith.m_Bits), hit))
        {
            ++i;
            continue;
        }
        const Vector3f n = hit.normal;
        Vector3f v = local ? M.MultiplyVector3(p.velocity) : p.velocity;
        // With bounce 0.5 and an upward normal, (1, -2, 0) reflects to (1, 2, 0) and becomes (0.5,
        // 1, 0).
        v = (v - n * (2.0f * Dot(v, n))) * m_BounceFactor;
        // Slightly more than half the size, so the rim clears the surface.
        Vector3f position = hit.point + n * (p.size * 0.51f);
        if (local)
        {
            v = inverse.MultiplyVector3(v);
            position = inverse.MultiplyPoint3(position);
        }
        p.velocity = v;
        p.position = position;
        // Recorded before the removal test, so a hit that ends the particle is still reported.
        if (m_SendCollisionMessage)
            messages.push_back(PendingCollisionMessage{hit.colliderInstanceID});
        p.energy -= m_CollisionEnergyLoss;
        if (p.energy <= 0.0f || SqrMagnitude(p.velocity) < minKill2)
        {
            p = particles.back();
            particles.pop_back();
            continue;
        }
        info.GrowBounds(p.position);
        ++i;
    }
    if (messages.empty())
        return;
    // Read before the loop: a handler may destroy this object, and from here on only IDs are used.
    const int selfID = go->GetInstanceID();
    for (const PendingCollisionMessage& message : messages)
        if (Kavra::GameObject* other = GameObjectOfComponentID(message.colliderInstanceID))
            SendParticleCollisionMessagePair(selfID, other->GetInstanceID());
}
