#pragma once
// Bounces the particles of the legacy emitter beside it off the physics
// world, once per frame from the emitter's update: one ray per moving
// particle along its travel of the frame.
#include "Runtime/camera/Camera.h"
#include "Runtime/particles/ParticleEmitter.h"

class WorldParticleCollider : public Kavra::Component
{
    DECLARE_OBJECT_CLASS(WorldParticleCollider, Kavra::Component, 76)
    DECLARE_OBJECT_SERIALIZE(WorldParticleCollider)
public:
    WorldParticleCollider(MemoryLabel label, ObjectCreationMode mode);
    static void RegisterClass();
    void ResetToDefaults() override;

    void UpdateParticles(LegacyParticleArray& particles, LegacyParticleInfo& info, float dt);

    float m_BounceFactor = 0.5f;
    float m_CollisionEnergyLoss = 0.0f;
    CameraBitField m_CollidesWith;
    bool m_SendCollisionMessage = false;
    float m_MinKillVelocity = 0.0f;
};

template<class TransferFunction>
void WorldParticleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_BounceFactor, "m_BounceFactor");
    transfer.Transfer(m_CollisionEnergyLoss, "m_CollisionEnergyLoss");
    transfer.Transfer(m_CollidesWith, "m_CollidesWith");
    transfer.Transfer(m_SendCollisionMessage, "m_SendCollisionMessage");
    transfer.Align();
    transfer.Transfer(m_MinKillVelocity, "m_MinKillVelocity");
}
